// The two per-sample paths agree bit for bit, and properties that must hold for every band,
// curve and bypass/solo combination: heard, clean switches (glides land exactly on what the
// new settings give and never click), recovery from non-finite input, channels kept apart.
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace selvarin;
using namespace engine_rig;

namespace
{
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();

EngineSettings randomSettings (std::mt19937& rng, double rate)
{
    std::uniform_real_distribution<float> gain (-24.0f, 24.0f);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    EngineSettings s;
    for (int b = 0; b < 4; ++b)
    {
        s.drive[b] = gain (rng);
        s.level[b] = gain (rng);
        s.bypass[b] = unit (rng) < 0.3f;
    }
    s.inputGain = gain (rng) * 0.5f;
    s.outputGain = gain (rng) * 0.5f;
    s.curve = (int) (rng() % 5);
    s.soloBand = unit (rng) < 0.5f ? -1 : (int) (rng() % 4);
    const auto m = rng() % 3;
    s.mix = m == 0 ? 0.0f : m == 1 ? 1.0f : unit (rng);

    if (rng() % 2 == 0)
    {
        // Random ascending edges over the whole range, some very close together.
        const double lo = std::log (25.0), hi = std::log (0.49 * rate);
        double e[5];
        for (auto& v : e)
            v = std::exp (lo + (hi - lo) * unit (rng));
        std::sort (std::begin (e), std::end (e));
        for (int i = 0; i < 5; ++i)
            s.edge[i] = e[i];
    }
    return s;
}

bool filtersEqual (const BandFilter& a, const BandFilter& b)
{
    return std::memcmp (a.sectionState, b.sectionState, sizeof (a.sectionState)) == 0
        && std::memcmp (a.biquadState, b.biquadState, sizeof (a.biquadState)) == 0;
}

void holdValues (BandEngine::Ramps& r, const BandEngine::Ramps& earlier)
{
    for (int b = 0; b < 4; ++b)
    {
        r.driveGain[b].current = earlier.driveGain[b].current;
        r.levelGain[b].current = earlier.levelGain[b].current;
        r.soloGain[b].current = earlier.soloGain[b].current;
        r.bypassFade[b].current = earlier.bypassFade[b].current;
        r.bypassedGain[b].current = earlier.bypassedGain[b].current;
    }
    for (int k = 0; k < 5; ++k)
        r.curveWeight[k].current = earlier.curveWeight[k].current;
    r.mixAmount.current = earlier.mixAmount.current;
    r.dryGain.current = earlier.dryGain.current;
}

/**
    The largest change that moving parameters alone make to one output sample over
    [at, at + count), after `later` is given just before sample `at`: each sample is computed
    as the engine computes it, and again with every glide's value and every cross-fade's weight
    held where they stood one sample earlier; the difference is the parameters' share of that
    sample's step, whatever the signal itself does. The curve and solo choices are held too, so
    a choice switched at once shows as the jump it is.
*/
double largestParameterStep (const BandEngine& startingEngine, Channels signal, int blockSize, int at, const EngineSettings& later, int count)
{
    auto engine = startingEngine;
    runBlocks (engine, signal, blockSize, 0, at);
    auto earlier = engine.ramps;
    auto earlierChoice = engine.current; // the curve and solo choices
    engine.setParameters (later);

    double largest = 0.0;
    for (int i = at; i < at + count; ++i)
    {
        auto held = engine;
        holdValues (held.ramps, earlier);
        held.current.curve = earlierChoice.curve;
        held.current.soloBand = earlierChoice.soloBand;
        for (auto& fade : held.crossfades)
            if (fade.active)
                fade.remaining = std::min (fade.remaining + 1, fade.total);
        earlier = engine.ramps;
        earlierChoice = engine.current;

        float out[2] { signal[0][(std::size_t) i], signal[1][(std::size_t) i] };
        float heldOut[2] { out[0], out[1] };
        float* outPointers[2] { &out[0], &out[1] };
        float* heldPointers[2] { &heldOut[0], &heldOut[1] };
        engine.process (outPointers, 2, 1);
        held.processRamping (heldPointers, 2, 1);

        for (int c = 0; c < 2; ++c)
            largest = std::max (largest, (double) std::abs (out[c] - heldOut[c]));
    }
    return largest;
}

/**
    What a glide of `length` samples lets the parameters move one sample: a share of the
    loudest output of the old and the new settings over [from, to). A change applied at once
    moves a sample by up to the whole difference between the two; spread over the glide, each
    sample moves by a small multiple of it divided by the length (more than 1 / length, since
    a drive glide passes through the curves' steeper parts).
*/
double glideAllowance (const std::vector<float>& oldRun, const std::vector<float>& newRun, int from, int to, int length)
{
    double peak = 0.0;
    for (int i = from; i < to; ++i)
        peak = std::max ({ peak, (double) std::abs (oldRun[(std::size_t) i]), (double) std::abs (newRun[(std::size_t) i]) });
    return 8.0 * peak / length + 1e-6;
}

/** The sample in [from, to) where the two runs differ most: where a click would be loudest. */
int loudestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    int at = from;
    for (int i = from; i < to; ++i)
        if (std::abs (a[(std::size_t) i] - b[(std::size_t) i]) > std::abs (a[(std::size_t) at] - b[(std::size_t) at]))
            at = i;
    return at;
}
} // namespace

