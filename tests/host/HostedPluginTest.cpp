// What a VST3 host sees when it loads the built bundle: identity, buses,
// parameters, programs and processing. Runs without a display.
#include "HostTestGlobals.h"
#include "HostedPlugin.h"
#include "MessageWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using kestrin::hosting::HostedPlugin;
using kestrin::testing::pumpUntil;

namespace
{
// Fixture that loads a fresh instance of the bundle for every test at 48 kHz with a 512-sample
// maximum block, so program and parameter changes made by one test never reach another.
struct Hosted : ::testing::Test
{
    // Replaced in SetUp by the value loadVst3Bundle returns; its instance is null when loading
    // failed.
    HostedPlugin plugin;

    void SetUp() override
    {
        // A fatal failure inside SetUp makes gtest skip the test body, so no test dereferences an
        // instance that was never loaded.
        ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
        juce::String error;
        // loadVst3Bundle writes its reason into error, which is printed only when the instance
        // comes back null.
        plugin = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, 48000.0, 512, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
    }

    // Dereferences with no check; valid only once SetUp's null assertion has passed.
    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    // Text of the parameter at its current value, as a host would show it; index follows
    // getParameters() order (0 to 23 here), and 1024 characters leaves the text untruncated.
    juce::String textOf (int index)
    {
        auto* p = instance().getParameters()[index];
        return p->getText (p->getValue(), 1024);
    }

    // Runs the message loop for a fixed time with no condition; used where a change reaches the
    // module asynchronously and nothing is polled for it.
    void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

// Builds one block of a 440 Hz sine at amplitude 0.5 for a 48 kHz rate, identical on every
// channel; phase comes in by reference so consecutive blocks continue the waveform without a jump.
juce::AudioBuffer<float> sineBlock (int channels, int samples, double& phase)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int i = 0; i < samples; ++i)
    {
        const auto v = static_cast<float> (0.5 * std::sin (phase));
        // Step per sample is 2π·440/48000 ≈ 0.0576 rad, about 109 samples per cycle.
        phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0;
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, v);
    }
    return buffer;
}
} // namespace

TEST_F (Hosted, Identity)
{
    const auto& d = plugin.description;
    EXPECT_EQ (d.name, "Kestrin");
    EXPECT_EQ (d.manufacturerName, "Pellamy");
    EXPECT_EQ (d.version, "0.3.0");
    EXPECT_EQ (d.category, "Fx|Distortion");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
    EXPECT_EQ (instance().getName(), "Kestrin");
    EXPECT_EQ (instance().getLatencySamples(), 0);
    EXPECT_FALSE (instance().acceptsMidi());
    EXPECT_FALSE (instance().producesMidi());
}

