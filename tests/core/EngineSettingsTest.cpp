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
    EXPECT_TRUE (s == EngineSettings {});
}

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
    c.edge[0] = 25.000000000000004;
    EXPECT_FALSE (a == c);
}

TEST (EngineSettings, SnapshotConversionTable)
{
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

TEST (EngineSettings, EdgesWidenExactlyAndFieldsLandInTheirSlots)
{
    ParameterSnapshot snap;
    for (std::size_t i = 0; i < numParameters; ++i)
        snap.value[i] = static_cast<float> (i) + 0.25f;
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
    EXPECT_EQ (names.size(), 41u) << "program names are distinct";
    EXPECT_STREQ (factoryPrograms[0].name, "Default");
    EXPECT_STREQ (factoryPrograms[40].name, "Fuzz Drums");
    EXPECT_EQ (factoryPrograms[0].settings.level[0], 1.7881393e-7f);
    EXPECT_EQ (factoryPrograms[3].settings.edge[2], static_cast<double> (4073.7915f));
}
