// The band engine's timing and routing: glide and cross-fade lengths and shapes, what
// applies at once, blocks it must leave alone, edge moves during a fade, the hand-over of
// channel 1 in mono blocks, settings and input sanitising, and the signal routing against
// a first-principles model of a settled engine.
#include "EngineRig.h"

#include "dsp/Curves.h"

#include <gtest/gtest.h>

#include <limits>

using namespace selvarin;
using namespace engine_rig;

namespace
{
// Non-finite values fed to the sanitiser and to the sample path: floats for gains, mix and
// samples, doubles for the band edges.
constexpr float fnan = std::numeric_limits<float>::quiet_NaN();
constexpr float finf = std::numeric_limits<float>::infinity();
constexpr double dnan = std::numeric_limits<double>::quiet_NaN();
constexpr double dinf = std::numeric_limits<double>::infinity();

// The glide and cross-fade lengths in samples expected at each rate. A glide is a hundredth of the
// rate (10 ms) and a fade is three times that (30 ms), so 48000 Hz gives 480 and 1440.
struct RateCase
{
    double rate;
    int glide;
    int fade;
};

// The 8000 Hz case checks that both lengths scale with the rate and are not fixed sample counts.
const RateCase rateCases[] = { { 44100.0, 441, 1323 }, { 48000.0, 480, 1440 }, { 8000.0, 80, 240 } };

/** Every band heard clean at unity, one band soloed: the output is that band's filter output. */
EngineSettings filterProbe (int band)
{
    EngineSettings s;
    for (auto& b : s.bypass)
        b = true;
    // A solo index of 0 to 3 picks one band. The model below sums all four bands when the index is
    // negative.
    s.soloBand = band;
    return s;
}

/**
    The output of a settled engine from first principles, for in-range settings: each band
    filtered, driven (drive x input gain) through the curve and levelled with the make-up cut
    and the output gain, or passed clean with level and output gain when bypassed; one band
    or the sum; blended with the dry input times the output gain.
*/
std::vector<float> referenceOutput (const EngineSettings& s, double rate, const std::vector<float>& in)
{
    // One filter per band, with band b spanning edge[b] to edge[b + 1]. Neighbouring bands share
    // an edge, and the edge array needs five entries.
    BandFilter filters[4];
    for (int b = 0; b < 4; ++b)
        filters[b].configure (rate, s.edge[b], s.edge[b + 1], true);

    // The gains are converted from dB once and used on every sample, because the model describes
    // settled settings where no glide is running.
    const float inGain = gainOf (s.inputGain);
    const float outGain = gainOf (s.outputGain);
    // The make-up cut is the negative of the selected curve's make-up in dB.
    const float cut = gainOf (-curveMakeupDb[s.curve]);

    std::vector<float> out;
    for (const float raw : in)
    {
        // Non-finite input counts as zero before filtering, so it never reaches the filter state.
        // NonFiniteInputSamplesCountAsZero relies on this.
        const float x = std::isfinite (raw) ? raw : 0.0f;
        float o[4];
        for (int b = 0; b < 4; ++b)
        {
            // Every band filters every sample, even when it is not soloed, so its state follows
            // the engine's, which keeps all bands running.
            const float y = filters[b].processSample (x);
            const float level = gainOf (s.level[b]);
            // The grouping matches the engine so the results agree bit for bit. A bypassed band
            // forms level x output gain in float, multiplies by the sample in double and rounds
            // once. A shaped band uses drive x input gain as its drive and level x (cut x output
            // gain) as its level.
            o[b] = s.bypass[b] ? (float) ((double) (level * outGain) * (double) y)
                               : shapeSample (s.curve, y, gainOf (s.drive[b]) * inGain, level * (cut * outGain));
        }
        // The sum is grouped left to right because float addition is not associative, and any
        // other grouping could differ in the last bit.
        const float wet = s.soloBand < 0 ? ((o[0] + o[1]) + o[2]) + o[3] : o[s.soloBand];
        const float dry = outGain * x;
        // Mix 1 and mix 0 are taken exactly, so a non-finite term on the unused side cannot leak
        // in through a zero weight (0 x inf is NaN). Mix 0 therefore gives exactly output gain x
        // input.
        const float v = s.mix == 1.0f ? wet : s.mix == 0.0f ? dry : (1.0f - s.mix) * dry + s.mix * wet;
        // A non-finite result is written as 0, which the overflow tests below also expect of the
        // engine.
        out.push_back (std::isfinite (v) ? v : 0.0f);
    }
    return out;
}
} // namespace

TEST (BandEngine, GlidesAreLinearOverTenMilliseconds)
{
    for (const auto& rc : rateCases)
    {
        SCOPED_TRACE (rc.rate);
        EngineSettings s;
        s.mix = 0.0f; // dry path only: the output is the dry gain times the input
        auto engine = preparedEngine (rc.rate, s);
        // glideLength reports the glide in samples for the prepared rate.
        EXPECT_EQ (engine.glideLength(), rc.glide);

        // The change lands at sample 16, inside the first 32-sample block, so the glide must start
        // mid-block and not at a block boundary.
        const int at = 16;
        // The buffer is long enough for the whole glide plus 40 settled samples, so the test can
        // check the final value is held.
        Channels ones { std::vector<float> ((std::size_t) (at + rc.glide + 40), 1.0f) };
        auto later = s;
        later.outputGain = -6.0f;
        later.drive[1] = 9.0f;
        runWithChange (engine, ones, 32, at, later);

        const auto target = gainOf (-6.0f);
        const auto& out = ones[0];
        for (int i = 0; i <= at; ++i)
            ASSERT_EQ (out[(std::size_t) i], 1.0f) << "sample " << i << ": the first sample after the change keeps the old value";
        for (int k = 1; k < rc.glide; ++k)
        {
            // Step k of the glide is 1 + (target - 1) x k / glide, computed in double and rounded
            // once. At 48000 Hz, step 240 of 480 lies exactly midway between 1 and the target.
            const auto expected = (float) (1.0 + ((double) target - 1.0) * k / rc.glide);
            ASSERT_EQ (out[(std::size_t) (at + k)], expected) << "step " << k;
        }
        // From the last step on, the output equals the target exactly: the ramp lands on its
        // target and does not drift through accumulated increments.
        for (int i = at + rc.glide; i < (int) out.size(); ++i)
            ASSERT_EQ (out[(std::size_t) i], target) << "sample " << i;

        // Mix 0 hides the drive from the output, so the drive ramp is checked through its internal
        // state instead.
        EXPECT_EQ (engine.ramps.driveGain[1].total, rc.glide) << "the drive glides over the same length";
        EXPECT_FALSE (engine.ramps.driveGain[1].isActive());
        EXPECT_EQ (engine.ramps.driveGain[1].current, gainOf (9.0f));
    }
}

