// Spectrum feed: what each push writes and publishes, the input-gain glide, resets and the reader's copy.
#include "MeteringProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

using selvarin::SpectrumFeed;
using selvarin::SpectrumFeedProbe;

namespace
{
// These poison values feed the clamping test, which expects NaN and infinite samples to be stored
// as 0.
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** A block whose sample i of channel k is f (k, i). */
struct Block
{
    // A negative n gives empty channel vectors, and the fill loop does not run. pointers gets one
    // entry per channel and backs channels(), in the const float* const* form that pushInput and
    // pushOutput take.
    Block (int channelCount, int n, const std::function<float (int, int)>& f)
        : data ((std::size_t) channelCount, std::vector<float> ((std::size_t) std::max (n, 0)))
    {
        for (int k = 0; k < channelCount; ++k)
        {
            for (int i = 0; i < n; ++i)
                data[(std::size_t) k][(std::size_t) i] = f (k, i);
            pointers.push_back (data[(std::size_t) k].data());
        }
    }

    // Fills every sample of every channel with the same value.
    Block (int channelCount, int n, float value) : Block (channelCount, n, [value] (int, int) { return value; }) {}

    const float* const* channels() const { return pointers.data(); }

    std::vector<std::vector<float>> data;
    std::vector<const float*> pointers;
};

// Converts dB to gain as 10^(dB/20) in double, then rounds to float; for example, 6 dB gives about
// 1.995. Tests compare ring samples with this value exactly.
float dbToGain (float db)
{
    return (float) std::pow (10.0, (double) db * 0.05);
}

/** A feed prepared at the given rate and gain with one editor open (heap: it is large). */
std::unique_ptr<SpectrumFeed> openFeed (double rate = 48000.0, float gainDb = 0.0f)
{
    // One open editor is needed for pushes to write and publish; without one, only the gain glide
    // advances.
    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (rate, gainDb);
    feed->openEditors.fetch_add (1);
    return feed;
}

/** One processing call: input half, then output half, same channel count and length. */
void push (SpectrumFeed& feed, const Block& in, const Block& out, int channelCount, int n, float gainDb = 0.0f,
           bool bypassed = false)
{
    // Input first, then output: the sequence goes odd after the input half and even again after
    // the output half.
    feed.pushInput (in.channels(), channelCount, n, gainDb, bypassed);
    feed.pushOutput (out.channels(), channelCount, n);
}

// The probe masks the position with ringMask, so callers may pass absolute positions past the ring
// size.
float ringAt (const SpectrumFeed& feed, int ring, std::uint64_t position)
{
    return SpectrumFeedProbe::sample (feed, ring, position);
}
} // namespace

TEST (SpectrumFeed, WithoutAnEditorNothingMovesButTheGainGlide)
{
    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (48000.0, 0.0f);
    const auto sequence = feed->getSequence();
    const auto generation = feed->getResetGeneration();

    // 20000 is larger than the ring, so even a wrapping block must not write while no editor is
    // open.
    for (const int n : { 1, 512, 20000 })
    {
        const Block in (2, n, 0.5f);
        push (*feed, in, in, 2, n, 6.0f);
        EXPECT_EQ (feed->getSequence(), sequence) << n;
        EXPECT_EQ (feed->getPublishedPosition(), 0u) << n;
    }
    EXPECT_EQ (feed->getResetGeneration(), generation);

    // Every ring slot must still hold its initial zero.
    for (int r = 0; r < SpectrumFeed::numRings; ++r)
        for (std::uint64_t p = 0; p < SpectrumFeed::ringSize; ++p)
            ASSERT_EQ (ringAt (*feed, r, p), 0.0f) << "ring " << r << " index " << p;

    // The first push snapped the glide to +6 dB; a change now glides while idle.
    EXPECT_EQ (SpectrumFeedProbe::inputGain (*feed).current, dbToGain (6.0f));
    const Block in (2, 100, 0.5f);
    // The glide from +6 dB to -6 dB lasts 480 samples at 48 kHz; this 100-sample block uses 100 of
    // them, leaving 380.
    push (*feed, in, in, 2, 100, -6.0f);
    EXPECT_EQ (SpectrumFeedProbe::inputGain (*feed).remaining, 380);

    // A copy attempt finds nothing published.
    auto copy = std::make_unique<SpectrumFeed::WindowCopy>();
    // Nothing was ever published, so there is no window to copy.
    EXPECT_FALSE (feed->copyNewest (*copy));
}

