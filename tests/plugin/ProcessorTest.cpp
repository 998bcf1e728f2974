// The processor as the framework's client drives it: construction state,
// programs and the change counter, bus layouts, preparation and processing calls.
#include "BusLayouts.h"
#include "params/FactoryPrograms.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using namespace selvarin;

namespace
{
// One note-on at sample 0, so an empty buffer after processing shows that the call cleared the
// MIDI.
juce::MidiBuffer someMidi()
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    return midi;
}
} // namespace

// A new processor holds factory program 0 with the change counter at 1. It reports an infinite
// positive tail, no MIDI in or out, zero latency, and one stereo bus in each direction.
TEST (Processor, ConstructionState)
{
    SelvarinAudioProcessor processor;
    EXPECT_EQ (processor.changeCounter.load(), 1u);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.params.getCurrentSettings() == factoryPrograms[0].settings);
    EXPECT_EQ (processor.getName(), "Kestrin");
    EXPECT_EQ (processor.getNumPrograms(), 41);
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()) && processor.getTailLengthSeconds() > 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

// Valid program indices run from 0 to 40. Each applied change raises the counter by one. An index
// outside that range leaves both the counter and the current program as they were.
TEST (Processor, ProgramCallsAndTheChangeCounter)
{
    SelvarinAudioProcessor processor;

    struct Case { int index; bool applies; };
    // Traced: 5 applies (counter +1, program 5), 41 and -1 change nothing (program stays 5), and
    // 40 applies (counter +1, program 40).
    for (const auto& c : { Case { 5, true }, Case { 41, false }, Case { -1, false }, Case { 40, true } })
    {
        const auto counter = processor.changeCounter.load();
        const auto programBefore = processor.getCurrentProgram();
        processor.setCurrentProgram (c.index);
        EXPECT_EQ (processor.changeCounter.load(), counter + (c.applies ? 1u : 0u)) << c.index;
        EXPECT_EQ (processor.getCurrentProgram(), c.applies ? c.index : programBefore) << c.index;
    }
    EXPECT_TRUE (processor.params.getCurrentSettings() == factoryPrograms[40].settings);

    const auto counter = processor.changeCounter.load();
    processor.loadFactoryProgram (5);
    EXPECT_EQ (processor.changeCounter.load(), counter + 1);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (processor.params.getCurrentSettings() == factoryPrograms[5].settings);

    // loadFactoryProgram follows the same range rule: neither call moves the counter or the
    // program off 5.
    processor.loadFactoryProgram (41);
    processor.loadFactoryProgram (-7);
    EXPECT_EQ (processor.changeCounter.load(), counter + 1);
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    EXPECT_EQ (processor.getProgramName (40), "Fuzz Drums");
    EXPECT_EQ (processor.getProgramName (41), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
    // Renaming is ignored, so the name of program 3 stays the factory one.
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "DrumsOfDoom");
}

TEST (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    // Only matching mono/mono or stereo/stereo layouts are accepted. Mixed widths, disabled inputs
    // and multichannel sets are refused.
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    SelvarinAudioProcessor processor;
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Unlike the meters and the feed, the stored rate has no fallback. The host's double is narrowed
// to float as given, so 0 and -1 stay, and out-of-range values become signed infinities.
TEST (Processor, PrepareStoresTheHostRateForTheEdgeRule)
{
    SelvarinAudioProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Rates beyond the float range become infinities, as the hardware would round them.
    const std::pair<double, float> cases[] = {
        { 0.0, 0.0f }, { -1.0, -1.0f }, { 500000.0, 500000.0f }, { 48000.0, 48000.0f },
        { 1e300, inf }, { -1e300, -inf }, { std::numeric_limits<double>::max(), inf },
    };
    for (const auto& [rate, expected] : cases)
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.params.sampleRate.load(), expected) << rate;
    }
    // NaN is checked with isnan, because NaN never compares equal under EXPECT_EQ.
    processor.prepareToPlay (static_cast<double> (nan), 512);
    EXPECT_TRUE (std::isnan (processor.params.sampleRate.load()));
}

TEST (Processor, ProcessingClearsMidiAndHandlesEmptyAndOddBuffers)
{
    SelvarinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (bool bypassed : { false, true })
    {
        // 4097 samples is larger than the 512-sample block size given to prepareToPlay, and 0 and
        // 1 cover empty and single-sample blocks.
        for (int samples : { 0, 1, 64, 4097 })
        {
            juce::AudioBuffer<float> buffer (2, samples);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (ch, i, 0.25f);

            auto midi = someMidi();
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            // Both paths empty the MIDI buffer and leave the block's length unchanged for every
            // size.
            EXPECT_TRUE (midi.isEmpty()) << "bypassed " << bypassed << " samples " << samples;
            EXPECT_EQ (buffer.getNumSamples(), samples);
        }
    }
}

TEST (Processor, BypassedBlocksPassAudioUnchanged)
{
    SelvarinAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    const juce::AudioBuffer<float> original (buffer);

    juce::MidiBuffer midi;
    processor.processBlockBypassed (buffer, midi);
    // Exact float equality: a bypassed block must leave every sample bit-for-bit as it came in,
    // with no gain or filtering applied.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}
