// The processor's processing calls stay off the heap and off locks with the engine running:
// parameter glides, edge moves that design filters and start cross-fades, bypass entry and
// exit (engine resets), empty and mono blocks, and an open editor's spectrum feed. State
// loads ask for memory in proportion to the data they are given.
#include "AllocationCounter.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
struct Step
{
    std::function<void (SelvarinAudioProcessor&)> change; ///< made outside the counted calls
    bool bypassed;
    int samples;
    bool mono;
};
} // namespace

TEST (ProcessorAllocation, ProcessingCallsNeverAllocateOrLock)
{
    SelvarinAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.spectrumFeed.openEditors.fetch_add (1); // the feed writes its rings too

    const auto set = [] (const char* id, float v)
    {
        return [id, v] (SelvarinAudioProcessor& p) { p.params.getParameter (id).setPhysicalValue (v); };
    };
    const auto nothing = [] (SelvarinAudioProcessor&) {};

    const std::vector<Step> steps {
        { nothing, false, 512, false },
        { set ("output", -6.0f), false, 512, false },
        { set ("shape", 4.0f), false, 64, false },
        { set ("solo", 3.0f), false, 512, true },
        { set ("bypass1", 1.0f), false, 512, false },
        { set ("edge1", 300.0f), false, 64, false },   // fades start: new designs in the block
        { set ("edge3", 6000.0f), false, 512, false }, // moved again during the fades
        { set ("edge2", 1200.0f), false, 512, false },
        { set ("edge2", 1200.0f), false, 1024, false },
        { set ("input", 12.0f), true, 512, false },     // bypass begins: engine reset
        { nothing, true, 512, true },
        { set ("mix", 0.4f), false, 512, false },       // bypass ends: engine and feed reset
        { nothing, false, 0, false },
        { set ("edge0", 200.0f), false, 128, true },
        { set ("edge4", 900.0f), false, 333, false },
    };

    juce::AudioBuffer<float> stereo (2, 1024), mono (1, 1024);
    juce::MidiBuffer midi;
    alloc_counter::Counts total;

    for (int round = 0; round < 3; ++round)
    {
        for (const auto& step : steps)
        {
            step.change (processor);
            auto& source = step.mono ? mono : stereo;
            for (int ch = 0; ch < source.getNumChannels(); ++ch)
                for (int i = 0; i < 1024; ++i)
                    source.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i + 7 * ch + 100 * round)));
            juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), source.getNumChannels(), step.samples);

            alloc_counter::startCounting();
            if (step.bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            const auto counts = alloc_counter::stopCounting();
            total.heapCalls += counts.heapCalls;
            total.locks += counts.locks;
        }
        processor.params.getParameter ("edge1").setPhysicalValue (136.0f + (float) round);
    }

    EXPECT_EQ (total.heapCalls, 0u);
    EXPECT_EQ (total.locks, 0u);
    processor.spectrumFeed.openEditors.fetch_sub (1);
}

TEST (ProcessorAllocation, CounterSeesTheFrameworksHeap)
{
    alloc_counter::startCounting();
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
    }
    const auto counts = alloc_counter::stopCounting();
    if (alloc_counter::countsCAllocatorAndLocks())
    {
        EXPECT_GE (counts.heapCalls, 2u) << "an audio buffer allocates and frees its block";
    }
}

TEST (ProcessorAllocation, StateLoadsAskForMemoryInProportionToTheirData)
{
    // A state that declared a binary property's size in its text made the load allocate
    // that size (1.5 GB from 71 bytes). Every load, accepted or refused, must ask for no
    // single block much larger than the data it was given.
    const auto wrap = [] (std::string_view xml)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (xml.size()));
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        out.flush();
        return block;
    };

    SelvarinAudioProcessor processor;
    processor.setCurrentProgram (5);
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    std::string wide ("<SelvarinState>");
    for (int i = 0; i < 20000; ++i)
        wide += "<NOTE a=\"1\" b=\"2\"/>";
    wide += "</SelvarinState>";

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "valid", valid },
        { "huge binary size", wrap ("<SelvarinState><PARAM base64:x=\"1500000000.\"/></SelvarinState>") },
        { "huge binary size in the root", wrap ("<SelvarinState base64:factoryProgram=\"900000000.\"/>") },
        { "many ignored children", wrap (wide) },
    };

    for (const auto& [name, block] : cases)
    {
        processor.setCurrentProgram (17);
        alloc_counter::startCounting();
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        const auto counts = alloc_counter::stopCounting();

        EXPECT_LE (counts.largestRequest, 64 * 1024 + 8 * block.getSize()) << name;
    }
    EXPECT_EQ (processor.getCurrentProgram(), 17) << "the last cases are refused";
}
