// The band-pass designer: validation, the edge rule, the three attempts and the
// Butterworth response of what it installs.
#include "dsp/BandPassDesign.h"
#include "dsp/SectionDesign.h"
#include "dsp/Stability.h"

#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

using namespace selvarin;
using Kind = BandPassDesign::Kind;

namespace
{
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const double invSqrt2 = std::sqrt (0.5);

struct Request { double sampleRate, low, high; bool clamp; };

std::string describe (const Request& r)
{
    return "rate " + std::to_string (r.sampleRate) + ", edges " + std::to_string (r.low) + " / "
         + std::to_string (r.high) + (r.clamp ? ", clamped" : ", unclamped");
}

BandPassDesign design (const Request& r) { return designBandPass (r.sampleRate, r.low, r.high, r.clamp); }

// Checks the installed coefficients against the ideal response on the design edges:
// 1 at the centre, 1/sqrt(2) at both edges, and the whole curve from well below to
// well above the band, all within tolerance.
void expectButterworth (const BandPassDesign& d, double sampleRate, double tolerance, const std::string& what)
{
    const double low = d.actualLow, high = d.actualHigh;
    const double f0 = filtertest::centreFrequency (sampleRate, low, high);

    EXPECT_NEAR (filtertest::magnitudeAt (d, sampleRate, f0), 1.0, tolerance) << what << " at the centre " << f0;
    EXPECT_NEAR (filtertest::magnitudeAt (d, sampleRate, low), invSqrt2, tolerance) << what << " at the low edge";
    EXPECT_NEAR (filtertest::magnitudeAt (d, sampleRate, high), invSqrt2, tolerance) << what << " at the high edge";

    const double from = low * 0.25, to = std::min (high * 4.0, sampleRate * 0.499);
    for (int i = 0; i <= 40; ++i)
    {
        const double f = from * std::pow (to / from, i / 40.0);
        EXPECT_NEAR (filtertest::magnitudeAt (d, sampleRate, f),
                     filtertest::butterworthMagnitude (sampleRate, low, high, f), tolerance)
            << what << " at " << f << " Hz";
    }
}
} // namespace

static_assert (std::is_trivially_copyable_v<BandPassDesign>, "designs are copied with their bytes");

TEST (BandPassDesign, RejectsNonFiniteInputsAndNonPositiveRates)
{
    const Request cases[] = {
        { 0.0, 100.0, 1000.0, true },
        { -1.0, 100.0, 1000.0, true },
        { -0.0, 100.0, 1000.0, false },
        { qnan, 100.0, 1000.0, true },
        { inf, 100.0, 1000.0, true },
        { 48000.0, qnan, 1000.0, true },
        { 48000.0, -inf, 1000.0, false },
        { 48000.0, 100.0, inf, true },
        { 48000.0, 100.0, qnan, false },
        { qnan, qnan, qnan, false },
    };

    for (const auto& r : cases)
    {
        try
        {
            design (r);
            ADD_FAILURE() << "no exception for " << describe (r);
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "finite frequencies and positive sample rate required") << describe (r);
        }
    }
}

TEST (BandPassDesign, OddButFiniteInputsNeverThrow)
{
    const Request cases[] = {
        { 1e-300, 1.0, 2.0, true },
        { 4.9e-324, 0.0, 0.0, false },
        { 1e300, 1.0, 1e299, true },
        { 48000.0, -1e300, 1e300, false },
        { 48000.0, 1e39, 1e39, false },   // both edges round to infinity
        { 48000.0, -1e39, -1e39, false },
        { 48000.0, 1e300, -1e300, true },
        { 1.0, 0.0, 0.25, false },
    };

    for (const auto& r : cases)
    {
        BandPassDesign d;
        EXPECT_NO_THROW (d = design (r)) << describe (r);
        EXPECT_LE ((int) d.kind, 2) << describe (r);
    }
}