TEST (BandEngine, EdgeChangesCrossfadeWithSmoothstepOverThirtyMilliseconds)
{
    for (const auto& rc : rateCases)
    {
        SCOPED_TRACE (rc.rate);
        // Band 1 lies between edge[1] and edge[2], so moving edge[2] changes band 1 and also band
        // 2 above it.
        const auto probe = filterProbe (1);
        auto engine = preparedEngine (rc.rate, probe);
        EXPECT_EQ (engine.crossfadeLength(), rc.fade);

        // Sample 200 is 3 x 64 + 8, so the last block before the move is 8 samples long and the
        // fade starts mid-block.
        const int at = 200;
        const int length = at + rc.fade + 300;
        const auto input = testSignal (length, rc.rate, 5);
        Channels io { input };

        auto moved = probe;
        moved.edge[2] = 1000.0;
        runBlocks (engine, io, 64, 0, at);
        engine.setParameters (moved);
        runBlocks (engine, io, 64, at, at + 64);
        ASSERT_TRUE (engine.crossfades[1].active);
        ASSERT_TRUE (engine.crossfades[2].active) << "both bands that share the edge fade";
        EXPECT_EQ (engine.crossfades[1].total, rc.fade);
        // One 64-sample block into the fade, 64 steps are used up.
        EXPECT_EQ (engine.crossfades[1].remaining, rc.fade - 64);
        // Without an end sample, the run continues to the end of the buffer, well past the fade.
        runBlocks (engine, io, 64, at + 64);
        EXPECT_FALSE (engine.crossfades[1].active);

        // The old filter runs on; the new one starts from cleared state when the fade begins.
        BandFilter oldFilter, newFilter;
        oldFilter.configure (rc.rate, engine.current.edge[1], 742.462036, true);
        newFilter.configure (rc.rate, engine.current.edge[1], 1000.0, true);
        // The old filter runs over the whole signal. The new filter runs only from the move
        // onward, starting from cleared state.
        for (int i = 0; i < length; ++i)
        {
            const float yOld = oldFilter.processSample (input[(std::size_t) i]);
            float expected = yOld;
            if (i >= at)
            {
                const float yNew = newFilter.processSample (input[(std::size_t) i]);
                const int k = i - at;
                if (k < rc.fade)
                {
                    // The weight is smoothstep p x p x (3 - 2p). For example, p = 0.5 gives 0.5
                    // and p = 0.25 gives 0.15625, so the fade starts and ends gently.
                    const double p = (double) k / rc.fade;
                    expected = (float) ((double) yOld + ((double) yNew - (double) yOld) * ((3.0 - 2.0 * p) * (p * p)));
                }
                else
                {
                    expected = yNew;
                }
            }
            // sameBits compares the exact bits, so a differently rounded value or a signed zero
            // would fail the test.
            ASSERT_TRUE (sameBits (io[0][(std::size_t) i], expected)) << "sample " << i << " (fade step " << i - at << ")";
        }
    }
}

TEST (BandEngine, FirstSettingsAfterResetApplyAtOnceLaterOnesGlide)
{
    EngineSettings s;
    s.mix = 0.0f;
    auto engine = preparedEngine (48000.0, s);
    Channels ones { std::vector<float> (64, 1.0f) };

    s.outputGain = -6.0f;
    // No block has run since the engine was prepared, so this change applies at once instead of
    // gliding.
    engine.setParameters (s);
    runBlocks (engine, ones, 64);
    for (const float v : ones[0])
        ASSERT_EQ (v, gainOf (-6.0f)) << "no audio since the reset: applies from the first sample";

    s.outputGain = -12.0f;
    engine.setParameters (s);
    ones[0].assign (64, 1.0f);
    runBlocks (engine, ones, 64);
    // The first sample keeps the old value, matching the glide test.
    EXPECT_EQ (ones[0][0], gainOf (-6.0f)) << "after a processed block the change glides";
    // At 48000 Hz the glide lasts 480 samples, so the last sample of this 64-sample block is still
    // above the target.
    EXPECT_GT (ones[0][63], gainOf (-12.0f));

    // reset makes the next settings apply at once again. This covers edges too, which are then
    // redesigned without a fade.
    engine.reset();
    s.outputGain = 3.0f;
    s.edge[2] = 1000.0;
    engine.setParameters (s);
    ones[0].assign (64, 1.0f);
    runBlocks (engine, ones, 64);
    EXPECT_EQ (ones[0][0], gainOf (3.0f)) << "after reset: at once again";
    for (const auto& fade : engine.crossfades)
        EXPECT_FALSE (fade.active) << "edges redesigned directly, no fade";
    // bankB is indexed [channel][band]. Band 1's upper edge takes the new value directly.
    EXPECT_EQ (engine.bankB[0][1].design.requestedHigh, 1000.0);
    // Band 2 is expected to request its low side at 1.15 x the edge, rounded through float.
    EXPECT_EQ (engine.bankB[1][2].design.requestedLow, (double) (float) (1000.0 * 1.15));
}

