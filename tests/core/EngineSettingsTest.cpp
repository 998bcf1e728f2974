// Snapshot <-> settings mapping and the factory program table's invariants.
#include "params/EngineSettings.h"
#include "params/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace selvarin;

namespace
{
// Runs the settings-to-raw direction so the round-trip test can feed the result back through
// toEngineSettings.
ParameterSnapshot snapshotOf (const EngineSettings& s)
{
    ParameterSnapshot snap;
    toRawParameterValues (s, snap.value);
    return snap;
}
} // namespace

TEST (EngineSettings, DefaultsAreTheDocumentedRecord)
{
    const EngineSettings s;
    EXPECT_EQ (s.edge[1], 136.240784);
    EXPECT_EQ (s.edge[4], 22049.998047);
    EXPECT_EQ (s.soloBand, -1);
    EXPECT_EQ (s.mix, 1.0f);
    // A default-constructed record equals a value-initialised one, so defaults come from the
    // member initialisers.
    EXPECT_TRUE (s == EngineSettings {});
}

// Fields compare as floats and doubles, so -0.0 equals 0.0 and a NaN field makes a record unequal
// even to itself.
TEST (EngineSettings, EqualityIsFieldwiseFloatComparison)
{
    EngineSettings a, b;
    b.drive[2] = -0.0f;
    EXPECT_TRUE (a == b) << "0.0 equals -0.0";

    b.level[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (b == b) << "a NaN field never compares equal";

    EngineSettings c;
    c.bypass[3] = true;
    EXPECT_FALSE (a == c);
    c = a;
    // Edges compare in double, so a change far beyond float precision still makes the records
    // differ.
    c.edge[0] = 25.000000000000004;
    EXPECT_FALSE (a == c);
}

TEST (EngineSettings, SnapshotConversionTable)
{
    // From the cases: soloBand is the solo value minus 1, the shape value is truncated to a curve
    // (2.99 gives 2), and a bypass value of 0.5 or more bypasses while 0.49999997 and NaN do not.
    struct Case { float solo, shape, bypass; int soloBand, curve; bool bypassed; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.5f, -1, 0, true },
        { 4.0f, 2.99f, 1.0f, 3, 2, true },
        { 2.0f, 4.0f, 0.49999997f, 1, 4, false },
        { 1.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0, 1, false },
    };
    for (const auto& c : cases)
    {
        ParameterSnapshot snap;
        snap.value[3] = c.solo;
        snap.value[2] = c.shape;
        snap.value[19] = c.bypass;
        const auto s = toEngineSettings (snap);
        EXPECT_EQ (s.soloBand, c.soloBand) << c.solo;
        EXPECT_EQ (s.curve, c.curve) << c.shape;
        EXPECT_EQ (s.bypass[1], c.bypassed) << c.bypass;
    }
}

// Each slot holds its own index plus 0.25, so the value a field receives names the slot it came
// from: input 0, output 1, drive b at 4 + 2b, level b at 5 + 2b, edges 12 to 16, mix 17.
TEST (EngineSettings, EdgesWidenExactlyAndFieldsLandInTheirSlots)
{
    ParameterSnapshot snap;
    for (std::size_t i = 0; i < numParameters; ++i)
        snap.value[i] = static_cast<float> (i) + 0.25f;
    // A float just below 25; it must widen to its exact double value rather than being rounded to
    // 25.
    snap.value[12] = 24.999998f;

    const auto s = toEngineSettings (snap);
    EXPECT_EQ (s.edge[0], 24.999998092651367);
    EXPECT_EQ (s.inputGain, 0.25f);
    EXPECT_EQ (s.outputGain, 1.25f);
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ (s.drive[b], static_cast<float> (4 + 2 * b) + 0.25f);
        EXPECT_EQ (s.level[b], static_cast<float> (5 + 2 * b) + 0.25f);
    }
    EXPECT_EQ (s.edge[4], 16.25);
    EXPECT_EQ (s.mix, 17.25f);
}

