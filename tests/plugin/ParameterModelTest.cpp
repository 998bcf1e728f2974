// The parameter table as a host sees it, the text conversions, the normalised
// write path and the half-octave edge rule.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

using selvarin::PhysicalParameter;

namespace
{
// Each test builds a full processor; p() looks a parameter up by id and stored() reads the
// published snapshot.
struct ParameterModel : ::testing::Test
{
    SelvarinAudioProcessor processor;
    selvarin::Parameters& params = processor.params;

    PhysicalParameter& p (const char* id) { return params.getParameter (id); }
    // The store's sequence word shifted right by six serves as a publish count: each publish
    // raises it by one, so tests compare it before and after a call.
    std::uint64_t version() const { return params.store->sequenceWord() >> 6; }
    float stored (std::size_t index) const { return params.store->read().value[index]; }

    // Writes the edges into indices 12 onward straight through the store, one publish each,
    // without setEdge's half-octave rule; index is copied into each lambda.
    void setEdges (std::initializer_list<float> edges)
    {
        std::size_t i = 12;
        for (auto e : edges)
        {
            const auto index = i++;
            params.store->update ([=] (selvarin::ParameterSnapshot& s) { s.value[index] = e; });
        }
    }
};
} // namespace

// Rows are in host order, so row i must be parameter i; 0x7fffffff is the step count JUCE reports
// for a continuous parameter.
TEST_F (ParameterModel, TableAsTheHostSeesIt)
{
    struct Row { const char* id; const char* name; float start, end, def; const char* label; int steps; bool discrete; };
    constexpr int continuous = 0x7fffffff;
    const Row rows[] = {
        { "input", "Input", -20.000003814697266f, 20.000003814697266f, 0.0f, "dB", continuous, false },
        { "output", "Output", -20.000003814697266f, 20.000003814697266f, 0.0f, "dB", continuous, false },
        { "shape", "Distortion curve", 0.0f, 4.0f, 0.0f, "", 5, true },
        { "solo", "Solo band", 0.0f, 4.0f, 0.0f, "", 5, true },
        { "pre0", "Band 1 drive", -24.0f, 24.0f, 0.0f, "dB", continuous, false },
        { "post0", "Band 1 level", -12.00000286102295f, 12.00000286102295f, 0.0f, "dB", continuous, false },
        { "pre1", "Band 2 drive", -24.0f, 24.0f, 0.0f, "dB", continuous, false },
        { "post1", "Band 2 level", -12.00000286102295f, 12.00000286102295f, 0.0f, "dB", continuous, false },
        { "pre2", "Band 3 drive", -24.0f, 24.0f, 0.0f, "dB", continuous, false },
        { "post2", "Band 3 level", -12.00000286102295f, 12.00000286102295f, 0.0f, "dB", continuous, false },
        { "pre3", "Band 4 drive", -24.0f, 24.0f, 0.0f, "dB", continuous, false },
        { "post3", "Band 4 level", -12.00000286102295f, 12.00000286102295f, 0.0f, "dB", continuous, false },
        { "edge0", "Filter edge 1", 24.999990463256836f, 22050.009765625f, 25.0f, "Hz", continuous, false },
        { "edge1", "Filter edge 2", 24.999990463256836f, 22050.009765625f, 136.24078369140625f, "Hz", continuous, false },
        { "edge2", "Filter edge 3", 24.999990463256836f, 22050.009765625f, 742.4620361328125f, "Hz", continuous, false },
        { "edge3", "Filter edge 4", 24.999990463256836f, 22050.009765625f, 4046.14453125f, "Hz", continuous, false },
        { "edge4", "Filter edge 5", 24.999990463256836f, 22050.009765625f, 22049.998046875f, "Hz", continuous, false },
        { "mix", "Global Wet / Dry", 0.0f, 1.0f, 1.0f, "%", continuous, false },
        { "bypass0", "Band 1 bypass", 0.0f, 1.0f, 0.0f, "", 2, true },
        { "bypass1", "Band 2 bypass", 0.0f, 1.0f, 0.0f, "", 2, true },
        { "bypass2", "Band 3 bypass", 0.0f, 1.0f, 0.0f, "", 2, true },
        { "bypass3", "Band 4 bypass", 0.0f, 1.0f, 0.0f, "", 2, true },
    };

    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 22);

    for (int i = 0; i < 22; ++i)
    {
        const auto& row = rows[i];
        // Each host parameter must be a PhysicalParameter, be the same object as params.params[i]
        // and report its position as its index.
        auto* param = dynamic_cast<PhysicalParameter*> (list[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param, params.params[static_cast<std::size_t> (i)]);
        EXPECT_EQ (param->getParameterIndex(), i);
        EXPECT_EQ (param->getParameterID(), row.id);
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getLabel(), row.label);
        EXPECT_EQ (param->getNormalisableRange().start, row.start) << row.id;
        EXPECT_EQ (param->getNormalisableRange().end, row.end) << row.id;
        EXPECT_FALSE (param->getNormalisableRange().symmetricSkew) << row.id;
        // Only the Hz parameters are skewed; edge2's default of about 742 Hz maps to normalised
        // 0.5, as checked below.
        if (std::string (row.label) == "Hz")
            EXPECT_NEAR (param->getNormalisableRange().skew, 0.2024252f, 1e-6f) << row.id;
        else
            EXPECT_EQ (param->getNormalisableRange().skew, 1.0f) << row.id;
        EXPECT_EQ (param->getNumSteps(), row.steps) << row.id;
        EXPECT_EQ (param->isDiscrete(), row.discrete) << row.id;
        EXPECT_FALSE (param->isBoolean());
        EXPECT_TRUE (param->isAutomatable());
        // The default is kept in normalised form, so it is compared with the physical default
        // converted.
        EXPECT_FLOAT_EQ (param->getDefaultValue(), param->convertTo0to1 (row.def)) << row.id;
    }

    EXPECT_NEAR (p ("edge2").getDefaultValue(), 0.5f, 1e-6f);
    EXPECT_NEAR (p ("edge2").getNormalisableRange().skew, 0.2024252f, 1e-6f);
    EXPECT_EQ (p ("mix").getDefaultValue(), 1.0f);
    EXPECT_EQ (p ("input").getDefaultValue(), 0.5f);
}