TEST (SpectrumFeed, SequenceMovesByTwoPerBlockOnlyWhileAnEditorIsOpen)
{
    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (48000.0, 0.0f);

    const Block in (2, 512, [] (int k, int i) { return 0.001f * (float) i - (float) k; });
    const Block out (2, 512, [] (int k, int i) { return -0.002f * (float) i + (float) k; });

    struct Case { int editorChange; int expectedSequenceStep; };
    // Editor counts after each change run 1, 2, 1, 0, -1, 1. The sequence steps by 2 only while
    // the count is positive, so zero and negative counts both publish nothing.
    const Case cases[] = { { 1, 2 }, { 1, 2 }, { -1, 2 }, { -1, 0 }, { -1, 0 }, { 2, 2 } };

    std::uint64_t position = 0;
    for (const auto& c : cases)
    {
        feed->openEditors.fetch_add (c.editorChange);
        const auto before = feed->getSequence();
        push (*feed, in, out, 2, 512);

        const auto step = feed->getSequence() - before;
        EXPECT_EQ (step, (std::uint64_t) c.expectedSequenceStep) << "editors " << feed->openEditors.load();
        EXPECT_EQ (feed->getSequence() % 2, 0u);

        // When nothing is published, the published position stays where the last publishing block
        // left it.
        if (step == 0)
        {
            EXPECT_EQ (feed->getPublishedPosition(), position);
            continue;
        }

        // Rings 0 and 1 hold the two input channels, and rings 2 and 3 hold the two output
        // channels, at the same positions.
        for (int i = 0; i < 512; ++i)
        {
            const auto p = position + (std::uint64_t) i;
            ASSERT_EQ (ringAt (*feed, 0, p), in.data[0][(std::size_t) i]);
            ASSERT_EQ (ringAt (*feed, 1, p), in.data[1][(std::size_t) i]);
            ASSERT_EQ (ringAt (*feed, 2, p), out.data[0][(std::size_t) i]);
            ASSERT_EQ (ringAt (*feed, 3, p), out.data[1][(std::size_t) i]);
        }
        position += 512;
        EXPECT_EQ (feed->getPublishedPosition(), position);
    }
}

// An odd sequence marks a block half-written; the published position advances only when the output
// half closes it.
TEST (SpectrumFeed, SequenceIsOddBetweenTheTwoHalvesOfABlock)
{
    auto feed = openFeed();
    const Block b (2, 64, 0.5f);
    const auto s = feed->getSequence();

    feed->pushInput (b.channels(), 2, 64, 0.0f, false);
    EXPECT_EQ (feed->getSequence(), s + 1);
    EXPECT_EQ (feed->getPublishedPosition(), 0u) << "published only with the output half";

    feed->pushOutput (b.channels(), 2, 64);
    EXPECT_EQ (feed->getSequence(), s + 2);
    EXPECT_EQ (feed->getPublishedPosition(), 64u);
}

TEST (SpectrumFeed, EmptyBlockWritesNothing)
{
    auto feed = openFeed();
    const Block b (2, 4, 0.5f);
    const auto s = feed->getSequence();

    // Zero and negative lengths are both treated as empty: the sequence, the position and the
    // rings stay untouched.
    for (const int n : { 0, -4 })
    {
        push (*feed, b, b, 2, n);
        EXPECT_EQ (feed->getSequence(), s) << n;
        EXPECT_EQ (feed->getPublishedPosition(), 0u) << n;
        EXPECT_EQ (ringAt (*feed, 0, 0), 0.0f) << n;
    }
}

