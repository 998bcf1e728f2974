// Level meters: peak hold and fall, RMS smoothing, sanitising and the published block.
#include "MeteringProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using selvarin::LevelMeters;
using selvarin::LevelMetersProbe;
using Side = LevelMeters::Side;

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** A block of channelCount channels of n samples, every channel holding `values` in turn (repeated). */
struct Block
{
    // Each channel is filled by cycling through values, so { 0.5f, -0.25f } with n = 4 gives 0.5,
    // -0.25, 0.5, -0.25 in every channel. values must hold at least one entry, because the index
    // is taken modulo its size. The default { 0.0f } makes silence.
    Block (int channelCount, int n, std::vector<float> values = { 0.0f })
        : data ((std::size_t) channelCount, std::vector<float> ((std::size_t) n))
    {
        for (auto& ch : data)
        {
            for (int i = 0; i < n; ++i)
                ch[(std::size_t) i] = values[(std::size_t) i % values.size()];
            // data is sized once in the initialiser. These pointers into each channel's buffer
            // therefore stay in step with data for the Block's life, as long as no channel is
            // resized.
            pointers.push_back (ch.data());
        }
    }

    // Returns the per-channel read pointers in the shape update takes.
    const float* const* channels() const { return pointers.data(); }
    int numChannels() const { return (int) data.size(); }

    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

/** Runs one processing call's worth of metering with the same block on both sides. */
LevelMeters::PublishedBlock process (LevelMeters& m, const Block& b, int n)
{
    // Both sides get the same block, so a channel's input and output readings should match.
    // publish followed by readPublished returns the snapshot this call produced.
    m.update (Side::input, b.channels(), b.numChannels(), n);
    m.update (Side::output, b.channels(), b.numChannels(), n);
    m.publish (b.numChannels());
    return m.readPublished();
}

void expectSilentStereo (const LevelMeters::PublishedBlock& p)
{
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ (p.inPeak[k], 0.0f);
        EXPECT_EQ (p.outPeak[k], 0.0f);
        EXPECT_EQ (p.inRms[k], 0.0f);
        EXPECT_EQ (p.outRms[k], 0.0f);
    }
    EXPECT_EQ (p.numChannels, 2);
}
} // namespace

TEST (LevelMeters, PeakHoldsTenthOfASecondThenFallsTwentyDbPerSecondToZero)
{
    LevelMeters m;
    m.prepare (48000.0);

    const Block loud (2, 480, { 1.0f });
    const Block silence (2, 480);
    // The output side is fed silence throughout, so its peak stays 0, which shows that the two
    // sides keep separate state.
    const Block silentOutput (2, 480);

    auto step = [&] (const Block& in) {
        m.update (Side::input, in.channels(), 2, 480);
        m.update (Side::output, silentOutput.channels(), 2, 480);
        m.publish (2);
        return m.readPublished();
    };

    ASSERT_EQ (step (loud).inPeak[0], 1.0f);

    // Ten 10 ms blocks of silence: still inside the hold.
    for (int b = 1; b <= 10; ++b)
    {
        // At 48 kHz each 480-sample block lasts 10 ms, so the 0.1 s hold spans exactly these ten
        // blocks.
        const auto p = step (silence);
        ASSERT_EQ (p.inPeak[0], 1.0f) << "block " << b;
        ASSERT_EQ (p.inPeak[1], 1.0f) << "block " << b;
        ASSERT_EQ (p.outPeak[0], 0.0f);
    }

    // j blocks (j * 10 ms) after the hold ended.
    float previous = 1.0f;
    // A fall of 20 dB per second is a factor of 10^-0.01 per 10 ms block, so j blocks after the
    // hold the peak is 10^(-0.01 j). It crosses 1e-7 at j = 700, which is left unchecked because
    // rounding decides that block.
    for (int j = 1; j <= 720; ++j)
    {
        const float peak = step (silence).inPeak[0];
        ASSERT_LE (peak, previous) << j;
        previous = peak;

        if (j == 1)
        {
            EXPECT_NEAR (peak, std::pow (10.0, -0.01), 1e-6);
        }
        if (j == 100)
        {
            EXPECT_NEAR (peak, 0.1, 1e-4) << "a factor of 10 per second";
        }
        if (j <= 699)
        {
            ASSERT_GT (peak, 0.0f) << "still above 1e-7 at " << j * 10 << " ms";
        }
        if (j >= 701)
        {
            ASSERT_EQ (peak, 0.0f) << "below 1e-7 reads exactly 0 at " << j * 10 << " ms";
        }
    }
}

