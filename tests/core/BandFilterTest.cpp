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

TEST (BandFilter, FlushZeroesOnlyVanishingSectionOutputs)
{
    struct Case { double y1; bool flushed; };
    const Case cases[] = {
        { 9.9e-16, true }, { -9.9e-16, true }, { 0.0, true }, { 4.9e-324, true },
        { 1e-15, false }, { -1e-15, false }, { 0.5, false },
    };

    for (const auto& c : cases)
    {
        auto f = configured (48000, 700, 3000);
        fillState (f, 0.25);
        f.sectionState[0][4] = c.y1; // section 0's y1
        f.flushTinyOutputs();

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (f.sectionState[0][i], 0.25) << "input history is kept, y1 = " << c.y1;
        EXPECT_EQ (f.sectionState[0][4], c.flushed ? 0.0 : c.y1) << c.y1;
        for (int i = 5; i < 8; ++i)
            EXPECT_EQ (f.sectionState[0][i], c.flushed ? 0.0 : 0.25) << c.y1;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (f.sectionState[1][i], 0.25) << "section 1 decides for itself";
    }

    auto biquads = configured (96000, 25, 28.76f);
    ASSERT_EQ (biquads.design.kind, Kind::biquads);
    fillState (biquads, 1e-20);
    biquads.flushTinyOutputs();
    EXPECT_EQ (biquads.biquadState[0][2], 1e-20);
    EXPECT_EQ (biquads.sectionState[0][4], 1e-20);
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
