#pragma once

#include <limits>

namespace selvarin
{

/**
    The float nearest to d, as the hardware conversion gives it: doubles beyond the
    float range become infinities (a plain cast of such a value is undefined
    behaviour in C++), NaN stays NaN.
*/
inline float nearestFloat (double d) noexcept
{
    constexpr double overflowBound = 3.4028235677973366e38; // largest float + half an ulp
    if (d >= overflowBound) return std::numeric_limits<float>::infinity();
    if (d <= -overflowBound) return -std::numeric_limits<float>::infinity();
    return static_cast<float> (d);
}

} // namespace selvarin
