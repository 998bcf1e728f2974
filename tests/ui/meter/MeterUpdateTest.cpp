// What a meter shows between ticks: fresh values taken as published, stale
// ticks falling with the meter's time constants, the clip hold and the
// readout texts.
#include "meter/Meter.h"

#include "MeterProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using selvarin::ui::formatLevelText;
using selvarin::ui::Meter;
using selvarin::ui::MeterProbe;

// Each row pins the text for one linear level, 20·log10 of it to one decimal: 0.5 gives -6.02 dB,
// shown as "-6.0", and 1e-5 gives -100 dB, the lowest that gets a number. Lower levels, zero,
// negatives and -inf all read "-inf"; the NaN row expects "-100.0".
TEST (LevelText, DecibelsWithOneDecimal)
{
    const struct { float level; const char* text; } rows[] = {
        { 0.5f, "-6.0" },
        { 1.0f, "0.0" },
        { 2.0f, "6.0" },          // no plus sign
        { 0.9999f, "0.0" },       // just under full scale: no negative zero
        { 0.9943f, "0.0" },       // -0.0497 dBFS still rounds to zero
        { 0.9942f, "-0.1" },
        { 1.0001f, "0.0" },
        { 0.1f, "-20.0" },
        { 0.001f, "-60.0" },
        { 1e-5f, "-100.0" },      // the smallest level with a number
        { 2e-5f, "-94.0" },
        { 9.9e-6f, "-inf" },
        { 0.0f, "-inf" },
        { -0.5f, "-inf" },
        { -std::numeric_limits<float>::infinity(), "-inf" },
        { std::numeric_limits<float>::max(), "770.6" },
        { std::numeric_limits<float>::quiet_NaN(), "-100.0" },
    };
    // The level goes into the failure message so a failing row can be identified.
    for (const auto& row : rows)
        EXPECT_EQ (formatLevelText (row.level), juce::String (row.text)) << row.level;
}

// One tick's published values, a peak and an RMS for each of two channels.
struct Values
{
    float peaks[2];
    float rms[2];
};

// fresh says whether the values are a new block or a repeat of old ones, and dt is the seconds
// since the previous tick; both are passed straight to Meter::update.
void tick (Meter& meter, const Values& v, int channels, bool fresh, double dt)
{
    meter.update (v.peaks, v.rms, channels, fresh, dt);
}

TEST (Meter, FreshTicksShowTheShownChannels)
{
    // Channel 1 holds the larger peak, so a readout that looked past the shown
    // channels would read it.
    const Values published { { 0.5f, 0.9f }, { 0.5f, 0.25f } };
    // channelsIn is clamped to what the meter can show (5 gives 2, -3 gives 0), and a channel not
    // shown reads zero. The peak text takes the larger shown peak: 0.9 is -0.92 dB, so "-0.9".
    const struct
    {
        int channelsIn, channelsShown;
        float peak1, rms1;
        const char* peakText;
        const char* rmsText;
    } rows[] = {
        { 2, 2, 0.9f, 0.25f, "-0.9", "-8.1" },  // RMS of the mean square: sqrt ((0.25 + 0.0625) / 2)
        { 5, 2, 0.9f, 0.25f, "-0.9", "-8.1" },
        { 1, 1, 0.0f, 0.0f, "-6.0", "-6.0" },   // mono reads channel 0 alone
        { 0, 0, 0.0f, 0.0f, "-inf", "-inf" },
        { -3, 0, 0.0f, 0.0f, "-inf", "-inf" },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        // A single fresh tick at the panel's 30 Hz rate.
        tick (meter, published, row.channelsIn, true, 1.0 / 30.0);
        EXPECT_EQ (MeterProbe::channels (meter), row.channelsShown) << row.channelsIn;
        EXPECT_EQ (MeterProbe::peak (meter, 0), row.channelsShown > 0 ? 0.5f : 0.0f) << row.channelsIn;
        EXPECT_EQ (MeterProbe::rms (meter, 0), row.channelsShown > 0 ? 0.5f : 0.0f) << row.channelsIn;
        EXPECT_EQ (MeterProbe::peak (meter, 1), row.peak1) << row.channelsIn;
        EXPECT_EQ (MeterProbe::rms (meter, 1), row.rms1) << row.channelsIn;
        EXPECT_EQ (MeterProbe::peakText (meter), juce::String (row.peakText)) << row.channelsIn;
        EXPECT_EQ (MeterProbe::rmsText (meter), juce::String (row.rmsText)) << row.channelsIn;
        // No shown peak reaches 1.0, so the clip hold stays at zero.
        EXPECT_EQ (MeterProbe::clipHold (meter), 0.0) << row.channelsIn;
    }
}