TEST (BandPassDesign, EdgeRule)
{
    struct Case { Request r; double low, high; };
    const Case cases[] = {
        { { 48000, 700, 3000, true }, 805, 3000 },            // 15 % above the lower edge
        { { 48000, 1000, 1001, true }, 1001, 1150 },          // closer than 15 %: swapped
        { { 44100, 3000, 22050, true }, 3450, 21609 },        // upper edge held at 0.49 fs
        { { 8000, 20000, 22050, true }, 3920, 3960 },         // 4416 swapped, then above fs/2: 0.495 fs
        { { 48000, -5, 1000, false }, 1.0, 1000 },
        { { 48000, 100, 30000, false }, 100, 23760 },
        { { 48000, 1000.1, 2000.2, false }, (double) 1000.1f, (double) 2000.2f }, // rounded to float
        { { 48000, 24.99999, 100, true }, (double) (float) (24.99999 * 1.15), 100 },
        { { 44100, 22049.998047, 30000, true }, 21609, 21829.5 },   // 1.15 x 0.48 fs swapped, then 0.495 fs
    };

    for (const auto& c : cases)
    {
        const auto d = design (c.r);
        EXPECT_EQ (d.requestedLow, c.low) << describe (c.r);
        EXPECT_EQ (d.requestedHigh, c.high) << describe (c.r);
        EXPECT_EQ (d.actualLow, c.low) << describe (c.r);
        EXPECT_EQ (d.actualHigh, c.high) << describe (c.r);
        EXPECT_EQ (d.kind, Kind::sections) << describe (c.r);
        EXPECT_FALSE (d.coefficients.sections.widened) << describe (c.r);
    }
}

TEST (BandPassDesign, EqualEdgesGiveNoFilter)
{
    for (const Request r : { Request { 48000, 1000, 1000, false }, Request { 48000, 1000, 1150, true },
                             Request { 44100, 0, 0, true } })
    {
        const auto d = design (r);
        EXPECT_EQ (d.kind, Kind::none) << describe (r);
        EXPECT_FALSE (d.coefficients.none.exhausted) << describe (r);
        EXPECT_EQ (d.requestedLow, d.requestedHigh) << describe (r);
    }
}

TEST (BandPassDesign, SectionDesignsAreButterworth)
{
    struct Case { Request r; double tolerance; };
    const Case cases[] = {
        { { 48000, 700, 3000, true }, 1e-9 },
        { { 8000, 1000, 1001, true }, 1e-9 },
        { { 8000, 20000, 22050, true }, 1e-9 },
        { { 8000, 100, 3000, true }, 1e-9 },
        { { 22050, 300, 5000, true }, 1e-9 },
        { { 44100, 136.240784, 742.462036, true }, 1e-9 },
        { { 44100, 742.462036, 4046.144531, true }, 1e-9 },
        { { 44100, 4046.144531, 22049.998047, true }, 1e-9 },
        { { 44100, 3000, 22050, true }, 1e-9 },
        { { 96000, 100, 10000, true }, 1e-9 },
        { { 192000, 500, 20000, true }, 1e-9 },
        { { 384000, 2000, 50000, true }, 1e-9 },
        { { 384000, 1000, 188160, true }, 1e-9 },
        // Near DC the rounding of a fourth-order direct-form section's coefficients
        // weighs more: still provably stable, less exact (1e-9 at the centre and the
        // edges of the lowest default band, 6e-8 on its flanks).
        { { 44100, 25, 136.240784, true }, 1e-7 },
        { { 48000, 30, 100, true }, 1e-6 },
    };

    for (const auto& c : cases)
    {
        const auto d = design (c.r);
        ASSERT_EQ (d.kind, Kind::sections) << describe (c.r);
        EXPECT_FALSE (d.coefficients.sections.widened) << describe (c.r);
        expectButterworth (d, c.r.sampleRate, c.tolerance, describe (c.r));
    }
}

