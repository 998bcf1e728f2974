// Exact stability proofs for fourth-order denominators and section pairs.
#include "dsp/Stability.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

using namespace selvarin;

namespace
{
using Poly = std::array<double, 5>;

constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// (z - r)^4; exact in double for r = 1 +- 2^-13.
Poly quadrupleRoot (double r) { return { 1.0, -4.0 * r, 6.0 * r * r, -4.0 * r * r * r, r * r * r * r }; }

// (z^2 + r^2)^2: a double pair of roots at +-j r.
Poly imaginaryPairTwice (double r) { return { 1.0, 0.0, 2.0 * r * r, 0.0, r * r * r * r }; }

// (z - a)(z - 0.5)^3.
Poly oneRootAt (double a) { return { 1.0, -(1.5 + a), 0.75 + 1.5 * a, -(0.125 + 0.75 * a), 0.125 * a }; }

// In w = (z - 1)/(z + 1) this is (w + 1)^2 (w^2 - 2 e w + 1 + e^2), e = 1/16: every
// coefficient positive, yet a root pair lies in the right half-plane, so only the
// last Hurwitz determinant can reject it.
const Poly lastDeterminantNegative { 1.87890625, 0.0078125, 2.12890625, 0.0, 0.0 };

// The same with e = -1/16: all roots inside the circle.
const Poly lastDeterminantPositive { 2.12890625, 0.0078125, 1.87890625, 0.0, 0.0 };

const double nearOne = std::ldexp (1.0, -13);
} // namespace

TEST (Stability, PolynomialTable)
{
    struct Case { std::string name; Poly a; bool stable; };
    const Case cases[] = {
        { "all roots at the origin", { 1.0, 0.0, 0.0, 0.0, 0.0 }, true },
        { "quadruple root at 0.5", { 1.0, -2.0, 1.5, -0.5, 0.0625 }, true },
        { "quadruple root just inside", quadrupleRoot (1.0 - nearOne), true },
        { "quadruple root just outside", quadrupleRoot (1.0 + nearOne), false },
        { "double pair just inside", imaginaryPairTwice (1.0 - nearOne), true },
        { "double pair on the circle", imaginaryPairTwice (1.0), false },
        { "roots on the circle (c0 = 0)", { 1.0, 0.0, 0.0, 0.0, -1.0 }, false },
        { "root at z = -1", { 1.0, -0.5, -0.75, 0.625, -0.125 }, false },
        { "one root just inside", oneRootAt (1.0 - std::ldexp (1.0, -20)), true },
        { "one root just outside", oneRootAt (1.0 + std::ldexp (1.0, -20)), false },
        { "coefficients positive, last determinant negative", lastDeterminantNegative, false },
        { "coefficients positive, last determinant positive", lastDeterminantPositive, true },
        { "scaled leading coefficient", { 8.0, -16.0, 12.0, -4.0, 0.5 }, true },
        { "negated stable polynomial", { -1.0, 0.0, 0.0, 0.0, 0.0 }, false },
        { "zero leading coefficient", { 0.0, 0.0, 0.0, 0.0, 0.5 }, false },
        { "negative zero leading coefficient", { -0.0, 1.0, 0.0, 0.0, 0.0 }, false },
        { "NaN leading coefficient", { qnan, 0.0, 0.0, 0.0, 0.0 }, false },
        { "NaN coefficient", { 1.0, 0.0, qnan, 0.0, 0.0 }, false },
        { "infinite coefficient", { 1.0, 0.0, 0.0, 0.0, inf }, false },
        { "infinite leading coefficient", { inf, 0.0, 0.0, 0.0, 0.0 }, false },
        // Scaling by 2^-1 would drop the last bit of three times the smallest subnormal.
        { "coefficient that cannot be scaled exactly", { 1.0, 0.0, 0.0, 0.0, 1.5e-323 }, false },
        { "tiny but exactly scalable coefficient", { 1.0, 0.0, 0.0, 0.0, std::ldexp (1.0, -100) }, true },
        // Stable (roots of radius 2^-150), but products of its terms could underflow: rejected.
        { "possible product underflow", { 1.0, 0.0, 0.0, 0.0, std::ldexp (1.0, -600) }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isStablePolynomial (c.a), c.stable) << c.name;
}

TEST (Stability, SectionsPassOnlyTogether)
{
    const FourthOrderSection good { { 0.5, 0.0, -1.0, 0.0, 0.5 }, { 1.0, -2.0, 1.5, -0.5, 0.0625 } };

    auto unstable = good;
    unstable.a = quadrupleRoot (1.0 + nearOne);

    auto infiniteB = good;
    infiniteB.b[4] = inf;

    auto nanB = good;
    nanB.b[1] = qnan; // a zero-by-design coefficient is checked too

    struct Case { const char* name; FourthOrderSection s0, s1; bool stable; };
    const Case cases[] = {
        { "both stable", good, good, true },
        { "section 0 unstable", unstable, good, false },
        { "section 1 unstable", good, unstable, false },
        { "infinite b in section 1", good, infiniteB, false },
        { "NaN b in section 0", nanB, good, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sectionsAreStable ({ c.s0, c.s1 }), c.stable) << c.name;
}
