// Exact expansion arithmetic: exactness, term layout, and every way a sum becomes invalid.
#include "dsp/ExactSum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

using selvarin::ExactSum;

namespace
{
ExactSum sumOf (std::initializer_list<double> values)
{
    ExactSum s;
    for (const auto v : values)
        s.add (v);
    return s;
}

// The sum's exact value compared with the single double `expected` (exact when the
// difference cancels completely).
bool equalsExactly (ExactSum s, double expected)
{
    s.add (-expected);
    return s.valid && s.count == 0;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();
} // namespace

static_assert (std::is_trivially_copyable_v<ExactSum>, "sums are copied freely on the audio thread");

TEST (ExactSum, NewSumIsExactZero)
{
    const ExactSum s;
    EXPECT_TRUE (s.valid);
    EXPECT_EQ (s.count, 0u);
    EXPECT_FALSE (s.isPositive());
    for (const auto t : s.terms)
        EXPECT_EQ (t, 0.0);
}

TEST (ExactSum, KeepsRoundingErrorsAsSmallerTerms)
{
    ExactSum s = sumOf ({ 1.0, 1e-30 });
    ASSERT_EQ (s.count, 2u);
    EXPECT_EQ (s.terms[0], 1e-30);
    EXPECT_EQ (s.terms[1], 1.0);

    s.add (-1.0);
    ASSERT_EQ (s.count, 1u);
    EXPECT_EQ (s.terms[0], 1e-30);
    EXPECT_EQ (s.terms[1], 0.0) << "entries past count are zero";
    EXPECT_TRUE (s.isPositive());
}

TEST (ExactSum, SignIsExactWhereRoundedArithmeticSaysZero)
{
    ASSERT_EQ (1.0 + 1e-20 - 1.0, 0.0);
    EXPECT_TRUE (sumOf ({ 1.0, 1e-20, -1.0 }).isPositive());
    EXPECT_FALSE (sumOf ({ -1.0, -1e-20, 1.0 }).isPositive());
    EXPECT_FALSE (sumOf ({ 1e300, -1e-300, -1e300 }).isPositive());
    EXPECT_TRUE (sumOf ({ 1e300, -1e-300, -1e300, 2e-300 }).isPositive());
}

TEST (ExactSum, AddingZeroOrTheNegationLeavesTheExpectedTerms)
{
    for (const auto& start : { sumOf ({ 1.0 }), sumOf ({ 1.0, 1e-30 }), sumOf ({ -3.0, 1e-200, 7e100 }) })
    {
        ExactSum s = start;
        s.add (0.0);
        EXPECT_EQ (s.count, start.count);
        for (std::size_t i = 0; i < ExactSum::capacity; ++i)
            EXPECT_EQ (s.terms[i], start.terms[i]);
    }

    EXPECT_EQ (sumOf ({ 0.0, -0.0 }).count, 0u);
    EXPECT_EQ (sumOf ({ 2.5, -2.5 }).count, 0u);
}

TEST (ExactSum, AddingZeroStillCarriesThroughTheTerms)
{
    // Adding zero keeps the value, but it re-runs the carry, so two neighbouring terms
    // whose sum is exact merge into one: products add their zero rounding errors this
    // way, and their term layouts depend on it.
    ExactSum s = sumOf ({ -std::ldexp (1.0, 53), -0.5, std::ldexp (1.0, 53) + 12.0 });
    ASSERT_EQ (s.count, 2u);
    ASSERT_EQ (s.terms[0], -0.5);
    ASSERT_EQ (s.terms[1], 12.0);

    s.add (0.0);
    EXPECT_TRUE (s.valid);
    ASSERT_EQ (s.count, 1u);
    EXPECT_EQ (s.terms[0], 11.5);
    EXPECT_EQ (s.terms[1], 0.0);
}

TEST (ExactSum, NonFiniteOrOverflowingAddInvalidates)
{
    struct Case { const char* name; std::initializer_list<double> values; };
    const Case cases[] = {
        { "infinity", { 1.0, inf } },
        { "NaN", { 1.0, qnan } },
        { "-infinity first", { -inf } },
        { "overflow", { DBL_MAX, DBL_MAX } },
        { "overflow below the top term", { 1.0, DBL_MAX, DBL_MAX } },
    };

    for (const auto& c : cases)
    {
        const auto s = sumOf (c.values);
        EXPECT_FALSE (s.valid) << c.name;
        EXPECT_FALSE (s.isPositive()) << c.name;
    }

    // The overflowing add keeps what was there.
    const auto s = sumOf ({ 1.0, DBL_MAX, DBL_MAX });
    EXPECT_EQ (s.count, 2u);
    EXPECT_EQ (s.terms[0], 1.0);
    EXPECT_EQ (s.terms[1], DBL_MAX);
}

TEST (ExactSum, InvalidityIsPermanentThroughEveryOperation)
{
    const auto bad = sumOf ({ 1.0, qnan });
    const auto good = sumOf ({ 2.0 });

    auto s = bad;
    s.add (5.0);
    EXPECT_FALSE (s.valid);
    EXPECT_FALSE (s.isPositive());

    EXPECT_FALSE (ExactSum::product (bad, good).valid);
    EXPECT_FALSE (ExactSum::product (good, bad).valid);
    EXPECT_FALSE (ExactSum::product (bad, ExactSum {}).valid) << "even against a zero factor";
    EXPECT_FALSE (ExactSum::addScaled (bad, good, -1).valid);
    EXPECT_FALSE (ExactSum::addScaled (good, bad, -1).valid);
}

TEST (ExactSum, SixtyFourTermsFitAndASixtyFifthInvalidates)
{
    // Each pair of adds leaves one new single-bit term, 8 bits above the previous one:
    // adding X and then -(X - 2 ulp(X)) leaves 2 ulp(X) beside the older terms.
    ExactSum s;
    for (int k = 0; k < 64; ++k)
    {
        const double x = std::ldexp (1.0, -900 + 8 * k);
        s.add (x);
        s.add (-(x - std::ldexp (1.0, -900 + 8 * k - 51)));
    }

    ASSERT_TRUE (s.valid);
    ASSERT_EQ (s.count, 64u);
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ (s.terms[k], std::ldexp (1.0, -951 + 8 * k));

    const auto full = s;
    s.add (std::ldexp (1.0, -900 + 8 * 64)); // passes every term as an error, then needs a 65th slot
    EXPECT_FALSE (s.valid);
    EXPECT_EQ (s.count, 64u) << "the failed add keeps the terms";
    EXPECT_EQ (s.terms[63], full.terms[63]);
}

TEST (ExactSum, ProductIsExact)
{
    const double e = std::ldexp (1.0, -60);
    const auto p = ExactSum::product (sumOf ({ 1.0, e }), sumOf ({ 1.0, -e }));
    ASSERT_TRUE (p.valid);

    // (1 + 2^-60)(1 - 2^-60) = 1 - 2^-120: subtracting 1 must leave exactly -2^-120.
    auto rest = p;
    rest.add (-1.0);
    ASSERT_EQ (rest.count, 1u);
    EXPECT_EQ (rest.terms[0], -std::ldexp (1.0, -120));

    // A rounding error of a single product, recovered through the fused multiply-add.
    const double third = 1.0 / 3.0;
    auto q = ExactSum::product (sumOf ({ third }), sumOf ({ 3.0 }));
    q.add (-1.0);
    EXPECT_TRUE (q.valid);
    EXPECT_EQ (q.count, 1u);
    EXPECT_EQ (q.terms[0], std::fma (third, 3.0, -1.0));
    EXPECT_NE (q.terms[0], 0.0);
}

TEST (ExactSum, ProductLimits)
{
    struct Case { const char* name; double x, y; bool valid; };
    const Case cases[] = {
        { "exponents sum to -968", std::ldexp (1.0, -485), std::ldexp (1.0, -485), true },
        { "exponents sum to -969", std::ldexp (1.0, -486), std::ldexp (1.0, -485), false },
        { "2^-500 squared", std::ldexp (1.0, -500), std::ldexp (1.0, -500), false },
        { "overflowing product", DBL_MAX, 2.0, false },
        { "largest finite product", DBL_MAX, 1.0, true },
    };

    for (const auto& c : cases)
    {
        const auto p = ExactSum::product (sumOf ({ c.x }), sumOf ({ c.y }));
        EXPECT_EQ (p.valid, c.valid) << c.name;
        if (c.valid)
        {
            EXPECT_TRUE (equalsExactly (p, c.x * c.y)) << c.name;
        }
    }

    const auto zero = ExactSum::product (sumOf ({ 3.0 }), ExactSum {});
    EXPECT_TRUE (zero.valid);
    EXPECT_EQ (zero.count, 0u);
}

TEST (ExactSum, AddScaledSubtractsExactly)
{
    const auto a = sumOf ({ 1.0, 1e-30 });
    const auto b = sumOf ({ 1.0 });

    const auto d = ExactSum::addScaled (a, b, -1);
    ASSERT_EQ (d.count, 1u);
    EXPECT_EQ (d.terms[0], 1e-30);

    EXPECT_FALSE (ExactSum::addScaled (b, a, -1).isPositive());
    EXPECT_EQ (ExactSum::addScaled (a, a, -1).count, 0u);
    EXPECT_TRUE (equalsExactly (ExactSum::addScaled (b, b, 2), 3.0));

    // A scaled term that overflows invalidates the result.
    EXPECT_FALSE (ExactSum::addScaled (b, sumOf ({ DBL_MAX }), 2).valid);
}
