#pragma once

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace curvegen
{

/** Fritsch-Carlson monotone piecewise cubic through a set of knots.

    Each segment between two knots is a cubic Hermite piece. The slopes start from the
    three-point (parabola) estimate and are then limited so that every piece is monotone
    between its two knots: a knot where the data turns gets slope 0, and slopes too steep
    for their segment are scaled back into the monotone region (alpha^2 + beta^2 <= 9).
    So the curve never overshoots its knots, and monotone data gives a monotone curve.
*/
class MonotoneCubic
{
public:
    MonotoneCubic (std::vector<double> xs, std::vector<double> ys)
        : x (std::move (xs)), y (std::move (ys))
    {
        if (x.size() != y.size() || x.size() < 3)
            throw std::invalid_argument ("need at least three knots");

        const auto n = x.size();
        std::vector<double> h (n - 1), secant (n - 1);
        for (std::size_t k = 0; k + 1 < n; ++k)
        {
            h[k] = x[k + 1] - x[k];
            if (! (h[k] > 0.0))
                throw std::invalid_argument ("knots must be strictly increasing");
            secant[k] = (y[k + 1] - y[k]) / h[k];
        }

        slope.assign (n, 0.0);
        for (std::size_t k = 1; k + 1 < n; ++k)
            if (secant[k - 1] * secant[k] > 0.0)
                slope[k] = (h[k] * secant[k - 1] + h[k - 1] * secant[k]) / (h[k - 1] + h[k]);

        slope[0] = endSlope (h[0], h[1], secant[0], secant[1]);
        slope[n - 1] = endSlope (h[n - 2], h[n - 3], secant[n - 2], secant[n - 3]);

        for (std::size_t k = 0; k + 1 < n; ++k)
        {
            if (secant[k] == 0.0)
            {
                slope[k] = slope[k + 1] = 0.0;
                continue;
            }

            const double alpha = slope[k] / secant[k];
            const double beta = slope[k + 1] / secant[k];
            const double sum = alpha * alpha + beta * beta;
            if (sum > 9.0)
            {
                const double tau = 3.0 / std::sqrt (sum);
                slope[k] = tau * alpha * secant[k];
                slope[k + 1] = tau * beta * secant[k];
            }
        }
    }

    /** The curve's value at t, which must lie within the knots' range. */
    double operator() (double t) const
    {
        std::size_t k = 0;
        while (k + 2 < x.size() && t > x[k + 1])
            ++k;

        const double h = x[k + 1] - x[k];
        const double s = (t - x[k]) / h;
        const double r = 1.0 - s;
        return (1.0 + 2.0 * s) * r * r * y[k]
             + s * r * r * h * slope[k]
             + s * s * (3.0 - 2.0 * s) * y[k + 1]
             - s * s * r * h * slope[k + 1];
    }

private:
    /** One-sided three-point slope at an end, kept shape-preserving. */
    static double endSlope (double h0, double h1, double d0, double d1)
    {
        const double d = ((2.0 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (d * d0 <= 0.0)
            return 0.0;
        if (d0 * d1 <= 0.0 && std::abs (d) > std::abs (3.0 * d0))
            return 3.0 * d0;
        return d;
    }

    std::vector<double> x, y, slope;
};

} // namespace curvegen
