#pragma once

#include "dsp/FourthOrderSection.h"

#include <array>

namespace selvarin
{

/**
    Proves, in exact arithmetic, that the quartic a0 z^4 + a1 z^3 + a2 z^2 + a3 z + a4
    (the denominator a0 + a1 z^-1 + ... + a4 z^-4) has all four roots strictly inside
    the unit circle.

    False whenever the proof fails or cannot be carried out exactly: a non-positive or
    non-finite a0, any non-finite coefficient, coefficients that cannot be scaled without
    losing bits, a root on or outside the circle, or arithmetic that would lose exactness.
    Allocates nothing and throws nothing.
*/
bool isStablePolynomial (const std::array<double, 5>& a) noexcept;

/** True when both sections have provably stable denominators and finite numerators (section 0 first). */
bool sectionsAreStable (const std::array<FourthOrderSection, 2>& sections) noexcept;

} // namespace selvarin
