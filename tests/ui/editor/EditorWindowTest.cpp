// The editor in a real window on an X display, in process with the processor,
// so the open-editor count and the spectrum feed can be read directly while an
// audio thread keeps processing. Skips without a display unless
// KESTRIN_REQUIRE_DISPLAY=1 (scripts/test.sh starts Xvfb and sets it).
#include "PanelRig.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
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

} // namespace

// The plug-in's framework build has no modal loops, so the test drains the
// framework's message queue itself.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

TEST (EditorWindowInProcess, OpenAndCloseTwentyTimesWhileAudioRuns)
{
    if (! displayAvailable())
    {
        if (juce::SystemStats::getEnvironmentVariable ("KESTRIN_REQUIRE_DISPLAY", {}) == "1")
            FAIL() << "no X display: DISPLAY must name a running server";
        GTEST_SKIP() << "no X display";
    }

    SelvarinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& feed = processor.spectrumFeed;

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running)
        {
            for (int i = 0; i < 256; ++i)
            {
                const auto v = static_cast<float> (0.5 * std::sin (phase));
                phase += 0.05;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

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
        pump (60);
        EXPECT_GT (feed.getPublishedPosition(), position);

        processor.editorBeingDeleted (editor);
        delete editor;
        EXPECT_EQ (feed.openEditors.load(), 0);
        EXPECT_EQ (processor.getActiveEditor(), nullptr);

        // Closed: blocks go on, the feed stays still.
        const auto closedPosition = feed.getPublishedPosition();
        const int closedBlocks = blocks.load();
        pump (30);
        EXPECT_GT (blocks.load(), closedBlocks);
        EXPECT_EQ (feed.getPublishedPosition(), closedPosition);
    }

    running = false;
    audio.join();
    processor.releaseResources();
    EXPECT_EQ (feed.openEditors.load(), 0);
}
} // namespace
