// Running band filters: output of each design kind, overflow recovery, the after-block
// flush, and the value semantics the engine relies on.
#include "dsp/BandFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <type_traits>

using namespace selvarin;
using Kind = BandPassDesign::Kind;

namespace
{
constexpr double largestFloat = 3.4028234663852886e38;

bool stateIsZero (const BandFilter& f)
{
    for (const auto& s : f.sectionState)
        for (const auto v : s)
            if (v != 0.0) return false;
    for (const auto& s : f.biquadState)
        for (const auto v : s)
            if (v != 0.0) return false;
    return true;
}

void fillState (BandFilter& f, double value)
{
    for (auto& s : f.sectionState)
        for (auto& v : s) v = value;
    for (auto& s : f.biquadState)
        for (auto& v : s) v = value;
}

// Sections that only scale: b0 = gain, a = (1, 0, 0, 0, 0).
BandFilter scalingSections (double gain0, double gain1)
{
    BandFilter f;
    FourthOrderSection s0 {}, s1 {};
    s0.b[0] = gain0; s0.a[0] = 1.0;
    s1.b[0] = gain1; s1.a[0] = 1.0;
    f.design.coefficients.sections = { { s0, s1 }, false };
    f.design.kind = Kind::sections;
    return f;
}

// Biquads that only scale (a1 = a2 = 0): each outputs gain * (u - x2).
BandFilter scalingBiquads (double g0, double g1, double g2, double g3)
{
    BandFilter f;
    f.design.coefficients.biquads = { { BandBiquad { g0, 0, 0 }, BandBiquad { g1, 0, 0 },
                                        BandBiquad { g2, 0, 0 }, BandBiquad { g3, 0, 0 } } };
    f.design.kind = Kind::biquads;
    return f;
}

BandFilter configured (double sampleRate, double low, double high, bool clamp = true)
{
    BandFilter f;
    f.configure (sampleRate, low, high, clamp);
    return f;
}

// Peak output of a unit sine at f after the filter has settled.
double settledAmplitude (BandFilter f, double sampleRate, double freq, int settle, int measure)
{
    double peak = 0.0;
    const double step = 2.0 * 3.141592653589793 * freq / sampleRate;
    for (int n = 0; n < settle + measure; ++n)
    {
        const float y = f.processSample ((float) std::sin (step * n));
        if (n >= settle)
            peak = std::max (peak, (double) std::abs (y));
    }
    return peak;
}
} // namespace

static_assert (std::is_trivially_copyable_v<BandFilter>, "the engine hands filters over by copying");

TEST (BandFilter, DefaultAndEqualEdgeFiltersAreSilent)
{
    BandFilter empty;
    EXPECT_EQ (empty.design.kind, Kind::none);
    EXPECT_FALSE (empty.design.coefficients.none.exhausted);
    EXPECT_EQ (empty.design.requestedLow, 0.0);
    EXPECT_EQ (empty.design.actualHigh, 0.0);
    EXPECT_TRUE (stateIsZero (empty));

    auto equalEdges = configured (48000, 1000, 1000, false);
    ASSERT_EQ (equalEdges.design.kind, Kind::none);

    for (auto* f : { &empty, &equalEdges })
    {
        fillState (*f, 1e-20); // a none design neither reads nor touches state
        for (const float x : { 1.0f, -0.5f, 1e30f, std::numeric_limits<float>::infinity() })
            EXPECT_EQ (f->processSample (x), 0.0f);
        f->flushTinyOutputs();
        EXPECT_EQ (f->sectionState[0][4], 1e-20);
        EXPECT_EQ (f->biquadState[3][3], 1e-20);
    }
}

TEST (BandFilter, FirstOutputAfterConfigure)
{
    {
        auto f = configured (48000, 700, 3000);
        ASSERT_EQ (f.design.kind, Kind::sections);
        const auto& s = f.design.coefficients.sections.sections;
        const float x = 0.75f;
        const float v = (float) (s[0].b[0] * x);
        EXPECT_EQ (f.processSample (x), (float) (s[1].b[0] * v));
    }
    {
        auto f = configured (96000, 25, 28.76f);
        ASSERT_EQ (f.design.kind, Kind::biquads);
        const double g0 = f.design.coefficients.biquads.biquads[0].gain;
        const double g1 = f.design.coefficients.biquads.biquads[2].gain;
        const float x = -0.3f;
        const float v = (float) (g0 * (g0 * x));
        EXPECT_EQ (f.processSample (x), (float) (g1 * (g1 * v)));
    }
}