// The input half ran with no editor, so it was not written. The later output half must then be
// ignored as well, rather than publishing half a block.
TEST (SpectrumFeed, OutputHalfWithoutItsInputHalfDoesNothing)
{
    // The editor opens between the two halves of a block.
    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (48000.0, 0.0f);
    const Block b (2, 64, 0.5f);

    feed->pushInput (b.channels(), 2, 64, 0.0f, false);
    feed->openEditors.fetch_add (1);
    const auto s = feed->getSequence();
    feed->pushOutput (b.channels(), 2, 64);

    EXPECT_EQ (feed->getSequence(), s);
    EXPECT_EQ (feed->getPublishedPosition(), 0u);
    EXPECT_EQ (ringAt (*feed, 2, 0), 0.0f);

    push (*feed, b, b, 2, 64);
    EXPECT_EQ (feed->getPublishedPosition(), 64u) << "the next whole block is written";
}

TEST (SpectrumFeed, MissingChannelsReadAsSilenceAndExtraOnesAreIgnored)
{
    struct Case { int given; bool nullPointers; int numChannels; };
    // Expected channel counts: 1 stays 1, 0 stays 0, 4 is capped at 2, a negative count gives 0,
    // and null channel pointers give 0 whatever count is passed.
    const Case cases[] = { { 1, false, 1 }, { 0, false, 0 }, { 4, false, 2 }, { -2, false, 0 }, { 2, true, 0 } };

    for (const auto& c : cases)
    {
        auto feed = openFeed();
        // This loud block fills positions 0 to 255 first. Because reset sends the next block to
        // the same positions, absent channels are proven to be written as zeros, not merely left
        // alone.
        const Block loud (4, 256, 0.75f);
        push (*feed, loud, loud, 4, 256);
        feed->reset(); // the next block lands on the same positions

        const Block in (4, 256, [] (int k, int i) { return 0.25f * (float) (k + 1) + 1e-4f * (float) i; });
        const Block out (4, 256, [] (int k, int i) { return -0.25f * (float) (k + 1) - 1e-4f * (float) i; });
        feed->pushInput (c.nullPointers ? nullptr : in.channels(), c.given, 256, 0.0f, false);
        feed->pushOutput (c.nullPointers ? nullptr : out.channels(), c.given, 256);

        EXPECT_EQ (feed->getNumChannels(), c.numChannels) << c.given;
        EXPECT_EQ (feed->getPublishedPosition(), 256u) << c.given;
        for (int i = 0; i < 256; ++i)
        {
            for (int k = 0; k < 2; ++k)
            {
                const bool present = k < c.numChannels;
                ASSERT_EQ (ringAt (*feed, k, (std::uint64_t) i), present ? in.data[(std::size_t) k][(std::size_t) i] : 0.0f)
                    << c.given << " ch " << k << " sample " << i;
                ASSERT_EQ (ringAt (*feed, 2 + k, (std::uint64_t) i), present ? out.data[(std::size_t) k][(std::size_t) i] : 0.0f)
                    << c.given << " ch " << k << " sample " << i;
            }
        }
    }
}

// prepare and reset are expected to act alike here: the sequence steps by 2, the generation grows
// by 1, and the positions return to 0.
TEST (SpectrumFeed, PrepareAndResetRestartPositionsAndGrowGeneration)
{
    struct Case { const char* name; std::function<void (SpectrumFeed&)> op; };
    const Case cases[] = {
        { "prepare", [] (SpectrumFeed& f) { f.prepare (44100.0, 3.0f); } },
        { "reset", [] (SpectrumFeed& f) { f.reset(); } },
    };

    for (const auto& c : cases)
    {
        auto feed = openFeed();
        const Block b (2, 300, 0.5f);
        push (*feed, b, b, 2, 300);
        const auto s = feed->getSequence();
        const auto g = feed->getResetGeneration();

        c.op (*feed);
        EXPECT_EQ (feed->getSequence(), s + 2) << c.name;
        EXPECT_EQ (feed->getResetGeneration(), g + 1) << c.name;
        EXPECT_EQ (feed->getPublishedPosition(), 0u) << c.name;
        EXPECT_EQ (SpectrumFeedProbe::writePosition (*feed), 0u) << c.name;
        EXPECT_EQ (ringAt (*feed, 0, 10), 0.5f) << c.name << ": the rings keep their samples";

        // After the restart, the next block publishes from position 0 again.
        push (*feed, b, b, 2, 300);
        EXPECT_EQ (feed->getPublishedPosition(), 300u) << c.name;
    }
}

