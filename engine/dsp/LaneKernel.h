#pragma once

// The lane kernel, written once over xsimd batches and instantiated per instruction set by
// the LaneKernel*.cpp files, each compiled for its own target. Every lane performs exactly
// the scalar chain's operations in the same order (BandFilter::processSample for sections,
// then shapeSample / bandOutput): plain IEEE adds, subtracts, multiplies and conversions,
// never fused (the build keeps -ffp-contract=off and nothing here asks for an FMA).
// Include this only from those files; the code sits in an unnamed namespace so no
// target-specific instance can stand in for another file's.

#include "dsp/CurveSteps.h"
#include "dsp/LaneBlock.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <type_traits>

namespace selvarin
{
namespace
{
    template <class Arch>
    struct LaneKernel
    {
        using Batch = xsimd::batch<double, Arch>;
        using Index = xsimd::batch<std::int64_t, Arch>;
        static constexpr int width = (int) Batch::size;
        static_assert (LaneBlock::lanes % width == 0);

        /** x rounded to float and widened again: the scalar code's float casts. */
        static Batch toFloatPrecision (Batch x) noexcept
        {
            if constexpr (std::is_same_v<Arch, xsimd::sse2>)
                return _mm_cvtps_pd (_mm_cvtpd_ps (x));
            else if constexpr (std::is_same_v<Arch, xsimd::avx2>)
                return _mm256_cvtps_pd (_mm256_cvtpd_ps (x));
            else // the zero-masked forms: GCC 12 warns about the plain ones' undefined operands
                return _mm512_maskz_cvtps_pd (0xff, _mm512_maskz_cvtpd_ps (0xff, x));
        }

        static Batch load (const double* p) noexcept { return Batch::load_aligned (p); }

        /**
            One lane group's filtered sample y (float-valued) through its band output:
            shapeSample, the clean path and their blend, as bandOutput computes them.
        */
        static Batch bandOutput (Batch y, Batch drive, Batch level, Batch fade, Batch cleanGain,
                                 const double* low, const double* step) noexcept
        {
            const Batch zero (0.0), one (1.0);

            // curveValue: clamp (a NaN to 0), scale by 254 and round to float, take the
            // nearest entry with ties to even, follow its segment.
            const Batch driven = drive * y;
            const Batch magnitude = xsimd::abs (driven);
            Batch m = xsimd::select (magnitude > zero, magnitude, zero);
            m = xsimd::select (m < one, m, one);
            const Batch u = toFloatPrecision (m * Batch (254.0));

            // u lies in 0..254, so adding 2^52 rounds it to the nearest integer, ties to even
            // (the default rounding mode), and leaves that integer in the low mantissa bits.
            const Batch magic (4503599627370496.0);
            const Batch rounded = u + magic;
            const Batch k = rounded - magic;
            const Index entry = xsimd::bitwise_cast<Index> (rounded) & Index (0xff);

            const Batch lowValue = Batch::gather (low, entry);
            const Batch stepValue = Batch::gather (step, entry);
            Batch shaped = (u - k) * stepValue + lowValue;
            shaped = xsimd::select (magnitude > one, one, shaped);
            shaped = xsimd::select (driven < zero, -shaped, shaped);
            const Batch shapedOut = toFloatPrecision (level * shaped);

            const Batch clean = toFloatPrecision (cleanGain * y);
            const Batch blend = toFloatPrecision (shapedOut * (one - fade) + clean * fade);

            return xsimd::select (fade == zero, shapedOut, xsimd::select (fade == one, clean, blend));
        }

        /** Runs lanes [first, first + width) through the chunk; without Shape the outputs are
            the filtered samples alone (the benchmarks' floor). */
        template <bool Shape>
        static void runGroup (LaneBlock& block, int first) noexcept
        {
            constexpr double largestFloat = 3.4028234663852886e38;
            using C = LaneBlock::Coefficient;
            using S = LaneBlock::Slot;

            Batch c[2][LaneBlock::numCoefficients];
            Batch s[2][LaneBlock::numSlots];
            for (int sec = 0; sec < 2; ++sec)
            {
                for (int j = 0; j < LaneBlock::numCoefficients; ++j)
                    c[sec][j] = load (&block.coefficients[sec][j][first]);
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    s[sec][j] = load (&block.state[sec][j][first]);
            }

            const Batch zero (0.0);
            const auto sectionLane = load (&block.sectionLane[first]) != zero;
            const auto externalLane = load (&block.externalLane[first]) != zero;
            const Batch drive = load (&block.drive[first]);
            const Batch level = load (&block.level[first]);
            const Batch fade = load (&block.fade[first]);
            const Batch cleanGain = load (&block.cleanGain[first]);
            const double* low = curveSteps.low[block.curve];
            const double* step = curveSteps.step[block.curve];
            const Batch largest (largestFloat);

            for (int i = 0; i < block.numSamples; ++i)
            {
                Batch in = load (&block.input[i][first]);
                auto bad = Batch (0.0) != Batch (0.0); // all false

                for (int sec = 0; sec < 2; ++sec)
                {
                    const auto* k = c[sec];
                    auto* z = s[sec];
                    const Batch y = (((((k[C::b0] * in + k[C::b4] * z[S::x4]) + k[C::b2] * z[S::x2])
                                       - k[C::a4] * z[S::y4]) - k[C::a3] * z[S::y3]) - k[C::a2] * z[S::y2])
                                    - k[C::a1] * z[S::y1];

                    bad = bad | ! (xsimd::abs (y) <= largest);

                    z[S::x4] = z[S::x3]; z[S::y4] = z[S::y3];
                    z[S::x3] = z[S::x2]; z[S::y3] = z[S::y2];
                    z[S::x2] = z[S::x1]; z[S::y2] = z[S::y1];
                    z[S::x1] = in;       z[S::y1] = y;

                    in = toFloatPrecision (y);
                }

                // A lane that left the float range resets its filter and yields 0, as the
                // scalar filter does; rare, so its cost sits behind one branch.
                if (xsimd::any (bad))
                {
                    for (auto& section : s)
                        for (auto& v : section)
                            v = xsimd::select (bad, zero, v);
                    in = xsimd::select (bad, zero, in);
                }

                Batch y = xsimd::select (sectionLane, in, zero);
                if (block.anyExternal)
                    y = xsimd::select (externalLane, load (&block.external[i][first]), y);

                if constexpr (Shape)
                    y = bandOutput (y, drive, level, fade, cleanGain, low, step);
                y.store_aligned (&block.output[i][first]);
            }

            for (int sec = 0; sec < 2; ++sec)
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    s[sec][j].store_aligned (&block.state[sec][j][first]);
        }

        static void run (LaneBlock& block, bool shape) noexcept
        {
            for (int first = 0; first < block.numLanes; first += width)
            {
                if (shape)
                    runGroup<true> (block, first);
                else
                    runGroup<false> (block, first);
            }
        }
    };
} // namespace
} // namespace selvarin