TEST (BandFilter, SectionsFilterHasTheDesignedResponse)
{
    // 805 .. 3000 Hz at 48 kHz: unity at the ~1559 Hz centre, -3 dB at the design
    // edges, deep attenuation an octave or more away.
    const auto f = configured (48000, 700, 3000);
    const double f0 = 1559.422783;
    EXPECT_NEAR (settledAmplitude (f, 48000, f0, 20000, 4000), 1.0, 1e-3);
    EXPECT_NEAR (settledAmplitude (f, 48000, 805, 20000, 4000), std::sqrt (0.5), 1e-3);
    EXPECT_NEAR (settledAmplitude (f, 48000, 3000, 20000, 4000), std::sqrt (0.5), 1e-3);
    EXPECT_LT (settledAmplitude (f, 48000, 100, 20000, 4000), 1e-3);
    EXPECT_LT (settledAmplitude (f, 48000, 15000, 20000, 4000), 1e-3);
}

TEST (BandFilter, BiquadsFilterMatchesAWidePrecisionModel)
{
    // Four distinct stable biquads against a long double model of the same transfer
    // functions, rounded to float between the pairs, over a noise burst and its ring-out.
    // (Designed biquads are all extremely narrow and ring for millions of samples.)
    BandFilter f;
    f.design.coefficients.biquads = { { BandBiquad { 0.2, -1.6, 0.81 }, BandBiquad { 0.3, -0.5, 0.64 },
                                        BandBiquad { 0.15, 1.2, 0.49 }, BandBiquad { 0.4, 0.1, 0.25 } } };
    f.design.kind = Kind::biquads;
    const auto& q = f.design.coefficients.biquads.biquads;

    long double state[4][4] {}; // x1, x2, y1, y2
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    double worst = 0.0, peak = 0.0;

    for (int n = 0; n < 3000; ++n)
    {
        const float x = n < 1000 ? noise (rng) : 0.0f;
        float v = x;
        for (int pair = 0; pair < 2; ++pair)
        {
            long double u = v;
            for (int k = 2 * pair; k < 2 * pair + 2; ++k)
            {
                auto* s = state[k];
                const long double y = (long double) q[k].gain * (u - s[1]) - q[k].a1 * s[2] - q[k].a2 * s[3];
                s[1] = s[0]; s[3] = s[2]; s[0] = u; s[2] = y;
                u = y;
            }
            v = (float) u;
        }

        const float y = f.processSample (x);
        worst = std::max (worst, (double) std::abs (y - v));
        peak = std::max (peak, (double) std::abs (v));
    }

    ASSERT_GT (peak, 0.01);
    EXPECT_LT (worst, 1e-5 * peak);
}

TEST (BandFilter, RecurrencesAddTheirTermsInTheFixedOrder)
{
    // Terms of very different size make every other order of the additions give another
    // result, so these fixtures pin the order (and the state layout) bit for bit.
    const double big = std::ldexp (1.0, 53);

    {
        // Section 0: b = (1, 0, 1, 0, 1), a = (1, 1, 1, 1, 1); section 1 passes through.
        // ((((((1 + big) + 0.5) + 0.5) - big) + 1.5) - 0.5) = 1.
        auto f = scalingSections (1.0, 1.0);
        auto& s0 = f.design.coefficients.sections.sections[0];
        s0.b = { 1.0, 0.0, 1.0, 0.0, 1.0 };
        s0.a = { 1.0, 1.0, 1.0, 1.0, 1.0 };
        const double before[8] = { 0.0, 0.5, 0.0, big, 0.5, -1.5, big, -0.5 }; // x1..x4, y1..y4
        std::copy (before, before + 8, f.sectionState[0]);

        EXPECT_EQ (f.processSample (1.0f), 1.0f);

        const double after[8] = { 1.0, 0.0, 0.5, 0.0, 1.0, 0.5, -1.5, big };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (f.sectionState[0][i], after[i]) << "slot " << i;
    }

    {
        // Biquad 0: gain 1, a1 = 1, a2 = 1; ((1 + big) - big) - 0.5 = -0.5.
        auto f = scalingBiquads (1.0, 1.0, 1.0, 1.0);
        f.design.coefficients.biquads.biquads[0] = { 1.0, 1.0, 1.0 };
        const double before[4] = { 0.0, -big, big, 0.5 }; // x1, x2, y1, y2
        std::copy (before, before + 4, f.biquadState[0]);

        EXPECT_EQ (f.processSample (1.0f), -0.5f);

        const double after[4] = { 1.0, 0.0, -0.5, big };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (f.biquadState[0][i], after[i]) << "slot " << i;
    }

    {
        // The gain multiplies both inputs separately: g (1 - x2) would round 1 + big away.
        auto f = scalingBiquads (1.0, 1.0, 1.0, 1.0);
        f.design.coefficients.biquads.biquads[0] = { 0.1, 1.0, 0.0 };
        f.biquadState[0][1] = -big;
        f.biquadState[0][2] = 0.1 * big;

        EXPECT_EQ (f.processSample (1.0f), 0.125f);
    }
}

