// The curve table's fixed points and shapes, and the lookup and shaping rules.
#include "dsp/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

using namespace selvarin;

namespace
{
// One float step below 1.0f, so 1.0f - floatStep is the largest float under one; curve 3's entry
// 254 and the top of curve 4 are compared against it.
constexpr float floatStep = 5.9604645e-8f; // 2^-24, the spacing of floats just below 1

// Rises from 0 at x = 0 to exactly 1 at x = 1 with zero slope there; x = 0.5 gives 0.75 - 0.0625 =
// 0.6875, the value the scale test rules out for entry 127.
double softClip (double x) { return 1.5 * x - 0.5 * x * x * x; }

// Table entry i stands for input i / 255, so entry 255 is x = 1 and entry 127 is about 0.498, not
// 0.5.
double entryInput (int i) { return i / 255.0; }

/** The value of segment k..k+1 at position u, the way the lookup must compute it. */
double segmentValue (int curve, double u, int k)
{
    // Both ends are read as floats and the arithmetic runs in double; u need not lie between k and
    // k + 1, so u = 1.75 with k = 2 gives a factor of -0.25 and extends segment 2..3 backwards.
    const double low = curveTable[curve][k];
    // The lookup tests compare with exact equality, so this order of operations is part of the
    // rule: the same interpolation written another way can round differently.
    return (u - k) * ((double) curveTable[curve][k + 1] - low) + low;
}

// One row of the printed table: the expected value of every curve at table entry index.
struct Listed
{
    int index;
    double value[numCurves];
};

// Every 16th entry and the first entries, six decimals.
const Listed listedValues[] = {
    { 1, { 0.005882, 0.015501, 0.023161, 0.065258, 0.129355 } },
    { 2, { 0.011764, 0.030821, 0.045872, 0.126468, 0.242196 } },
    { 4, { 0.023527, 0.060922, 0.089974, 0.236285, 0.426318 } },
    { 6, { 0.035288, 0.090316, 0.132360, 0.329261, 0.566004 } },
    { 8, { 0.047043, 0.119012, 0.173085, 0.406114, 0.671760 } },
    { 12, { 0.070536, 0.174359, 0.249757, 0.517095, 0.811914 } },
    { 16, { 0.093994, 0.227050, 0.320397, 0.582936, 0.891320 } },
    { 32, { 0.187247, 0.412972, 0.550066, 0.644272, 0.983067 } },
    { 48, { 0.279018, 0.563072, 0.710841, 0.664457, 0.993719 } },
    { 64, { 0.368566, 0.682290, 0.820355, 0.698046, 0.996888 } },
    { 80, { 0.455149, 0.775195, 0.892621, 0.720888, 0.998585 } },
    { 96, { 0.538027, 0.845992, 0.938560, 0.729987, 0.999425 } },
    { 112, { 0.616459, 0.898516, 0.966501, 0.733994, 0.999783 } },
    { 128, { 0.689703, 0.936237, 0.982623, 0.742442, 0.999919 } },
    { 144, { 0.757019, 0.962254, 0.991364, 0.763056, 0.999968 } },
    { 160, { 0.817664, 0.979302, 0.995780, 0.801329, 0.999986 } },
    { 176, { 0.870900, 0.989747, 0.997869, 0.857152, 0.999993 } },
    { 192, { 0.915983, 0.995587, 0.998838, 0.919364, 0.999997 } },
    { 208, { 0.952173, 0.998452, 0.999344, 0.968646, 0.999999 } },
    { 224, { 0.978730, 0.999607, 0.999678, 0.993401, 1.000000 } },
    { 240, { 0.994911, 0.999947, 0.999911, 0.999641, 1.000000 } },
};

// Curve 3's plateau and second stage, every 8th entry, six decimals.
const std::pair<int, double> curve3Values[] = {
    { 24, 0.634373 }, { 40, 0.651243 }, { 56, 0.681475 }, { 72, 0.711468 }, { 88, 0.726711 },
    { 104, 0.731994 }, { 120, 0.737137 }, { 136, 0.750816 }, { 152, 0.779789 }, { 168, 0.827445 },
    { 184, 0.888620 }, { 200, 0.946743 }, { 216, 0.984085 }, { 232, 0.997982 }, { 248, 0.999984 },
};

// Half a unit in the sixth decimal, so a table value passes only if it rounds to the printed
// digits.
constexpr double halfSixthDecimal = 0.5e-6;
} // namespace

