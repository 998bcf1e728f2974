// The shared linear smoother: glide shape, exact landing, restarts and the NaN rule.
#include "dsp/LinearRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using selvarin::LinearRamp;

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();

/** The values current takes after each of `count` steps. */
std::vector<float> stepValues (LinearRamp& r, int count)
{
    // Element i holds current after step i + 1, so the value before the first step is never
    // recorded.
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
    {
        r.step();
        values.push_back (r.current);
    }
    return values;
}

bool sameBits (float a, float b)
{
    // Compares bit patterns, which tells +0 from -0 where == would not. Two NaNs with the same
    // bits count as equal here, while == would call them different.
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}
} // namespace

TEST (LinearRamp, NewRampHoldsZeroWithLengthOne)
{
    const LinearRamp r;
    EXPECT_EQ (r.current, 0.0f);
    EXPECT_EQ (r.target, 0.0f);
    EXPECT_EQ (r.start, 0.0f);
    EXPECT_EQ (r.remaining, 0);
    EXPECT_EQ (r.total, 1);
    EXPECT_FALSE (r.isActive());
}

TEST (LinearRamp, FirstFrameKeepsOldValueThenQuarterSteps)
{
    LinearRamp r;
    r.snapTo (1.0f);
    r.glideTo (3.0f, 4);

    EXPECT_EQ (r.current, 1.0f) << "the frame right after glideTo still uses the old value";
    EXPECT_TRUE (r.isActive());
    // Over 4 steps from 1 to 3, each step moves by 0.5. Steps after the end stay at the target,
    // and isActive turns false.
    EXPECT_EQ (stepValues (r, 6), (std::vector<float> { 1.5f, 2.0f, 2.5f, 3.0f, 3.0f, 3.0f }));
    EXPECT_FALSE (r.isActive());
}

TEST (LinearRamp, KthStepIsInterpolatedInDoubleAndLastStepIsExactTarget)
{
    // Awkward values where float arithmetic or a rounded step increment would drift.
    struct Case { float from, to; int length; };
    const Case cases[] = {
        { 0.1f, 0.7f, 441 },
        { 1.0f, 1.9952623f, 480 },
        { -3.3f, 1e-3f, 7 },
        { 1e6f, -1e-6f, 1323 },
    };

    for (const auto& c : cases)
    {
        LinearRamp r;
        r.snapTo (c.from);
        r.glideTo (c.to, c.length);

        for (int k = 1; k <= c.length; ++k)
        {
            r.step();
            // Step k is start + (target - start) * k / length in double, rounded to float once, so
            // no error builds up, e.g. 0.1f to 0.7f over 441 steps. The last step must carry the
            // target's exact bits.
            const double expected = (double) c.from + ((double) c.to - (double) c.from) * k / c.length;
            const float want = k == c.length ? c.to : (float) expected;
            ASSERT_TRUE (sameBits (r.current, want))
                << "from " << c.from << " to " << c.to << " step " << k << ": " << r.current << " vs " << want;
        }
        EXPECT_FALSE (r.isActive());
    }
}

TEST (LinearRamp, GlidingAgainRestartsFromWhereItStandsWithFullLength)
{
    LinearRamp r;
    r.glideTo (1.0f, 10);
    stepValues (r, 5);
    ASSERT_EQ (r.current, 0.5f);

    // The glide restarts from the current 0.5 with the full new length, so each step moves by
    // -0.125.
    r.glideTo (0.0f, 4);
    EXPECT_EQ (r.start, 0.5f);
    EXPECT_EQ (r.remaining, 4);
    EXPECT_EQ (r.total, 4);
    EXPECT_EQ (stepValues (r, 4), (std::vector<float> { 0.375f, 0.25f, 0.125f, 0.0f }));
}

TEST (LinearRamp, SameTargetDoesNotRestartTheGlide)
{
    LinearRamp r;
    r.glideTo (1.0f, 10);
    stepValues (r, 3);

    // An equal target keeps the running glide: the new length of 100 is ignored, and 7 of the 10
    // steps remain.
    r.glideTo (1.0f, 100);
    EXPECT_EQ (r.remaining, 7);
    EXPECT_EQ (r.total, 10);
    EXPECT_EQ (r.start, 0.0f);

    r.snapTo (2.0f);
    r.glideTo (2.0f, 50);
    EXPECT_FALSE (r.isActive()) << "a glide to the value it holds is no glide";
}

TEST (LinearRamp, NanOnEitherSideCountsAsDifferent)
{
    LinearRamp r;
    r.snapTo (1.0f);
    // NaN never compares equal, so a NaN on either side always starts a new glide.
    r.glideTo (qnan, 8);
    EXPECT_TRUE (std::isnan (r.target));
    EXPECT_EQ (r.remaining, 8);

    stepValues (r, 2);
    r.glideTo (qnan, 5);
    EXPECT_EQ (r.remaining, 5) << "NaN target replaced by NaN restarts";

    r.snapTo (qnan);
    r.glideTo (0.5f, 3);
    EXPECT_EQ (r.target, 0.5f);
    EXPECT_EQ (r.remaining, 3);
    // From a NaN start only the final step is checked, and it must land on the target.
    stepValues (r, 3);
    EXPECT_EQ (r.current, 0.5f) << "the last step lands on the target even from NaN";
}

TEST (LinearRamp, LengthIsAtLeastOne)
{
    struct Case { int length, expectedTotal; };
    // Any length below 1, down to the smallest int, becomes 1, so a single step reaches the
    // target.
    const Case cases[] = { { 0, 1 }, { -5, 1 }, { std::numeric_limits<int>::min(), 1 }, { 1, 1 }, { 480, 480 } };

    for (const auto& c : cases)
    {
        LinearRamp r;
        r.glideTo (2.0f, c.length);
        EXPECT_EQ (r.total, c.expectedTotal) << c.length;
        EXPECT_EQ (r.remaining, c.expectedTotal) << c.length;
        stepValues (r, c.expectedTotal);
        EXPECT_EQ (r.current, 2.0f) << c.length;
    }
}

TEST (LinearRamp, SnapEndsGlideAndKeepsLength)
{
    LinearRamp r;
    r.glideTo (1.0f, 480);
    stepValues (r, 100);

    // Snapping sets current, start and target together and zeroes remaining, but keeps total from
    // the last glide.
    r.snapTo (-2.0f);
    EXPECT_EQ (r.current, -2.0f);
    EXPECT_EQ (r.start, -2.0f);
    EXPECT_EQ (r.target, -2.0f);
    EXPECT_EQ (r.remaining, 0);
    EXPECT_EQ (r.total, 480);

    r.step();
    EXPECT_EQ (r.current, -2.0f);
}