TEST (BandEngine, BlocksItMayNotProcessAreLeftUntouchedAndDoNotCount)
{
    struct Case
    {
        const char* what;
        bool withSettings;
        int channels;
        int samples;
        bool nullArray;
    };
    const Case cases[] = {
        { "no settings yet", false, 2, 64, false },
        { "0 samples", true, 2, 0, false },
        { "negative sample count", true, 2, -5, false },
        { "0 channels", true, 0, 64, false },
        { "3 channels", true, 3, 64, false },
        { "4 channels", true, 4, 64, false },
        { "null channel array", true, 2, 64, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh engine with no prepare call; the sample rate is set directly below.
        BandEngine engine (true);
        engine.sampleRate = 48000.0;
        EngineSettings s;
        s.mix = 0.0f;
        if (c.withSettings)
        {
            // Settings are given only in the cases that have them. The "no settings yet" case
            // processes an engine that has never received any.
            engine.reset();
            engine.setParameters (s);
        }

        // Four channels of real data exist, so even the 3- and 4-channel calls see valid buffers.
        // The engine must still leave every one of them unchanged.
        auto io = stereoSignal (64, 48000.0, 1);
        io.push_back (testSignal (64, 48000.0, 3));
        io.push_back (testSignal (64, 48000.0, 4));
        const auto before = io;
        float* pointers[4] { io[0].data(), io[1].data(), io[2].data(), io[3].data() };
        engine.process (c.nullArray ? nullptr : pointers, c.channels, c.samples);
        EXPECT_EQ (io, before);
        // A refused call does not count as processed audio. The next change must therefore still
        // apply at once, as the check below confirms.
        EXPECT_FALSE (engine.hasProcessed);

        if (! c.withSettings)
            continue;

        s.outputGain = -6.0f;
        engine.setParameters (s);
        Channels ones { std::vector<float> (8, 1.0f) };
        runBlocks (engine, ones, 8);
        EXPECT_EQ (ones[0][0], gainOf (-6.0f)) << "a change after such a call still applies at once";
    }
}

TEST (BandEngine, EdgeMovedDuringAFadeWaitsForTheFadeToEnd)
{
    auto engine = preparedEngine (44100.0);
    Channels io = stereoSignal (8000, 44100.0, 2);
    EngineSettings s;

    runBlocks (engine, io, 64, 0, 128);
    s.edge[2] = 1000.0;
    engine.setParameters (s);
    // The fade started at sample 128. After 100 more samples (one 64-sample and one 36-sample
    // block), 1323 - 100 steps remain.
    runBlocks (engine, io, 64, 128, 228);
    ASSERT_TRUE (engine.crossfades[1].active);
    EXPECT_EQ (engine.crossfades[1].remaining, 1323 - 100);

    // A second move arrives while the fade to 1000 Hz is still running.
    s.edge[2] = 1500.0;
    engine.setParameters (s);
    runBlocks (engine, io, 64, 228, 728);
    // The fade keeps its own count and target after 500 more samples. The new edge is held back
    // and does not restart the fade.
    EXPECT_EQ (engine.crossfades[1].remaining, 1323 - 600) << "not restarted";
    EXPECT_EQ (engine.crossfades[1].high, 1000.0) << "still fading to the first move";

    // The fade ends 1323 samples after sample 128, inside the block that starts at 1432.
    runBlocks (engine, io, 64, 728, 1496);
    EXPECT_FALSE (engine.crossfades[1].active);
    // Once the fade ends, the live filters of both channels carry the first move's design.
    EXPECT_EQ (engine.bankB[0][1].design.requestedHigh, 1000.0);
    EXPECT_EQ (engine.bankB[1][1].design.requestedHigh, 1000.0);

    // The pending 1500 Hz edge starts a new full-length fade in the next block, which has used 64
    // steps by its end.
    runBlocks (engine, io, 64, 1496, 1560);
    ASSERT_TRUE (engine.crossfades[1].active) << "the next block fades to the newest edge";
    EXPECT_EQ (engine.crossfades[1].high, 1500.0);
    EXPECT_EQ (engine.crossfades[1].total, 1323);
    EXPECT_EQ (engine.crossfades[1].remaining, 1323 - 64);
}

TEST (BandEngine, MonoBlocksDuringAFadeStillHandOverChannelOne)
{
    // Band 2 lies between edge[2] and edge[3], so moving edge[3] fades bands 2 and 3.
    auto probe = filterProbe (2);
    auto engine = preparedEngine (48000.0, probe);
    Channels stereo = stereoSignal (512, 48000.0, 3);
    // Both channels first run in stereo, so both carry filter history before the move.
    runBlocks (engine, stereo, 128);

    probe.edge[3] = 6000.0;
    engine.setParameters (probe);
    // The 2000 mono samples exceed the 1440-sample fade at 48000 Hz, so the fade ends while only
    // channel 0 is running.
    Channels mono { testSignal (2000, 48000.0, 4) };
    runBlocks (engine, mono, 128);
    ASSERT_FALSE (engine.crossfades[2].active);
    ASSERT_FALSE (engine.crossfades[3].active);

    for (int band : { 2, 3 })
    {
        SCOPED_TRACE (band);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Both channels' live filters take the new design, although channel 1 saw no audio
            // during the fade.
            const auto& d = engine.bankB[ch][band].design;
            // The moved edge is band 2's upper edge and band 3's lower edge, where the lower side
            // is expected at 1.15 x the edge, rounded through float.
            EXPECT_EQ (band == 2 ? d.requestedHigh : d.requestedLow, band == 2 ? 6000.0 : (double) (float) (6000.0 * 1.15)) << ch;
        }
        // Channel 1's new filter never ran: it takes over with the state its design left.
        for (const auto& section : engine.bankB[1][band].sectionState)
            for (const double v : section)
                EXPECT_EQ (v, 0.0);
    }

    // The next stereo block runs channel 1 on the new design, from cleared state.
    Channels again = stereoSignal (256, 48000.0, 5);
    // Channel 1's input is copied before processing overwrites the buffer in place.
    const auto input = again[1];
    runBlocks (engine, again, 256);
    BandFilter fresh;
    fresh.configure (48000.0, 742.462036, 6000.0, true);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (sameBits (again[1][(std::size_t) i], fresh.processSample (input[(std::size_t) i]))) << i;
}

