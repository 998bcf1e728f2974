#pragma once

#include <cmath>

namespace selvarin::designmath
{

/** The value of pi every design uses. */
inline constexpr double pi = 3.141592653589793;

/**
    x^n for n >= 0 as 2^(n log2 |x|) with the sign restored for odd n; 1 for n = 0 and
    0 for x = 0. Not the same double as repeated multiplication: designs depend on it.
*/
inline double integerPower (double x, int n) noexcept
{
    if (n == 0)
        return 1.0;
    if (x == 0.0)
        return 0.0;

    const double magnitude = std::exp2 (static_cast<double> (n) * std::log2 (std::abs (x)));
    return (n % 2 != 0 && x < 0.0) ? -magnitude : magnitude;
}

/** C(n, k) as the running double product of (n - l + 1) / l for l = 1..k. */
inline double binomial (int n, int k) noexcept
{
    double c = 1.0;
    for (int l = 1; l <= k; ++l)
        c *= static_cast<double> (n - l + 1) / static_cast<double> (l);
    return c;
}

/**
    The p coefficient of prototype section `index` (0 or 1) of the fourth-order
    Butterworth low-pass: -2 cos theta for the pole angles theta = 5 pi/8 and 7 pi/8.
*/
inline double prototypeC1 (int index) noexcept
{
    const double theta = static_cast<double> (5 + 2 * index) * pi / 8.0;
    return std::cos (theta) * -2.0;
}

} // namespace selvarin::designmath