TEST (SpectrumFeed, InputGainGlidesLinearlyOverTenMilliseconds)
{
    struct Case { double rate; int length; };
    // The glide lasts 10 ms: 480 samples at 48 kHz, 441 at 44.1 kHz, and 1 sample at 100 Hz, which
    // leaves no intermediate samples.
    const Case cases[] = { { 48000.0, 480 }, { 44100.0, 441 }, { 100.0, 1 } };

    for (const auto& c : cases)
    {
        auto feed = openFeed (c.rate, 0.0f);
        const Block ones (2, 2000, 1.0f);
        // The first block after prepare snaps straight to 0 dB, so unit input is stored as 1.
        push (*feed, ones, ones, 2, 512, 0.0f);
        ASSERT_EQ (ringAt (*feed, 0, 511), 1.0f);

        const float target = dbToGain (6.0f);
        push (*feed, ones, ones, 2, 2000, 6.0f);

        // With unit input the ring holds the gain in use at each sample.
        const std::uint64_t base = 512;
        // Sample 0 of the glide still uses gain 1. Samples 1 to length-1 rise strictly toward the
        // target without reaching it, and from sample length on the gain equals the target
        // exactly.
        EXPECT_EQ (ringAt (*feed, 0, base), 1.0f) << c.rate << ": the first sample keeps the old gain";
        for (int j = 1; j < c.length; ++j)
        {
            const float g = ringAt (*feed, 0, base + (std::uint64_t) j);
            ASSERT_GT (g, ringAt (*feed, 0, base + (std::uint64_t) j - 1)) << c.rate << " sample " << j;
            ASSERT_LT (g, target) << c.rate << " sample " << j;
            ASSERT_EQ (ringAt (*feed, 1, base + (std::uint64_t) j), g);
        }
        for (int j = c.length; j < 2000; ++j)
            ASSERT_EQ (ringAt (*feed, 0, base + (std::uint64_t) j), target) << c.rate << " sample " << j;

        if (c.length == 480)
        {
            // Halfway through a 480-sample glide, at sample 240, the gain is the mean of the start
            // and end gains.
            EXPECT_NEAR (ringAt (*feed, 0, base + 240), (1.0f + target) / 2.0f, 1e-6) << "linear";
        }
        EXPECT_EQ (ringAt (*feed, 2, base + 5), 1.0f) << "the output is not scaled";
    }
}

TEST (SpectrumFeed, SampleRateFallbackAndGlideLength)
{
    struct Case { double given; float rate; int length; };
    // Zero, negative, NaN and infinite rates fall back to 48000. At 50 Hz, 10 ms is half a sample
    // and the glide is expected to last 1 sample. At 1e12 the length exceeds int and is capped at
    // INT_MAX, and 1e300 is stored as float infinity.
    const Case cases[] = {
        { 48000.0, 48000.0f, 480 },
        { 44100.0, 44100.0f, 441 },
        { 0.0, 48000.0f, 480 },
        { -96000.0, 48000.0f, 480 },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0f, 480 },
        { std::numeric_limits<double>::infinity(), 48000.0f, 480 },
        { 50.0, 50.0f, 1 },
        { 1e12, 1e12f, std::numeric_limits<int>::max() },
        { 1e300, std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max() },
    };

    for (const auto& c : cases)
    {
        auto feed = std::make_unique<SpectrumFeed>();
        feed->prepare (c.given, 0.0f);
        EXPECT_EQ (feed->getSampleRate(), c.rate) << c.given;

        const Block b (2, 1, 0.5f);
        // The first push snaps the gain; the second, at -12 dB, starts a glide whose total length
        // is checked.
        push (*feed, b, b, 2, 1, 0.0f);
        push (*feed, b, b, 2, 1, -12.0f);
        EXPECT_EQ (SpectrumFeedProbe::inputGain (*feed).total, c.length) << c.given;
    }
}

