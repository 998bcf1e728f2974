// The editor in a real window on an X display, in process with the processor,
// so the open-editor count and the spectrum feed can be read directly while an
// audio thread keeps processing. Skips without a display unless
// KESTRIN_REQUIRE_DISPLAY=1 (scripts/test.sh starts Xvfb and sets it).
#include "PanelRig.h"

#include "../meter/MeterProbe.h"
#include "../../support/WaitFor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
bool displayAvailable()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay (display);
    return true;
}


// The plug-in's framework build has no modal loops, so the test drains the
// framework's message queue itself (its step is declared with the headless window).
void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** Pumps messages until condition() holds or timeoutMs have passed. */
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 20000)
{
    return kestrin::testing::waitFor (condition, [] { pump (5); }, timeoutMs);
}

/** A processor whose blocks an audio thread keeps processing, with a display to open editors on. */
struct EditorWindowInProcess : ::testing::Test
{
    SelvarinAudioProcessor processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<float> amplitude { 0.5f };
    std::thread audio;

    void SetUp() override
    {
        if (! displayAvailable())
        {
            if (juce::SystemStats::getEnvironmentVariable ("KESTRIN_REQUIRE_DISPLAY", {}) == "1")
                FAIL() << "no X display: DISPLAY must name a running server";
            GTEST_SKIP() << "no X display";
        }

        processor.prepareToPlay (48000.0, 256);
        audio = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (running)
            {
                // The level swings, so the meters keep moving.
                const double a = amplitude.load() * (0.6 + 0.4 * std::sin (phase * 0.001));
                for (int i = 0; i < 256; ++i)
                {
                    const auto v = static_cast<float> (a * std::sin (phase));
                    phase += 0.05;
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }
                processor.processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    void TearDown() override
    {
        running = false;
        if (audio.joinable())
            audio.join();
        processor.releaseResources();
    }
};

TEST_F (EditorWindowInProcess, OpenAndCloseTwentyTimesWhileAudioRuns)
{
    auto& feed = processor.spectrumFeed;

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        auto* editor = processor.createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (feed.openEditors.load(), 1);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // While the window is open the audio thread feeds the spectrum.
        const auto position = feed.getPublishedPosition();
        pumpUntil ([&] { return feed.getPublishedPosition() > position; });
        EXPECT_GT (feed.getPublishedPosition(), position);

        processor.editorBeingDeleted (editor);
        delete editor;
        EXPECT_EQ (feed.openEditors.load(), 0);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);

        // Closed: blocks go on (a few, however long they take), the feed stays still.
        const auto closedPosition = feed.getPublishedPosition();
        const int closedBlocks = blocks.load();
        pumpUntil ([&] { return blocks.load() >= closedBlocks + 3; });
        EXPECT_GE (blocks.load(), closedBlocks + 3);
        EXPECT_EQ (feed.getPublishedPosition(), closedPosition);
    }

    EXPECT_EQ (feed.openEditors.load(), 0);
}

/** Counts the paints of the window it lies over, drawing nothing itself. */
struct PaintCounter final : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

TEST_F (EditorWindowInProcess, NothingIsAnalysedOrPaintedWhileTheWindowIsHidden)
{
    // The editor inside a window of the host's, as a plug-in view is embedded.
    auto* x = XOpenDisplay (nullptr);
    ASSERT_NE (x, nullptr);
    const auto hostWindow = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 1280, 820, 0, 0, 0);
    XMapWindow (x, hostWindow);
    XSync (x, False);

    auto* editor = dynamic_cast<SelvarinAudioProcessorEditor*> (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0, reinterpret_cast<void*> (hostWindow));
    editor->setVisible (true);
    PaintCounter counter;
    counter.setBounds (editor->getLocalBounds());
    editor->addAndMakeVisible (counter);
    const auto& meter = ContentProbe::inputMeter (EditorProbe::content (*editor));
    using selvarin::ui::MeterProbe;

    const auto setHostWindowMapped = [&] (bool mapped) {
        if (mapped)
            XMapWindow (x, hostWindow);
        else
            XUnmapWindow (x, hostWindow);
        XSync (x, False);
    };
    const struct { const char* how; std::function<void (bool)> show; } ways[] = {
        { "the host unmaps its window around the editor's", setHostWindowMapped },
        { "the editor is made invisible", [&] (bool shown) { editor->setVisible (shown); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        // On screen the moving meters and spectrum repaint the window again and again.
        const int shownPaints = counter.paints;
        pumpUntil ([&] { return counter.paints > shownPaints + 5; });
        ASSERT_GT (counter.paints, shownPaints + 5);

        way.show (false);
        pump (200); // repaints asked for before may still land
        const int hiddenPaints = counter.paints;
        const float hiddenPeak = MeterProbe::peak (meter, 0);
        const int hiddenBlocks = blocks.load();
        pump (600); // nothing may happen: a fixed wait
        EXPECT_EQ (counter.paints, hiddenPaints);
        EXPECT_EQ (MeterProbe::peak (meter, 0), hiddenPeak);
        EXPECT_GT (blocks.load(), hiddenBlocks) << "the audio went on meanwhile";

        way.show (true);
        pumpUntil ([&] { return counter.paints > hiddenPaints + 5 && MeterProbe::peak (meter, 0) != hiddenPeak; });
        EXPECT_GT (counter.paints, hiddenPaints + 5);
        EXPECT_NE (MeterProbe::peak (meter, 0), hiddenPeak);
    }

    editor->removeChildComponent (&counter);
    processor.editorBeingDeleted (editor);
    delete editor;
    XDestroyWindow (x, hostWindow);
    XCloseDisplay (x);
}
} // namespace
