#pragma once

#include <cstdint>

namespace selvarin
{

/**
    An exact floating-point expansion: up to 64 doubles whose unrounded sum is the value.

    The terms are non-zero, pairwise non-overlapping and in increasing order of magnitude,
    so the last term carries the sign of the value. Any step that could lose exactness
    (a non-finite operand, an overflow, a 65th term, a product whose rounding error might
    underflow) clears `valid` for good, and an invalid sum never counts as positive: a
    test built on it answers "not proven" rather than a wrong "yes".

    A plain value type with no heap storage, safe on the audio thread.
*/
struct ExactSum
{
    static constexpr std::uint64_t capacity = 64;

    double terms[capacity] {};
    std::uint64_t count = 0;
    bool valid = true;

    /** Adds x exactly, dropping zero terms. */
    void add (double x) noexcept;

    /** The exact product x * y. */
    static ExactSum product (const ExactSum& x, const ExactSum& y) noexcept;

    /** sum + factor * other; exact when every factor * term is (as for factor -1). */
    static ExactSum addScaled (ExactSum sum, const ExactSum& other, int factor) noexcept;

    /** True only for a valid sum whose exact value is greater than zero. */
    bool isPositive() const noexcept;
};

} // namespace selvarin
