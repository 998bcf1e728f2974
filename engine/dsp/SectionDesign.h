#pragma once

#include "dsp/FourthOrderSection.h"

#include <array>

namespace selvarin
{

/** Numerator and denominator of an analog section, ascending powers of s. */
struct AnalogQuartic
{
    std::array<double, 5> numerator {};
    std::array<double, 5> denominator {};
};

/**
    The band-pass image of the low-pass prototype section 1 / (p^2 + c1 p + 1) under
    p = (s^2 + W) / (B s), multiplied through by (B s)^2: numerator (0, 0, B^2, 0, 0),
    denominator (W^2, c1 B W, B^2 + 2W, c1 B, 1).

    B and W are the prewarped bandwidth and squared centre. The evaluation order, the
    integer powers and the binomials are fixed so that designs repeat bit for bit.
*/
AnalogQuartic lowPassToBandPass (double B, double W, double c1) noexcept;

/**
    Applies s = (1 - z^-1) / (1 + z^-1) to the quartic p (ascending powers of s) and
    multiplies by (1 + z^-1)^4, giving ascending powers of z^-1.
*/
std::array<double, 5> bilinearQuartic (const std::array<double, 5>& p) noexcept;

/**
    The eighth-order Butterworth band-pass between low and high (Hz, prewarped) as two
    fourth-order sections: section 0 from the prototype pole angle 5 pi/8, section 1
    from 7 pi/8. Nothing is checked here; the caller proves stability.
*/
std::array<FourthOrderSection, 2> designBandPassSections (double sampleRate, double low, double high) noexcept;

} // namespace selvarin
