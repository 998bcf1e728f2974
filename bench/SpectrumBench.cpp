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
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double refreshMs = 33.0;
constexpr int blockSize = 512;

/** Median and best time in microseconds of one call of work. */
struct Timing
{
    double median = 0.0, best = 0.0;

    Timing operator+ (const Timing& o) const { return { median + o.median, best + o.best }; }
    Timing operator- (const Timing& o) const { return { median - o.median, best - o.best }; }
};

/** Times runs calls of work; prepare runs untimed before each. */
Timing timeMicros (int runs, const std::function<void()>& prepare, const std::function<void()>& work)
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
    return { times[times.size() / 2], times.front() };
}

} // namespace

namespace selvarin::ui
{
/** Reads the display's levels, to rebuild a trace outside it for comparison. */
struct SpectrumComponentProbe
{
    static float level (const SpectrumComponent& c, int trace, int bin) { return c.levelDb[trace][bin]; }
    static double sampleRate (const SpectrumComponent& c) { return c.sampleRate; }
};
} // namespace selvarin::ui

namespace
{
/**
    The output trace as the display builds it (one vertex per bin from 20 Hz to
    24 kHz) or, thinned, with one lowest and one highest vertex per pixel column
    where several bins share a column. Only for measuring what the vertex density
    costs the rasteriser; the display itself draws every bin.
*/
juce::Path outputTrace (const selvarin::ui::SpectrumComponent& s, bool thinned)
{
    using Probe = selvarin::ui::SpectrumComponentProbe;
    juce::Path path;
    bool started = false;
    int column = std::numeric_limits<int>::min();
    float x = 0.0f, lo = 0.0f, hi = 0.0f;

    const auto add = [&] (float px, float py)
    {
        if (started)
            path.lineTo (px, py);
        else
            path.startNewSubPath (px, py);
        started = true;
    };
    const auto flush = [&]
    {
        if (column == std::numeric_limits<int>::min())
            return;
        add (x, lo);
        if (hi != lo)
            add (x, hi);
    };

    for (int k = 1; k < selvarin::ui::SpectrumComponent::numBins; ++k)
    {
        const double f = k * Probe::sampleRate (s) / 8192.0;
        if (f < 20.0 || f > 24000.0)
            continue;

        const float px = s.frequencyToX (f);
        const float py = s.levelToY (Probe::level (s, 1, k));

        if (! thinned)
            add (px, py);
        else if ((int) px != column)
        {
            flush();
            column = (int) px;
            x = px;
            lo = hi = py;
        }
        else
        {
            lo = std::min (lo, py);
            hi = std::max (hi, py);
        }
    }

    if (thinned)
        flush();
    return path;
}

int vertexCount (const juce::Path& path)
{
    int n = 0;
    for (juce::Path::Iterator it (path); it.next();)
        ++n;
    return n;
}

void report (const char* name, Timing t)
{
    const double periodUs = refreshMs * 1000.0;
    std::printf ("  %-40s %9.1f us %6.2f %%   %9.1f us %6.2f %%\n", name, t.median, 100.0 * t.median / periodUs,
                 t.best, 100.0 * t.best / periodUs);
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

    std::printf ("spectrum display, 200 runs each, 48 kHz stereo material; shares of the %.0f ms refresh period\n",
                 refreshMs);
    std::printf ("  %-40s %22s   %20s\n", "", "median", "best");

    for (auto size : { juce::Point<int> (952, 326), juce::Point<int> (1272, 606) })
    {
        spectrum.setSize (size.x, size.y);
        std::printf ("%d x %d (plot %d x %d)\n", size.x, size.y, size.x - 88, size.y - 85);

        const auto tickNew = timeMicros (200, [&] { material.nextTick(); },
                                             [&] { spectrum.update (1.0f / 30.0f); });
        const auto tickFall = timeMicros (200, [] {}, [&] { spectrum.update (1.0f / 30.0f); });

        // Keep the traces live for the paints.
        material.nextTick();
        spectrum.update (1.0f / 30.0f);

        juce::Image image (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
        const auto paintWith = [&] (bool input, bool output, bool children)
        {
            spectrum.showInput = input;
            spectrum.showOutput = output;
            const auto t = timeMicros (200, [] {}, [&] {
                juce::Graphics g (image);
                if (children)
                    spectrum.paintEntireComponent (g, false);
                else
                    spectrum.paint (g);
            });
            spectrum.showInput = spectrum.showOutput = true;
            return t;
        };

        const auto paintAll = paintWith (true, true, true);
        const auto paintOwn = paintWith (true, true, false);
        const auto paintNoTraces = paintWith (false, false, false);
        const auto paintInput = paintWith (true, false, false);
        const auto paintOutput = paintWith (false, true, false);

        report ("tick with a new analysis", tickNew);
        report ("tick without new data (fall)", tickFall);
        report ("paint, with handles", paintAll);
        report ("tick with analysis + paint", tickNew + paintAll);
        std::printf ("  where the paint goes:\n");
        report ("  grid, regions, lines, markers", paintNoTraces);
        report ("  dashed input trace", paintInput - paintNoTraces);
        report ("  solid output trace", paintOutput - paintNoTraces);
        report ("  the thirteen handles", paintAll - paintOwn);

        // The traces' cost comes from their vertex density: above a few kHz dozens
        // of bins share one pixel column.
        const auto full = outputTrace (spectrum, false);
        const auto thin = outputTrace (spectrum, true);
        const auto strokeCost = [&] (const juce::Path& path)
        {
            return timeMicros (200, [] {}, [&] {
                juce::Graphics g (image);
                g.setColour (juce::Colours::orange);
                g.strokePath (path, juce::PathStrokeType (1.5f), {});
            });
        };
        std::printf ("  stroking the output trace alone (for comparison only):\n");
        report ("  every bin", strokeCost (full));
        std::printf ("    (%d vertices; a min/max pair per pixel column leaves %d)\n",
                     vertexCount (full), vertexCount (thin));
        report ("  thinned, stroked", strokeCost (thin));
    }

    processor.spectrumFeed.openEditors = 0;
    return 0;
}