TEST (SpectrumFeed, FirstNonEmptyBlockAfterResetAppliesTheGainAtOnce)
{
    auto feed = openFeed (48000.0, 0.0f);
    const Block ones (2, 600, 1.0f);

    // An empty block does not use up the pending snap: the first real block jumps to its own gain.
    push (*feed, ones, ones, 2, 0, 6.0f);
    // The empty block before this at +6 dB left the snap pending, so this block starts at +3 dB
    // with no glide from +6.
    push (*feed, ones, ones, 2, 600, 3.0f);
    EXPECT_EQ (ringAt (*feed, 0, 0), dbToGain (3.0f));
    EXPECT_EQ (ringAt (*feed, 0, 599), dbToGain (3.0f));

    // Start a glide, cut it short with a reset: the next block jumps to its own gain.
    push (*feed, ones, ones, 2, 100, -6.0f);
    // The -6 dB block started a glide away from +3 dB; the reset below must cancel it.
    ASSERT_TRUE (SpectrumFeedProbe::inputGain (*feed).isActive());
    feed->reset();
    push (*feed, ones, ones, 2, 600, 12.0f);
    EXPECT_EQ (ringAt (*feed, 0, 0), dbToGain (12.0f));
    EXPECT_EQ (ringAt (*feed, 1, 599), dbToGain (12.0f));
}

TEST (SpectrumFeed, BypassedBlockWritesInputAtUnityGain)
{
    auto feed = openFeed (48000.0, 12.0f);
    const Block in (2, 512, [] (int k, int i) { return 0.3f - 0.1f * (float) k + 1e-4f * (float) i; });
    const float gain = dbToGain (12.0f);

    push (*feed, in, in, 2, 512, 12.0f);
    // The expected value is the double product rounded to float.
    EXPECT_EQ (ringAt (*feed, 0, 7), (float) ((double) in.data[0][7] * (double) gain));

    // Bypassed: unity gain whatever gain is passed.
    push (*feed, in, in, 2, 512, 12.0f, true);
    // Bypass stores the input exactly as given, even though 12 dB is passed.
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (ringAt (*feed, 0, 512 + (std::uint64_t) i), in.data[0][(std::size_t) i]);
        ASSERT_EQ (ringAt (*feed, 1, 512 + (std::uint64_t) i), in.data[1][(std::size_t) i]);
    }

    // The processor resets the feed on the first normal block after bypass: no glide from unity.
    feed->reset();
    push (*feed, in, in, 2, 512, 12.0f);
    EXPECT_EQ (ringAt (*feed, 0, 0), (float) ((double) in.data[0][0] * (double) gain));
    // After the reset the gain snaps to +12 dB, so no glide remains.
    EXPECT_FALSE (SpectrumFeedProbe::inputGain (*feed).isActive());
}

TEST (SpectrumFeed, StoredValuesAreFiniteAndClamped)
{
    struct Case { float sample; float gainDb; float storedInput; float storedOutput; };
    const Case cases[] = {
        { 0.25f, 0.0f, 0.25f, 0.25f },
        { 3000000.0f, 0.0f, 1000000.0f, 1000000.0f },
        { -3000000.0f, 0.0f, -1000000.0f, -1000000.0f },
        { 1000000.0f, 0.0f, 1000000.0f, 1000000.0f },
        { qnan, 0.0f, 0.0f, 0.0f },
        { infinity, 0.0f, 0.0f, 0.0f },
        { -infinity, 0.0f, 0.0f, 0.0f },
        { 3e38f, 24.0f, 1000000.0f, 1000000.0f },  // finite product in double: clamped, not dropped
        { 0.5f, 1000.0f, 0.0f, 0.5f },             // gain overflows to infinity
        { 0.5f, qnan, 0.5f, 0.5f },                // a non-finite gain counts as 0 dB
        { 0.5f, -infinity, 0.5f, 0.5f },
    };

    // Each case uses a 3-sample block, and sample 1 is checked in both input rings and both output
    // rings.
    for (const auto& c : cases)
    {
        auto feed = openFeed();
        const Block b (2, 3, c.sample);
        push (*feed, b, b, 2, 3, c.gainDb);
        for (int r = 0; r < 2; ++r)
        {
            EXPECT_EQ (ringAt (*feed, r, 1), c.storedInput) << c.sample << " at " << c.gainDb << " dB";
            EXPECT_EQ (ringAt (*feed, 2 + r, 1), c.storedOutput) << c.sample;
        }
    }
}