TEST (BandEnginePaths, SteadyPathMatchesRampingPathBitForBit)
{
    std::mt19937 rng (2024);
    int compared = 0;

    for (const double rate : { 44100.0, 48000.0, 8000.0, 96000.0 })
    {
        for (int trial = 0; trial < 25; ++trial)
        {
            const auto before = randomSettings (rng, rate);
            const auto settings = randomSettings (rng, rate);
            SCOPED_TRACE (testing::Message() << rate << " Hz, trial " << trial);

            // Reach the settings the way a session does: glides and fades from earlier ones,
            // so the live filters are handed-over copies with history.
            auto engine = preparedEngine (rate, before);
            auto warmUp = stereoSignal (engine.crossfadeLength() + 600, rate, (unsigned) trial);
            runWithChange (engine, warmUp, 256, 300, settings);
            ASSERT_FALSE (engine.ramps.anyActive());
            for (const auto& fade : engine.crossfades)
                ASSERT_FALSE (fade.active);

            auto steady = engine;
            auto ramping = engine;
            for (const int channels : { 2, 1, 2 })
            {
                auto a = stereoSignal (300, rate, (unsigned) trial + 77);
                a.resize ((std::size_t) channels);
                auto b = a;
                float* pa[2] { a[0].data(), channels > 1 ? a[1].data() : nullptr };
                float* pb[2] { b[0].data(), channels > 1 ? b[1].data() : nullptr };
                steady.processSteady (pa, channels, 300);
                ramping.processRamping (pb, channels, 300);
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ (firstDifference (a[(std::size_t) c], b[(std::size_t) c]), -1) << channels << " channels, channel " << c;
            }
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 4; ++b)
                    ASSERT_TRUE (filtersEqual (steady.bankB[c][b], ramping.bankB[c][b])) << "channel " << c << " band " << b;
            ++compared;
        }
    }
    EXPECT_EQ (compared, 100);
}

TEST (BandEnginePaths, PropertiesHoldForEveryBandCurveAndBypassSoloMode)
{
    constexpr double rate = 48000.0;
    constexpr int length = 6000, blockSize = 128, glide = 480;
    constexpr int nanFrom = 5000, nanTo = 5012;

    enum Mode { plain, bypassed, soloed, soloedBypassed };
    const char* modeNames[] = { "plain", "bypassed", "soloed", "soloed+bypassed" };

    const auto input = stereoSignal (length, rate, 99);
    auto inputWithNaN = input;
    for (auto& ch : inputWithNaN)
        for (int i = nanFrom; i < nanTo; ++i)
            ch[(std::size_t) i] = (i % 3 == 0) ? fnan : std::numeric_limits<float>::infinity();

    for (int band = 0; band < 4; ++band)
    {
        for (int curve = 0; curve < 5; ++curve)
        {
            for (int mode = plain; mode <= soloedBypassed; ++mode)
            {
                SCOPED_TRACE (testing::Message() << "band " << band << ", curve " << curve << ", " << modeNames[mode]);

                EngineSettings old;
                old.curve = (curve + 2) % 5;
                old.drive[(band + 1) % 4] = 6.0f;

                auto now = old;
                now.curve = curve;
                now.drive[band] = 12.0f;
                now.level[band] = -3.0f;
                now.bypass[band] = (mode == bypassed || mode == soloedBypassed);
                now.soloBand = (mode == soloed || mode == soloedBypassed) ? band : -1;

                auto oldEngine = preparedEngine (rate, old);
                auto newEngine = preparedEngine (rate, now);
                auto oldRun = inputWithNaN;
                auto newRun = inputWithNaN;
                runBlocks (oldEngine, oldRun, blockSize);
                runBlocks (newEngine, newRun, blockSize);

                // Switch where the two settings differ most, so a click would be loud.
                const int at = loudestDifference (oldRun[0], newRun[0], 1500, 2500);
                auto switchedEngine = preparedEngine (rate, old);
                auto switched = inputWithNaN;
                runWithChange (switchedEngine, switched, blockSize, at, now);

                for (int c = 0; c < 2; ++c)
                {
                    const auto& sw = switched[(std::size_t) c];
                    const auto& o = oldRun[(std::size_t) c];
                    const auto& n = newRun[(std::size_t) c];
                    SCOPED_TRACE (testing::Message() << "channel " << c);

                    EXPECT_GT (rms (n), 0.01) << "heard";
                    for (int i = 0; i <= at; ++i)
                        ASSERT_EQ (sw[(std::size_t) i], o[(std::size_t) i]) << "before the change, sample " << i;
                    EXPECT_EQ (firstDifference (sw, n, at + glide), -1) << "lands exactly on the new settings after the glide";
                    EXPECT_NE (firstDifference (sw, n, at), -1) << "but glides there";
                    for (const float v : sw)
                        ASSERT_TRUE (std::isfinite (v));
                }

                // No click: no sample moves further through the parameters than the glide allows.
                double allowance = 0.0;
                for (int c = 0; c < 2; ++c)
                    allowance = std::max (allowance, glideAllowance (oldRun[(std::size_t) c], newRun[(std::size_t) c], at, at + glide, glide));
                EXPECT_LE (largestParameterStep (preparedEngine (rate, old), inputWithNaN, blockSize, at, now, glide + 2), allowance);

                // Recovery: non-finite input samples act exactly as silence would.
                auto zeroed = input;
                for (auto& ch : zeroed)
                    for (int i = nanFrom; i < nanTo; ++i)
                        ch[(std::size_t) i] = 0.0f;
                auto zeroEngine = preparedEngine (rate, now);
                runBlocks (zeroEngine, zeroed, blockSize);
                EXPECT_EQ (firstDifference (newRun[0], zeroed[0]), -1);
                EXPECT_GT (rms (newRun[0], nanTo + 200), 0.01) << "heard again after the bad samples";

                // Channels: each stereo channel is what a mono engine makes of that channel alone.
                for (int c = 0; c < 2; ++c)
                {
                    auto monoEngine = preparedEngine (rate, now);
                    Channels mono { inputWithNaN[(std::size_t) c] };
                    runBlocks (monoEngine, mono, blockSize);
                    EXPECT_EQ (firstDifference (mono[0], newRun[(std::size_t) c]), -1) << "channel " << c;
                }
                ASSERT_EQ (firstDifference (newRun[0], newRun[1]), 0) << "the channels carry different signals";
            }
        }
    }
}