TEST (BandEngine, WithoutEdgeCrossfadesEveryChangeAppliesAtOnce)
{
    EngineSettings s;
    s.mix = 0.0f;
    // Built with the last flag false. Every change below, whether a gain or an edge, is expected
    // to apply from the first sample.
    auto engine = preparedEngine (44100.0, s, false);
    Channels ones { std::vector<float> (64, 1.0f) };
    // A block is processed first, so the immediate change comes from the flag and not from the
    // rule for the first settings after a reset.
    runBlocks (engine, ones, 64);

    s.outputGain = -6.0f;
    s.edge[1] = 200.0;
    engine.setParameters (s);
    ones[0].assign (64, 1.0f);
    runBlocks (engine, ones, 64);
    EXPECT_EQ (ones[0][0], gainOf (-6.0f));
    for (const auto& fade : engine.crossfades)
        EXPECT_FALSE (fade.active);
    EXPECT_EQ (engine.bankB[0][0].design.requestedHigh, 200.0);
    EXPECT_EQ (engine.bankB[1][1].design.requestedLow, (double) (float) (200.0 * 1.15));
}

TEST (BandEngine, SettingsAreSanitisedAndClamped)
{
    struct Case
    {
        const char* what;
        // Each case spoils one field and names the record the engine should keep. All other fields
        // stay at their defaults.
        void (*bad) (EngineSettings&);
        void (*clamped) (EngineSettings&);
    };
    // clang-format off
    const Case cases[] = {
        { "input NaN",        [] (EngineSettings& s) { s.inputGain = fnan; },   [] (EngineSettings& s) { s.inputGain = 0.0f; } },
        { "input -inf",       [] (EngineSettings& s) { s.inputGain = -finf; },  [] (EngineSettings& s) { s.inputGain = 0.0f; } },
        { "output +inf",      [] (EngineSettings& s) { s.outputGain = finf; },  [] (EngineSettings& s) { s.outputGain = 0.0f; } },
        { "output 30 dB",     [] (EngineSettings& s) { s.outputGain = 30.0f; }, [] (EngineSettings& s) { s.outputGain = 24.0f; } },
        { "drive NaN",        [] (EngineSettings& s) { s.drive[2] = fnan; },    [] (EngineSettings& s) { s.drive[2] = 0.0f; } },
        { "drive -100 dB",    [] (EngineSettings& s) { s.drive[0] = -100.0f; }, [] (EngineSettings& s) { s.drive[0] = -24.0f; } },
        { "level +20 dB",     [] (EngineSettings& s) { s.level[1] = 20.0f; },   [] (EngineSettings& s) { s.level[1] = 20.0f; } },
        { "level 25 dB",      [] (EngineSettings& s) { s.level[3] = 25.0f; },   [] (EngineSettings& s) { s.level[3] = 24.0f; } },
        { "mix NaN",          [] (EngineSettings& s) { s.mix = fnan; },         [] (EngineSettings& s) { s.mix = 1.0f; } },
        { "mix -0.5",         [] (EngineSettings& s) { s.mix = -0.5f; },        [] (EngineSettings& s) { s.mix = 0.0f; } },
        { "mix 1.5",          [] (EngineSettings& s) { s.mix = 1.5f; },         [] (EngineSettings& s) { s.mix = 1.0f; } },
        { "curve 5",          [] (EngineSettings& s) { s.curve = 5; },          [] (EngineSettings& s) { s.curve = 0; } },
        { "curve -1",         [] (EngineSettings& s) { s.curve = -1; },         [] (EngineSettings& s) { s.curve = 0; } },
        { "solo 4",           [] (EngineSettings& s) { s.soloBand = 4; },       [] (EngineSettings& s) { s.soloBand = -1; } },
        { "solo -3",          [] (EngineSettings& s) { s.soloBand = -3; },      [] (EngineSettings& s) { s.soloBand = -1; } },
        { "edge NaN",         [] (EngineSettings& s) { s.edge[2] = dnan; },     [] (EngineSettings& s) { s.edge[2] = 742.462036; } },
        { "edge -inf",        [] (EngineSettings& s) { s.edge[1] = -dinf; },    [] (EngineSettings& s) { s.edge[1] = 136.240784; } },
        { "edge 10 Hz",       [] (EngineSettings& s) { s.edge[0] = 10.0; },     [] (EngineSettings& s) { s.edge[0] = 24.99999; } },
        { "edge above 0.49 fs", [] (EngineSettings& s) { s.edge[4] = 30000.0; }, [] (EngineSettings& s) { s.edge[4] = 0.49 * 44100.0; } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineSettings bad, expected;
        expected.edge[4] = 0.49 * 44100.0; // the default top edge is held there
        c.bad (bad);
        c.clamped (expected);

        auto engine = preparedEngine (44100.0);
        engine.setParameters (bad);
        // The stored record must equal the clamped one field by field.
        EXPECT_TRUE (engine.current == expected);

        // A second engine prepared directly with the expected record must produce identical
        // output. This shows the clamped values drive the processing, not only the stored record.
        auto reference = preparedEngine (44100.0, expected);
        auto io = stereoSignal (1024, 44100.0, 6);
        auto expectedIo = io;
        runBlocks (engine, io, 256);
        runBlocks (reference, expectedIo, 256);
        EXPECT_EQ (firstDifference (io[0], expectedIo[0]), -1);
        EXPECT_EQ (firstDifference (io[1], expectedIo[1]), -1);
    }
}

TEST (BandEngine, NonFiniteEdgeKeepsTheEdgeInForce)
{
    // Not the default edge and not the last raw value: the clamped edge the engine runs on.
    auto engine = preparedEngine (44100.0);
    EngineSettings s;
    s.edge[2] = 1000.0;
    s.edge[4] = 30000.0; // held at 0.49 x 44100
    engine.setParameters (s);

    for (const double bad : { dnan, dinf, dnan })
    {
        SCOPED_TRACE (bad);
        // Both edges turn non-finite at once: a moved edge and the held top edge.
        s.edge[2] = s.edge[4] = bad;
        s.drive[0] += 1.0f; // a fresh record each time
        engine.setParameters (s);
        // The edge kept is the 1000 Hz value in force, not the default and not the new raw value.
        EXPECT_EQ (engine.current.edge[2], 1000.0);
        // The top edge keeps its held value of 0.49 x 44100, not the raw 30000 given earlier.
        EXPECT_EQ (engine.current.edge[4], 0.49 * 44100.0);
    }
}

TEST (BandEngine, GivingTheSameRecordWithANaNTwiceChangesNothing)
{
    auto engine = preparedEngine (44100.0);
    // The twin starts from the same state and receives the record only once. It is the yardstick
    // for the engine, which receives the record twice.
    auto twin = engine;
    auto io = stereoSignal (2000, 44100.0, 7);
    auto twinIo = io;

    EngineSettings s;
    s.drive[1] = fnan;
    s.level[0] = 6.0f;
    s.edge[2] = dnan;

    runBlocks (engine, io, 100, 0, 100);
    runBlocks (twin, twinIo, 100, 0, 100);
    engine.setParameters (s);
    twin.setParameters (s);
    runBlocks (engine, io, 100, 100, 300);
    runBlocks (twin, twinIo, 100, 100, 300);

    const auto clampedBefore = engine.current;
    engine.setParameters (s); // a NaN never compares equal: recomputed, but nothing moves
    EXPECT_TRUE (engine.current == clampedBefore);
    // The level glide began at sample 100 and has run for 200 samples, so 441 - 200 steps remain.
    // A restart would show the full 441 again.
    EXPECT_EQ (engine.ramps.levelGain[0].remaining, 441 - 200) << "the glide was not restarted";

    // Both engines run on to the end and must match sample for sample, so the repeated record had
    // no audible effect.
    runBlocks (engine, io, 100, 300);
    runBlocks (twin, twinIo, 100, 300);
    EXPECT_EQ (firstDifference (io[0], twinIo[0]), -1);
    EXPECT_EQ (firstDifference (io[1], twinIo[1]), -1);
}

TEST (BandEngine, NonFiniteInputSamplesCountAsZero)
{
    EngineSettings s;
    s.mix = 0.5f;
    s.outputGain = -3.0f;
    s.drive[1] = 12.0f;

    // Settled, the steady path meets the bad samples; with a change at sample 64 they fall
    // inside the glides and the edge cross-fades, on the ramping path.
    auto moved = s;
    moved.outputGain = 4.0f;
    moved.curve = 3;
    moved.edge[2] = 1100.0;

    for (const bool changing : { false, true })
    {
        SCOPED_TRACE (changing ? "while gliding and fading" : "settled");
        auto bad = stereoSignal (4096, 48000.0, 8);
        auto zeroed = bad;
        // The holes include single samples and runs, both channels, and NaN and both signs of
        // infinity. Most of them fall after the change at sample 64, inside the 1440-sample edge
        // fade.
        const struct { int ch, from, to; float value; } holes[] = {
            { 0, 100, 101, fnan }, { 0, 101, 102, finf }, { 1, 1000, 1001, -finf }, { 0, 500, 700, fnan }, { 1, 300, 320, finf },
        };
        for (const auto& h : holes)
            for (int i = h.from; i < h.to; ++i)
            {
                bad[(std::size_t) h.ch][(std::size_t) i] = h.value;
                zeroed[(std::size_t) h.ch][(std::size_t) i] = 0.0f;
            }

        auto engine = preparedEngine (48000.0, s);
        auto reference = preparedEngine (48000.0, s);
        // Both engines get the same change. The reference sees zeros where the other sees
        // non-finite values, and the outputs must agree exactly, filter state included.
        runWithChange (engine, bad, 128, 64, changing ? moved : s);
        runWithChange (reference, zeroed, 128, 64, changing ? moved : s);
        EXPECT_EQ (firstDifference (bad[0], zeroed[0]), -1);
        EXPECT_EQ (firstDifference (bad[1], zeroed[1]), -1);
        for (const auto& ch : bad)
            for (const float v : ch)
                ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (BandEngine, OverflowingInputRecoversAndOutputStaysFinite)
{
    EngineSettings s;
    s.mix = 0.5f;
    s.outputGain = 6.0f;
    auto engine = preparedEngine (48000.0, s);
    auto io = stereoSignal (8192, 48000.0, 9);
    for (int i = 1000; i < 1010; ++i)
        io[0][(std::size_t) i] = (i % 2 == 0 ? 3.4e38f : -3.4e38f);
    runBlocks (engine, io, 256);
    for (const float v : io[0])
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_EQ (io[0][1000], 0.0f) << "the dry path overflows: the sample is written as 0";
    // The rms check expects audible output later in the buffer, so the overflow did not leave the
    // filters stuck on non-finite state.
    EXPECT_GT (rms (io[0], 4096), 0.01) << "heard again after the overflow";
}

TEST (BandEngine, HugeFiniteInputThroughAGainedBypassedBandIsWrittenAsZero)
{
    // A bypassed band's clean value is level x output gain x filtered sample in double; near
    // the top of the float range that product leaves it and must saturate (and be written
    // as 0), settled and while the bypass cross-fades alike. The engine recovers afterwards.
    EngineSettings s;
    s.bypass[2] = true;
    s.level[2] = 24.0f;
    s.outputGain = 24.0f;
    // The switching case takes band 2 out of bypass, so the bypass blend runs over the huge
    // samples.
    auto fading = s;
    fading.bypass[2] = false;

    for (const bool switching : { false, true })
    {
        SCOPED_TRACE (switching ? "bypass cross-fading" : "settled");
        auto engine = preparedEngine (48000.0, s);
        Channels io { std::vector<float> (4096), std::vector<float> (4096) };
        for (int i = 0; i < 4096; ++i)
        {
            const double tone = std::sin (6.283185307179586 * 1500.0 * i / 48000.0);
            for (auto& ch : io)
                ch[(std::size_t) i] = (float) (i < 2048 ? 1e37 * tone : 0.1 * tone);
        }

        // In the switching case the change lands at sample 1024, still inside the huge passage.
        // The settled case gives the same settings again at sample 0.
        runWithChange (engine, io, 256, switching ? 1024 : 0, switching ? fading : s);

        int zeroed = 0;
        for (int i = 0; i < 4096; ++i)
        {
            ASSERT_TRUE (std::isfinite (io[0][(std::size_t) i])) << i;
            // Zeros are counted only in the huge first half, where saturated values are written as
            // 0.
            zeroed += i < 2048 && io[0][(std::size_t) i] == 0.0f ? 1 : 0;
        }
        EXPECT_GT (zeroed, 500) << "the saturated samples are written as 0";
        EXPECT_GT (rms (io[0], 3072), 0.01) << "heard again after the huge passage";
    }
}

TEST (BandEngine, NullChannelPointerIsSkippedAndKeepsChannelsApart)
{
    EngineSettings s;
    s.drive[2] = 10.0f;
    auto engine = preparedEngine (48000.0, s);
    auto both = preparedEngine (48000.0, s);

    auto stereo = stereoSignal (1024, 48000.0, 10);
    // Channel 0 holds no samples. Channel 1 carries the same right channel as the stereo run.
    Channels rightOnly { {}, stereo[1] };
    runBlocks (both, stereo, 256);
    runBlocks (engine, rightOnly, 256);
    // Channel 1's output matches the stereo run exactly, so the channels share no filter state.
    EXPECT_EQ (firstDifference (rightOnly[1], stereo[1]), -1) << "channel 1 runs on its own filters";
    for (const auto& section : engine.bankB[0][2].sectionState)
        for (const double v : section)
            EXPECT_EQ (v, 0.0) << "channel 0's filters did not run";
}

TEST (BandEngine, RoutingMatchesAFirstPrinciplesModel)
{
    struct Case
    {
        const char* what;
        void (*set) (EngineSettings&);
    };
    // clang-format off
    const Case cases[] = {
        { "defaults",                         [] (EngineSettings&) {} },
        { "input gain drives the shaped path", [] (EngineSettings& s) { s.inputGain = 12.0f; } },
        { "output gain on wet and dry",       [] (EngineSettings& s) { s.outputGain = -6.0f; s.mix = 0.5f; } },
        { "mix 0: dry times output gain",     [] (EngineSettings& s) { s.mix = 0.0f; s.outputGain = 6.0f; s.inputGain = 12.0f; } },
        { "mix 1: no dry gain",               [] (EngineSettings& s) { s.mix = 1.0f; s.outputGain = 6.0f; } },
        { "solo band 2",                      [] (EngineSettings& s) { s.soloBand = 2; s.drive[2] = 9.0f; } },
        { "bypass skips input, drive, cut",   [] (EngineSettings& s) { s.bypass[1] = true; s.inputGain = 12.0f; s.drive[1] = 9.0f; s.level[1] = -4.0f; s.outputGain = 2.0f; } },
        { "bypassed band soloed",             [] (EngineSettings& s) { s.bypass[3] = true; s.soloBand = 3; s.level[3] = 5.0f; s.curve = 4; } },
        { "all bypassed",                     [] (EngineSettings& s) { for (auto& b : s.bypass) b = true; s.mix = 0.7f; } },
        { "curve 5 make-up, level +20",       [] (EngineSettings& s) { s.curve = 4; s.level[0] = 20.0f; s.drive[3] = -24.0f; } },
        { "curve 4, solo band 1",             [] (EngineSettings& s) { s.curve = 3; s.soloBand = 0; s.drive[0] = 24.0f; } },
        { "curve 3, mix 0.3, moved edges",    [] (EngineSettings& s) { s.curve = 2; s.mix = 0.3f; s.edge[1] = 300.0; s.edge[3] = 8000.0; s.level[2] = -12.0f; } },
        { "curve 2, narrow low band",         [] (EngineSettings& s) { s.curve = 1; s.edge[1] = 28.76; } },
    };
    // clang-format on

    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " @ " + std::to_string (rate));
            EngineSettings s;
            c.set (s);
            // The top edge is limited to 0.49 x rate, as the engine clamps it, so the model
            // designs its filters on the same edge.
            s.edge[4] = std::min (s.edge[4], 0.49 * rate);

            auto engine = preparedEngine (rate, s);
            auto io = stereoSignal (3000, rate, 11);
            const auto input = io;
            // Blocks of 500 samples. The model runs sample by sample, so exact agreement also
            // shows that block size does not change the result.
            runBlocks (engine, io, 500);

            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (firstDifference (io[(std::size_t) ch], referenceOutput (s, rate, input[(std::size_t) ch])), -1) << "channel " << ch;
            // The output must carry signal, so a silent engine cannot pass by matching a silent
            // model.
            EXPECT_GT (rms (io[0]), 1e-3);
        }
    }
}