TEST (BandPassDesign, DesignsHoldUpToTheHighestInterfaceRates)
{
    // 705.6 and 768 kHz, the highest rates interfaces offer: every band an edge range of
    // 25 Hz to 22.05 kHz allows is still a provably stable, unwidened section design on
    // the requested edges. Near DC the direct-form sections lose accuracy as the rate
    // grows (the lowest default band: 3e-4 at 384 kHz, 6e-3 at 768 kHz, under 0.06 dB),
    // elsewhere they stay close to the ideal.
    struct Case { double low, high, tolerance; };
    const Case cases[] = {
        { 4046.144531, 22049.998047, 1e-9 },
        { 3000, 22050, 1e-9 },
        { 742.462036, 4046.144531, 1e-7 },
        { 700, 3000, 1e-7 },
        { 100, 10000, 1e-7 },
        { 300, 5000, 1e-6 },
        { 100, 3000, 1e-6 },
        { 136.240784, 742.462036, 1e-4 },
        { 1000, 1001, 1e-4 },
        { 25, 136.240784, 1e-2 },
        { 30, 100, 3e-2 },
    };

    for (const double rate : { 705600.0, 768000.0 })
    {
        for (const auto& c : cases)
        {
            const Request r { rate, c.low, c.high, true };
            const auto d = design (r);
            ASSERT_EQ (d.kind, Kind::sections) << describe (r);
            EXPECT_FALSE (d.coefficients.sections.widened) << describe (r);
            EXPECT_TRUE (sectionsAreStable (d.coefficients.sections.sections)) << describe (r);
            expectButterworth (d, rate, c.tolerance, describe (r));
        }
    }
}

TEST (BandPassDesign, SectionNumeratorsAreExactMultiplesOfTheBandPassZeros)
{
    // The integer-power and binomial rules make the numerator exactly b0 (1, 0, -2, 0, 1)
    // with b0 = B^2 / d0; any other evaluation order would leave last-bit noise.
    for (const Request r : { Request { 48000, 805, 3000, false }, Request { 44100, 28.75, 136.240784, false },
                             Request { 8000, 3920, 3960, false }, Request { 384000, 1150, 188160, false } })
    {
        const auto sections = designBandPassSections (r.sampleRate, r.low, r.high);
        for (const auto& s : sections)
        {
            EXPECT_EQ (s.a[0], 1.0) << describe (r);
            EXPECT_EQ (s.b[1], 0.0) << describe (r);
            EXPECT_EQ (s.b[3], 0.0) << describe (r);
            EXPECT_EQ (s.b[2], -2.0 * s.b[0]) << describe (r);
            EXPECT_EQ (s.b[4], s.b[0]) << describe (r);
            EXPECT_GT (s.b[0], 0.0) << describe (r);
        }
    }
}

TEST (BandPassDesign, PrototypeImageUsesTheLogarithmicIntegerPower)
{
    // For this B, 2^(2 log2 B) is not B * B; the designs are defined with the former.
    const double B = 0.101;
    const double W = 0.3;
    const double c1 = 0.7653668647301795;
    const double bSquared = std::exp2 (2.0 * std::log2 (B));
    ASSERT_NE (bSquared, B * B);

    const auto image = lowPassToBandPass (B, W, c1);
    EXPECT_EQ (image.numerator[0], 0.0);
    EXPECT_EQ (image.numerator[1], 0.0);
    EXPECT_EQ (image.numerator[2], bSquared);
    EXPECT_EQ (image.numerator[3], 0.0);
    EXPECT_EQ (image.numerator[4], 0.0);
    EXPECT_EQ (image.denominator[4], 1.0);
    EXPECT_EQ (image.denominator[0], std::exp2 (2.0 * std::log2 (W)));

    // The bilinear map of a constant, s, and s^4, ascending powers of z^-1.
    using P = std::array<double, 5>;
    EXPECT_EQ (bilinearQuartic (P { 1, 0, 0, 0, 0 }), (P { 1, 4, 6, 4, 1 }));
    EXPECT_EQ (bilinearQuartic (P { 0, 1, 0, 0, 0 }), (P { 1, 2, 0, -2, -1 }));
    EXPECT_EQ (bilinearQuartic (P { 0, 0, 0, 0, 1 }), (P { 1, -4, 6, -4, 1 }));
    EXPECT_EQ (bilinearQuartic (P { 0, 0, 1, 0, 0 }), (P { 1, 0, -2, 0, 1 }));
}

