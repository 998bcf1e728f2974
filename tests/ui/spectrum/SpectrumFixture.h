#pragma once

// A spectrum display on a real processor's parameters and feed, with helpers
// that write chosen samples straight into the feed as the audio side would.
#include "plugin/PluginProcessor.h"
#include "spectrum/SpectrumComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace selvarin::ui
{
struct SpectrumComponentProbe
{
    static float level (const SpectrumComponent& c, int trace, int bin) { return c.levelDb[trace][bin]; }
    static double sampleRate (const SpectrumComponent& c) { return c.sampleRate; }
    static juce::Point<float> anchor (const SpectrumComponent& c, int j) { return c.anchors[(size_t) j]; }

    static const juce::Path* tracePath (SpectrumComponent& c, int trace)
    {
        return c.buildTracePath (trace) ? &c.tracePath : nullptr;
    }
};
} // namespace selvarin::ui

namespace juce
{
// Readable failures for point comparisons.
inline void PrintTo (const Point<int>& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
} // namespace juce

namespace spectrumtest
{
using selvarin::ui::SpectrumComponent;
using selvarin::ui::SpectrumComponentProbe;
using Probe = SpectrumComponentProbe;

constexpr double twoPi = 6.283185307179586;

/** Writes blocks into the feed; the signal is a function of the channel and the feed's sample number. */
struct FeedWriter
{
    selvarin::SpectrumFeed& feed;
    std::function<float (int ring, std::uint64_t n)> signal = [] (int, std::uint64_t) { return 0.0f; };
    std::uint64_t written = 0;
    std::vector<float> blocks[4];

    explicit FeedWriter (selvarin::SpectrumFeed& f) : feed (f)
    {
        for (auto& b : blocks)
            b.resize (8192);
    }

    void prepare (double rate)
    {
        feed.prepare (rate, 0.0f);
        written = 0;
    }

    /** One complete block of n samples (at most 8192) with the given channel count. */
    void push (int n, int channels = 2)
    {
        fill (n);
        const float* in[] = { blocks[0].data(), blocks[1].data() };
        const float* out[] = { blocks[2].data(), blocks[3].data() };
        feed.pushInput (in, channels, n, 0.0f, false);
        feed.pushOutput (out, channels, n);
        written += (std::uint64_t) n;
    }

    /** The input half only: the sequence stays odd, as while the audio side is inside a block. */
    void pushInputOnly (int n)
    {
        fill (n);
        const float* in[] = { blocks[0].data(), blocks[1].data() };
        feed.pushInput (in, 2, n, 0.0f, false);
    }

    void finishBlock (int n)
    {
        const float* out[] = { blocks[2].data(), blocks[3].data() };
        feed.pushOutput (out, 2, n);
        written += (std::uint64_t) n;
    }

    void pushSamples (int total, int channels = 2)
    {
        for (int done = 0; done < total;)
        {
            const int n = std::min (512, total - done);
            push (n, channels);
            done += n;
        }
    }

private:
    void fill (int n)
    {
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < n; ++i)
                blocks[r][(size_t) i] = signal (r, written + (std::uint64_t) i);
    }
};

/** A full-scale sine centred on FFT bin k (of 8192) on the rings whose flag is set. */
inline std::function<float (int, std::uint64_t)> binSine (int bin, std::array<bool, 4> rings)
{
    return [bin, rings] (int r, std::uint64_t n)
    {
        if (! rings[(size_t) r])
            return 0.0f;
        const auto phase = (double) ((n * (std::uint64_t) bin) % 8192) / 8192.0;
        return (float) std::sin (twoPi * phase);
    };
}

struct SpectrumTest : ::testing::Test
{
    SelvarinAudioProcessor processor;
    selvarin::SpectrumFeed& feed = processor.spectrumFeed;
    FeedWriter writer { feed };
    std::unique_ptr<SpectrumComponent> spectrum;

    void SetUp() override
    {
        feed.openEditors = 1;
        writer.prepare (48000.0);
    }

    void makeSpectrum (int w = 952, int h = 326)
    {
        spectrum = std::make_unique<SpectrumComponent> (processor.params, feed);
        spectrum->setSize (w, h);
    }

    float level (int trace, int bin) const { return Probe::level (*spectrum, trace, bin); }
};
} // namespace spectrumtest
