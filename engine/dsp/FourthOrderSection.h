#pragma once

#include <array>

namespace selvarin
{

/**
    One fourth-order direct-form filter section, coefficients in ascending powers of z^-1.
    Trivial on purpose (no member initialisers) so it can live in a union; write
    `FourthOrderSection s {}` for a zeroed one.
*/
struct FourthOrderSection
{
    std::array<double, 5> b; ///< numerator
    std::array<double, 5> a; ///< denominator; a[0] is 1 in every design
};

} // namespace selvarin
