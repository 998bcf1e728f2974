// Cost of the editor on the message thread and its effect on the audio thread.
//  1. One full panel tick (meters with fresh values, all five edge fields
//     rewritten, preset box, mix readout, buttons, dimming, a spectrum analysis
//     of new samples) plus a full repaint into a software image, at the default
//     and the maximum size, as a share of the 33 ms refresh period.
//  2. With an X display (DISPLAY set): the message thread's share of a core
//     with the editor in a real window, embedded in a window of the bench's as
//     a host embeds it, while an audio thread processes blocks in real time:
//     playing; stopped and settled, the host still processing silence; stopped
//     and settled, the host processing nothing; and hidden by the host (its
//     window unmapped) while playing. CPU time of the thread over wall time,
//     painting and the window system's calls included.
//  3. The processor's cost per 512-sample stereo block with an editor open (the
//     spectrum feed is written) and with none, measured alternately in one run.
#include "editor/EditorContent.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include "HeadlessWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

struct EditorProbe
{
    static SelvarinAudioProcessorEditor::Content& content (SelvarinAudioProcessorEditor& e) { return *e.content; }
};

struct ContentProbe
{
    static void tick (SelvarinAudioProcessorEditor::Content& c) { c.timerCallback(); }
};

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double refreshMs = 1000.0 / 30.0;

struct Signal
{
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double phase = 0.0;

    /** The next block of a tone and an overtone, scaled by amplitude (0 gives silence). */
    void next (float amplitude = 1.0f)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = amplitude * static_cast<float> (0.5 * std::sin (phase) + 0.1 * std::sin (7.3 * phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 330.0 / sampleRate;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
    }
};

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void benchPanel (SelvarinAudioProcessor& processor, Signal& signal, int width, int height)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& window = *dynamic_cast<SelvarinAudioProcessorEditor*> (editor.get());
    window.setSize (width, height);
    // On a window without a display: the panel refreshes only while on screen.
    selvarin::ui::testing::HeadlessWindow host;
    host.hold (window, window.getLocalBounds());
    auto& content = EditorProbe::content (window);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    constexpr int runs = 120;
    std::vector<double> tickMs, paintMs;
    for (int run = 0; run < runs + 10; ++run)
    {
        // A refresh period's worth of audio, so the meters are fresh and the
        // spectrum has new samples to analyse; a program load marker makes the
        // tick rewrite the edge fields as well. Not timed.
        for (int b = 0; b < 4; ++b)
        {
            signal.next();
            processor.processBlock (signal.buffer, signal.midi);
        }
        ++processor.changeCounter;

        const auto tickStart = Clock::now();
        ContentProbe::tick (content);
        const double tick = msSince (tickStart);

        const auto paintStart = Clock::now();
        {
            juce::Graphics g (image);
            content.paintEntireComponent (g, true);
        }
        const double paint = msSince (paintStart);

        if (run >= 10) // warm-up
        {
            tickMs.push_back (tick);
            paintMs.push_back (paint);
        }
    }

    const auto median = [] (std::vector<double> v) {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };
    const auto worst = [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); };
    const double tick = median (tickMs), paint = median (paintMs);
    std::printf ("%4d x %4d  tick %6.3f ms  repaint %6.3f ms  together %6.3f ms = %5.1f %% of 33.3 ms"
                 "  (worst tick + worst repaint %6.3f ms)\n",
                 width, height, tick, paint, tick + paint, 100.0 * (tick + paint) / refreshMs,
                 worst (tickMs) + worst (paintMs));

    host.removeChildComponent (&window);
    image.getPixelAt (width / 2, height / 2); // keep the picture alive
}

/** Nanoseconds per block over blocks processed back to back. */
double nsPerBlock (SelvarinAudioProcessor& processor, Signal& signal, int blocks)
{
    double total = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        signal.next(); // not timed
        const auto start = Clock::now();
        processor.processBlock (signal.buffer, signal.midi);
        total += std::chrono::duration<double, std::nano> (Clock::now() - start).count();
    }
    return total / blocks;
}