TEST (BandEngine, MixZeroIsTheDryInputWhileTheBandsKeepFiltering)
{
    EngineSettings s;
    s.mix = 0.0f;
    s.outputGain = -9.5f;
    auto engine = preparedEngine (48000.0, s);
    auto io = stereoSignal (1000, 48000.0, 12);
    const auto input = io;
    runBlocks (engine, io, 100);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (io[(std::size_t) ch][(std::size_t) i], gainOf (-9.5f) * input[(std::size_t) ch][(std::size_t) i]);
    for (int b = 0; b < 4; ++b)
        EXPECT_NE (engine.bankB[1][b].sectionState[1][4], 0.0) << "band " << b << " ran";
}

TEST (BandEngine, CurveChangeBlendsBothCurvesWhileTheMakeupGlides)
{
    struct Case
    {
        const char* what;
        float scale, drive, level, output;
    };
    // The faint case drives band outputs so small that a shaped value rounds to a signed zero:
    // the blend is the sum of the weighted curve outputs themselves, so a negative zero stays one.
    const Case cases[] = {
        { "music", 1.0f, 6.0f, 3.0f, -2.0f },
        { "faint signal, lowest gains", 1e-39f, -24.0f, -24.0f, -24.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineSettings s;
        s.soloBand = 2;
        s.drive[2] = c.drive;
        s.level[2] = c.level;
        s.outputGain = c.output;
        auto engine = preparedEngine (44100.0, s);

        // The change at sample 300 falls on a block boundary (6 x 50), and the glide lasts 441
        // samples at 44100 Hz.
        const int at = 300, glide = 441, blockSize = 50;
        auto input = testSignal (at + glide + 200, 44100.0, 13);
        for (auto& v : input)
            v *= c.scale;
        Channels io { input };
        auto later = s;
        later.curve = 4;
        runWithChange (engine, io, blockSize, at, later);

        BandFilter band;
        band.configure (44100.0, 742.462036, 4046.144531, true);
        const float drive = gainOf (c.drive);
        const float out = gainOf (c.output);
        // w0 weights the old curve and w4 the new one, each sliding over the glide. The level ramp
        // carries the make-up factor as it glides from one curve's value to the other's.
        LinearRamp w0, w4, level;
        w0.snapTo (1.0f);
        w4.snapTo (0.0f);
        // The level is grouped as level x (cut x output gain), as the engine forms it, so the
        // float rounding agrees.
        level.snapTo (gainOf (c.level) * (gainOf (-2.0f) * out));

        int signedZeros = 0;
        for (int i = 0; i < (int) input.size(); ++i)
        {
            if (i == at)
            {
                w0.glideTo (0.0f, glide);
                w4.glideTo (1.0f, glide);
                level.glideTo (gainOf (c.level) * (gainOf (-10.2f) * out), glide);
            }
            // Tiny outputs are flushed at each block boundary to mirror the engine. Without this,
            // decaying tails would differ in their last bits.
            if (i > 0 && i % blockSize == 0)
                band.flushTinyOutputs(); // the engine clears vanishing tails after every block

            const float y = band.processSample (input[(std::size_t) i]);
            float expected;
            if (i < at)
                expected = shapeSample (0, y, drive, level.current);
            else if (w4.isActive())
            {
                // Both weighted terms are formed in double and rounded to float once.
                const double terms[] = { (double) w0.current * shapeSample (0, y, drive, level.current),
                                         (double) w4.current * shapeSample (4, y, drive, level.current) };
                // A term whose weight is exactly zero is left out, not added as zero, so a
                // negative zero from the other term survives (-0 + +0 would give +0).
                const bool heard[] = { w0.current != 0.0f, w4.current != 0.0f };
                expected = (float) (heard[0] && heard[1] ? terms[0] + terms[1] : heard[0] ? terms[0] : terms[1]);
                signedZeros += (expected == 0.0f && std::signbit (expected)) ? 1 : 0;
            }
            else
                expected = shapeSample (4, y, drive, level.current);

            ASSERT_TRUE (sameBits (io[0][(std::size_t) i], expected)) << "sample " << i << ": " << io[0][(std::size_t) i] << " vs " << expected;
            // The ramps step after each sample, so the sample at the change still uses the
            // starting weights, like the first sample of a glide.
            w0.step();
            w4.step();
            level.step();
        }
        // After the loop, the level ramp sits exactly on the new make-up factor.
        EXPECT_EQ (level.current, gainOf (c.level) * (gainOf (-10.2f) * out));
        if (c.scale < 1.0f)
        {
            EXPECT_GT (signedZeros, 0) << "the faint case reaches negative zeros during the blend";
        }
    }
}

TEST (BandEngine, BypassSwitchBlendsShapedAndCleanOutputs)
{
    // Band 1 soloed, switched into and out of bypass: over the glide the band output is
    // shaped x (1 - f) + clean x f in double, f gliding from 0 to 1 or back.
    for (const bool toBypass : { true, false })
    {
        SCOPED_TRACE (toBypass ? "into bypass" : "out of bypass");
        EngineSettings s;
        s.soloBand = 1;
        s.curve = 2;
        s.drive[1] = 9.0f;
        s.level[1] = -4.0f;
        s.inputGain = 6.0f;
        s.outputGain = 2.0f;
        s.bypass[1] = ! toBypass;
        auto engine = preparedEngine (44100.0, s);

        const int at = 300, glide = 441, blockSize = 64;
        const auto input = testSignal (at + glide + 200, 44100.0, 18);
        Channels io { input };
        auto later = s;
        later.bypass[1] = toBypass;
        runWithChange (engine, io, blockSize, at, later);

        BandFilter band;
        band.configure (44100.0, 136.240784, 742.462036, true);
        // The shaped path drives with drive x input gain.
        const float drive = gainOf (9.0f) * gainOf (6.0f);
        // The level on the shaped path includes the make-up cut and the output gain, grouped as
        // the engine forms it.
        const float level = gainOf (-4.0f) * (gainOf (-7.4f) * gainOf (2.0f));
        // The clean path skips input gain, drive and cut: only level x output gain.
        const float clean = gainOf (-4.0f) * gainOf (2.0f);
        LinearRamp fade;
        fade.snapTo (toBypass ? 0.0f : 1.0f);

        int blended = 0;
        for (int i = 0; i < (int) input.size(); ++i)
        {
            if (i == at)
                fade.glideTo (toBypass ? 1.0f : 0.0f, glide);

            const float y = band.processSample (input[(std::size_t) i]);
            const float f = fade.current;
            const float shaped = shapeSample (2, y, drive, level);
            const float q = (float) ((double) clean * (double) y);
            // At either end of the fade, one path is used alone, with no blend rounding.
            float expected = f == 0.0f ? shaped : q;
            if (f != 0.0f && f != 1.0f)
            {
                // In between, shaped x (1 - f) + clean x f is computed in double and rounded once.
                expected = (float) ((double) shaped * (1.0 - (double) f) + (double) q * (double) f);
                ++blended;
            }

            ASSERT_TRUE (sameBits (io[0][(std::size_t) i], expected)) << "sample " << i;
            fade.step();
        }
        // Only steps 1 to glide - 1 lie strictly between 0 and 1. The sample at the change keeps
        // the old value, and the last step lands on the target.
        EXPECT_EQ (blended, glide - 1);
    }
}

TEST (BandEngine, VanishingTailsAreClearedAfterEachBlockInBothBanks)
{
    // The top band rings down below 1e-15 within a block of silence; its output history is
    // then zeroed rather than left to sink into subnormals: first on the steady path, then in
    // the live and the incoming filters while they cross-fade.
    const auto outputHistoryCleared = [] (const BandFilter& filter)
    {
        // Entries 4 to 7 of each section's state hold its output history.
        for (const auto& section : filter.sectionState)
            for (int k = 4; k < 8; ++k)
                if (section[k] != 0.0)
                    return false;
        return true;
    };

    auto engine = preparedEngine (48000.0);
    auto io = stereoSignal (256, 48000.0, 15);
    runBlocks (engine, io, 256);
    // A single 1000-sample block of silence gives the top band time to ring below the threshold
    // within one block.
    Channels quiet { std::vector<float> (1000, 0.0f), std::vector<float> (1000, 0.0f) };
    runBlocks (engine, quiet, 1000);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (outputHistoryCleared (engine.bankB[ch][3])) << "steady path, channel " << ch;
    io = stereoSignal (256, 48000.0, 17);
    runBlocks (engine, io, 256);

    EngineSettings s;
    s.edge[3] = 5000.0; // bands 2 and 3 fade to new filters
    engine.setParameters (s);
    auto burst = stereoSignal (64, 48000.0, 16);
    runBlocks (engine, burst, 64); // the incoming filters start on a burst of signal
    Channels silence { std::vector<float> (1000, 0.0f), std::vector<float> (1000, 0.0f) };
    // The silence lets both the live and the incoming filters decay. The 64 + 1000 samples are
    // short of the 1440-sample fade at 48000 Hz, so the fade is still running.
    runBlocks (engine, silence, 1000);
    ASSERT_TRUE (engine.crossfades[3].active);

    for (int ch = 0; ch < 2; ++ch)
    {
        // During the fade, bankA holds the incoming filters and bankB the live ones. Both must
        // have their tails cleared.
        EXPECT_TRUE (outputHistoryCleared (engine.bankA[ch][3])) << "incoming, channel " << ch;
        EXPECT_TRUE (outputHistoryCleared (engine.bankB[ch][3])) << "live, channel " << ch;
    }
}

TEST (BandEngine, UnusableSampleRateSilencesTheBandsWithoutFaults)
{
    // NaN, infinite, zero and negative rates all count as unusable.
    for (const double rate : { dnan, dinf, 0.0, -48000.0 })
    {
        SCOPED_TRACE (rate);
        EngineSettings s;
        s.mix = 0.5f;
        auto engine = preparedEngine (rate, s);
        // The test signal is generated at 48000 Hz because the engine's own rate cannot be used to
        // build one.
        auto io = stereoSignal (512, 48000.0, 14);
        const auto input = io;
        runBlocks (engine, io, 128);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (io[0][(std::size_t) i], 0.5f * input[0][(std::size_t) i]) << "only the dry half is heard";
    }
}