TEST (SpectrumFeed, LongBlockWrapsTheRings)
{
    auto feed = openFeed();
    const int n = 20000;
    const Block in (2, n, [] (int k, int i) { return (float) i + 0.5f * (float) k; });
    const Block out (2, n, [] (int k, int i) { return -(float) i - 0.5f * (float) k; });
    const auto s = feed->getSequence();

    // Even a block longer than the ring is published as one block, with the sequence stepping by
    // 2.
    push (*feed, in, out, 2, n);
    EXPECT_EQ (feed->getSequence(), s + 2);
    EXPECT_EQ (feed->getPublishedPosition(), 20000u);

    // Only the last 16384 samples survive, each at its position modulo the ring size.
    for (int i = n - SpectrumFeed::ringSize; i < n; ++i)
    {
        // Position i lands at index i & ringMask, so the first 3616 samples were overwritten by
        // the last ones.
        ASSERT_EQ (ringAt (*feed, 0, (std::uint64_t) i), (float) i);
        ASSERT_EQ (ringAt (*feed, 3, (std::uint64_t) i), -(float) i - 0.5f);
    }

    // The copy is the newest window: the last windowSize samples, ending at position 20000.
    auto copy = std::make_unique<SpectrumFeed::WindowCopy>();
    ASSERT_TRUE (feed->copyNewest (*copy));
    EXPECT_EQ (copy->position, 20000u);
    for (int i = 0; i < SpectrumFeed::windowSize; ++i)
    {
        const int sample = n - SpectrumFeed::windowSize + i;
        ASSERT_EQ (copy->samples[0][i], (float) sample);
        ASSERT_EQ (copy->samples[1][i], (float) sample + 0.5f);
        ASSERT_EQ (copy->samples[2][i], -(float) sample);
        ASSERT_EQ (copy->samples[3][i], -(float) sample - 0.5f);
    }
}

TEST (SpectrumFeed, CopyNeedsAFullWindowAndAnEvenSequence)
{
    auto feed = openFeed (44100.0);
    auto copy = std::make_unique<SpectrumFeed::WindowCopy>();
    // This sentinel position shows whether a refused copy wrote into the destination.
    copy->position = 777;

    const Block b (1, 8191, [] (int, int i) { return 1e-4f * (float) i; });
    push (*feed, b, b, 1, 8191);
    // 8191 samples fall one short of a full window.
    EXPECT_FALSE (feed->copyNewest (*copy)) << "8191 samples are not a window";
    EXPECT_EQ (copy->position, 777u) << "a refused copy leaves the destination alone";

    // After the input half alone the sequence is odd, so the copy is refused even though the
    // window is now full.
    feed->pushInput (b.channels(), 1, 1, 0.0f, false);
    EXPECT_FALSE (feed->copyNewest (*copy)) << "a block is being written";
    EXPECT_EQ (copy->position, 777u);

    feed->pushOutput (b.channels(), 1, 1);
    // The one-sample block completes the window at position 8192.
    ASSERT_TRUE (feed->copyNewest (*copy));
    EXPECT_EQ (copy->position, 8192u);
    EXPECT_EQ (copy->generation, feed->getResetGeneration());
    EXPECT_EQ (copy->sampleRate, 44100.0);
    EXPECT_EQ (copy->numChannels, 1);
    EXPECT_EQ (copy->samples[0][0], 0.0f);
    EXPECT_EQ (copy->samples[0][8190], b.data[0][8190]);
    EXPECT_EQ (copy->samples[0][8191], 0.0f) << "sample 8191 is the first sample of the last one-sample block";
    // With one channel, ring 1 receives no samples and keeps its zeros.
    EXPECT_EQ (copy->samples[1][100], 0.0f);

    // The reset returns the published position to 0, so a full window must be written again before
    // any copy succeeds.
    feed->reset();
    EXPECT_FALSE (feed->copyNewest (*copy)) << "after a reset the window must fill again";
    push (*feed, b, b, 1, 8191);
    EXPECT_FALSE (feed->copyNewest (*copy));
    push (*feed, b, b, 1, 1);
    EXPECT_TRUE (feed->copyNewest (*copy));
    EXPECT_EQ (copy->generation, feed->getResetGeneration());
}
