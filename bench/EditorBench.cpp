// Cost of the editor on the message thread and its effect on the audio thread.
//  1. One full panel tick (meters with fresh values, all five edge fields
//     rewritten, preset box, mix readout, buttons, dimming, a spectrum analysis
//     of new samples) plus a full repaint into a software image, at the default
//     and the maximum size, as a share of the 33 ms refresh period.
//  2. The processor's cost per 512-sample stereo block with an editor open (the
//     spectrum feed is written) and with none, measured alternately in one run.
#include "editor/EditorContent.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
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

    void next()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = static_cast<float> (0.5 * std::sin (phase) + 0.1 * std::sin (7.3 * phase));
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