// The inputs below were found by searching the designer's input space; they depend on
// the last bits of the math library's tan, cos and square roots, so another library
// could move them to a neighbouring attempt.
TEST (BandPassDesign, NarrowLowBandsFallBackToBiquads)
{
    const Request cases[] = {
        { 96000, 25, 28.76f, true },
        { 192000, 100, 115.01f, true },
        { 384000, 1000, 1150.01f, true },
    };

    for (const auto& r : cases)
    {
        const auto d = design (r);
        ASSERT_EQ (d.kind, Kind::biquads) << describe (r);
        EXPECT_FALSE (sectionsAreStable (designBandPassSections (r.sampleRate, d.requestedLow, d.requestedHigh)));
        EXPECT_EQ (d.actualLow, d.requestedLow);
        EXPECT_EQ (d.actualHigh, d.requestedHigh);

        // The pairs share their gain, and every biquad is strictly stable.
        const auto& q = d.coefficients.biquads.biquads;
        EXPECT_EQ (q[0].gain, q[1].gain);
        EXPECT_EQ (q[2].gain, q[3].gain);
        for (const auto& b : q)
        {
            EXPECT_LT (std::abs (b.a2), 1.0);
            EXPECT_LT (std::abs (b.a1), 1.0 + b.a2);
        }

        // Bandwidths of ~1e-7 of the sample rate put the poles that close to the
        // unit circle; the coefficients' rounding limits the match accordingly.
        expectButterworth (d, r.sampleRate, 1e-6, describe (r));
    }
}

TEST (BandPassDesign, UnprovableBandsAreWidened)
{
    struct Case { Request r; double requestedLow, requestedHigh, actualLow, actualHigh; };
    const Case cases[] = {
        // A low edge of 0 puts two poles on z = 1, so neither sections nor biquads are
        // stable; one widening step gives (1, 2001).
        { { 48000, 0, 1000, false }, 0, 1000, 1, 2001 },
        { { 44100, 0, 1000, true }, 0, 1000, 1, 2001 },
        // Both edges above fs/2: low stays above the capped high edge, the biquads are
        // not tried, and the minimum-width step makes a 0.1 Hz band below 0.495 fs.
        { { 48000, 30000, 40000, false }, 30000, 23760, 23760 - 0.1, 23760 },
        { { 44100, 30000, 40000, false }, 30000, 21829.5, 21829.5 - 0.1, 21829.5 },
    };

    for (const auto& c : cases)
    {
        const auto d = design (c.r);
        ASSERT_EQ (d.kind, Kind::sections) << describe (c.r);
        EXPECT_TRUE (d.coefficients.sections.widened) << describe (c.r);
        EXPECT_EQ (d.requestedLow, c.requestedLow) << describe (c.r);
        EXPECT_EQ (d.requestedHigh, c.requestedHigh) << describe (c.r);
        EXPECT_EQ (d.actualLow, c.actualLow) << describe (c.r);
        EXPECT_EQ (d.actualHigh, c.actualHigh) << describe (c.r);
        EXPECT_TRUE (sectionsAreStable (d.coefficients.sections.sections));
    }

    expectButterworth (design ({ 48000, 0, 1000, false }), 48000, 1e-7, "widened from 0 .. 1000 Hz");
}

TEST (BandPassDesign, WideningGivesUpAfterTwentyDesigns)
{
    struct Case { Request r; double actualLow, actualHigh; };
    const Case cases[] = {
        // Below 2.02 Hz the 1 Hz floor of the widened low edge lies above 0.495 fs.
        { { 1.0, 0.0, 0.25, false }, 1.0, 0.495 * 1.0 },
        { { 2.0, 0.0, 0.5, true }, 1.0, 0.495 * 2.0 },
        // At 10 GHz no band starting at 1 Hz is provably stable.
        { { 1e10, 0.0, 1e9, true }, 1.0, 0.495 * 1e10 },
    };

    for (const auto& c : cases)
    {
        const auto d = design (c.r);
        ASSERT_EQ (d.kind, Kind::none) << describe (c.r);
        EXPECT_TRUE (d.coefficients.none.exhausted) << describe (c.r);
        EXPECT_EQ (d.requestedLow, 0.0) << describe (c.r);
        EXPECT_EQ (d.actualLow, c.actualLow) << describe (c.r);
        EXPECT_EQ (d.actualHigh, c.actualHigh) << describe (c.r);
    }
}