TEST (CurveTable, PassesThroughEveryListedValue)
{
    for (const auto& row : listedValues)
        for (int c = 0; c < numCurves; ++c)
            EXPECT_NEAR (curveTable[c][row.index], row.value[c], halfSixthDecimal) << "curve " << c << " entry " << row.index;

    for (const auto& [index, value] : curve3Values)
        EXPECT_NEAR (curveTable[3][index], value, halfSixthDecimal) << "curve 3 entry " << index;

    // Entry 254, what a magnitude of exactly 1 reads, to eight decimals: each is a float.
    const float entry254[numCurves] { 0.99997693f, 0.99999982f, 0.99999952f, 0.99999994f, 1.0f };
    // Exact float equality, since these entries are what shapeSample returns for a magnitude of
    // exactly 1.
    for (int c = 0; c < numCurves; ++c)
        EXPECT_EQ (curveTable[c][254], entry254[c]) << "curve " << c;
    // Ties curve 3's listed 0.99999994f to the float just below one.
    EXPECT_EQ (curveTable[3][254], 1.0f - floatStep);
}

TEST (CurveTable, EveryRowRisesMonotonicallyFromExactlyZeroToExactlyOne)
{
    for (int c = 0; c < numCurves; ++c)
    {
        EXPECT_EQ (curveTable[c][0], 0.0f) << "curve " << c;
        // EXPECT_EQ alone passes for -0.0f because -0 == 0, so the sign bit is checked separately.
        EXPECT_FALSE (std::signbit (curveTable[c][0])) << "curve " << c;
        EXPECT_EQ (curveTable[c][255], 1.0f) << "curve " << c;
        // Each adjacent pair up to 254..255 is compared; ASSERT stops at the first fall so one bad
        // curve does not flood the output.
        for (int i = 0; i < 255; ++i)
            ASSERT_LE (curveTable[c][i], curveTable[c][i + 1]) << "curve " << c << " entry " << i;
    }
}

TEST (CurveTable, CurveZeroIsTheCubicSoftClip)
{
    for (int i = 0; i < curveTableSize; ++i)
    {
        const double exact = softClip (entryInput (i));
        const float nearest = (float) exact;
        // The float spacing above the nearest float to the exact value; at x = 1 this is 2^-23.
        // The tolerance therefore allows each entry to sit up to two such steps from the exact
        // cubic.
        const double ulp = (double) std::nextafter (nearest, 2.0f) - (double) nearest;
        EXPECT_NEAR (curveTable[0][i], exact, 2.0 * ulp) << "entry " << i;
    }
}

TEST (CurveTable, CurvesKeepTheirDescribedShapes)
{
    for (int i = 0; i < curveTableSize; ++i)
    {
        const double x = entryInput (i);

        // The two weights add to 1.0, so at x = 1 both terms are 1 and the sum is exactly 1,
        // matching entry 255.
        const double weightedSum = 0.99155 * (1.0 - std::pow (1.0 - x, 3.997)) + 0.00845 * softClip (x);
        EXPECT_NEAR (curveTable[1][i], weightedSum, 1.3e-5) << "curve 1 entry " << i;

        EXPECT_NEAR (curveTable[2][i], 1.0 - std::pow (1.0 - x, 6.0), 3.1e-3) << "curve 2 entry " << i;

        // For inputs i / 255 this range covers entries 32 to 127, because 31 / 255 is about 0.1216
        // and 128 / 255 is about 0.502.
        if (x >= 0.125 && x <= 0.5)
        {
            EXPECT_GE (curveTable[3][i], 0.644f) << "curve 3 plateau, entry " << i;
            EXPECT_LE (curveTable[3][i], 0.742f) << "curve 3 plateau, entry " << i;
        }

        // Divided by its value at x = 1, so the knee runs from exactly 0 to exactly 1 like the
        // table rows.
        const double knee = (1.0 - std::exp (-35.0 * x)) / (1.0 - std::exp (-35.0));
        EXPECT_NEAR (curveTable[4][i], knee, 5.4e-3) << "curve 4 entry " << i;
        // From entry 215 on (214 / 255 is about 0.839), curve 4 is within one millionth of 1.
        if (x >= 0.84)
        {
            EXPECT_LE (1.0 - curveTable[4][i], 1.0e-6) << "curve 4 entry " << i;
        }
        // From entry 235 on (234 / 255 is about 0.918), curve 4 is at least the largest float
        // below one.
        if (x >= 0.92)
        {
            EXPECT_GE (curveTable[4][i], 1.0f - floatStep) << "curve 4 entry " << i;
        }
    }
}

