// The display's analysis of the feed: window-corrected levels per channel, the
// bins a trace draws at each rate, which copies are analysed, the reset and the
// fall of the levels once the audio stops.
#include "SpectrumFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace spectrumtest;

namespace
{
constexpr int sineBin = 512; // 3 kHz at 48 kHz

float tenLog10 (double power) { return (float) (10.0 * std::log10 (power)); }

TEST_F (SpectrumTest, BinCentredSineReadsItsLevelAveragedOverChannels)
{
    const struct
    {
        const char* name;
        std::array<bool, 4> rings;
        int channels;
        float input, output; // dB expected in the sine's bin
    } rows[] = {
        { "both channels, both sides", { true, true, true, true }, 2, 0.0f, 0.0f },
        { "left of two channels", { true, false, true, false }, 2, tenLog10 (0.5), tenLog10 (0.5) },
        { "input only", { true, true, false, false }, 2, 0.0f, -100.0f },
        { "mono feed", { true, false, true, false }, 1, 0.0f, 0.0f },
        { "right channel of a mono feed is ignored", { false, true, false, true }, 1, -100.0f, -100.0f },
        { "no channels", { true, true, true, true }, 0, -100.0f, -100.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        writer.prepare (48000.0);
        makeSpectrum();
        writer.signal = binSine (sineBin, row.rings);
        writer.pushSamples (8192, row.channels);
        spectrum->update (1.0f / 30.0f);

        EXPECT_NEAR (level (0, sineBin), row.input, 0.01f);
        EXPECT_NEAR (level (1, sineBin), row.output, 0.01f);

        // The periodic Hann window puts exactly half the amplitude into each
        // neighbour bin (-6.02 dB) and nothing further out.
        if (row.output > -99.0f)
        {
            EXPECT_NEAR (level (1, sineBin - 1), row.output - 6.0206f, 0.01f);
            EXPECT_NEAR (level (1, sineBin + 1), row.output - 6.0206f, 0.01f);
            EXPECT_LT (level (1, sineBin + 2), -90.0f);
        }
        EXPECT_FLOAT_EQ (level (1, 2000), -100.0f);
    }
}

TEST_F (SpectrumTest, TraceDrawsEveryBinFrom20HzTo24kHz)
{
    const struct { double rate; int first, last; } rows[] = {
        { 44100.0, 4, 4096 },
        { 48000.0, 4, 4096 },
        { 96000.0, 2, 2048 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        writer.prepare (row.rate);
        makeSpectrum();
        writer.signal = [] (int, std::uint64_t n) { return (n % 7) * 0.1f; };
        writer.pushSamples (8192);
        spectrum->update (0.0f);
        ASSERT_DOUBLE_EQ (Probe::sampleRate (*spectrum), row.rate);

        const auto* path = Probe::tracePath (*spectrum, 1);
        ASSERT_NE (path, nullptr);

        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (*path); it.next();)
            points.push_back ({ it.x1, it.y1 });

        ASSERT_EQ ((int) points.size(), row.last - row.first + 1);
        EXPECT_FLOAT_EQ (points.front().x, spectrum->frequencyToX (row.first * row.rate / 8192.0));
        EXPECT_FLOAT_EQ (points.back().x, spectrum->frequencyToX (row.last * row.rate / 8192.0));
        EXPECT_FLOAT_EQ (points.front().y, spectrum->levelToY (level (1, row.first)));
    }
}

TEST_F (SpectrumTest, OnlyUntornNewFullWindowsAreAnalysed)
{
    writer.signal = binSine (sineBin, { true, true, true, true });

    // Samples that were in the feed before the display existed are never shown.
    writer.pushSamples (16384);
    makeSpectrum();
    spectrum->update (0.1f);
    EXPECT_FLOAT_EQ (level (1, sineBin), -100.0f) << "old samples";

    writer.pushSamples (8191);
    spectrum->update (0.1f);
    EXPECT_FLOAT_EQ (level (1, sineBin), -100.0f) << "one sample short of a window";

    writer.pushSamples (1);
    spectrum->update (0.1f);
    EXPECT_NEAR (level (1, sineBin), 0.0f, 0.01f) << "a full window";

    // From here the bin stands at about 0 dB: a tick that does not analyse
    // lowers it by exactly 35 dB/s x dt, one that analyses brings it back.
    const float live = level (1, sineBin);

    spectrum->update (0.1f);
    EXPECT_FLOAT_EQ (level (1, sineBin), live - 3.5f) << "same position again";

    writer.pushInputOnly (256);
    spectrum->update (0.1f);
    EXPECT_FLOAT_EQ (level (1, sineBin), live - 7.0f) << "writer inside a block";

    writer.finishBlock (256);
    spectrum->update (0.1f);
    EXPECT_NEAR (level (1, sineBin), 0.0f, 0.01f) << "block finished";
}

TEST_F (SpectrumTest, FeedResetDropsTracesUntilAWindowFollows)
{
    makeSpectrum();
    writer.signal = binSine (sineBin, { true, true, true, true });
    writer.pushSamples (8192);
    spectrum->update (0.0f);
    ASSERT_NEAR (level (0, sineBin), 0.0f, 0.01f);

    feed.reset();
    writer.written = 0;
    spectrum->update (0.0f);
    EXPECT_FLOAT_EQ (level (0, sineBin), -100.0f);
    EXPECT_FLOAT_EQ (level (1, sineBin), -100.0f);

    writer.pushSamples (8191);
    spectrum->update (0.0f);
    EXPECT_FLOAT_EQ (level (1, sineBin), -100.0f);

    writer.pushSamples (1);
    spectrum->update (0.0f);
    EXPECT_NEAR (level (1, sineBin), 0.0f, 0.01f);
}

TEST_F (SpectrumTest, CopyOfAResetTheDisplayHasNotFollowedIsNotAnalysed)
{
    // A reset can land between a tick's reading of the generation and its copy;
    // the copy then holds a full, untorn window that the display must not take
    // until it has followed the reset. Such a copy, taken from the real feed:
    writer.signal = binSine (sineBin, { true, true, true, true });
    writer.pushSamples (8192);
    const auto followed = feed.getResetGeneration();

    feed.reset();
    writer.written = 0;
    writer.pushSamples (8192 + 512);

    auto copy = std::make_unique<selvarin::SpectrumFeed::WindowCopy>();
    ASSERT_TRUE (feed.copyNewest (*copy));
    ASSERT_EQ (copy->generation, followed + 1);
    ASSERT_EQ (copy->position, 8192u + 512u);

    const struct
    {
        const char* name;
        std::uint64_t generation, start, lastAnalysed;
        bool analysed;
    } rows[] = {
        { "generation not followed yet", followed, 0, 0, false },
        { "followed generation", followed + 1, 0, 0, true },
        { "a full window after the start", followed + 1, 512, 0, true },
        { "one sample short after the start", followed + 1, 513, 0, false },
        { "already analysed", followed + 1, 0, 8192 + 512, false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (Probe::isAnalysable (*copy, row.generation, row.start, row.lastAnalysed), row.analysed)
            << row.name;
}

TEST_F (SpectrumTest, LevelsFallAt35DbPerSecondToTheFloor)
{
    makeSpectrum();
    writer.signal = binSine (sineBin, { true, true, true, true });
    writer.pushSamples (8192);
    spectrum->update (0.0f);
    const float start = level (1, sineBin);
    ASSERT_NEAR (start, 0.0f, 0.01f);

    // 30 ticks a second with no new audio.
    const float tick = 1.0f / 30.0f;
    int ticksToBottomEdge = 0, ticksToFloor = 0;

    for (int n = 1; n <= 120; ++n)
    {
        spectrum->update (tick);
        const float v = level (1, sineBin);
        ASSERT_GE (v, -100.0f);

        if (ticksToBottomEdge == 0 && v <= -90.0f)
            ticksToBottomEdge = n;
        if (ticksToFloor == 0 && v == -100.0f)
            ticksToFloor = n;
    }

    // 90 dB / 35 dB/s = 2.57 s; 100 dB / 35 dB/s = 2.86 s.
    EXPECT_EQ (ticksToBottomEdge, 78);
    EXPECT_EQ (ticksToFloor, 86);

    // A new analysis raises a bin at once.
    writer.pushSamples (512);
    spectrum->update (tick);
    EXPECT_NEAR (level (1, sineBin), 0.0f, 0.01f);
}

TEST_F (SpectrumTest, AnalysisFallsTowardsQuieterMeasurements)
{
    makeSpectrum();
    writer.signal = binSine (sineBin, { true, true, true, true });
    writer.pushSamples (8192);
    spectrum->update (0.0f);

    // Silence measures -100 dB; the shown level may only fall by 35 dB/s x dt.
    writer.signal = [] (int, std::uint64_t) { return 0.0f; };
    writer.pushSamples (8192);
    spectrum->update (0.5f);
    EXPECT_NEAR (level (1, sineBin), -17.5f, 0.01f);

    // Bad intervals count as no time.
    writer.pushSamples (512);
    spectrum->update (std::nanf (""));
    EXPECT_NEAR (level (1, sineBin), -17.5f, 0.01f);
}
TEST_F (SpectrumTest, SilenceReadsLikeAnyWindowBelowThePowerFloor)
{
    // A silent window skips the transforms; what it shows must be exactly what
    // the transforms give for a window whose power lies below the floor.
    writer.prepare (96000.0);
    makeSpectrum();
    SpectrumComponent transformed (processor.params, feed);
    transformed.setSize (952, 326);

    // Silence first: the display takes the copy's sample rate even so.
    writer.pushSamples (8192);
    spectrum->update (0.1f);
    EXPECT_EQ (Probe::sampleRate (*spectrum), 96000.0);

    writer.signal = binSine (sineBin, { true, true, true, true });
    writer.pushSamples (8192);
    spectrum->update (0.0f);
    transformed.update (0.0f);

    writer.signal = [] (int, std::uint64_t) { return 0.0f; };
    writer.pushSamples (8192);
    spectrum->update (0.3f);
    writer.signal = [] (int, std::uint64_t) { return 1e-30f; };
    writer.pushSamples (8192);
    transformed.update (0.3f);

    ASSERT_NEAR (level (1, sineBin), -10.5f, 0.01f);
    int differing = 0;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < SpectrumComponent::numBins; ++k)
            differing += level (t, k) == Probe::level (transformed, t, k) ? 0 : 1;
    EXPECT_EQ (differing, 0);
    EXPECT_EQ (Probe::sampleRate (*spectrum), Probe::sampleRate (transformed));
}
} // namespace