TEST (BandFilter, OverRangeSectionOutputResetsAndYieldsZero)
{
    // The largest float itself passes; anything beyond resets both states.
    auto f = scalingSections (1.0, 2.0);
    const float half = (float) (largestFloat / 2);
    EXPECT_EQ (f.processSample (half), FLT_MAX);
    EXPECT_EQ (f.sectionState[1][4], largestFloat);

    f.biquadState[2][1] = 5.0; // the unused state is cleared as well
    EXPECT_EQ (f.processSample (std::nextafter (half, FLT_MAX)), 0.0f);
    EXPECT_TRUE (stateIsZero (f));
    EXPECT_EQ (f.design.kind, Kind::sections) << "the design stays";

    EXPECT_EQ (f.processSample (0.5f), 1.0f) << "the next sample starts from zero state";

    for (const float bad : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() })
    {
        EXPECT_EQ (f.processSample (bad), 0.0f);
        EXPECT_TRUE (stateIsZero (f));
    }
}

TEST (BandFilter, BiquadRangeIsCheckedPerPair)
{
    // Inside a pair the value may exceed the float range as long as the pair's output does not.
    auto f = scalingBiquads (4.0, 0.25, 1.0, 1.0);
    EXPECT_EQ (f.processSample (FLT_MAX), FLT_MAX);
    EXPECT_EQ (f.biquadState[0][2], 4.0 * largestFloat);

    auto g = scalingBiquads (1.0, 2.0, 1.0, 1.0);
    g.sectionState[0][0] = 5.0;
    EXPECT_EQ (g.processSample (FLT_MAX), 0.0f);
    EXPECT_TRUE (stateIsZero (g));

    // The second pair too.
    auto h = scalingBiquads (1.0, 1.0, 1.0, 2.0);
    EXPECT_EQ (h.processSample (FLT_MAX), 0.0f);
    EXPECT_TRUE (stateIsZero (h));

    // A non-finite value inside a pair resets at once.
    auto k = scalingBiquads (DBL_MAX, 4.0, 1.0, 1.0);
    EXPECT_EQ (k.processSample (1.0f), 0.0f);
    EXPECT_TRUE (stateIsZero (k));
    EXPECT_EQ (k.processSample (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (BandFilter, FlushZeroesOnlyVanishingOutputs)
{
    // Each section (x1..x4, y1..y4) and each biquad (x1, x2, y1, y2) decides for itself by
    // its latest output y1; input history is never touched.
    struct Layout { const char* name; BandFilter filter; int units, inputs, outputs; };
    const Layout kinds[] = {
        { "sections", configured (48000, 700, 3000), 2, 4, 4 },
        { "biquads", configured (96000, 25, 28.76f), 4, 2, 2 },
    };
    struct Case { double y1; bool flushed; };
    const Case cases[] = {
        { 9.9e-16, true }, { -9.9e-16, true }, { 0.0, true }, { 4.9e-324, true },
        { 1e-15, false }, { -1e-15, false }, { 0.5, false },
    };

    for (const auto& kind : kinds)
    {
        for (int unit = 0; unit < kind.units; ++unit)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << kind.name << ", unit " << unit << ", y1 = " << c.y1);
                auto f = kind.filter;
                fillState (f, 0.25);
                auto* state = kind.units == 2 ? f.sectionState[unit] : f.biquadState[unit];
                state[kind.inputs] = c.y1;
                f.flushTinyOutputs();

                for (int i = 0; i < kind.inputs; ++i)
                    EXPECT_EQ (state[i], 0.25) << "input history is kept";
                EXPECT_EQ (state[kind.inputs], c.flushed ? 0.0 : c.y1);
                for (int i = kind.inputs + 1; i < kind.inputs + kind.outputs; ++i)
                    EXPECT_EQ (state[i], c.flushed ? 0.0 : 0.25);

                for (int other = 0; other < kind.units; ++other)
                {
                    if (other == unit)
                        continue;
                    const auto* rest = kind.units == 2 ? f.sectionState[other] : f.biquadState[other];
                    for (int i = 0; i < kind.inputs + kind.outputs; ++i)
                        EXPECT_EQ (rest[i], 0.25) << "unit " << other << " decides for itself";
                }

                // The state of the other kind is not the design's and is left alone.
                const auto& unused = kind.units == 2 ? f.biquadState[0][2] : f.sectionState[0][4];
                EXPECT_EQ (unused, 0.25);
            }
        }
    }
}