// The lookup scales magnitudes by 254, not 255, so magnitude i / 254 lands exactly on entry i and
// a magnitude of 1 reads entry 254.
TEST (CurveValue, GridMagnitudesReadTheirEntryExactly)
{
    for (int c = 0; c < numCurves; ++c)
        for (int i = 0; i <= 254; ++i)
            ASSERT_EQ (curveValue (c, i / 254.0), (double) curveTable[c][i]) << "curve " << c << " entry " << i;
}

// The position u = magnitude * 254 is rounded to the nearest entry with ties going to the even
// one, and the value comes from the segment starting at that entry, even when u lies below it.
TEST (CurveValue, RoundsToTheNearestEntryTiesToEvenAndFollowsItsSegment)
{
    struct Case
    {
        double magnitude;
        double u;  // magnitude * 254 rounded to float
        int k;     // the entry whose segment is followed
    };
    // Ties: 0.5 goes to 0, 1.5 and 2.5 both to 2, 3.5 to 4; 1.75 rounds to 2 and is extrapolated
    // from segment 2..3.
    const Case cases[] = {
        { 0.5 / 254.0, 0.5, 0 },
        { 1.5 / 254.0, 1.5, 2 },
        { 2.5 / 254.0, 2.5, 2 },
        { 3.5 / 254.0, 3.5, 4 },
        { 1.75 / 254.0, 1.75, 2 },  // below k: continued backwards along 2..3, not read from 1..2
        { 2.25 / 254.0, 2.25, 2 },
        { (0.5 + std::ldexp (1.0, -30)) / 254.0, 0.5, 0 }, // u is rounded to float before the tie test
        { 253.5 / 254.0, 253.5, 254 },
        { 1.0, 254.0, 254 },
    };

    for (int c = 0; c < numCurves; ++c)
        for (const auto& tc : cases)
        {
            // Confirms each case's magnitude really rounds to the listed u, so the case tests the
            // position it claims.
            ASSERT_EQ ((float) (tc.magnitude * 254.0), (float) tc.u);
            EXPECT_EQ (curveValue (c, tc.magnitude), segmentValue (c, tc.u, tc.k))
                << "curve " << c << " u " << tc.u;
        }

    // The tie rule is visible where neighbouring segments differ: curve 4 bends hard at its start.
    EXPECT_NE (curveValue (4, 1.5 / 254.0), segmentValue (4, 1.5, 1));
    // Each check pairs a case with the segment the other rounding would choose; if they agreed,
    // the equalities above could not tell the rules apart.
    EXPECT_NE (curveValue (4, 2.5 / 254.0), segmentValue (4, 2.5, 3));
    EXPECT_NE (curveValue (4, 1.75 / 254.0), segmentValue (4, 1.75, 1));
}

TEST (CurveValue, MagnitudesOutsideTheRangeStayInsideTheTable)
{
    // NaN and negative magnitudes read 0, and magnitudes above 1 read entry 254, so no index falls
    // outside the table.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int c = 0; c < numCurves; ++c)
    {
        EXPECT_EQ (curveValue (c, nan), 0.0);
        EXPECT_EQ (curveValue (c, -0.25), 0.0);
        EXPECT_EQ (curveValue (c, 7.0), (double) curveTable[c][254]);
    }
}

TEST (ShapeSample, MagnitudeOneReadsEntry254AndAnythingAboveClipsToExactlyOne)
{
    for (int c = 0; c < numCurves; ++c)
    {
        EXPECT_EQ (shapeSample (c, 1.0f, 1.0f, 1.0f), curveTable[c][254]) << "curve " << c;
        EXPECT_EQ (shapeSample (c, -1.0f, 1.0f, 1.0f), -curveTable[c][254]) << "curve " << c;
        EXPECT_EQ (shapeSample (c, 1.0000001f, 1.0f, 1.0f), 1.0f) << "curve " << c;
        EXPECT_EQ (shapeSample (c, -1.0000001f, 1.0f, 1.0f), -1.0f) << "curve " << c;
        EXPECT_EQ (shapeSample (c, 0.3f, 4.0f, 0.7f), 0.7f) << "curve " << c;
        EXPECT_EQ (shapeSample (c, -0.3f, 4.0f, 0.7f), -0.7f) << "curve " << c;
        EXPECT_EQ (shapeSample (c, 0.3f, 4.0f, 2.5f), 2.5f) << "curve " << c;
    }
    EXPECT_EQ (shapeSample (0, 1.0f, 1.0f, 1.0f), 0.99997693f);
}

