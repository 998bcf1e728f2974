// How the processor drives the meters and the spectrum feed through the host's
// calls: preparation fallbacks, empty blocks, bypass transitions and channel counts.
#include "../core/MeteringProbe.h"
#include "../core/StoreProbe.h"
#include "BusLayouts.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Each test starts from a processor prepared at 48 kHz with 512-sample blocks, so the rate
// fallbacks and publish counts below are measured against that first preparation.
struct ProcessorFeed : ::testing::Test
{
    SelvarinAudioProcessor processor;
    juce::MidiBuffer midi;

    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    // Fills every channel of a fresh buffer with one constant value, so feed positions and peaks
    // can be traced by hand. A sample count of zero passes an empty buffer, and the bypass flag
    // picks the host's bypassed call.
    void run (int samples, bool bypassed, float value = 0.5f, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, value);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }

    auto& feed() { return processor.spectrumFeed; }
    // Reads the meters' published block; each publication raises publishedCount by one, so tests
    // compare it before and after a call.
    int published() { return processor.meters.readPublished().publishedCount; }
};

/** Opens an "editor" for the feed's purposes for the scope. */
struct OpenEditor
{
    // The feed writes only while openEditors is above zero (FeedIsIdleWithoutAnEditor checks
    // this), so the count is raised here and lowered in the destructor to keep tests from leaking
    // an open editor into each other.
    explicit OpenEditor (selvarin::SpectrumFeed& f) : feed (f) { feed.openEditors.fetch_add (1); }
    ~OpenEditor() { feed.openEditors.fetch_sub (1); }
    selvarin::SpectrumFeed& feed;
};
} // namespace

// A rate that is zero, negative, NaN or infinite falls back to 48 kHz for both the meters and the
// feed. 500 kHz passes unchanged, so neither of them caps the rate at the top.
TEST_F (ProcessorFeed, PrepareRateFallbacks)
{
    struct Case { double rate; double metersRate; float feedRate; };
    const Case cases[] = {
        { 0.0, 48000.0, 48000.0f },
        { -44100.0, 48000.0, 48000.0f },
        { std::numeric_limits<double>::quiet_NaN(), 48000.0, 48000.0f },
        { std::numeric_limits<double>::infinity(), 48000.0, 48000.0f },
        { 500000.0, 500000.0, 500000.0f },
        { 44100.0, 44100.0, 44100.0f },
    };
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (processor.meters.getSampleRate(), c.metersRate) << c.rate;
        EXPECT_EQ (feed().getSampleRate(), c.feedRate) << c.rate;
    }
}

// Blocks with samples publish once whether bypassed or not, and reset, releaseResources and
// prepareToPlay each publish once more. Zero-sample blocks publish nothing.
TEST_F (ProcessorFeed, PublishCountMovesOncePerNonEmptyBlockAndPerPrepareOrReset)
{
    OpenEditor editor (feed());
    auto count = published();

    run (0, false);
    run (0, true);
    EXPECT_EQ (published(), count) << "empty blocks publish nothing";

    run (64, false);
    EXPECT_EQ (published(), ++count);
    run (64, true);
    EXPECT_EQ (published(), ++count);

    processor.reset();
    EXPECT_EQ (published(), ++count);
    processor.releaseResources();
    EXPECT_EQ (published(), ++count);
    processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (published(), ++count);
}

TEST_F (ProcessorFeed, EmptyBlocksLeaveTheFeedAlone)
{
    OpenEditor editor (feed());
    run (32, false);
    const auto sequence = feed().getSequence();
    const auto position = feed().getPublishedPosition();

    run (0, false);
    run (0, true);
    EXPECT_EQ (feed().getSequence(), sequence);
    EXPECT_EQ (feed().getPublishedPosition(), position);
}

// Samples 256 through 355 follow the first 256, so the position reaches 356. Each block raises the
// sequence by two.
TEST_F (ProcessorFeed, FeedIsIdleWithoutAnEditor)
{
    const auto sequence = feed().getSequence();
    run (256, false);
    run (256, true);
    EXPECT_EQ (feed().getSequence(), sequence);
    EXPECT_EQ (feed().getPublishedPosition(), 0u);

    OpenEditor editor (feed());
    run (256, false); // leaves bypass: the feed resets first
    const auto afterFirst = feed().getSequence();
    // The earlier bypassed block means this block leaves bypass. The feed resets before writing,
    // so its position counts only these 256 samples and not the 512 that ran without an editor.
    EXPECT_EQ (feed().getPublishedPosition(), 256u);
    run (100, false);
    EXPECT_EQ (feed().getSequence(), afterFirst + 2) << "one block, one odd-even round";
    EXPECT_EQ (feed().getPublishedPosition(), 356u);
}

