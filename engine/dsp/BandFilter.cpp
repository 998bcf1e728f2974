/*
 * Runs one band-pass filter sample by sample in one of two forms set by its design: two cascaded
 * fourth-order sections, or four biquads taken in two pairs. Histories stay in double, and the
 * signal is rounded to float between stages. A stage output that is not finite or too large for a
 * float clears all history and yields 0, so the next sample starts from silence. flushTinyOutputs
 * is meant to run between blocks.
 */
#include "dsp/BandFilter.h"

#include <cmath>
#include <cstddef>

namespace selvarin
{

namespace
{
    // Largest finite float; a double beyond it would become infinity when cast to float, so such
    // an output counts as a blow-up.
    constexpr double largestFloat = 3.4028234663852886e38;
    constexpr double flushLimit = 1e-15;

    // State slots.
    enum SectionSlot { sx1, sx2, sx3, sx4, sy1, sy2, sy3, sy4 };
    // These name the slots of one row of sectionState or biquadState, in the layout the header
    // gives.
    enum BiquadSlot { bx1, bx2, by1, by2 };
}

void BandFilter::configure (double sampleRate, double low, double high, bool clampEdges)
{
    design = designBandPass (sampleRate, low, high, clampEdges);
    // The history is cleared after the new design is installed, because state built by the old
    // coefficients does not belong to the new ones.
    reset();
}

void BandFilter::reset() noexcept
{
    for (auto& section : sectionState)
        for (auto& v : section)
            v = 0.0;

    for (auto& biquad : biquadState)
        for (auto& v : biquad)
            v = 0.0;
}

float BandFilter::processSample (float x) noexcept
{
    switch (design.kind)
    {
        case BandPassDesign::Kind::sections:
        {
            float v = x;

            // The first section's output is rounded to float at the end of its pass and becomes
            // the second section's input.
            for (int i = 0; i < 2; ++i)
            {
                const auto& b = design.coefficients.sections.sections[(std::size_t) i].b;
                const auto& a = design.coefficients.sections.sections[(std::size_t) i].a;
                auto* s = sectionState[i];
                const double in = v;

                // b1 and b3 are zero by construction and a0 is 1.
                const double y = (((((b[0] * in + b[4] * s[sx4]) + b[2] * s[sx2])
                                    - a[4] * s[sy4]) - a[3] * s[sy3]) - a[2] * s[sy2]) - a[1] * s[sy1];

                // A bad value in either section resets both sections, and the biquad state too.
                if (! std::isfinite (y) || std::abs (y) > largestFloat)
                {
                    reset();
                    return 0.0f;
                }

                // Each history shifts by one, so slot 1 always holds the newest value.
                s[sx4] = s[sx3]; s[sy4] = s[sy3];
                s[sx3] = s[sx2]; s[sy3] = s[sy2];
                s[sx2] = s[sx1]; s[sy2] = s[sy1];
                s[sx1] = in;     s[sy1] = y;

                v = static_cast<float> (y);
            }

            return v;
        }

        case BandPassDesign::Kind::biquads:
        {
            float v = x;

            for (int pair = 0; pair < 2; ++pair)
            {
                double u = v;

                for (int k = 2 * pair; k < 2 * pair + 2; ++k)
                {
                    const auto& q = design.coefficients.biquads.biquads[(std::size_t) k];
                    auto* s = biquadState[k];

                    // The numerator is gain x (x0 - x2), which puts zeros at DC and Nyquist; the
                    // denominator uses the last two outputs.
                    const double y = ((q.gain * u - q.gain * s[bx2]) - q.a1 * s[by1]) - q.a2 * s[by2];

                    if (! std::isfinite (y))
                    {
                        reset();
                        return 0.0f;
                    }

                    s[bx2] = s[bx1]; s[by2] = s[by1];
                    s[bx1] = u;      s[by1] = y;
                    u = y; // the pair's second biquad takes the unrounded value
                }

                // Only the pair's result is range-checked, because only that value is rounded to
                // float.
                if (std::abs (u) > largestFloat)
                {
                    reset();
                    return 0.0f;
                }

                v = static_cast<float> (u);
            }

            return v;
        }

        case BandPassDesign::Kind::none:
        default:
            return 0.0f;
    }
}

void BandFilter::flushTinyOutputs() noexcept
{
    const auto tiny = [] (double y) noexcept { return y > -flushLimit && y < flushLimit; };

    switch (design.kind)
    {
        case BandPassDesign::Kind::sections:
            for (auto& s : sectionState)
            {
                // Only the newest output is tested. With y1 = 3e-16, all four output slots are
                // zeroed even if an older one is larger.
                if (tiny (s[sy1]))
                {
                    s[sy1] = 0.0;
                    s[sy2] = 0.0;
                    s[sy3] = 0.0;
                    s[sy4] = 0.0;
                }
            }
            return;

        // Narrow biquads ring for millions of samples; left alone, their tails sink into
        // subnormals and can settle into a limit cycle there.
        case BandPassDesign::Kind::biquads:
            for (auto& s : biquadState)
            {
                if (tiny (s[by1]))
                {
                    s[by1] = 0.0;
                    s[by2] = 0.0;
                }
            }
            return;

        case BandPassDesign::Kind::none:
        default:
            return;
    }
}

} // namespace selvarin