// Infinite shape and solo values saturate: the curve becomes the largest int32 and the solo band
// stays negative, while a NaN shape gives curve 0.
TEST (EngineSettings, HostileSnapshotValuesConvertWithoutUndefinedBehaviour)
{
    ParameterSnapshot snap;
    snap.value[2] = std::numeric_limits<float>::infinity();
    snap.value[3] = -std::numeric_limits<float>::infinity();
    const auto s = toEngineSettings (snap);
    EXPECT_EQ (s.curve, std::numeric_limits<std::int32_t>::max());
    EXPECT_LT (s.soloBand, 0);

    snap.value[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (toEngineSettings (snap).curve, 0);

    EngineSettings huge;
    // 1e300 is beyond float range, so the raw edge slot at index 14 becomes infinite.
    huge.edge[2] = 1e300;
    float raw[numParameters];
    toRawParameterValues (huge, raw);
    EXPECT_TRUE (std::isinf (raw[14]));
}

TEST (FactoryPrograms, EveryProgramRoundTripsThroughASnapshot)
{
    std::set<std::string> names;
    for (const auto& p : factoryPrograms)
    {
        names.insert (p.name);
        EXPECT_EQ (p.settings.soloBand, -1) << p.name;
        EXPECT_EQ (p.settings.mix, 1.0f) << p.name;
        // Edges are listed as floats: widening the stored float gives the record back.
        EXPECT_TRUE (toEngineSettings (snapshotOf (p.settings)) == p.settings) << p.name;
    }
    // A set keeps each name once, so 41 entries means every program name is distinct.
    EXPECT_EQ (names.size(), 41u) << "program names are distinct";
    EXPECT_STREQ (factoryPrograms[0].name, "Default");
    EXPECT_STREQ (factoryPrograms[40].name, "Fuzz Drums");
    EXPECT_EQ (factoryPrograms[0].settings.level[0], 1.7881393e-7f);
    EXPECT_EQ (factoryPrograms[3].settings.edge[2], static_cast<double> (4073.7915f));
}

TEST (FactoryPrograms, ValuesMatchIndependentlyComputedFingerprints)
{
    // Per program: its name, its curve and the sum over drives 1-4, levels 1-4, edges 1-5,
    // input and output, the i-th value weighted by i (from 1), in double. The sums were
    // computed independently of this code, so a mistyped value or two values swapped within
    // a program fail here, where a test that compares the table with itself cannot.
    struct Fingerprint { const char* name; int curve; double weightedSum; };
    const Fingerprint expected[numFactoryPrograms] = {
        { "Default",             0, 344958.1992148757 },
        { "DrumSmasher",         0, 292558.85879802704 },
        { "AnalogDrums",         1, 228508.03399896622 },
        { "DrumsOfDoom",         1, 295839.06043186784 },
        { "DrumSqueeze",         2, 274224.2695790231 },
        { "Tightener",           2, 249534.35807681084 },
        { "GrungeKord",          3, 328056.3139137425 },
        { "Resofuzz",            2, 145914.61036318867 },
        { "BigNoiseKord",        3, 166323.76517933607 },
        { "Acoustifuzz",         3, 252144.6848628819 },
        { "KordBright",          4, 247803.437784665 },
        { "ChordRez",            1, 319673.0481903948 },
        { "PowerChord",          1, 327071.71321213245 },
        { "KordKrunch+Hi",       4, 179513.33626008034 },
        { "Basic Lead",          2, 112887.60527133942 },
        { "Cutting Lead",        0, 83087.13734817505 },
        { "60s Lead",            1, 108961.674959898 },
        { "Clean Licks",         4, 171602.79319310188 },
        { "Light Fuzz",          4, 313001.15306437016 },
        { "Narrow Minded",       2, 118154.26422166824 },
        { "Crystal Lead",        3, 349957.3833171725 },
        { "Ripping Aluminium",   3, 245327.61071324348 },
        { "Heat The Seat",       3, 364882.54029917717 },
        { "Disaster Area",       3, 427182.78870022297 },
        { "High Speed Fuzz",     4, 359557.86711883545 },
        { "Sulking Rhythm",      3, 363836.1771092415 },
        { "Bright Notes",        1, 345063.4868592024 },
        { "Fuzz Bass",           0, 345055.38686698675 },
        { "Extra Top",           2, 361776.1213887334 },
        { "Fuzz Bass Deluxe",    1, 344851.9868608117 },
        { "Dangerous",           2, 433524.7073842287 },
        { "Very Dangerous",      1, 342061.27842879295 },
        { "Really Dangerous",    3, 342856.69329094887 },
        { "Garage Drums",        3, 225180.05968028307 },
        { "Bathroom Blues",      0, 341801.71145391464 },
        { "Underground Noise",   0, 345259.7396181226 },
        { "Storm Groove",        0, 380704.95595252514 },
        { "Tight Drums",         0, 113678.85825264454 },
        { "Quaker",              0, 400387.8336144686 },
        { "Gothic Whisper",      1, 337343.50401461124 },
        { "Fuzz Drums",          3, 420482.960983336 },
    };

    // The weights run 1 to 15: drives 1-4, levels 5-8, edges 9-13, input 14, output 15.
    for (int n = 0; n < numFactoryPrograms; ++n)
    {
        const auto& s = factoryPrograms[n].settings;
        double sum = 0.0, weight = 1.0;
        for (float v : s.drive) sum += weight++ * (double) v;
        for (float v : s.level) sum += weight++ * (double) v;
        for (double v : s.edge) sum += weight++ * v;
        sum += weight++ * (double) s.inputGain;
        sum += weight++ * (double) s.outputGain;

        EXPECT_STREQ (factoryPrograms[n].name, expected[n].name) << n;
        EXPECT_EQ (s.curve, expected[n].curve) << expected[n].name;
        // Exact double equality, so the summation order and the weights above must stay as
        // written.
        EXPECT_EQ (sum, expected[n].weightedSum) << expected[n].name;
        // No factory program bypasses any band.
        EXPECT_FALSE (s.bypass[0] || s.bypass[1] || s.bypass[2] || s.bypass[3]) << expected[n].name;
    }
}