TEST_F (ProcessorFeed, BypassKeepsTheFeedRunningAndTheFirstNormalBlockResetsIt)
{
    OpenEditor editor (feed());
    run (100, false);
    const auto generation = feed().getResetGeneration();

    run (100, true);
    run (100, true);
    EXPECT_EQ (feed().getResetGeneration(), generation) << "entering bypass does not reset the feed";
    // Bypassed blocks keep adding to the position: 100 + 100 + 100 = 300.
    EXPECT_EQ (feed().getPublishedPosition(), 300u);

    run (64, false);
    EXPECT_EQ (feed().getResetGeneration(), generation + 1) << "leaving bypass resets it once";
    // The reset clears the position, so it shows only the 64 samples of this block.
    EXPECT_EQ (feed().getPublishedPosition(), 64u);

    run (64, false);
    EXPECT_EQ (feed().getResetGeneration(), generation + 1);
}

TEST_F (ProcessorFeed, BypassedInputIsFedAtUnityGain)
{
    processor.params.getParameter ("input").setPhysicalValue (12.0f);
    processor.prepareToPlay (48000.0, 512); // the input gain applies without a glide
    OpenEditor editor (feed());

    // While bypassed the feed receives the raw input, so 0.25 arrives as 0.25 even with a +12 dB
    // input gain set.
    run (8192, true, 0.25f);
    selvarin::SpectrumFeed::WindowCopy copy;
    ASSERT_TRUE (feed().copyNewest (copy));
    EXPECT_EQ (copy.samples[0][8191], 0.25f);
    EXPECT_EQ (copy.samples[2][8191], 0.25f);

    run (8192, false, 0.25f);
    ASSERT_TRUE (feed().copyNewest (copy));
    // 0.25 × 10^(12/20) ≈ 0.998, because the processed path feeds the input after the input gain.
    EXPECT_NEAR (copy.samples[0][8191], 0.25f * std::pow (10.0f, 12.0f / 20.0f), 1e-5f)
        << "processed blocks show the input scaled by the input gain";
}

// With one channel, the meters report a count of 1 and leave the second channel's input and output
// peaks at zero.
TEST_F (ProcessorFeed, MonoLayoutMetersOneChannel)
{
    SelvarinAudioProcessor mono;
    ASSERT_TRUE (mono.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    mono.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (1, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.5f);
    mono.processBlock (buffer, midi);

    const auto block = mono.meters.readPublished();
    EXPECT_EQ (block.numChannels, 1);
    EXPECT_EQ (block.inPeak[0], 0.5f);
    EXPECT_EQ (block.inPeak[1], 0.0f);
    EXPECT_EQ (block.outPeak[1], 0.0f);
}

TEST_F (ProcessorFeed, EachBlockReadsTheStoreAndABlockThatCannotKeepsThePreviousSettings)
{
    using StoreProbe = selvarin::ParameterStateStoreProbe;
    using FeedProbe = selvarin::SpectrumFeedProbe;

    OpenEditor editor (feed());
    run (256, false, 0.25f); // samples 0..255 at 0 dB

    // A new input gain is published, but the slot holding it refuses readers for one block
    // (as if writers kept publishing): that block runs on, and feeds, the old 0 dB.
    processor.params.getParameter ("input").setPhysicalValue (6.0f);
    auto& store = *processor.params.store;
    const auto slot = StoreProbe::currentSlot (store);
    // Marking the current slot as claimed makes the block's read of the store fail, so the block
    // keeps the settings it used before.
    StoreProbe::setState (store, slot, selvarin::ParameterStateStore::claimedState);
    run (1000, false, 0.25f); // samples 256..1255
    // Puts the slot back to state 1 so the next block can read the new gain.
    StoreProbe::setState (store, slot, 1);

    for (std::uint64_t p = 256; p < 1256; ++p)
        ASSERT_EQ (FeedProbe::sample (feed(), 0, p), 0.25f) << p;

    // The next block reads the new gain and glides to it over 10 ms (480 samples).
    run (1000, false, 0.25f); // samples 1256..2255
    const float gain = (float) std::pow (10.0, 6.0 * 0.05);
    EXPECT_EQ (FeedProbe::sample (feed(), 0, 1256), 0.25f) << "the first sample still uses the old gain";
    EXPECT_GT (FeedProbe::sample (feed(), 0, 1257), 0.25f);
    // 480 samples is 10 ms at 48 kHz. From sample 1736 on, the feed holds exactly 0.25 × 10^0.3 ≈
    // 0.499.
    for (std::uint64_t p = 1256 + 480; p < 2256; ++p)
        ASSERT_EQ (FeedProbe::sample (feed(), 0, p), 0.25f * gain) << p;
}
