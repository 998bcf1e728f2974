// Several instances of the module in one host, each editor in a real window on the X
// display, as a DAW shows them: the host hands one run loop to every editor's frame
// (the framework's hosting shares one between all its plug-in windows) and serves it
// from this test's message loop. Whatever happens to the other editors and instances
// (closed, re-opened, the instance deleted) every editor still open repaints when a
// parameter changes and takes a real click, and one opened after all others closed
// works too. An audio thread processes every live instance all along.
#include "DisplayRequired.h"
#include "EditorWindowRig.h"
#include "MessageWait.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using kestrin::hosting::blockSize;
using kestrin::hosting::captureScreen;
using kestrin::hosting::HostedPlugin;
using kestrin::hosting::pump;
using kestrin::hosting::sampleRate;
using kestrin::hosting::save;
using kestrin::hosting::XInput;
using kestrin::testing::pumpUntil;

constexpr int maxInstances = 3;

// An editor (1280 x 820) per slot, each 400 px right of the one before and raised above
// it, so that every editor's band 1 Bypass button and drive knob stay in sight whichever
// are open.
juce::Point<int> slotPosition (int slot) { return { 400 * slot, 0 }; }
const juce::Rectangle<int> bypassButton { 318, 636, 66, 24 };
const juce::Rectangle<int> driveKnob { 170, 676, 109, 104 };

// Where the pointer rests between clicks: bare screen below the editors, so no
// button shows its hover look.
const juce::Point<int> restingPointer { 1000, 1100 };

enum class Action { close, open, remove };

struct Step
{
    Action action;
    int slot;
};

struct Order
{
    const char* name;
    int instances;
    std::vector<Step> steps;
    bool underSanitizer = false; // also run in the instrumented builds, where each order takes seconds
};

std::ostream& operator<< (std::ostream& out, const Order& order) { return out << order.name; }