// 0.5 * 254 = 127 exactly, so entry 127 (input about 0.498) is read, and the result differs from
// the cubic's 0.6875 at 0.5.
TEST (ShapeSample, ScaleIs254SoHalfReadsEntry127)
{
    const float v = shapeSample (0, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ (v, curveTable[0][127]);
    EXPECT_NEAR (v, 0.685291, halfSixthDecimal);
    EXPECT_NE (v, 0.6875f);
}

TEST (ShapeSample, NonFiniteInputGivesZeroAndZeroGivesPositiveZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int c = 0; c < numCurves; ++c)
    {
        // Any non-finite input gives +0 whatever the gains, including NaN or infinite gains.
        for (const float x : { nan, inf, -inf })
            for (const float gain : { 1.0f, 0.0f, 8.0f, inf, nan })
            {
                const float y = shapeSample (c, x, gain, gain);
                EXPECT_EQ (y, 0.0f) << "curve " << c;
                EXPECT_FALSE (std::signbit (y)) << "curve " << c;
            }

        // A negative zero input still comes back as positive zero.
        for (const float x : { 0.0f, -0.0f })
        {
            const float y = shapeSample (c, x, 1.0f, 1.0f);
            EXPECT_EQ (y, 0.0f) << "curve " << c;
            EXPECT_FALSE (std::signbit (y)) << "curve " << c;
        }

        // A non-finite drive gain reaches the lookup as a NaN or infinite magnitude.
        EXPECT_EQ (shapeSample (c, 0.0f, inf, 1.0f), 0.0f) << "curve " << c;
        // 0.5 * NaN is NaN and reads 0, while -0.5 * infinity exceeds 1 and clips to -postGain:
        // only a non-finite x is zeroed, not a non-finite product.
        EXPECT_EQ (shapeSample (c, 0.5f, nan, 1.0f), 0.0f) << "curve " << c;
        EXPECT_EQ (shapeSample (c, -0.5f, inf, 1.0f), -1.0f) << "curve " << c;
    }
}

// x runs up to 1.3, so preGain * x reaches 1.69 and both the lookup and the clip branch (x above
// about 0.769) are covered.
TEST (ShapeSample, IsOddAndRoundsOnlyTheFinalProduct)
{
    // Engine and curve previews must agree bit for bit, so the drive product, the lookup and
    // the level product stay in double and only the result is rounded to float.
    const float preGain = 1.3f, postGain = 0.8f;
    for (int c = 0; c < numCurves; ++c)
        for (int i = 0; i <= 2600; ++i)
        {
            const float x = (float) i / 2000.0f;
            const float y = shapeSample (c, x, preGain, postGain);
            ASSERT_EQ (shapeSample (c, -x, preGain, postGain), -y) << "curve " << c << " x " << x;

            // The product is formed in double; a float product could round differently and break
            // the bit-exact match.
            const double driven = (double) preGain * x;
            const double shaped = driven > 1.0 ? 1.0 : curveValue (c, driven);
            ASSERT_EQ (y, (float) (postGain * shaped)) << "curve " << c << " x " << x;
        }
}

// Each makeup value is stored as the float nearest to the listed decimal.
TEST (CurveMakeup, CutsAreTheListedFloats)
{
    const float expected[numCurves] { 2.0f, 6.1f, 7.4f, 6.9f, 10.2f };
    for (int c = 0; c < numCurves; ++c)
        EXPECT_EQ (curveMakeupDb[c], expected[c]) << "curve " << c;
    // 6.1f widened to double is not the double 6.1, so the table holds float constants rather than
    // doubles.
    EXPECT_EQ ((double) curveMakeupDb[1], (double) 6.1f);
    EXPECT_NE ((double) curveMakeupDb[1], 6.1);
}