/** Processes blocks paced in real time, as a host's audio thread does, until destroyed. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (SelvarinAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~RealTimeAudio()
    {
        running = false;
        thread.join();
    }

    std::atomic<float> amplitude { 1.0f };
    std::atomic<bool> processing { true }; ///< false: the host calls nothing, as some do while stopped

private:
    void run()
    {
        Signal signal;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = Clock::now();
        while (running)
        {
            if (processing)
            {
                signal.next (amplitude);
                processor.processBlock (signal.buffer, signal.midi);
            }
            next += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    SelvarinAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

/** Runs the message loop for a time; returns the share of a core this thread used meanwhile. */
double runMessageLoop (double seconds)
{
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = Clock::now();
    while (Clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false); // sleeps until the next event, the 30 Hz timer at least
    const double wall = std::chrono::duration<double> (Clock::now() - wallStart).count();
    return (threadCpuSeconds() - cpuStart) / wall;
}

/** Counts the paints of the window it lies over, drawing nothing itself. */
struct PaintCounter final : juce::Component
{
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

void benchWindowShares (SelvarinAudioProcessor& processor)
{
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
    {
        std::printf ("Message thread with a real window: skipped (no X display; set DISPLAY)\n");
        return;
    }
    const auto hostWindow = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, 1280, 820, 0, 0, 0);
    XMapWindow (x, hostWindow);
    XSync (x, False);

    RealTimeAudio audio (processor);
    auto* editor = processor.createEditorIfNeeded();
    editor->addToDesktop (0, reinterpret_cast<void*> (hostWindow));
    editor->setVisible (true);
    PaintCounter counter;
    counter.setBounds (editor->getLocalBounds());
    editor->addAndMakeVisible (counter);

    constexpr double measureSeconds = 5.0, settleSeconds = 9.0;
    std::printf ("Message thread with a real window, 1280 x 820, share of one core over %.0f s each:\n", measureSeconds);
    int paintsBefore = 0;
    const auto report = [&] (const char* what, double share) {
        std::printf ("  %-56s %6.2f %%  (%5.1f paints per second)\n", what, 100.0 * share,
                     (counter.paints - paintsBefore) / measureSeconds);
    };
    const auto measure = [&] {
        paintsBefore = counter.paints;
        return runMessageLoop (measureSeconds);
    };

    runMessageLoop (1.0); // shown, painted once, the spectrum filled
    report ("playing", measure());

    audio.amplitude = 0.0f;
    runMessageLoop (settleSeconds); // the meters' RMS takes the longest to fall out of sight
    report ("stopped and settled, the host processing silence", measure());

    audio.processing = false;
    runMessageLoop (1.0);
    report ("stopped and settled, the host processing nothing", measure());

    audio.processing = true;
    audio.amplitude = 1.0f;
    runMessageLoop (1.0);
    XUnmapWindow (x, hostWindow);
    XSync (x, False);
    runMessageLoop (0.5);
    report ("hidden by the host (its window unmapped) while playing", measure());

    editor->removeChildComponent (&counter);
    processor.editorBeingDeleted (editor);
    delete editor;
    XDestroyWindow (x, hostWindow);
    XCloseDisplay (x);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    SelvarinAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    Signal signal;

    std::printf ("Panel refresh, message thread (median of 120 ticks, each after 4 new blocks):\n");
    benchPanel (processor, signal, SelvarinAudioProcessorEditor::defaultWidth, SelvarinAudioProcessorEditor::defaultHeight);
    benchPanel (processor, signal, SelvarinAudioProcessorEditor::maxWidth, SelvarinAudioProcessorEditor::maxHeight);

    benchWindowShares (processor);

    // Alternate closed and open rounds so drifts of the machine hit both alike.
    constexpr int blocksPerRound = 2000, rounds = 6;
    double closedNs = 0.0, openNs = 0.0;
    nsPerBlock (processor, signal, 500); // warm-up
    for (int round = 0; round < rounds; ++round)
    {
        closedNs += nsPerBlock (processor, signal, blocksPerRound);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        openNs += nsPerBlock (processor, signal, blocksPerRound);
    }
    closedNs /= rounds;
    openNs /= rounds;
    const double budgetNs = 1e9 * blockSize / sampleRate;
    std::printf ("Audio thread, %d-sample stereo blocks at %.0f Hz (%d x %d blocks each):\n", blockSize, sampleRate,
                 rounds, blocksPerRound);
    std::printf ("  editor closed %8.0f ns/block = %5.2f %% of the block's real time\n", closedNs,
                 100.0 * closedNs / budgetNs);
    std::printf ("  editor open   %8.0f ns/block = %5.2f %% of the block's real time  (open / closed = %.3f)\n", openNs,
                 100.0 * openNs / budgetNs, openNs / closedNs);
    processor.releaseResources();
    return 0;
}
