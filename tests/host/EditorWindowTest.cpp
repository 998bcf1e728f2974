// The editor in a real window: the built bundle hosted through the framework's
// own VST3 hosting, its editor shown on an X display (Xvfb in CI) while an audio
// thread keeps processing. What the plug-in draws is read back from the screen.
#include "EditorWindowRig.h"
#include "MessageWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using kestrin::hosting::blockSize;
using kestrin::hosting::captureWhen;
using kestrin::hosting::inputColour;
using kestrin::hosting::panelDrawnAt;
using kestrin::hosting::pump;
using kestrin::hosting::sampleRate;
using kestrin::hosting::save;
using kestrin::hosting::ShownEditor;


/** Runs blocks back to back, as a host's audio thread does, with an amplitude-modulated sine. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<float> amplitude { 0.0f };
    std::atomic<int> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0, wobble = 0.0;
        juce::Random noise (7);
        while (running)
        {
            const double a = amplitude.load();
            for (int i = 0; i < blockSize; ++i)
            {
                // The level swings over 0.7 s, so the meters keep moving; a little
                // noise spreads the spectrum over the whole plot.
                const auto v = static_cast<float> (a * ((0.55 + 0.45 * std::sin (wobble)) * std::sin (phase)
                                                        + 0.08 * (noise.nextDouble() - 0.5)));
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
                wobble += 2.0 * juce::MathConstants<double>::pi / (0.7 * sampleRate);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            plugin.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** How many pixels of an area differ between two captures. */
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++changed;
    return changed;
}

/** The hosted plug-in with its audio thread running. */
struct EditorWindow : kestrin::hosting::HostedEditorTest
{
    std::unique_ptr<AudioThread> audio;

    void SetUp() override
    {
        HostedEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        audio = std::make_unique<AudioThread> (instance());
    }

    void TearDown() override
    {
        if (audio != nullptr)
            audio->stop();
        HostedEditorTest::TearDown();
    }
};

TEST_F (EditorWindow, MetersAndSpectrumMoveWhileAudioRuns)
{
    // A factory program with shaped bands, so the saved picture shows more than flat lines.
    for (int i = 0; i < instance().getNumPrograms(); ++i)
        if (instance().getProgramName (i) == "Light Fuzz")
            instance().setCurrentProgram (i);

    ShownEditor shown (instance());
    ASSERT_NE (shown.editor, nullptr);
    EXPECT_EQ (shown.editor->getWidth(), 1280);
    EXPECT_EQ (shown.editor->getHeight(), 820);
    const auto quiet = captureWhen (shown, [] (const juce::Image& i) { return panelDrawnAt (i, 1280, 820); });
    ASSERT_TRUE (panelDrawnAt (quiet, 1280, 820));

    // Regions of the default layout: the two meters and the spectrum plot.
    const juce::Rectangle<int> inputMeter { 94, 156, 56, 620 }, outputMeter { 1202, 156, 56, 620 },
        spectrum { 164, 234, 952, 326 };
    struct Moved { int input, output, plot; };
    const auto moved = [&] (const juce::Image& from, const juce::Image& to) {
        return Moved { changedPixels (from, to, inputMeter), changedPixels (from, to, outputMeter),
                       changedPixels (from, to, spectrum) };
    };

    audio->amplitude = 0.7f;
    const auto loud = captureWhen (shown, [&] (const juce::Image& i) {
        const auto m = moved (quiet, i);
        return m.input > 200 && m.output > 200 && m.plot > 2000;
    });

    const auto lit = moved (quiet, loud);
    EXPECT_GT (lit.input, 200);
    EXPECT_GT (lit.output, 200);
    EXPECT_GT (lit.plot, 2000);

    // The level swings, so the meters and the trace keep moving.
    const auto later = captureWhen (shown, [&] (const juce::Image& i) {
        const auto m = moved (loud, i);
        return m.input > 20 && m.output > 20 && m.plot > 100;
    });
    save (later, "editor-default");
    const auto again = moved (loud, later);
    EXPECT_GT (again.input, 20);
    EXPECT_GT (again.output, 20);
    EXPECT_GT (again.plot, 100);
}