// A fresh block replaces the shown values outright rather than being max-held against them.
TEST (Meter, FreshValuesReplaceEvenWhenLower)
{
    Meter meter;
    tick (meter, { { 0.8f, 0.8f }, { 0.5f, 0.5f } }, 2, true, 0.03);
    tick (meter, { { 0.01f, 0.02f }, { 0.001f, 0.002f } }, 2, true, 0.03);
    EXPECT_EQ (MeterProbe::peak (meter, 0), 0.01f);
    EXPECT_EQ (MeterProbe::peak (meter, 1), 0.02f);
    EXPECT_EQ (MeterProbe::rms (meter, 0), 0.001f);
    EXPECT_EQ (MeterProbe::rms (meter, 1), 0.002f);
    // The larger channel sets the text: 0.02 is -33.98 dB, so "-34.0".
    EXPECT_EQ (MeterProbe::peakText (meter), "-34.0");
}

TEST (Meter, StaleTicksFallWithTheirTimeConstants)
{
    // Peak: 20 dB per second. RMS: time constant 0.6 s. Bad clock readings count as no time.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For a tick of 0.5 s the peak falls by 10^-0.5 = 0.3162 and the RMS by exp(-0.5/0.6) =
    // 0.4346. A dt of zero, a negative dt or NaN leaves both unchanged.
    const struct { double dt; double peakFactor, rmsFactor; } rows[] = {
        { 0.0, 1.0, 1.0 },
        { -0.5, 1.0, 1.0 },
        { nan, 1.0, 1.0 },
        { 0.5, 0.316227766, 0.434598209 },
        { 1.0, 0.1, 0.188875603 },
        { 2.0, 0.01, 0.035673993 },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        // The stale tick carries 9.0 everywhere; the expected values show that a stale tick
        // ignores them and only decays what the meter already shows.
        tick (meter, { { 1.0f, 0.5f }, { 1.0f, 0.25f } }, 2, true, 0.03);
        tick (meter, { { 9.0f, 9.0f }, { 9.0f, 9.0f } }, 2, false, row.dt);
        // The tolerance is relative to the expected factor, so the small values after 2 s are
        // checked as tightly as the large ones.
        EXPECT_NEAR (MeterProbe::peak (meter, 0), row.peakFactor, 1e-6 * row.peakFactor) << row.dt;
        EXPECT_NEAR (MeterProbe::peak (meter, 1), 0.5 * row.peakFactor, 1e-6 * row.peakFactor) << row.dt;
        EXPECT_NEAR (MeterProbe::rms (meter, 0), row.rmsFactor, 1e-6 * row.rmsFactor) << row.dt;
        EXPECT_NEAR (MeterProbe::rms (meter, 1), 0.25 * row.rmsFactor, 1e-6 * row.rmsFactor) << row.dt;
    }
}

TEST (Meter, StaleFallRoundsInItsOwnOrder)
{
    // The peak's factor is rounded to float before a float product; the RMS is
    // multiplied in double and rounded once. At these levels and ticks the other
    // order would differ in the last bit.
    const struct { float level; double dt; } rows[] = {
        { 0.7f, 0.21 }, { 0.9f, 0.21 }, { 0.123f, 0.037 }, { 0.9f, 0.5 }, { 0.7f, 0.037 },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        tick (meter, { { row.level, row.level }, { row.level, row.level } }, 2, true, 0.03);
        tick (meter, { { 0.0f, 0.0f }, { 0.0f, 0.0f } }, 2, false, row.dt);
        // exp(-ln10·dt) is 10^-dt, the 20 dB per second fall, rounded to float before the float
        // product as the meter does it.
        const float peakFactor = (float) std::exp (-std::numbers::ln10 * row.dt);
        const float expectedPeak = row.level * peakFactor;
        const float expectedRms = (float) ((double) row.level * std::exp (-row.dt / 0.6));
        EXPECT_EQ (MeterProbe::peak (meter, 0), expectedPeak) << row.level << " after " << row.dt;
        EXPECT_EQ (MeterProbe::rms (meter, 1), expectedRms) << row.level << " after " << row.dt;
    }
}

// Thirty stale ticks of 1/30 s must compound to the same result as one 1 s tick: 0.1 for the peak
// (-20 dB) and exp(-1/0.6) = 0.1889 for the RMS.
TEST (Meter, ASecondOfStaleTicksAtThirtyHertz)
{
    Meter meter;
    tick (meter, { { 1.0f, 1.0f }, { 1.0f, 1.0f } }, 2, true, 0.0);
    for (int i = 0; i < 30; ++i)
        tick (meter, { { 1.0f, 1.0f }, { 1.0f, 1.0f } }, 2, false, 1.0 / 30.0);
    EXPECT_NEAR (MeterProbe::peak (meter, 0), 0.1, 1e-5);
    EXPECT_NEAR (MeterProbe::rms (meter, 1), 0.188875603, 1e-5);
    EXPECT_EQ (MeterProbe::peakText (meter), "-20.0");
}

