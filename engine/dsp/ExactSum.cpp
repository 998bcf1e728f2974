#include "dsp/ExactSum.h"

#include <cmath>

namespace selvarin
{

void ExactSum::add (double x) noexcept
{
    if (! valid || ! std::isfinite (x))
    {
        valid = false;
        return;
    }

    // Grow the expansion by one double: carry q up through the terms, keeping each
    // rounding error as a new term. Built in a local buffer so a failure leaves the
    // old terms in place.
    double h[capacity];
    std::uint64_t n = 0;
    double q = x;

    for (std::uint64_t i = 0; i < count; ++i)
    {
        const double t = terms[i];
        const double s = q + t;

        if (! std::isfinite (s))
        {
            valid = false;
            return;
        }

        // Two-sum: s + err == q + t exactly.
        const double bv = s - q;
        const double av = s - bv;
        const double err = (q - av) + (t - bv);

        if (err != 0.0)
        {
            if (n == capacity)
            {
                valid = false;
                return;
            }
            h[n++] = err;
        }

        q = s;
    }

    if (q != 0.0)
    {
        if (n == capacity)
        {
            valid = false;
            return;
        }
        h[n++] = q;
    }

    for (std::uint64_t i = 0; i < n; ++i)
        terms[i] = h[i];
    for (std::uint64_t i = n; i < count; ++i) // entries past count are already zero
        terms[i] = 0.0;
    count = n;
}

ExactSum ExactSum::product (const ExactSum& x, const ExactSum& y) noexcept
{
    ExactSum r;

    if (! x.valid || ! y.valid)
    {
        r.valid = false;
        return r;
    }

    for (std::uint64_t i = 0; i < x.count; ++i)
    {
        const double u = x.terms[i];
        int eu = 0;
        std::frexp (u, &eu);

        for (std::uint64_t j = 0; j < y.count; ++j)
        {
            const double v = y.terms[j];
            int ev = 0;
            std::frexp (v, &ev);

            // Below this the rounding error of u * v could fall under the smallest
            // subnormal and be lost.
            if (eu + ev < -968)
            {
                r.valid = false;
                return r;
            }

            const double p = u * v;
            if (! std::isfinite (p))
            {
                r.valid = false;
                return r;
            }

            const double e = std::fma (u, v, -p); // exact error of the rounded product

            r.add (e);
            r.add (p);
            if (! r.valid)
                return r;
        }
    }

    return r;
}

ExactSum ExactSum::addScaled (ExactSum sum, const ExactSum& other, int factor) noexcept
{
    if (! other.valid)
    {
        sum.valid = false;
        return sum;
    }

    const double f = static_cast<double> (factor);

    for (std::uint64_t i = 0; i < other.count; ++i)
    {
        const double c = f * other.terms[i];

        if (sum.valid)
        {
            if (! std::isfinite (c))
                sum.valid = false;
            else
                sum.add (c);
        }
    }

    return sum;
}

bool ExactSum::isPositive() const noexcept
{
    return valid && count > 0 && terms[count - 1] > 0.0;
}

} // namespace selvarin