// Each case is one input and one output bus; only matched mono/mono and stereo/stereo must be
// accepted, while mismatched pairs and 5.1 are refused.
TEST_F (Hosted, AcceptsOnlyMonoAndStereoPairs)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The streamed descriptions name the failing case, since all cases share one loop.
        EXPECT_EQ (instance().checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// The 22 plug-in parameters are checked in their exact order with name, unit label and default
// text; indices 22 and 23 are the host-facing bypass and program parameters that follow them.
TEST_F (Hosted, ParametersInOrderWithNamesLabelsAndTexts)
{
    struct Row { const char* name; const char* label; const char* text; };
    const Row rows[] = {
        { "Input", "dB", "0.00" }, { "Output", "dB", "0.00" },
        { "Distortion curve", "", "Curve 1" }, { "Solo band", "", "All bands" },
        { "Band 1 drive", "dB", "0.00" }, { "Band 1 level", "dB", "0.00" },
        { "Band 2 drive", "dB", "0.00" }, { "Band 2 level", "dB", "0.00" },
        { "Band 3 drive", "dB", "0.00" }, { "Band 3 level", "dB", "0.00" },
        { "Band 4 drive", "dB", "0.00" }, { "Band 4 level", "dB", "0.00" },
        { "Filter edge 1", "Hz", "25" }, { "Filter edge 2", "Hz", "136.241" },
        { "Filter edge 3", "Hz", "742.462" }, { "Filter edge 4", "Hz", "4046.15" },
        { "Filter edge 5", "Hz", "22050" }, { "Global Wet / Dry", "%", "100.00" },
        { "Band 1 bypass", "", "Off" }, { "Band 2 bypass", "", "Off" },
        { "Band 3 bypass", "", "Off" }, { "Band 4 bypass", "", "Off" },
    };

    const auto& params = instance().getParameters();
    // 22 plug-in parameters plus bypass and program; the loop bound below must match the 22 rows.
    ASSERT_EQ (params.size(), 24);
    for (int i = 0; i < 22; ++i)
    {
        EXPECT_EQ (params[i]->getName (1024), rows[i].name) << i;
        EXPECT_EQ (params[i]->getLabel(), rows[i].label) << i;
        EXPECT_EQ (textOf (i), rows[i].text) << rows[i].name;
    }
    EXPECT_EQ (params[22]->getName (1024), "Bypass");
    EXPECT_EQ (params[23]->getName (1024), "Program");
    // Pointer equality shows the instance reports index 22 as its bypass parameter, not merely a
    // parameter named so.
    EXPECT_EQ (instance().getBypassParameter(), params[22]);

    // Two-state and five-state parameters report their steps to the host.
    EXPECT_EQ (params[2]->getNumSteps(), 5);
    // Index 2 is "Distortion curve" with five curves; index 18 is "Band 1 bypass", an Off/On
    // switch.
    EXPECT_EQ (params[18]->getNumSteps(), 2);
}

TEST_F (Hosted, ProgramNamesAndSelection)
{
    // 41 programs, indexes 0 to 40; the program parameter's normalised value is index / 40
    // elsewhere in this file.
    ASSERT_EQ (instance().getNumPrograms(), 41);
    EXPECT_EQ (instance().getProgramName (0), "Default");
    EXPECT_EQ (instance().getProgramName (5), "Tightener");
    EXPECT_EQ (instance().getProgramName (21), "Ripping Aluminium");
    EXPECT_EQ (instance().getProgramName (40), "Fuzz Drums");
    for (int i = 0; i < 41; ++i)
        EXPECT_TRUE (instance().getProgramName (i).isNotEmpty()) << i;

    // The program parameter moves and its text names the program.
    instance().setCurrentProgram (5);
    // The change reaches the program parameter's text asynchronously, so both are polled;
    // pumpUntil returns false after 20 s without failing, leaving the verdict to the EXPECTs that
    // follow.
    pumpUntil ([&] { return instance().getCurrentProgram() == 5 && textOf (23) == "Tightener"; });
    EXPECT_EQ (instance().getCurrentProgram(), 5);
    EXPECT_EQ (textOf (23), "Tightener");
}

TEST_F (Hosted, ProcessesBlocksOfManySizesInMonoAndStereo)
{
    for (int channels : { 2, 1 })
    {
        juce::String error;
        // A separate instance per channel count, prepared for 1024 samples so every block size
        // below fits; the fixture's 512-sample instance is left unused.
        auto fresh = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, 48000.0, 1024, error);
        ASSERT_NE (fresh.instance, nullptr) << error;
        auto& p = *fresh.instance;

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // The layout is set before prepareToPlay so the processor is prepared for the chosen
        // channel count.
        ASSERT_TRUE (p.setBusesLayout (layout));

        p.prepareToPlay (48000.0, 1024);
        double phase = 0.0;
        // Odd and tiny sizes (1, 7, 333) up to the prepared maximum; phase carries on across
        // blocks.
        for (int samples : { 1, 7, 64, 333, 512, 1024 })
        {
            auto buffer = sineBlock (channels, samples, phase);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);

            bool finite = true;
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samples; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
            EXPECT_TRUE (finite) << channels << " ch, " << samples << " samples";
            // The blocks start at phase zero, where the sine is still near zero (the single-sample
            // block is exactly 0), so only blocks of 64 samples or more must carry signal; all
            // blocks must be finite.
            if (samples >= 64)
            {
                EXPECT_GT (kestrin::hosting::peakOf (buffer), 0.0f) << channels << " ch, " << samples << " samples";
            }
        }
        p.releaseResources();
    }
}

