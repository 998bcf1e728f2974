#pragma once

// Magnitude responses for the filter tests, evaluated in wider-than-double precision
// so the check measures the design's coefficients, not the evaluation's own rounding
// (near DC a fourth-order denominator cancels to ~1e-9 of its coefficients).

#include "dsp/BandPassDesign.h"

#include <cmath>
#include <cstddef>

namespace filtertest
{

#if defined(__SIZEOF_FLOAT128__)
using Wide = __float128;
#else
using Wide = long double; // IEEE quad on the platforms without __float128
#endif

struct WideComplex
{
    Wide re, im;
};

inline WideComplex operator+ (WideComplex a, WideComplex b) { return { a.re + b.re, a.im + b.im }; }
inline WideComplex operator- (WideComplex a, WideComplex b) { return { a.re - b.re, a.im - b.im }; }
inline WideComplex operator* (WideComplex a, WideComplex b)
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}
inline WideComplex operator/ (WideComplex a, WideComplex b)
{
    const Wide d = b.re * b.re + b.im * b.im;
    return { (a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d };
}
inline WideComplex real (double x) { return { (Wide) x, 0 }; }

/** |H(e^{j 2 pi f / sampleRate})| of the design's coefficients; 0 for kind none. */
inline double magnitudeAt (const selvarin::BandPassDesign& design, double sampleRate, double f)
{
    using Kind = selvarin::BandPassDesign::Kind;

    const long double w = 2.0L * 3.141592653589793238462643383279503L * (long double) f / (long double) sampleRate;
    const WideComplex zInv { (Wide) std::cos (w), -(Wide) std::sin (w) }; // one rounded point, used consistently
    const WideComplex one { 1, 0 };
    WideComplex h = one;

    if (design.kind == Kind::sections)
    {
        for (const auto& s : design.coefficients.sections.sections)
        {
            WideComplex num { 0, 0 }, den { 0, 0 };
            for (int k = 4; k >= 0; --k)
            {
                num = num * zInv + real (s.b[(std::size_t) k]);
                den = den * zInv + real (s.a[(std::size_t) k]);
            }
            h = h * (num / den);
        }
    }
    else if (design.kind == Kind::biquads)
    {
        for (const auto& q : design.coefficients.biquads.biquads)
        {
            const auto z2 = zInv * zInv;
            h = h * ((real (q.gain) * (one - z2)) / (one + real (q.a1) * zInv + real (q.a2) * z2));
        }
    }
    else
    {
        return 0.0;
    }

    return std::sqrt ((double) (h.re * h.re + h.im * h.im));
}

/**
    The ideal eighth-order Butterworth band-pass (bilinear, prewarped) between the two
    design frequencies: |H|^2 = 1 / (1 + ((O^2 - W) / (B O))^8) with O = tan(pi f / fs).
*/
inline double butterworthMagnitude (double sampleRate, double low, double high, double f)
{
    const long double pi = 3.141592653589793238462643383279503L;
    const long double tl = std::tan (pi * (long double) low / (long double) sampleRate);
    const long double th = std::tan (pi * (long double) high / (long double) sampleRate);
    const long double o = std::tan (pi * (long double) f / (long double) sampleRate);
    const long double x = (o * o - tl * th) / ((th - tl) * o);
    const long double x2 = x * x, x4 = x2 * x2;
    return (double) (1.0L / std::sqrt (1.0L + x4 * x4));
}

/** The centre frequency: tan(pi f0 / fs) = sqrt(tan(pi low / fs) tan(pi high / fs)). */
inline double centreFrequency (double sampleRate, double low, double high)
{
    const long double pi = 3.141592653589793238462643383279503L;
    const long double tl = std::tan (pi * (long double) low / (long double) sampleRate);
    const long double th = std::tan (pi * (long double) high / (long double) sampleRate);
    return (double) (std::atan (std::sqrt (tl * th)) * (long double) sampleRate / pi);
}

} // namespace filtertest