TEST (LevelMeters, BlockReachingTheFallenPeakRestartsTheHold)
{
    LevelMeters m;
    m.prepare (48000.0);

    const Block silence (1, 480);
    process (m, Block (1, 480, { 0.5f }), 480);
    for (int b = 0; b < 30; ++b)
        process (m, silence, 480);

    // After one loud block, 10 held blocks and 20 falling ones, the peak is 0.5 * 10^-0.2, about
    // 0.315, and the hold is used up.
    const float p = LevelMetersProbe::state (m, Side::input, 0).peak;
    ASSERT_LT (p, 0.5f);
    ASSERT_EQ (LevelMetersProbe::state (m, Side::input, 0).holdSeconds, 0.0);

    // The value the peak falls to during the next 10 ms block.
    const float fallen = p * (float) std::exp (-0.01 * std::numbers::ln10);

    // Just below the fallen value: no new maximum, the fall goes on.
    process (m, Block (1, 480, { std::nextafter (fallen, 0.0f) }), 480);
    // The block's samples are compared with the value after this block's fall. A sample one float
    // step below it leaves the fall running.
    EXPECT_EQ (LevelMetersProbe::state (m, Side::input, 0).peak, fallen);
    EXPECT_EQ (LevelMetersProbe::state (m, Side::input, 0).holdSeconds, 0.0);

    // Exactly the fallen value: a new maximum, held for 0.1 s.
    const float again = fallen * (float) std::exp (-0.01 * std::numbers::ln10);
    // The sign is dropped, and a sample equal to the fallen value counts as a new maximum, which
    // restarts the 0.1 s hold.
    process (m, Block (1, 480, { -again }), 480);
    EXPECT_EQ (LevelMetersProbe::state (m, Side::input, 0).peak, again);
    EXPECT_EQ (LevelMetersProbe::state (m, Side::input, 0).holdSeconds, 0.1);

    // Ten 10 ms blocks keep the value held, and the eleventh starts the fall again.
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ (process (m, silence, 480).inPeak[0], again);
    EXPECT_LT (process (m, silence, 480).inPeak[0], again);
}

TEST (LevelMeters, HigherPeakDuringHoldTakesOverLowerOneDoesNot)
{
    LevelMeters m;
    m.prepare (48000.0);

    // Peaks are absolute values. The first call reads 0.5. On the second call -0.8 outranks the
    // held 0.5. On the third call 0.3 stays below the held 0.8, well within the 4800-sample hold.
    EXPECT_EQ (process (m, Block (2, 64, { 0.5f, -0.25f }), 64).inPeak[0], 0.5f);
    EXPECT_EQ (process (m, Block (2, 64, { 0.1f, -0.8f }), 64).outPeak[1], 0.8f);
    EXPECT_EQ (process (m, Block (2, 64, { 0.3f }), 64).inPeak[0], 0.8f);
}

TEST (LevelMeters, RmsFollowsThreeHundredMillisecondTimeConstant)
{
    LevelMeters m;
    m.prepare (48000.0);

    const float a = 0.5f;
    const Block constant (2, 480, { a, -a });

    LevelMeters::PublishedBlock p;
    // 30 blocks of 480 at 48 kHz make 14400 samples, one 0.3 s time constant. The mean square of a
    // constant a has then risen to a^2 (1 - e^-1), so the RMS is about 0.3975 for a = 0.5.
    for (int b = 0; b < 30; ++b) // 0.3 s
        p = process (m, constant, 480);

    const double expected = a * std::sqrt (1.0 - std::exp (-1.0));
    EXPECT_NEAR (p.inRms[0], expected, 1e-6);
    EXPECT_NEAR (p.outRms[1], expected, 1e-6);

    for (int b = 0; b < 270; ++b) // 3 s in all
        p = process (m, constant, 480);
    // After ten time constants the smoothed value is within 1e-4 of a and, rising from zero, never
    // passes it.
    EXPECT_NEAR (p.inRms[0], a, 1e-4);
    EXPECT_LE (p.inRms[0], a);
}

