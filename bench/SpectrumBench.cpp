// Message-thread cost of the spectrum display per 30 Hz refresh: one tick that
// analyses a new window, one tick that only lets the levels fall, and one paint
// (with its handles) into a software image, at the default editor's plot size and
// at the largest editor's. Each is printed in microseconds and as a share of the
// 33 ms refresh period; the paint is also split into its parts to show where the
// time goes. Live-looking material: noise and tones through the real processor.
#include "plugin/PluginProcessor.h"
#include "spectrum/SpectrumComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double refreshMs = 33.0;
constexpr int blockSize = 512;

/** Median time in microseconds of runs calls of work; prepare runs untimed before each. */
double medianMicros (int runs, const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs + 5; ++i)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        if (i >= 5)
            times.push_back (elapsed.count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void report (const char* name, double us)
{
    std::printf ("  %-40s %9.1f us  %6.2f %% of %.0f ms\n", name, us, 100.0 * us / (refreshMs * 1000.0), refreshMs);
}

struct Material
{
    explicit Material (SelvarinAudioProcessor& p) : processor (p) {}

    SelvarinAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::mt19937 rng { 7 };
    std::normal_distribution<float> noise { 0.0f, 0.03f };
    std::uint64_t n = 0;

    /** Processes about one refresh period of audio (3 blocks of 512 at 48 kHz). */
    void nextTick()
    {
        for (int b = 0; b < 3; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++n)
            {
                const double t = (double) n / 48000.0;
                const auto tones = 0.3 * std::sin (6.283185307179586 * 110.0 * t)
                                 + 0.1 * std::sin (6.283185307179586 * 1250.0 * t)
                                 + 0.03 * std::sin (6.283185307179586 * 7300.0 * t);
                buffer.setSample (0, i, (float) tones + noise (rng));
                buffer.setSample (1, i, (float) tones + noise (rng));
            }
            processor.processBlock (buffer, midi);
        }
    }
};
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;

    SelvarinAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    auto& params = processor.params;
    params.getParameter ("pre1").setPhysicalValue (14.0f);
    params.getParameter ("pre3").setPhysicalValue (24.0f);
    params.getParameter ("bypass2").setPhysicalValue (1.0f);

    selvarin::ui::SpectrumComponent spectrum (params, processor.spectrumFeed);
    processor.spectrumFeed.openEditors = 1;
    Material material (processor);

    for (int i = 0; i < 12; ++i)
    {
        material.nextTick();
        spectrum.update (1.0f / 30.0f);
    }

    std::printf ("spectrum display, medians of 200 runs, 48 kHz stereo material\n");

    for (auto size : { juce::Point<int> (952, 326), juce::Point<int> (1272, 606) })
    {
        spectrum.setSize (size.x, size.y);
        std::printf ("%d x %d (plot %d x %d)\n", size.x, size.y, size.x - 88, size.y - 85);

        const double tickNew = medianMicros (200, [&] { material.nextTick(); },
                                             [&] { spectrum.update (1.0f / 30.0f); });
        const double tickFall = medianMicros (200, [] {}, [&] { spectrum.update (1.0f / 30.0f); });

        // Keep the traces live for the paints.
        material.nextTick();
        spectrum.update (1.0f / 30.0f);

        juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        const auto paintWith = [&] (bool input, bool output, bool children)
        {
            spectrum.showInput = input;
            spectrum.showOutput = output;
            const double us = medianMicros (200, [] {}, [&] {
                juce::Graphics g (image);
                if (children)
                    spectrum.paintEntireComponent (g, false);
                else
                    spectrum.paint (g);
            });
            spectrum.showInput = spectrum.showOutput = true;
            return us;
        };

        const double paintAll = paintWith (true, true, true);
        const double paintOwn = paintWith (true, true, false);
        const double paintNoTraces = paintWith (false, false, false);
        const double paintInput = paintWith (true, false, false);
        const double paintOutput = paintWith (false, true, false);

        report ("tick with a new analysis", tickNew);
        report ("tick without new data (fall)", tickFall);
        report ("paint, with handles", paintAll);
        report ("tick with analysis + paint", tickNew + paintAll);
        std::printf ("  where the paint goes:\n");
        report ("  grid, regions, lines, markers", paintNoTraces);
        report ("  dashed input trace", paintInput - paintNoTraces);
        report ("  solid output trace", paintOutput - paintNoTraces);
        report ("  the thirteen handles", paintAll - paintOwn);
    }

    processor.spectrumFeed.openEditors = 0;
    return 0;
}