TEST (BandEnginePaths, ClickCheckFlagsAnUnglidedSwitch)
{
    // The same check on an engine that applies changes at once must fire, or it proves nothing.
    struct Case
    {
        const char* what;
        void (*change) (EngineSettings&);
    };
    const Case cases[] = {
        { "all bands bypassed", [] (EngineSettings& s) { for (auto& b : s.bypass) b = true; s.drive[1] = 18.0f; } },
        { "mix to dry", [] (EngineSettings& s) { s.mix = 0.0f; s.outputGain = 12.0f; } },
        { "curve 1 to 5 with drive", [] (EngineSettings& s) { s.curve = 4; s.drive[2] = 24.0f; } },
        { "solo band 1", [] (EngineSettings& s) { s.soloBand = 0; } },
    };

    constexpr double rate = 48000.0;
    const auto input = stereoSignal (4000, rate, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineSettings old, now;
        c.change (now);

        auto oldEngine = preparedEngine (rate, old);
        auto newEngine = preparedEngine (rate, now);
        auto oldRun = input, newRun = input;
        runBlocks (oldEngine, oldRun, 128);
        runBlocks (newEngine, newRun, 128);

        const int at = loudestDifference (oldRun[0], newRun[0], 1500, 2500);
        const double allowance = glideAllowance (oldRun[0], newRun[0], at, at + 480, 480);
        EXPECT_GT (largestParameterStep (preparedEngine (rate, old, false), input, 128, at, now, 482), allowance);
        EXPECT_LE (largestParameterStep (preparedEngine (rate, old), input, 128, at, now, 482), allowance);
    }
}

TEST (BandEnginePaths, EdgeMovesFadeWithoutClicks)
{
    for (const double rate : { 44100.0, 48000.0, 8000.0 })
    {
        for (int edge = 0; edge < 5; ++edge)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, edge " << edge);
            EngineSettings old;
            old.curve = 2;
            old.drive[1] = 6.0f;
            auto now = old;
            now.edge[edge] = edge == 0 ? 60.0 : edge < 3 ? old.edge[edge] * 1.6 : old.edge[edge] / 1.3;

            const auto input = stereoSignal (8000, rate, 21);
            auto oldEngine = preparedEngine (rate, old);
            auto newEngine = preparedEngine (rate, now);
            auto oldRun = input, newRun = input;
            runBlocks (oldEngine, oldRun, 128);
            runBlocks (newEngine, newRun, 128);

            // Fades start at a block's first sample: switch on a block boundary.
            const int at = 2048;
            const int fade = oldEngine.crossfadeLength();
            auto switchedEngine = preparedEngine (rate, old);
            auto switched = input;
            runWithChange (switchedEngine, switched, 128, at, now);

            const bool moved = oldEngine.current.edge[edge] != newEngine.current.edge[edge];
            EXPECT_EQ (moved, rate > 8000.0 || edge < 4) << "the top edge is held at 0.49 x 8 kHz either way";
            double allowance = 0.0;
            for (int c = 0; c < 2; ++c)
            {
                const int first = firstDifference (switched[(std::size_t) c], oldRun[(std::size_t) c]);
                if (moved)
                    EXPECT_GT (first, at) << "the old filter alone until the fade starts; its first step has weight 0";
                else
                    EXPECT_EQ (first, -1);
                allowance = std::max (allowance, glideAllowance (oldRun[(std::size_t) c], newRun[(std::size_t) c], at, at + fade, fade));
            }
            EXPECT_LE (largestParameterStep (preparedEngine (rate, old), input, 128, at, now, fade + 2), allowance) << "no click while fading";
        }
    }
}