TEST (BandFilter, DecayingTailsReachExactZeroWithoutSubnormals)
{
    // Poles at 0.9: the plain recurrence decays into subnormals within a few blocks and,
    // without flush-to-zero, sticks there at a nonzero fixed point, so every later sample
    // costs subnormal arithmetic. With the flush after each block the state must reach
    // exact zero first, for either design kind.
    volatile double smallestNormal = std::numeric_limits<double>::min();
    ASSERT_NE (smallestNormal / 4.0, 0.0) << "this test needs subnormals enabled";

    auto sections = scalingSections (0.5, 0.5);
    for (auto& section : sections.design.coefficients.sections.sections)
    {
        section.a[1] = -3.6; section.a[2] = 4.86; section.a[3] = -2.916; section.a[4] = 0.6561;
    }
    auto biquads = scalingBiquads (0.5, 0.5, 0.5, 0.5);
    for (auto& q : biquads.design.coefficients.biquads.biquads)
    {
        q.a1 = -1.8; q.a2 = 0.81;
    }

    const auto isSubnormal = [] (double v) { return v != 0.0 && std::abs (v) < DBL_MIN; };

    for (auto* f : { &sections, &biquads })
    {
        SCOPED_TRACE (f == &sections ? "sections" : "biquads");
        for (int n = 0; n < 64; ++n)
            f->processSample (n % 2 == 0 ? 1.0f : -0.5f);

        int block = 0;
        for (; block < 100 && ! stateIsZero (*f); ++block)
        {
            for (int n = 0; n < 512; ++n)
                f->processSample (0.0f);
            f->flushTinyOutputs();

            for (const auto& s : f->sectionState)
                for (const auto v : s)
                    ASSERT_FALSE (isSubnormal (v)) << "block " << block;
            for (const auto& s : f->biquadState)
                for (const auto v : s)
                    ASSERT_FALSE (isSubnormal (v)) << "block " << block;
        }
        EXPECT_TRUE (stateIsZero (*f)) << "after " << block << " blocks of silence";
        EXPECT_EQ (f->processSample (0.0f), 0.0f);
    }
}

TEST (BandFilter, ConfigureReplacesDesignAndClearsStateResetKeepsDesign)
{
    auto f = configured (48000, 700, 3000);
    for (int n = 0; n < 100; ++n)
        f.processSample (0.5f);
    EXPECT_FALSE (stateIsZero (f));

    const auto designBefore = f.design;
    f.reset();
    EXPECT_TRUE (stateIsZero (f));
    EXPECT_EQ (f.design.kind, designBefore.kind);
    EXPECT_EQ (f.design.coefficients.sections.sections[1].a[3], designBefore.coefficients.sections.sections[1].a[3]);

    fillState (f, 0.5);
    f.configure (44100, 136.240784, 742.462036, true);
    EXPECT_TRUE (stateIsZero (f));
    EXPECT_EQ (f.design.requestedHigh, (double) 742.462036f);

    // A refused design leaves the filter as it was.
    fillState (f, 0.5);
    EXPECT_THROW (f.configure (std::numeric_limits<double>::quiet_NaN(), 100, 1000, true), std::invalid_argument);
    EXPECT_EQ (f.design.requestedHigh, (double) 742.462036f);
    EXPECT_EQ (f.sectionState[1][7], 0.5);
}

TEST (BandFilter, ACopyContinuesExactlyLikeTheOriginal)
{
    for (auto f : { configured (48000, 700, 3000), configured (96000, 25, 28.76f) })
    {
        for (int n = 0; n < 500; ++n)
            f.processSample ((float) std::sin (n * 0.01));

        auto copy = f;
        for (int n = 0; n < 500; ++n)
        {
            const float x = (float) std::cos (n * 0.003);
            ASSERT_EQ (copy.processSample (x), f.processSample (x));
        }
    }
}
