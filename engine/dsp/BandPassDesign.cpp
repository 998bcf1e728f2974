/*
 * Turns two band edges at a sample rate into stable band-pass coefficients. The edges are
 * optionally clamped, rounded to float, ordered and kept below Nyquist. Three designs are then
 * tried in order: two fourth-order sections if they pass the stability test; else four biquads
 * made from the analog band-pass poles by the bilinear transform, each checked against the
 * stability triangle; else sections on a band widened step by step around its centre.
 */
#include "dsp/BandPassDesign.h"

#include "dsp/DesignMath.h"
#include "dsp/ExactSum.h"
#include "dsp/NearestFloat.h"
#include "dsp/SectionDesign.h"
#include "dsp/Stability.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace selvarin
{

using namespace designmath;

namespace
{
    // The nearest float, widened back.
    double roundToFloat (double d) noexcept
    {
        return static_cast<double> (nearestFloat (d));
    }

    struct Complex
    {
        double re;
        double im;
    };

    // Textbook complex division: a zero or NaN divisor gives NaN parts, which the
    // acceptance test then rejects.
    Complex divide (Complex n, Complex d) noexcept
    {
        const double denominator = d.re * d.re + d.im * d.im;
        return { (n.re * d.re + n.im * d.im) / denominator,
                 (n.im * d.re - n.re * d.im) / denominator };
    }

    // This is the bilinear transform of a normalised pole: z = (1 + s)/(1 - s). The conjugate pair
    // (z, z*) gives the denominator 1 - 2 Re(z) z^-1 + |z|^2 z^-2.
    BandBiquad biquadFromPole (double gain, Complex s) noexcept
    {
        const auto z = divide ({ 1.0 + s.re, s.im }, { 1.0 - s.re, -s.im });
        return { gain, -2.0 * z.re, z.re * z.re + z.im * z.im };
    }

    // |a2| < 1 and |a1| < 1 + a2, the last two decided exactly.
    bool isAcceptedBiquad (const BandBiquad& q) noexcept
    {
        if (! (std::isfinite (q.gain) && q.gain > 0.0 && std::isfinite (q.a1) && std::isfinite (q.a2)))
            return false;
        if (! (q.a2 > -1.0 && q.a2 < 1.0))
            return false;

        // Exact sums stop rounding from flipping the sign of 1 + a1 + a2 or 1 - a1 + a2. Both are
        // tiny when a pole sits near z = 1 or z = -1.
        ExactSum plus;
        plus.add (1.0);
        plus.add (q.a1);
        plus.add (q.a2);

        ExactSum minus;
        minus.add (1.0);
        minus.add (-q.a1);
        minus.add (q.a2);

        return plus.isPositive() && minus.isPositive();
    }

    // The same filter as the sections, realised as four biquads from the band-pass
    // poles; far less sensitive to coefficient rounding than a fourth-order direct form.
    bool designBiquads (double sampleRate, double low, double high, std::array<BandBiquad, 4>& biquads) noexcept
    {
        // These are the prewarped edges. At 48000 Hz, edges of 1000..2000 Hz give tl = 0.0655 and
        // th = 0.1317, so B = 0.0661 and W = 0.00863.
        const double tl = std::tan (low / sampleRate * pi);
        const double th = std::tan (high / sampleRate * pi);
        const double B = th - tl;
        const double W = th * tl;
        const double B2 = integerPower (B, 2);
        const double W2 = integerPower (W, 2);

        bool accepted = true;

        for (std::size_t i = 0; i < 2; ++i)
        {
            const double c1 = prototypeC1 (static_cast<int> (i));
            const double omega = std::sqrt (1.0 - c1 * c1 * 0.25);
            // sigma + j omega is a root of s^2 + c1 s + 1, so it is a prototype pole of unit
            // magnitude.
            const double sigma = -c1 * 0.5;

            // q = (p B)^2 - 4W for the prototype pole p = sigma + j omega.
            const std::complex<double> q { sigma * (sigma * B2) - (omega * B2) * omega - 4.0 * W,
                                           (sigma * B2) * omega + sigma * (omega * B2) };
            // The band-pass transform maps each prototype pole p to the two roots of s^2 - pB s +
            // W = 0, which are (pB ± sqrt(q))/2.
            const auto r = std::sqrt (q);

            const Complex sPlus { 0.5 * (sigma * B + r.real()), 0.5 * (omega * B + r.imag()) };
            const Complex sMinus { 0.5 * (sigma * B - r.real()), 0.5 * (omega * B - r.imag()) };

            // The analog section's denominator at s = 1; g * g is the section's b0.
            const double D = (((((c1 * B) * W + W2) + B2) + 2.0 * W) + c1 * B) + 1.0;
            const double g = std::sqrt (B2 / D);

            biquads[2 * i] = biquadFromPole (g, sPlus);
            biquads[2 * i + 1] = biquadFromPole (g, sMinus);

            // All four biquads are built, and one rejected biquad rejects the whole design.
            accepted = accepted && isAcceptedBiquad (biquads[2 * i]);
            accepted = accepted && isAcceptedBiquad (biquads[2 * i + 1]);
        }

        return accepted;
    }
}

BandPassDesign designBandPass (double sampleRate, double low, double high, bool clampEdges)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || ! std::isfinite (low) || ! std::isfinite (high))
        throw std::invalid_argument ("finite frequencies and positive sample rate required");

    // Edge rule.
    if (clampEdges)
    {
        // Example at 48000 Hz: low 30000 becomes 23040 x 1.15 = 26496, and high 20000 stays. The
        // swap gives 20000..26496, and since 26496 > 24000, high becomes 23760.
        low = std::min (low, 0.48 * sampleRate) * 1.15;
        high = std::min (high, 0.49 * sampleRate);
    }

    low = roundToFloat (low);
    high = roundToFloat (high);

    if (low > high)
        std::swap (low, high);

    if (high > 0.5 * sampleRate)
        high = roundToFloat (0.495 * sampleRate);

    if (low < 0.0)
        low = 1.0;

    BandPassDesign design;
    design.requestedLow = design.actualLow = low;
    design.requestedHigh = design.actualHigh = high;

    // Equal edges give a zero-width band, so the design returns with its edges set and no
    // coefficients chosen.
    if (std::isfinite (low) && low == high)
        return design;

    // Attempt A: two fourth-order sections.
    {
        const auto sections = designBandPassSections (sampleRate, low, high);
        if (sectionsAreStable (sections))
        {
            // The flag is false here and true only for the widened band of attempt C.
            design.coefficients.sections = { sections, false };
            design.kind = BandPassDesign::Kind::sections;
            return design;
        }
    }

    // Attempt B: four biquads.
    if (std::isfinite (low) && std::isfinite (high) && 0.0 <= low && low < high && high < 0.5 * sampleRate)
    {
        // The guard keeps the band ordered and keeps tan's argument below pi/2, as designBiquads
        // needs.
        std::array<BandBiquad, 4> biquads;
        if (designBiquads (sampleRate, low, high, biquads))
        {
            design.coefficients.biquads = { biquads };
            design.kind = BandPassDesign::Kind::biquads;
            return design;
        }
    }

    // Attempt C: sections on a band widened around its centre until one is provably stable.
    const double maxHigh = 0.495 * sampleRate;

    // A band narrower than 0.1 Hz is first opened to 0.1 Hz. Only when maxHigh caps it below 0.05
    // Hz is low pulled down instead, and never below 0.
    if (high - low < 0.1)
    {
        high = std::min (low + 0.1, maxHigh);
        if (high - low < 0.05)
            low = std::max (high - 0.1, 0.0);
    }

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const auto sections = designBandPassSections (sampleRate, low, high);
        if (sectionsAreStable (sections))
        {
            design.actualLow = low;
            design.actualHigh = high;
            design.coefficients.sections = { sections, true };
            design.kind = BandPassDesign::Kind::sections;
            return design;
        }

        // Each failure doubles the width around the centre, to at least 1e-5 x sampleRate.
        // Example: 1000..1000.1 at 48000 Hz gets w = 0.48 and becomes 999.81..1000.29, then 0.96
        // wide, for up to 20 tries.
        const double w = std::max (2.0 * (high - low), 1e-5 * sampleRate);
        const double c = (high + low) * 0.5;
        low = std::max (c - w * 0.5, 1.0);
        high = std::min (std::max (c + w * 0.5, low + w), maxHigh);
    }

    // After 20 failures, the record keeps the last edges tried, flags the none coefficients and is
    // given no kind here.
    design.actualLow = low;
    design.actualHigh = high;
    design.coefficients.none = { true };
    return design;
}

} // namespace selvarin