TEST_F (Hosted, ProcessedAudioIsDistortedAndBypassedAudioIsNot)
{
    // Program 5 drives the bands hard: the output must differ clearly from the input, and
    // the host's bypass must hand the input back untouched.
    instance().setCurrentProgram (5);
    instance().prepareToPlay (48000.0, 512);

    double phase = 0.0;
    float largestChange = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        const auto input = sineBlock (2, 512, phase);
        // The input is kept as a copy so each processed sample can be compared with its source.
        auto buffer = input;
        juce::MidiBuffer midi;
        instance().processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                largestChange = juce::jmax (largestChange, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
            }
    }
    // 0.05 is a tenth of the input's 0.5 amplitude.
    EXPECT_GT (largestChange, 0.05f);

    auto* bypass = instance().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    // Lets the bypass change reach the module before the next block is processed.
    pumpMessages (50);
    const auto input = sineBlock (2, 512, phase);
    auto buffer = input;
    juce::MidiBuffer midi;
    instance().processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;
    instance().releaseResources();
}

TEST_F (Hosted, StateSaveAndRestoreShowsTheProgramsValues)
{
    // A state saved after a program change and loaded into the same instance shows the
    // program's values.
    instance().setCurrentProgram (5);
    pumpUntil ([&] { return instance().getCurrentProgram() == 5; });

    juce::MemoryBlock state;
    instance().getStateInformation (state);
    // The state must be larger than its 9-byte front header, whose first four bytes are the "VC2!"
    // tag compared next.
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (std::memcmp (state.getData(), "VC2!", 4), 0);

    // Loaded back into the same instance that saved it.
    instance().setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    struct Row { int index; const char* text; };
    // Program 5's values as texts; indices 19 and 20 are not checked.
    const Row rows[] = {
        { 0, "1.00" }, { 1, "-11.50" }, { 2, "Curve 3" }, { 3, "All bands" },
        { 4, "20.00" }, { 5, "6.00" }, { 6, "7.67" }, { 7, "8.50" },
        { 8, "14.00" }, { 9, "12.00" }, { 10, "6.33" }, { 11, "12.00" },
        { 12, "59.816" }, { 13, "94.9665" }, { 14, "752.643" }, { 15, "4929.5" }, { 16, "13877.5" },
        { 17, "100.00" }, { 18, "Off" }, { 21, "Off" },
    };
    // Texts update asynchronously after the load, so all are polled together, then each mismatch
    // is reported separately with its parameter's name.
    pumpUntil ([&] {
        return std::all_of (std::begin (rows), std::end (rows), [&] (const Row& r) { return textOf (r.index) == r.text; });
    });
    for (const auto& r : rows)
        EXPECT_EQ (textOf (r.index), r.text) << instance().getParameters()[r.index]->getName (64);
    EXPECT_EQ (instance().getCurrentProgram(), 5);
}

