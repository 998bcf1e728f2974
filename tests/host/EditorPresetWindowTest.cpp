// Preset picks in the plug-in's own box, in a real window on an X display, with an
// audio thread running and the editor's 30 Hz refresh live: every pick must load
// the picked program, and the host must learn of it (and of an undo or redo of it)
// through its "Program" parameter.
//
// The picks go through the box's real path, driven by real X input (XTest): a
// click opens the popup menu, an arrow key moves its highlight to the next program
// and Return chooses it. The box then reports the pick with its asynchronous
// change message, which is where the refresh could get in between.
#include "DisplayRequired.h"
#include "HostTestGlobals.h"
#include "HostedPlugin.h"
#include "MessageWait.h"
#include "ScreenCapture.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

using kestrin::testing::pumpUntil;

struct EditorPresetWindow : ::testing::Test
{
    kestrin::hosting::HostedPlugin plugin;
    kestrin::hosting::XInput input;
    juce::AudioProcessorEditor* editor = nullptr;
    juce::AudioProcessorParameter* program = nullptr;
    std::atomic<bool> running { true };
    std::thread audio;

    void SetUp() override
    {
        KESTRIN_SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE (input.isReady()) << "the X server offers no XTest extension";
        ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
        juce::String error;
        plugin = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, sampleRate, blockSize, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
        for (auto* p : plugin.instance->getParameters())
            if (p->getName (1024) == "Program")
                program = p;
        ASSERT_NE (program, nullptr);

        plugin.instance->prepareToPlay (sampleRate, blockSize);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random noise (3);
            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, 0.3f * (noise.nextFloat() - 0.5f));
                plugin.instance->processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        });

        editor = plugin.instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return pixel (undoButton()) != juce::Colours::black; }, 15000))
            << "the editor was never drawn";
    }

    void TearDown() override
    {
        running = false;
        if (audio.joinable())
            audio.join();
        if (editor != nullptr)
        {
            // Let the window embedding's pending callbacks run while it still exists,
            // and the plug-in's mouse auto-repeat, which a click on the box starts for
            // 300 ms, stop by itself before the module shuts its framework down.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            delete editor;
        }
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    // Places in the panel at its default size of 1280 x 820.
    juce::Point<int> presetBox() const { return editor->getScreenPosition() + juce::Point<int> (1280 - 310 + 145, 52); }
    juce::Point<int> undoButton() const { return editor->getScreenPosition() + juce::Point<int> (1280 - 454 + 32, 52); }
    juce::Point<int> redoButton() const { return editor->getScreenPosition() + juce::Point<int> (1280 - 382 + 32, 52); }

    /** The program the host believes current, from its "Program" parameter. */
    int hostProgram() const { return plugin.instance->getCurrentProgram(); }

    static juce::Colour pixel (juce::Point<int> at)
    {
        // The label's text runs through the button's middle; its left edge is plain face.
        const auto image = kestrin::hosting::captureScreen ({ at.x - 28, at.y - 8, 1, 1 });
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colours::black;
    }

    /** One pick through the popup: open it, move the highlight one item, choose it.
        Empty when done, else the step that did not happen, so a failure says which. */
    std::string pickNeighbour (bool down)
    {
        const int windows = input.viewableTopLevelWindows();
        input.click (presetBox());
        // Off the popup, but still over the plug-in: a pointer resting on an item
        // highlights it after a while, and the arrow key would start from there.
        input.moveTo (editor->getScreenPosition() + juce::Point<int> (100, 300));
        if (! pumpUntil ([&] { return input.viewableTopLevelWindows() > windows; }))
            return "the popup menu did not open";
        input.key (down ? XK_Down : XK_Up);
        input.key (XK_Return);
        if (! pumpUntil ([&] { return input.viewableTopLevelWindows() == windows; }))
            return "the popup menu stayed open after Return";
        return {};
    }
};

TEST_F (EditorPresetWindow, EveryPickLoadsThePickedProgramAndTheHostSeesIt)
{
    constexpr int picks = KESTRIN_PRESET_WINDOW_PICKS;
    const int numPrograms = plugin.instance->getNumPrograms();
    ASSERT_EQ (hostProgram(), 0);

    int lost = 0;
    bool down = true;
    for (int i = 0; i < picks; ++i)
    {
        const int from = hostProgram();
        if (from == numPrograms - 1)
            down = false;
        else if (from == 0)
            down = true;
        const int target = from + (down ? 1 : -1);

        const auto failedStep = pickNeighbour (down);
        ASSERT_EQ (failedStep, "") << "pick " << i;
        if (! pumpUntil ([&] { return hostProgram() == target; }))
        {
            ++lost;
            ADD_FAILURE() << "pick " << i << " of program " << target << " was lost; the host shows " << hostProgram();
        }
    }
    EXPECT_EQ (lost, 0) << "of " << picks << " picks";
}

TEST_F (EditorPresetWindow, UndoAndRedoOfAPickReachTheHost)
{
    // Both buttons start disabled; each lights up once there is something to do.
    const auto undoDisabled = pixel (undoButton());
    const auto redoDisabled = pixel (redoButton());
    ASSERT_EQ (hostProgram(), 0);

    ASSERT_EQ (pickNeighbour (true), "");
    ASSERT_TRUE (pumpUntil ([&] { return hostProgram() == 1; }));

    ASSERT_TRUE (pumpUntil ([&] { return pixel (undoButton()) != undoDisabled; }));
    input.click (undoButton());
    EXPECT_TRUE (pumpUntil ([&] { return hostProgram() == 0; })) << "the host shows " << hostProgram();

    ASSERT_TRUE (pumpUntil ([&] { return pixel (redoButton()) != redoDisabled; }));
    input.click (redoButton());
    EXPECT_TRUE (pumpUntil ([&] { return hostProgram() == 1; })) << "the host shows " << hostProgram();
}
} // namespace
