/*
 * Designs the eighth-order band-pass as two fourth-order digital sections. Each prototype low-pass
 * section is mapped to an analog band-pass quartic, both polynomials pass through the bilinear
 * transform, and the results are divided by the digital denominator's constant term. Fixed loops,
 * integer powers and binomials keep every design repeatable.
 */
#include "dsp/SectionDesign.h"

#include "dsp/DesignMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace selvarin
{

using namespace designmath;

AnalogQuartic lowPassToBandPass (double B, double W, double c1) noexcept
{
    // Prototype numerator and denominator in ascending powers of p.
    const double protoNumerator[3] = { 1.0, 0.0, 0.0 };
    // The prototype's denominator in ascending powers: 1 + c1 p + p^2.
    const double protoDenominator[3] = { 1.0, c1, 1.0 };

    AnalogQuartic result;

    // p^i * (B s)^2 = (s^2 + W)^i (B s)^(2 - i); expand (s^2 + W)^i binomially.
    for (int i = 0; i <= 2; ++i)
    {
        for (int j = 0; j <= i; ++j)
        {
            // (s^2 + W)^i (B s)^(2 - i) gives term j the power 2 + i - 2j. For example, i = 2, j =
            // 1 lands at s^2 with 2W, since binomial(2, 1) is 2.
            const auto power = static_cast<std::size_t> (2 + i - 2 * j);
            const double wj = integerPower (W, j);
            const double bi = integerPower (B, 2 - i);
            const double cij = binomial (i, j);

            result.numerator[power] += (wj * (bi * protoNumerator[i])) * cij;
            result.denominator[power] += (wj * (bi * protoDenominator[i])) * cij;
        }
    }

    return result;
}

std::array<double, 5> bilinearQuartic (const std::array<double, 5>& p) noexcept
{
    // s^j (1 + z^-1)^4 becomes (1 - z^-1)^j (1 + z^-1)^(4 - j); the coefficient of z^-i
    // in that product is the inner sum, a small integer.
    std::array<double, 5> out {};

    for (int i = 0; i < 5; ++i)
    {
        for (int j = 0; j < 5; ++j)
        {
            double inner = 0.0;
            // binomial(j, k) needs k <= j, and binomial(4 - j, i - k) needs i + j - 4 <= k <= i.
            // For j = 0 the sum is binomial(4, i).
            for (int k = std::max (0, i + j - 4); k <= std::min (i, j); ++k)
            {
                const double sign = (k % 2 == 0) ? 1.0 : -1.0;
                inner += sign * binomial (j, k) * binomial (4 - j, i - k);
            }

            out[(std::size_t) i] += p[(std::size_t) j] * inner;
        }
    }

    return out;
}

std::array<FourthOrderSection, 2> designBandPassSections (double sampleRate, double low, double high) noexcept
{
    // Prewarping maps each edge to tan(pi f / fs). The bandwidth B is the difference of the two
    // and W is their product.
    const double tl = std::tan (low / sampleRate * pi);
    const double th = std::tan (high / sampleRate * pi);
    const double B = th - tl;
    const double W = th * tl;

    std::array<FourthOrderSection, 2> sections;

    for (std::size_t i = 0; i < 2; ++i)
    {
        const double c1 = prototypeC1 (static_cast<int> (i));
        const auto analog = lowPassToBandPass (B, W, c1);
        const auto n = bilinearQuartic (analog.numerator);
        const auto d = bilinearQuartic (analog.denominator);

        for (std::size_t k = 0; k < 5; ++k)
        {
            // For i = 0 the inner sum is always 1, so d[0] is the sum of the analog denominator's
            // coefficients. Dividing by it makes a[0] exactly 1.
            sections[i].b[k] = n[k] / d[0];
            sections[i].a[k] = d[k] / d[0];
        }
    }

    return sections;
}

} // namespace selvarin