TEST_F (EditorWindow, ResizesToItsLimitsAndBack)
{
    ShownEditor shown (instance());
    ASSERT_NE (shown.editor, nullptr);
    audio->amplitude = 0.5f;
    ASSERT_TRUE (panelDrawnAt (captureWhen (shown, [] (const juce::Image& i) { return panelDrawnAt (i, 1280, 820); }),
                               1280, 820));

    // Requests outside the limits end on the limits.
    const struct { int askW, askH, w, h; const char* artefact; } rows[] = {
        { 1000, 700, 1100, 760, "editor-min" },
        { 1100, 760, 1100, 760, nullptr },
        { 1900, 1150, 1600, 1100, nullptr },
        { 1600, 1100, 1600, 1100, "editor-max" },
        { 1280, 820, 1280, 820, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.askW) + " x " + juce::String (row.askH));
        shown.editor->setSize (row.askW, row.askH);
        EXPECT_EQ (shown.editor->getWidth(), row.w);
        EXPECT_EQ (shown.editor->getHeight(), row.h);

        // The plug-in's panel follows the window and lays itself out anew.
        const auto image = captureWhen (shown, [&] (const juce::Image& i) { return panelDrawnAt (i, row.w, row.h); });
        EXPECT_TRUE (panelDrawnAt (image, row.w, row.h));
        if (row.artefact != nullptr)
        {
            // Let the meters and the spectrum fill in before the picture is kept.
            pump (700);
            save (shown.capture(), row.artefact);
        }
    }
}

TEST_F (EditorWindow, OpensAndClosesTwentyTimesWhileAudioRuns)
{
    audio->amplitude = 0.5f;
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        const int blocksBefore = audio->blocks.load();
        {
            ShownEditor shown (instance());
            ASSERT_NE (shown.editor, nullptr);
            EXPECT_TRUE (panelDrawnAt (
                captureWhen (shown, [] (const juce::Image& image) { return panelDrawnAt (image, 1280, 820); }), 1280,
                820));
        }
        kestrin::testing::pumpUntil ([&] { return audio->blocks.load() > blocksBefore; });
        EXPECT_GT (audio->blocks.load(), blocksBefore);
    }
    EXPECT_EQ (instance().getActiveEditor(), nullptr);

    // Still a working editor after all that.
    ShownEditor shown (instance());
    EXPECT_TRUE (panelDrawnAt (captureWhen (shown, [] (const juce::Image& i) { return panelDrawnAt (i, 1280, 820); }),
                               1280, 820));
}

TEST_F (EditorWindow, ControlsFollowAutomationFromAnotherThread)
{
    ShownEditor shown (instance());
    ASSERT_NE (shown.editor, nullptr);
    audio->amplitude = 0.5f;
    pump (300);

    auto* inputGain = parameterNamed ("Input");
    auto* bypass = parameterNamed ("Bypass");
    ASSERT_NE (inputGain, nullptr);
    ASSERT_NE (bypass, nullptr);

    // Every parameter the host sees, program and bypass included, from one thread.
    std::atomic<bool> automating { true };
    std::atomic<int> rounds { 0 };
    std::thread automation ([&] {
        std::mt19937 random (11);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        while (automating)
        {
            for (auto* p : instance().getParameters())
                p->setValue (value (random));
            ++rounds;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    // At least 1.5 s of automation, and at least 50 rounds of it however slowly
    // the machine lets that thread run.
    pump (1500);
    kestrin::testing::pumpUntil ([&] { return rounds.load() > 50; });
    automating = false;
    automation.join();
    EXPECT_GT (rounds.load(), 50);

    // The input gain slider's thumb goes where the host puts the parameter: its
    // topmost pixel in the input colour is the thumb (the fill lies below it).
    bypass->setValue (0.0f);
    const juce::Rectangle<int> inputSlider { 22, 182, 68, 556 };
    const auto thumbY = [&] (const juce::Image& image) {
        for (int y = inputSlider.getY(); y < inputSlider.getBottom(); ++y)
            for (int x = inputSlider.getX(); x < inputSlider.getRight(); ++x)
                if (image.getPixelAt (x, y) == inputColour)
                    return y;
        return -1;
    };
    const int nearTop = inputSlider.getY() + 60, nearBottom = inputSlider.getBottom() - 100;
    for (const float value : { 0.0f, 1.0f, 0.0f })
    {
        SCOPED_TRACE (value);
        // Set again on every look: a random program from the automation can still
        // arrive through the edit controller and reload the input gain after it.
        const auto atTop = [&] (const juce::Image& i) {
            inputGain->setValue (value);
            const int y = thumbY (i);
            return y >= 0 && y < nearTop;
        };
        const auto atBottom = [&] (const juce::Image& i) {
            inputGain->setValue (value);
            return thumbY (i) > nearBottom;
        };
        inputGain->setValue (value);
        const auto image = value > 0.5f ? captureWhen (shown, atTop) : captureWhen (shown, atBottom);
        const bool followed = value > 0.5f ? atTop (image) : atBottom (image);
        EXPECT_TRUE (followed) << "thumb at y = " << thumbY (image) << ", the host holds "
                               << inputGain->getValue() << " for the input gain";
        // A failing capture is kept apart: the later values' captures would replace it.
        save (image, juce::String (value > 0.5f ? "editor-automation" : "editor-automation-low")
                         + (followed ? "" : "-failed"));
    }
}
} // namespace