// With no program applied, the store holds the raw defaults: zeros for the gains, shape, solo and
// bypasses, the five default edges, mix at 1, and program index 0.
TEST_F (ParameterModel, FreshStoreHoldsDefaultsBeforeAnyProgram)
{
    // A processor that only builds the parameters, so no program has been applied yet.
    struct Bare : juce::AudioProcessor
    {
        Bare() : params (*this) {}
        using juce::AudioProcessor::processBlock;
        const juce::String getName() const override { return {}; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        selvarin::Parameters params;
    } bare;

    const auto snap = bare.params.store->read();
    const float expected[22] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 25.0f, 136.24078369140625f, 742.4620361328125f, 4046.14453125f, 22049.998046875f,
                                 1, 0, 0, 0, 0 };
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (snap.value[i], expected[i]) << i;
    EXPECT_EQ (snap.programIndex, 0);
    // Each of the 22 defaults is published on its own, so the count is 22.
    EXPECT_EQ (bare.params.store->sequenceWord() >> 6, 22u) << "one publish per parameter default";
}

// Discrete values show 1-based names (shape 0.5 is step 2 of 0 to 4, "Curve 3"), bypass turns on
// at 0.5, and mix shows as a percentage. Gains use two decimals: pre0 at 0.75 is -24 + 0.75 × 48 =
// 12. A maxLength of 3 cuts "100.00" to "100", while 0 and -1 leave it whole.
TEST_F (ParameterModel, GetTextTable)
{
    struct Case { const char* id; float normalised; int maxLength; const char* text; };
    const Case cases[] = {
        { "shape", 0.5f, 0, "Curve 3" },
        { "shape", 1.0f, 0, "Curve 5" },
        { "solo", 0.0f, 0, "All bands" },
        { "bypass0", 0.5f, 0, "On" },
        { "bypass0", 0.49f, 0, "Off" },
        { "mix", 1.0f, 0, "100.00" },
        { "mix", 1.0f, 3, "100" },
        { "mix", 1.0f, -1, "100.00" },
        { "edge4", 1.0f, 0, "22050" },
        { "input", 0.0f, 0, "-20.00" },
        { "input", 0.5f, 0, "0.00" },
        { "pre0", 0.75f, 0, "12.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p (c.id).getText (c.normalised, c.maxLength), juce::String (c.text)) << c.id << " " << c.normalised;

    // Hz texts use six significant digits and no trailing zeros.
    auto& edge = p ("edge2");
    EXPECT_EQ (edge.getText (0.0f, 0), "25");
    EXPECT_EQ (edge.getText (0.5f, 0), "742.462");
    EXPECT_EQ (edge.getText (edge.convertTo0to1 (136.24078369140625f), 0), "136.241");
    EXPECT_EQ (edge.getText (1.0f, 0), "22050");

    auto& level = p ("post0");
    // A tiny negative level keeps its sign when rounded to two decimals.
    EXPECT_EQ (level.getText (level.convertTo0to1 (-0.001f), 0), "-0.00");
}

// Choice text must match a name exactly, and a bare number on a choice parameter is the step: "2"
// on shape is step 2 of 0 to 4, normalised 0.5. Mix text is a percentage, and text that is not a
// number on input comes back as 0.5, where 0 dB sits.
TEST_F (ParameterModel, GetValueForTextTable)
{
    struct Case { const char* id; const char* text; float normalised; };
    const Case cases[] = {
        { "solo", "Band 2", 0.5f },
        { "solo", "band 2", 0.0f },   // no case-insensitive match, and no leading number
        { "shape", "2", 0.5f },       // a number on a choice parameter is the step
        { "shape", "Curve 5", 1.0f },
        { "mix", "50", 0.5f },
        { "bypass1", "On", 1.0f },
        { "input", "20", p ("input").convertTo0to1 (20.0f) },
        { "input", "nonsense", 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p (c.id).getValueForText (c.text), c.normalised) << c.id << " '" << c.text << "'";

    EXPECT_NEAR (p ("edge2").getValueForText ("742.462"), 0.5f, 1e-6f);
}

// setValue ignores non-finite input, clamps normalised values outside 0 to 1 to the range ends,
// snaps discrete ones (shape 0.6 × 4 = 2.4 becomes step 2, read back as 0.5) and publishes only
// when the stored value changes.
TEST_F (ParameterModel, SetValueSanitisesSnapsAndSkipsNoOps)
{
    auto& input = p ("input");
    const auto before = version();
    input.setValue (std::numeric_limits<float>::quiet_NaN());
    input.setValue (std::numeric_limits<float>::infinity());
    EXPECT_EQ (version(), before) << "non-finite values are ignored";

    input.setValue (1.5f);
    EXPECT_EQ (stored (0), 20.000003814697266f);
    EXPECT_EQ (version(), before + 1);

    input.setValue (input.getValue());
    EXPECT_EQ (version(), before + 1) << "writing the current value publishes nothing";

    input.setValue (-3.0f);
    EXPECT_EQ (stored (0), -20.000003814697266f);

    auto& shape = p ("shape");
    shape.setValue (0.6f);
    EXPECT_EQ (stored (2), 2.0f);
    EXPECT_EQ (shape.getValue(), 0.5f);

    // Other values and the program index are carried forward.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Index 17 is mix, still at its default of 1 after the other writes.
    EXPECT_EQ (stored (17), 1.0f);
}

// Physical writes round discrete values to the nearest step (solo 2.6 becomes 3) and clamp
// continuous ones to the range (drive 99 becomes 24).
TEST_F (ParameterModel, SetPhysicalValueSnapsToRange)
{
    p ("solo").setPhysicalValue (2.6f);
    EXPECT_EQ (stored (3), 3.0f);
    p ("pre1").setPhysicalValue (99.0f);
    EXPECT_EQ (stored (6), 24.0f);
    EXPECT_EQ (p ("pre1").getPhysicalValue(), 24.0f);
}

// Lookup is exact and case-sensitive; an unknown or empty id falls back to parameter 0.
TEST_F (ParameterModel, GetParameterMatchesIdsExactly)
{
    EXPECT_EQ (&p ("edge3"), params.params[15]);
    EXPECT_EQ (&p ("bypass3"), params.params[21]);
    EXPECT_EQ (&p ("Edge3"), params.params[0]);
    EXPECT_EQ (&p (""), params.params[0]);
}

TEST_F (ParameterModel, SetEdgeUnderTheHalfOctaveRule)
{
    setEdges ({ 25.0f, 136.24078369140625f, 742.4620361328125f, 4046.14453125f, 22049.998046875f });

    struct Case { float rate; std::size_t edge; float hz; float expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 44100.0f, 1, 20.0f, 35.355342864990234f },    // lower bound rounds down, then moves up a step
        { 44100.0f, 0, 1000.0f, 96.33677673339844f },   // upper bound rounds up, then moves down a step
        { 44100.0f, 4, 30000.0f, 22050.0f },
        { 44100.0f, 4, 1.0f, 5722.11279296875f },
        { 32000.0f, 4, 30000.0f, 16000.0f },
        { nan, 4, 30000.0f, 22050.0f },
        { 0.0f, 4, 30000.0f, 22050.0f },
        { -48000.0f, 4, 30000.0f, 22050.0f },
        { 44100.0f, 2, 1000.0f, 1000.0f },
    };

    for (const auto& c : cases)
    {
        // The sample rate is set directly, and it sets the Nyquist ceiling for the last edge.
        params.sampleRate = c.rate;
        const auto index = 12 + c.edge;
        const auto original = stored (index);
        params.setEdge (c.edge, c.hz);
        EXPECT_EQ (stored (index), c.expected) << "rate " << c.rate << " edge " << c.edge << " hz " << c.hz;
        // Each case puts its edge back, so every case starts from the same neighbours.
        params.store->update ([=] (selvarin::ParameterSnapshot& s) { s.value[index] = original; });
    }
}

// Edge 2 needs at least 100 × 1.414 = 141.4 Hz and at most 190 / 1.414 = 134.4 Hz, which cannot
// both hold, so it keeps 150. The store still publishes once and listeners still hear that value.
TEST_F (ParameterModel, SetEdgeKeepsEdgeWhenNeighboursLeaveNoRoom)
{
    setEdges ({ 25.0f, 100.0f, 150.0f, 190.0f, 22049.998046875f });

    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        int changes = 0;
        float last = -1.0f;
        void parameterValueChanged (int, float v) override { ++changes; last = v; }
        void parameterGestureChanged (int, bool) override {}
    } recorder;

    auto& edge2 = p ("edge2");
    edge2.addListener (&recorder);

    const auto before = version();
    params.setEdge (2, 160.0f);
    EXPECT_EQ (stored (14), 150.0f);
    EXPECT_EQ (version(), before + 1) << "the store still publishes";
    EXPECT_EQ (recorder.changes, 1) << "and the listeners hear the unchanged value";
    EXPECT_EQ (recorder.last, edge2.convertTo0to1 (150.0f));

    // Edge index 5 is past the last edge (0 to 4), and NaN is no frequency; neither call publishes
    // nor notifies.
    params.setEdge (5, 160.0f);
    params.setEdge (2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (version(), before + 1);
    EXPECT_EQ (recorder.changes, 1) << "bad index or frequency: nothing written, nobody told";

    edge2.removeListener (&recorder);
}

// clampEdge works on a snapshot alone. With both neighbours NaN, a 10 Hz request is raised to 25
// Hz; with an infinite lower neighbour the lower bound is infinite too, and the edge keeps 500
// rather than taking the request.
TEST_F (ParameterModel, ClampEdgeWithNonFiniteNeighbours)
{
    selvarin::ParameterSnapshot s;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // NaN neighbours leave the default bounds in place.
    s.value[12] = nan; s.value[13] = 500.0f; s.value[14] = nan;
    selvarin::Parameters::clampEdge (s, 1, 10.0f, 44100.0f);
    EXPECT_EQ (s.value[13], 25.0f);

    // An infinite lower neighbour leaves no finite lower bound: the edge stays.
    s.value[12] = inf; s.value[13] = 500.0f;
    selvarin::Parameters::clampEdge (s, 1, 10.0f, 44100.0f);
    EXPECT_EQ (s.value[13], 500.0f);
}

// One thread sweeps band 1 drive up to normalised 1.0 (24 dB) while this thread keeps setting edge
// 2; each edge publish must change only its own value, or a stale snapshot would overwrite the
// final drive value.
TEST_F (ParameterModel, ConcurrentEdgeDragNeverLosesOtherAutomation)
{
    std::atomic<bool> done { false };
    std::thread automation ([&] {
        for (int i = 0; i <= 2000; ++i)
            params.params[4]->setValue (static_cast<float> (i) / 2000.0f);
        done = true;
    });

    int n = 0;
    while (! done)
        params.setEdge (2, 400.0f + static_cast<float> (n++ % 500));
    automation.join();

    EXPECT_EQ (stored (4), 24.0f) << "the last automation value survives the edge publishes";
}