TEST (LevelMeters, RmsOfSilenceReachesExactZeroWithoutSubnormals)
{
    // Without flush-to-zero the smoother's m - m * c sinks into subnormals and sticks there
    // (the product rounds to nothing), so every silent sample after a loud passage would
    // cost subnormal arithmetic. It must reach exact 0 instead, within a bounded time, and
    // publish the same RMS as the plain recurrence until then.
    volatile double smallestNormal = std::numeric_limits<double>::min();
    // volatile forces the division to run at run time. Under a flush-to-zero mode the result would
    // be 0 and the test would stop here.
    ASSERT_NE (smallestNormal / 4.0, 0.0) << "this test needs subnormals enabled";

    for (const double rate : { 8000.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        LevelMeters m;
        m.prepare (rate);

        const int n = 512;
        double model = 0.0;
        const auto run = [&] (const Block& b, double value)
        {
            // model runs the same recurrence per sample in double with the meter's own
            // coefficient. The exact float comparison below holds only if the meter follows that
            // recurrence for as long as its value stays nonzero.
            for (int i = 0; i < n; ++i)
                model = model + (value * value - model) * m.getRmsCoefficient();
            return process (m, b, n);
        };

        run (Block (2, n, { 1.0f }), 1.0);
        const Block silence (2, n);
        // At 48 kHz with 512-sample blocks this is 70 * 48000 / 512 = 6562 blocks.
        const int maxBlocks = (int) (70.0 * rate / n); // 208 time constants take 62.4 s

        int block = 0;
        for (; block < maxBlocks; ++block)
        {
            const auto p = run (silence, 0.0);
            const double ms = LevelMetersProbe::state (m, Side::output, 1).meanSquare;
            // Every block must end with the mean square either exactly 0 or a normal number.
            ASSERT_FALSE (ms != 0.0 && std::abs (ms) < std::numeric_limits<double>::min()) << "subnormal at block " << block;
            ASSERT_EQ (p.outRms[1], (float) std::sqrt (model)) << "block " << block;
            if (ms == 0.0)
                break;
        }

        EXPECT_LT (block, maxBlocks) << "still not 0 after 70 s of silence";
        // The input side saw the same samples, so it must have reached 0 as well.
        EXPECT_EQ (LevelMetersProbe::state (m, Side::input, 0).meanSquare, 0.0);

        process (m, silence, n);
        EXPECT_EQ (LevelMetersProbe::state (m, Side::output, 1).meanSquare, 0.0) << "and stays there";
    }
}

TEST (LevelMeters, NonFiniteSampleCountsAsFullScale)
{
    // Each non-finite value is read as full scale: the peak reads 1, and the mean square takes one
    // step from 0 towards 1, which equals the coefficient itself. The finite right channel steps
    // to 0.0625 times the coefficient.
    for (const float bad : { qnan, infinity, -infinity })
    {
        LevelMeters m;
        m.prepare (48000.0);

        std::vector<float> left { bad };
        std::vector<float> right { 0.25f };
        const float* channels[] = { left.data(), right.data() };

        m.update (Side::input, channels, 2, 1);
        m.update (Side::output, channels, 2, 1);
        m.publish (2);
        const auto p = m.readPublished();

        EXPECT_EQ (p.inPeak[0], 1.0f) << bad;
        EXPECT_EQ (p.outPeak[0], 1.0f) << bad;
        EXPECT_EQ (p.inRms[0], (float) std::sqrt (m.getRmsCoefficient())) << "one step of the mean square towards 1";
        EXPECT_EQ (p.inPeak[1], 0.25f);
        EXPECT_EQ (p.inRms[1], (float) std::sqrt (0.0625 * m.getRmsCoefficient()));
    }
}

TEST (LevelMeters, EmptyOrNegativeBlockChangesNothing)
{
    LevelMeters m;
    m.prepare (48000.0);
    process (m, Block (2, 480, { 0.7f, 0.1f }), 480);
    process (m, Block (2, 200), 200);

    // The earlier 200-sample silent block leaves the hold partly used, so any change to peak, hold
    // or mean square would show here.
    const auto before = LevelMetersProbe::state (m, Side::input, 1);
    const auto countBefore = m.readPublished().publishedCount;

    const Block b (2, 4, { 1.0f });
    // Counts of 0 and -5 must both be treated as an empty block.
    for (const int n : { 0, -5 })
    {
        m.update (Side::input, b.channels(), 2, n);
        const auto after = LevelMetersProbe::state (m, Side::input, 1);
        EXPECT_EQ (after.peak, before.peak) << n;
        EXPECT_EQ (after.holdSeconds, before.holdSeconds) << n;
        EXPECT_EQ (after.meanSquare, before.meanSquare) << n;
    }
    EXPECT_EQ (m.readPublished().publishedCount, countBefore) << "updating alone publishes nothing";
}

TEST (LevelMeters, ChannelsBeyondTheCountAreClearedAndCountIsClamped)
{
    struct Case { int given, published; };
    // Counts above the two published slots are clamped to 2, and negative counts to 0.
    const Case cases[] = { { 4, 2 }, { 2, 2 }, { 1, 1 }, { 0, 0 }, { -3, 0 } };

    for (const auto& c : cases)
    {
        LevelMeters m;
        m.prepare (48000.0);
        // This leaves a 0.5 peak held on both channels. The new 0.25 is lower, so channels still
        // present keep reading 0.5, while dropped channels read 0 for both peak and RMS.
        process (m, Block (2, 480, { 0.5f }), 480);

        // Four real channels; channels 2 and 3 are louder and must be ignored.
        Block b (4, 480, { 0.25f });
        b.data[2].assign (480, 0.9f);
        b.data[3].assign (480, 0.9f);

        m.update (Side::input, b.channels(), c.given, 480);
        m.update (Side::output, b.channels(), c.given, 480);
        m.publish (c.given);
        const auto p = m.readPublished();

        EXPECT_EQ (p.numChannels, c.published) << c.given;
        for (int k = 0; k < 2; ++k)
        {
            const bool present = k < c.given;
            EXPECT_EQ (p.inPeak[k], present ? 0.5f : 0.0f) << c.given << " ch " << k << " (held 0.5 or cleared)";
            EXPECT_EQ (p.outPeak[k], present ? 0.5f : 0.0f) << c.given << " ch " << k;
            EXPECT_EQ (p.inRms[k] > 0.0f, present) << c.given << " ch " << k;
            EXPECT_EQ (p.outRms[k] > 0.0f, present) << c.given << " ch " << k;
        }
    }
}

TEST (LevelMeters, PublishedCountMovesOncePerPublishPrepareAndReset)
{
    LevelMeters m;
    // publishedCount goes 0 when new, 1 after prepare and 2 after process's publish. It stays
    // unchanged by update alone, becomes 3 after reset, then 4 and 5 from the next process and
    // prepare.
    auto p = m.readPublished();
    EXPECT_EQ (p.publishedCount, 0);
    expectSilentStereo (p);

    m.prepare (44100.0);
    EXPECT_EQ (m.readPublished().publishedCount, 1);

    const Block loud (1, 100, { 0.9f });
    process (m, loud, 100);
    p = m.readPublished();
    EXPECT_EQ (p.publishedCount, 2);
    EXPECT_EQ (p.numChannels, 1);

    m.update (Side::input, loud.channels(), 1, 100);
    EXPECT_EQ (m.readPublished().publishedCount, 2);

    m.reset();
    p = m.readPublished();
    EXPECT_EQ (p.publishedCount, 3);
    expectSilentStereo (p);
    EXPECT_EQ (m.getSampleRate(), 44100.0) << "reset keeps the rate";

    process (m, loud, 100);
    m.prepare (96000.0);
    p = m.readPublished();
    EXPECT_EQ (p.publishedCount, 5);
    expectSilentStereo (p);

    // The held peak is gone with the running state.
    m.update (Side::input, loud.channels(), 1, 0);
    m.publish (1);
    EXPECT_EQ (m.readPublished().inPeak[0], 0.0f);
}

TEST (LevelMeters, PublishedCountWrapsAround)
{
    LevelMeters m;
    // Starting from the largest int32, the next publish wraps to the smallest, and counting goes
    // on from there.
    LevelMetersProbe::setCounter (m, std::numeric_limits<std::int32_t>::max());
    m.publish (2);
    EXPECT_EQ (m.readPublished().publishedCount, std::numeric_limits<std::int32_t>::min());
    m.publish (2);
    EXPECT_EQ (m.readPublished().publishedCount, std::numeric_limits<std::int32_t>::min() + 1);
}

TEST (LevelMeters, PrepareFallsBackTo48kForBadRates)
{
    struct Case { double given, rate; };
    // Zero, negative, NaN and infinite rates fall back to 48 kHz, while positive finite rates such
    // as 500 kHz are kept.
    const Case cases[] = {
        { 0.0, 48000.0 }, { -44100.0, 48000.0 }, { std::numeric_limits<double>::quiet_NaN(), 48000.0 },
        { std::numeric_limits<double>::infinity(), 48000.0 }, { 44100.0, 44100.0 }, { 500000.0, 500000.0 },
    };

    for (const auto& c : cases)
    {
        LevelMeters m;
        m.prepare (c.given);
        EXPECT_EQ (m.getSampleRate(), c.rate) << c.given;
        // The coefficient is 1 - exp(-1 / (0.3 fs)). The exact match requires the meter to compute
        // it in this expm1 form; 48 kHz gives 1 - exp(-1/14400).
        EXPECT_EQ (m.getRmsCoefficient(), -std::expm1 (-1.0 / (0.3 * c.rate))) << c.given;
    }

    // A meter that was never prepared already uses the 48 kHz coefficient.
    EXPECT_NEAR (LevelMeters().getRmsCoefficient(), 1.0 - std::exp (-1.0 / 14400.0), 1e-15);
}

TEST (LevelMeters, HoldIsMeasuredInSecondsAtTheGivenRate)
{
    // At 8000 Hz a 0.1 s hold lasts 800 samples: 8 blocks of 100.
    LevelMeters m;
    m.prepare (8000.0);
    const Block silence (1, 100);
    process (m, Block (1, 100, { 0.5f }), 100);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (process (m, silence, 100).inPeak[0], 0.5f) << b;
    EXPECT_LT (process (m, silence, 100).inPeak[0], 0.5f);
}