/**
    Runs blocks through every live instance in turn, as a host's audio thread does: noise,
    so that every editor's meters and spectrum keep moving, or silence under a sanitizer.
*/
class AudioThread
{
public:
    explicit AudioThread (std::array<HostedPlugin, maxInstances>& p) : plugins (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    /** Takes an instance out of the rounds; returns once no block is inside it any more. */
    bool retire (int slot)
    {
        live[static_cast<size_t> (slot)] = false;
        const int from = rounds.load();
        return kestrin::testing::waitFor ([&] { return rounds.load() >= from + 2; },
                                          [] { std::this_thread::sleep_for (std::chrono::milliseconds (2)); });
    }

    std::array<std::atomic<bool>, maxInstances> live {};
    std::atomic<int> rounds { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random noise (5);
        while (running)
        {
            for (size_t i = 0; i < plugins.size(); ++i)
            {
                if (! live[i])
                    continue;
                for (int ch = 0; ch < 2; ++ch)
                    for (int s = 0; s < blockSize; ++s)
                        buffer.setSample (ch, s, KESTRIN_INSTANCES_WINDOW_LEVEL * (noise.nextFloat() - 0.5f));
                plugins[i].instance->processBlock (buffer, midi);
            }
            ++rounds;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }

    std::array<HostedPlugin, maxInstances>& plugins;
    std::atomic<bool> running { true };
    std::thread thread;
};

enum class Lean { left, right, neither };

/**
    Which way the drive knob's pointer leans in a capture of driveKnob. The pointer is a
    light line from near the middle of the knob's dark face: to the lower left at the
    bottom of the range, to the lower right at its top. Read from the picture rather than
    from a change against an earlier capture: a window that has not painted yet, or shows
    what lay beneath it, makes any earlier capture a false reference.
*/
Lean pointerLean (const juce::Image& knob)
{
    // The face's middle in driveKnob, and a radius that takes in the pointer (which ends
    // 23 px out) but not the value arc round the face (30 px out).
    constexpr int middleX = 54, middleY = 40, reach = 25;
    if (! knob.isValid() || knob.getWidth() <= middleX + reach || knob.getHeight() <= middleY + reach)
        return Lean::neither;

    // The pointer starts a third of the way out, so the very middle shows the face.
    const float face = knob.getPixelAt (middleX, middleY).getPerceivedBrightness();
    int left = 0, right = 0;
    for (int dy = 1; dy < reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (std::abs (dx) >= 3 && dx * dx + dy * dy < reach * reach
                && knob.getPixelAt (middleX + dx, middleY + dy).getPerceivedBrightness() > face + 0.12f)
                ++(dx < 0 ? left : right);
    if (left >= 10 && right < 3)
        return Lean::left;
    if (right >= 10 && left < 3)
        return Lean::right;
    return Lean::neither;
}

struct EditorInstancesWindow : ::testing::TestWithParam<Order>
{
    std::array<HostedPlugin, maxInstances> plugins;
    std::array<juce::AudioProcessorEditor*, maxInstances> editors {};
    std::unique_ptr<AudioThread> audio;
    XInput input;

    void SetUp() override
    {
        KESTRIN_SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE (input.isReady()) << "the X server offers no XTest extension";
        ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
        input.moveTo (restingPointer);

        audio = std::make_unique<AudioThread> (plugins);
        for (int i = 0; i < GetParam().instances; ++i)
        {
            juce::String error;
            auto& plugin = plugins[static_cast<size_t> (i)];
            plugin = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, sampleRate, blockSize, error);
            ASSERT_NE (plugin.instance, nullptr) << error;
            plugin.instance->prepareToPlay (sampleRate, blockSize);
            audio->live[static_cast<size_t> (i)] = true;
        }
    }

    void TearDown() override
    {
        if (audio != nullptr)
            audio->stop();
        for (int i = 0; i < maxInstances; ++i)
            closeEditor (i);
        for (auto& plugin : plugins)
            if (plugin.instance != nullptr)
                plugin.instance->releaseResources();
    }

    void openEditor (int slot)
    {
        auto* editor = plugins[static_cast<size_t> (slot)].instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        editors[static_cast<size_t> (slot)] = editor;
        editor->setTopLeftPosition (slotPosition (slot));
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Deleted directly, as the other window tests do: the hosting window detaches the
    // plug-in's view itself. The framework's window embedding posts callbacks that keep a
    // plain pointer to the embedding component; let pending ones run while it exists.
    void closeEditor (int slot)
    {
        auto*& editor = editors[static_cast<size_t> (slot)];
        if (editor == nullptr)
            return;
        pump (100);
        delete editor;
        editor = nullptr;
    }

    /** A host deleting an instance: its editor goes first, then the audio stops using it. */
    void removeInstance (int slot)
    {
        closeEditor (slot);
        ASSERT_TRUE (audio->retire (slot)) << "the audio thread stopped going round";
        auto& plugin = plugins[static_cast<size_t> (slot)];
        plugin.instance->releaseResources();
        plugin.instance.reset();
    }

    void apply (const Step& step)
    {
        switch (step.action)
        {
            case Action::close: closeEditor (step.slot); break;
            case Action::open: openEditor (step.slot); break;
            case Action::remove: removeInstance (step.slot); break;
        }
    }

    juce::AudioProcessorParameter& parameterNamed (int slot, const juce::String& name)
    {
        auto& parameters = plugins[static_cast<size_t> (slot)].instance->getParameters();
        for (auto* p : parameters)
            if (p->getName (1024) == name)
                return *p;
        ADD_FAILURE() << "no parameter " << name;
        return *parameters[0];
    }

    /**
        The editor's own drawing reaches the screen when the host moves a parameter: the
        band 1 drive knob swings end to end and back, and must point to each end in turn.
        The value is set again on every look: the framework's hosting hands the processor's
        reports of earlier values back to the controller later, from its timer, and one of
        those may land after this change.
    */
    ::testing::AssertionResult repaintsOnParameterChange (int slot)
    {
        auto& drive = parameterNamed (slot, "Band 1 drive");
        const auto knob = driveKnob + slotPosition (slot);
        for (const float target : { drive.getValue() < 0.5f ? 1.0f : 0.0f, drive.getValue() < 0.5f ? 0.0f : 1.0f })
        {
            const auto end = target > 0.5f ? Lean::right : Lean::left;
            const auto shown = [&] {
                drive.setValue (target);
                return pointerLean (captureScreen (knob)) == end;
            };
            if (! pumpUntil (shown))
                return ::testing::AssertionFailure() << "its band 1 drive knob never pointed to " << target
                                                     << ", where the host moved it";
        }
        return ::testing::AssertionSuccess();
    }

    /** A real click on the editor's band 1 Bypass button reaches the host as a new value. */
    ::testing::AssertionResult takesClick (int slot)
    {
        auto& bypass = parameterNamed (slot, "Band 1 bypass");
        const bool wasOn = bypass.getValue() >= 0.5f;
        input.click ((bypassButton + slotPosition (slot)).getCentre());
        input.moveTo (restingPointer);
        if (! pumpUntil ([&] { return (bypass.getValue() >= 0.5f) != wasOn; }))
            return ::testing::AssertionFailure() << "a click on its Bypass button changed no parameter";
        return ::testing::AssertionSuccess();
    }

    void checkOpenEditors (const juce::String& after)
    {
        // Higher slots above lower ones, whatever order they opened in (without a window
        // manager the framework's own toFront asks nobody).
        for (auto* editor : editors)
            if (auto* peer = editor != nullptr ? editor->getPeer() : nullptr)
                input.raise (static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
        pump (100);

        for (int slot = 0; slot < maxInstances; ++slot)
        {
            if (editors[static_cast<size_t> (slot)] == nullptr)
                continue;
            SCOPED_TRACE ("editor " + juce::String (slot + 1) + " after " + after);
            const auto works = [&] {
                ASSERT_TRUE (repaintsOnParameterChange (slot));
                ASSERT_TRUE (takesClick (slot));
                ASSERT_TRUE (repaintsOnParameterChange (slot));
            };
            works();
            if (HasFatalFailure())
            {
                save (captureScreen ({ 0, 0, 1920, 820 }), juce::String ("instances-") + GetParam().name + "-failed");
                return;
            }
        }
    }
};

juce::String describe (const Step& step)
{
    const auto* verb = step.action == Action::close ? "closing" : step.action == Action::open ? "opening" : "deleting";
    return juce::String (verb) + " " + juce::String (step.slot + 1);
}

TEST_P (EditorInstancesWindow, EveryOpenEditorKeepsPaintingAndTakingClicks)
{
    const auto& order = GetParam();
    for (int i = 0; i < order.instances; ++i)
        ASSERT_NO_FATAL_FAILURE (openEditor (i));
    ASSERT_NO_FATAL_FAILURE (checkOpenEditors ("opening all"));
    save (captureScreen ({ 0, 0, 1920, 820 }), juce::String ("instances-") + order.name + "-start");

    for (const auto& step : order.steps)
    {
        ASSERT_NO_FATAL_FAILURE (apply (step));
        ASSERT_NO_FATAL_FAILURE (checkOpenEditors (describe (step)));
    }
    save (captureScreen ({ 0, 0, 1920, 820 }), juce::String ("instances-") + order.name + "-end");
}

// Each order ends with an editor opened after the others closed, where it can.
const Order orders[] = {
    { "CloseSecond", 2, { { Action::close, 1 }, { Action::close, 0 }, { Action::open, 1 } }, true },
    { "CloseFirst", 2, { { Action::close, 0 }, { Action::close, 1 }, { Action::open, 0 } } },
    { "DeleteSecond", 2, { { Action::remove, 1 }, { Action::close, 0 }, { Action::open, 0 } } },
    { "DeleteFirst", 2, { { Action::remove, 0 }, { Action::close, 1 }, { Action::open, 1 } }, true },
    { "CloseAndReopen", 2,
      { { Action::close, 1 }, { Action::open, 1 }, { Action::close, 0 }, { Action::open, 0 }, { Action::close, 1 },
        { Action::open, 1 } } },
    { "ThreeClosingInTurn", 3,
      { { Action::close, 2 }, { Action::close, 0 }, { Action::close, 1 }, { Action::open, 2 } }, true },
    { "ThreeDeletingInTurn", 3, { { Action::remove, 1 }, { Action::remove, 2 }, { Action::close, 0 }, { Action::open, 0 } } },
};

std::vector<Order> ordersToRun()
{
    std::vector<Order> chosen;
    for (const auto& order : orders)
        if (KESTRIN_INSTANCES_WINDOW_ALL_ORDERS || order.underSanitizer)
            chosen.push_back (order);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P (Orders, EditorInstancesWindow, ::testing::ValuesIn (ordersToRun()),
                          [] (const ::testing::TestParamInfo<Order>& row) { return std::string (row.param.name); });
} // namespace