TEST_F (Hosted, ProgramChosenThroughTheProgramParameterReachesTheHostsParameters)
{
    // A host that selects a program through its "Program" parameter must see the program's
    // values in its own parameter objects, at once and after blocks have passed values both
    // ways; a host that saved stale objects would put the old values back over the program
    // when the project is reopened.
    instance().prepareToPlay (48000.0, 512);
    auto& params = instance().getParameters();
    auto* program = params[23];
    ASSERT_EQ (program->getName (1024), "Program");

    // Joins the texts of the 22 plug-in parameters into one string so a whole set is compared in
    // one step.
    const auto texts = [&]
    {
        juce::StringArray all;
        for (int i = 0; i < 22; ++i)
            all.add (textOf (i));
        return all.joinIntoString (" | ");
    };
    // Three blocks with messages dispatched after each, so values passed in either direction
    // during processing are delivered before anything is read.
    const auto processBlocks = [&]
    {
        double phase = 0.0;
        for (int block = 0; block < 3; ++block)
        {
            auto buffer = sineBlock (2, 512, phase);
            juce::MidiBuffer midi;
            instance().processBlock (buffer, midi);
            pumpMessages (20);
        }
    };
    // Selects a program as a host automating the Program parameter does, inside a change gesture;
    // with 41 programs, index / 40 maps 0 to 0.0, 40 to 1.0 and 5 to 0.125.
    const auto select = [&] (int index)
    {
        program->beginChangeGesture();
        program->setValueNotifyingHost (static_cast<float> (index) / 40.0f);
        program->endChangeGesture();
        // Waits only for the current program; the parameter texts are polled separately by the
        // caller.
        pumpUntil ([&] { return instance().getCurrentProgram() == index; });
    };

    // Program 5's values, as their texts, straight after the change.
    select (5);
    struct Row { int index; const char* text; };
    const Row rows[] = {
        { 0, "1.00" }, { 1, "-11.50" }, { 2, "Curve 3" }, { 4, "20.00" }, { 5, "6.00" },
        { 6, "7.67" }, { 8, "14.00" }, { 12, "59.816" }, { 14, "752.643" }, { 16, "13877.5" },
    };
    pumpUntil ([&] {
        return std::all_of (std::begin (rows), std::end (rows), [&] (const Row& r) { return textOf (r.index) == r.text; });
    });
    for (const auto& r : rows)
        EXPECT_EQ (textOf (r.index), r.text) << params[r.index]->getName (64);

    // Programs far apart and back again, each time after a state load with no block since
    // (the load's values still wait to be reported): what the host holds after blocks must
    // be what the plug-in saves, read back through a state round trip.
    for (int index : { 21, 40, 0, 5 })
    {
        select (index);
        processBlocks();
        ASSERT_EQ (instance().getCurrentProgram(), index);
        // What the host's parameters hold after blocks; the save and load below must reproduce
        // exactly this set.
        const auto held = texts();

        juce::MemoryBlock state;
        instance().getStateInformation (state);
        // A round trip into the same instance; the loaded values arrive asynchronously, hence the
        // poll before the comparison.
        instance().setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        pumpUntil ([&] { return texts() == held; });
        EXPECT_EQ (texts(), held) << "program " << index;
    }
    instance().releaseResources();
}

TEST_F (Hosted, StateRoundTripBetweenTwoInstances)
{
    instance().setCurrentProgram (21);
    pumpUntil ([&] { return instance().getCurrentProgram() == 21; });
    auto& params = instance().getParameters();
    for (int i : { 0, 3, 17, 19 })
    {
        params[i]->beginChangeGesture();
        // Parameter 3 (Solo band) gets 0.75, later expected to read "Band 3"; parameters 0, 17 and
        // 19 get 0.30, 0.47 and 0.49.
        params[i]->setValueNotifyingHost (i == 3 ? 0.75f : 0.3f + 0.01f * static_cast<float> (i));
        params[i]->endChangeGesture();
    }
    // Lets the edits reach the module before its state is saved.
    pumpMessages (50);

    juce::MemoryBlock state;
    instance().getStateInformation (state);

    juce::String error;
    auto other = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, 48000.0, 512, error);
    ASSERT_NE (other.instance, nullptr) << error;
    other.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // The first instance's own cached values are refreshed by loading its state too.
    instance().setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto& otherParams = other.instance->getParameters();
    // Each of the second instance's texts must equal the first instance's, and its program must be
    // 21.
    pumpUntil ([&] {
        for (int i = 0; i < 22; ++i)
            if (otherParams[i]->getText (otherParams[i]->getValue(), 1024) != textOf (i))
                return false;
        return other.instance->getCurrentProgram() == 21;
    });
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (otherParams[i]->getText (otherParams[i]->getValue(), 1024), textOf (i))
            << params[i]->getName (64);
    EXPECT_EQ (other.instance->getCurrentProgram(), 21);
    EXPECT_EQ (otherParams[3]->getText (otherParams[3]->getValue(), 1024), "Band 3");
    // 0.49 on the two-state "Band 2 bypass" reads "Off".
    EXPECT_EQ (otherParams[19]->getText (otherParams[19]->getValue(), 1024), "Off");

    juce::MemoryBlock again;
    other.instance->getStateInformation (again);
    // MemoryBlock equality compares size and every byte, so the restored instance must save
    // exactly what it was given.
    EXPECT_TRUE (again == state) << "the restored instance saves the same block";
}