// A stale tick that reports fewer channels zeroes the dropped channel instead of letting it decay.
// The RMS text then comes from channel 0 alone.
TEST (Meter, StaleTickWithFewerChannelsClearsTheRest)
{
    Meter meter;
    tick (meter, { { 0.5f, 0.5f }, { 0.5f, 0.5f } }, 2, true, 0.03);
    tick (meter, { { 0.5f, 0.5f }, { 0.5f, 0.5f } }, 1, false, 0.0);
    EXPECT_EQ (MeterProbe::peak (meter, 0), 0.5f);
    EXPECT_EQ (MeterProbe::peak (meter, 1), 0.0f);
    EXPECT_EQ (MeterProbe::rms (meter, 1), 0.0f);
    EXPECT_EQ (MeterProbe::rmsText (meter), "-6.0");
}

// The hold is set to 1 s by a fresh peak of at least 1.0 on a shown channel, and it is lowered by
// each tick's dt without going below zero. For example, 1.0 falls to 0.5 after a 0.5 s tick, stays
// there after a 0 s stale tick, and reaches 0 after another 0.5 s.
TEST (Meter, ClipHold)
{
    struct Step
    {
        float peak0, peak1;
        int channels;
        bool fresh;
        double dt;
        double hold;
    };
    // In the "every tick" scenario each fresh full-scale block resets the hold to 1.0 even though
    // 0.5 s passed. In the "falling value" scenario stale values above full scale do not restart
    // it.
    const struct { const char* name; std::vector<Step> steps; } scenarios[] = {
        { "full scale lights it for one second",
          { { 1.0f, 0.0f, 2, true, 0.03, 1.0 },
            { 0.0f, 0.0f, 2, true, 0.5, 0.5 },
            { 0.0f, 0.0f, 2, false, 0.0, 0.5 },
            { 0.0f, 0.0f, 2, false, 0.5, 0.0 } } },
        { "just below full scale does not",
          { { 0.9999f, 0.9999f, 2, true, 0.03, 0.0 } } },
        { "either shown channel lights it",
          { { 0.2f, 1.0f, 2, true, 0.03, 1.0 } } },
        { "a channel that is not shown does not",
          { { 0.5f, 1.0f, 1, true, 0.03, 0.0 } } },
        { "full scale on every tick holds it",
          { { 1.0f, 1.0f, 2, true, 0.5, 1.0 },
            { 1.5f, 1.0f, 2, true, 0.5, 1.0 },
            { 1.0f, 0.0f, 2, true, 0.5, 1.0 } } },
        { "a falling value above full scale never restarts it",
          { { 100.0f, 100.0f, 2, true, 0.03, 1.0 },
            { 100.0f, 100.0f, 2, false, 0.5, 0.5 },
            { 100.0f, 100.0f, 2, false, 0.5, 0.0 } } },
        { "a long stall ends it",
          { { 1.0f, 1.0f, 2, true, 0.03, 1.0 },
            { 0.0f, 0.0f, 2, false, 30.0, 0.0 } } },
    };
    for (const auto& scenario : scenarios)
    {
        Meter meter;
        int n = 0;
        for (const auto& s : scenario.steps)
        {
            const Values v { { s.peak0, s.peak1 }, { 0.1f, 0.1f } };
            tick (meter, v, s.channels, s.fresh, s.dt);
            // n++ numbers the steps inside the failure message.
            EXPECT_EQ (MeterProbe::clipHold (meter), s.hold) << scenario.name << ", step " << n++;
        }
    }
}

TEST (Meter, FalseValuesDoNotBreakTheDisplay)
{
    // Non-finite levels never arrive from the measuring side, but a meter
    // handed one must still paint and recover with the next fresh block.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Meter meter;
    meter.setSize (56, 300);
    juce::Image image (juce::Image::ARGB, 56, 300, true);
    // Each non-finite set goes through a fresh tick and then a stale one, so both the take path
    // and the decay path meet it before painting.
    for (const Values& v : { Values { { nan, inf }, { inf, nan } }, Values { { -inf, -1.0f }, { -1.0f, -inf } } })
    {
        tick (meter, v, 2, true, 0.03);
        tick (meter, v, 2, false, 0.03);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
    }
    // One finite fresh block must bring both readouts back to plain numbers.
    tick (meter, { { 0.5f, 0.5f }, { 0.5f, 0.5f } }, 2, true, 0.03);
    EXPECT_EQ (MeterProbe::peakText (meter), "-6.0");
    EXPECT_EQ (MeterProbe::rmsText (meter), "-6.0");
}
} // namespace
