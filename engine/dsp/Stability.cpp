#include "dsp/Stability.h"

#include "dsp/ExactSum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace selvarin
{

namespace
{
    // Entry (r, k) is the coefficient of w^r in (1 + w)^(4 - k) * (1 - w)^k: the bilinear
    // substitution z = (1 + w) / (1 - w), which maps the inside of the unit circle onto
    // the left half-plane in w.
    constexpr int substitution[5][5] = {
        { 1,  1,  1,  1,  1 },
        { 4,  2,  0, -2, -4 },
        { 6,  0, -2,  0,  6 },
        { 4, -2,  0,  2, -4 },
        { 1, -1,  1, -1,  1 },
    };
}

bool isStablePolynomial (const std::array<double, 5>& a) noexcept
{
    if (! std::isfinite (a[0]) || a[0] <= 0.0)
        return false;

    double largest = 0.0;
    for (const auto coefficient : a)
    {
        if (! std::isfinite (coefficient))
            return false;
        largest = std::max (largest, std::abs (coefficient));
    }

    // Scale by a power of two so the largest magnitude lies in [0.5, 1); refuse any
    // coefficient that would lose bits on the way (the scaling must be undoable).
    int e = 0;
    std::frexp (largest, &e);

    double s[5];
    for (std::size_t i = 0; i < 5; ++i)
    {
        s[i] = std::scalbn (a[i], -e);
        if (std::scalbn (s[i], e) != a[i])
            return false;
    }

    // Coefficients of the quartic in w, each by repeated exact addition; all must be
    // positive (first Routh-Hurwitz condition).
    ExactSum c[5];
    for (int r = 0; r < 5; ++r)
    {
        for (int k = 0; k < 5; ++k)
        {
            const int n = substitution[r][k];
            const double term = n < 0 ? -s[k] : s[k];
            for (int times = std::abs (n); times > 0; --times)
                c[r].add (term);
        }

        if (! c[r].isPositive())
            return false;
    }

    // The two remaining Hurwitz determinants of c4 w^4 + c3 w^3 + c2 w^2 + c1 w + c0.
    // c3 c2 is needed by both; the product is a pure function, so computing it once
    // gives the same value.
    const auto c3c2 = ExactSum::product (c[3], c[2]);

    const auto d2 = ExactSum::addScaled (c3c2, ExactSum::product (c[4], c[1]), -1);
    if (! d2.isPositive())
        return false;

    const auto d3 = ExactSum::addScaled (
        ExactSum::addScaled (ExactSum::product (c3c2, c[1]),
                             ExactSum::product (c[4], ExactSum::product (c[1], c[1])), -1),
        ExactSum::product (ExactSum::product (c[3], c[3]), c[0]), -1);

    return d3.isPositive();
}

bool sectionsAreStable (const std::array<FourthOrderSection, 2>& sections) noexcept
{
    for (const auto& section : sections)
    {
        if (! isStablePolynomial (section.a))
            return false;

        for (const auto coefficient : section.b)
            if (! std::isfinite (coefficient))
                return false;
    }

    return true;
}

} // namespace selvarin
