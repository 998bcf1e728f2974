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
#include "dsp/LaneKernels.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>
#include <type_traits>

namespace selvarin
{
namespace
{
    /**
        The few per-instruction-set pieces xsimd 8 lacks, each defined only in the file built
        for its instruction set:
        - toFloatPrecision: doubles rounded to float and widened again (the scalar casts);
        - storeFloats: doubles rounded to float and stored;
        - clampToUnit: curveValue's clamps, x > 0 ? x : 0 and then x < 1 ? x : 1. The max and
          min instructions give exactly that, their second operand when either is a NaN;
        - segment: the ends of each lane's curve segment, low = entry and step = next entry -
          entry, both in double as curveValue forms them. With a hardware gather, one 64-bit
          gather fetches both floats of a segment.
    */
    template <class Arch>
    struct Wide;

    template <>
    struct Wide<xsimd::sse2>
    {
        using Batch = xsimd::batch<double, xsimd::sse2>;
        using Index = xsimd::batch<std::int64_t, xsimd::sse2>;

        static Batch toFloatPrecision (Batch x) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (x)); }
        static void storeFloats (float* p, Batch x) noexcept { _mm_storel_pi ((__m64*) p, _mm_cvtpd_ps (x)); }
        static Batch clampToUnit (Batch x) noexcept { return _mm_min_pd (_mm_max_pd (x, _mm_setzero_pd()), _mm_set1_pd (1.0)); }

        static void segment (int curve, Index entry, Batch& low, Batch& step) noexcept
        {
            const __m128i e = entry;
            const auto e0 = (std::int64_t) _mm_cvtsi128_si64 (e);
            const auto e1 = (std::int64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (e, e));
            low = _mm_set_pd (curveSteps.low[curve][e1], curveSteps.low[curve][e0]);
            step = _mm_set_pd (curveSteps.step[curve][e1], curveSteps.step[curve][e0]);
        }
    };

#if defined(__AVX2__)
    template <>
    struct Wide<xsimd::avx2>
    {
        using Batch = xsimd::batch<double, xsimd::avx2>;
        using Index = xsimd::batch<std::int64_t, xsimd::avx2>;

        static Batch toFloatPrecision (Batch x) noexcept { return _mm256_cvtps_pd (_mm256_cvtpd_ps (x)); }
        static void storeFloats (float* p, Batch x) noexcept { _mm_store_ps (p, _mm256_cvtpd_ps (x)); }
        static Batch clampToUnit (Batch x) noexcept { return _mm256_min_pd (_mm256_max_pd (x, _mm256_setzero_pd()), _mm256_set1_pd (1.0)); }

        static void segment (int curve, Index entry, Batch& low, Batch& step) noexcept
        {
            const __m256i pairs = _mm256_i64gather_epi64 (curveSteps.pair[curve], entry, 8);
            const __m256 ends = _mm256_castsi256_ps (_mm256_permutevar8x32_epi32 (pairs, _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7)));
            low = _mm256_cvtps_pd (_mm256_castps256_ps128 (ends));
            const Batch high = _mm256_cvtps_pd (_mm256_extractf128_ps (ends, 1));
            step = high - low;
        }
    };
#endif

#if defined(__AVX512F__)
    // The zero-masked forms throughout: GCC 12 warns about the plain ones' undefined operands.
    template <>
    struct Wide<xsimd::avx512f>
    {
        using Batch = xsimd::batch<double, xsimd::avx512f>;
        using Index = xsimd::batch<std::int64_t, xsimd::avx512f>;

        static Batch toFloatPrecision (Batch x) noexcept
        {
            return _mm512_maskz_cvtps_pd (0xff, _mm512_maskz_cvtpd_ps (0xff, x));
        }

        static void storeFloats (float* p, Batch x) noexcept { _mm256_store_ps (p, _mm512_maskz_cvtpd_ps (0xff, x)); }

        static Batch clampToUnit (Batch x) noexcept
        {
            return _mm512_maskz_min_pd (0xff, _mm512_maskz_max_pd (0xff, x, _mm512_setzero_pd()), _mm512_set1_pd (1.0));
        }

        static void segment (int curve, Index entry, Batch& low, Batch& step) noexcept
        {
            const __m512i pairs = _mm512_mask_i64gather_epi64 (_mm512_setzero_si512(), 0xff, entry, curveSteps.pair[curve], 8);
            const __m256i lows = _mm512_maskz_cvtepi64_epi32 (0xff, pairs);
            const __m256i highs = _mm512_maskz_cvtepi64_epi32 (0xff, _mm512_maskz_srli_epi64 (0xff, pairs, 32));
            low = _mm512_maskz_cvtps_pd (0xff, _mm256_castsi256_ps (lows));
            const Batch high = _mm512_maskz_cvtps_pd (0xff, _mm256_castsi256_ps (highs));
            step = high - low;
        }
    };
#endif

    template <class Arch>
    struct LaneKernel
    {
        using Batch = xsimd::batch<double, Arch>;
        using Index = xsimd::batch<std::int64_t, Arch>;
        static constexpr int width = (int) Batch::size;
        static_assert (LaneBlock::lanes % width == 0);

        static Batch toFloatPrecision (Batch x) noexcept { return Wide<Arch>::toFloatPrecision (x); }

        static Batch load (const double* p) noexcept { return Batch::load_aligned (p); }

        /** shapeSample's signed curve value for y driven by drive, before its post-gain. */
        static Batch shapedCurve (int curve, Batch y, Batch drive) noexcept
        {
            const Batch zero (0.0), one (1.0);

            // curveValue: clamp (a NaN to 0), scale by 254 and round to float, take the
            // nearest entry with ties to even, follow its segment.
            const Batch driven = drive * y;
            const Batch magnitude = xsimd::abs (driven);
            const Batch m = Wide<Arch>::clampToUnit (magnitude);
            const Batch u = toFloatPrecision (m * Batch (254.0));

            // u lies in 0..254, so adding 2^52 rounds it to the nearest integer, ties to even,
            // and leaves that integer in the low mantissa bits. This relies on the default
            // rounding mode, which audio hosts keep (they change only the subnormal flags).
            const Batch magic (4503599627370496.0);
            const Batch rounded = u + magic;
            const Batch k = rounded - magic;
            const Index entry = xsimd::bitwise_cast<Index> (rounded) & Index (0xff);

            Batch lowValue, stepValue;
            Wide<Arch>::segment (curve, entry, lowValue, stepValue);
            Batch shaped = (u - k) * stepValue + lowValue;
            shaped = xsimd::select (magnitude > one, one, shaped);
            return xsimd::select (driven < zero, -shaped, shaped);
        }

        /**
            One lane group's filtered sample y through its band output: shapeSample, the clean
            path and their blend, as the engine's bandOutput computes them, up to the final
            rounding to float, which the caller's store does. y is a finite float value (the
            filters never pass anything else), so shapeSample's non-finite case cannot arise.
        */
        template <LaneWork Work>
        static Batch bandOutput (Batch y, Batch drive, Batch level, Batch fade, Batch cleanGain, int curve) noexcept
        {
            const Batch zero (0.0), one (1.0);
            const Batch shaped = shapedCurve (curve, y, drive);
            if constexpr (Work == LaneWork::shaped)
                return level * shaped; // rounded to float as it is stored

            const Batch shapedOut = toFloatPrecision (level * shaped);

            const Batch clean = toFloatPrecision (cleanGain * y);
            const Batch blend = shapedOut * (one - fade) + clean * fade;

            return xsimd::select (fade == zero, shapedOut, xsimd::select (fade == one, clean, blend));
        }

        /** Runs lanes [first, first + width) through the chunk. */
        template <LaneWork Work>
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

                y.store_aligned (&block.filtered[i][first]);
            }

            // The shaping feeds nothing back, so it runs as a second pass whose samples are
            // independent: the processor overlaps them instead of waiting on each filter chain.
            if constexpr (Work != LaneWork::filtersOnly)
            {
                for (int i = 0; i < block.numSamples; ++i)
                {
                    const Batch y = load (&block.filtered[i][first]);
                    Wide<Arch>::storeFloats (&block.output[i][first], bandOutput<Work> (y, drive, level, fade, cleanGain, block.curve));
                }
            }

            for (int sec = 0; sec < 2; ++sec)
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    s[sec][j].store_aligned (&block.state[sec][j][first]);
        }

        /** The ramping path's band outputs, lanes [first, first + width); see runRampKernel. */
        static void rampGroup (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming, int first) noexcept
        {
            const Batch zero (0.0), one (1.0);
            const auto fadingLane = load (&ramp.fadingLane[first]) != zero;

            for (int i = 0; i < ramp.numSamples; ++i)
            {
                Batch y = load (&live.filtered[i][first]);
                if (ramp.anyFading)
                {
                    const Batch z = load (&incoming.filtered[i][first]);
                    const Batch w = load (&ramp.crossWeight[i][first]);
                    y = xsimd::select (fadingLane, toFloatPrecision (y + (z - y) * w), y);
                }

                const Batch drive = load (&ramp.drive[i][first]);
                const Batch level = load (&ramp.level[i][first]);
                const Batch fade = load (&ramp.fade[i][first]);
                const Batch cleanGain = load (&ramp.cleanGain[i][first]);

                Batch shapedOut;
                if (ramp.morphing[i])
                {
                    // The heard curves' terms alone, from -0 as the engine sums them.
                    Batch sum (-0.0);
                    for (int k = 0; k < RampLanes::curves; ++k)
                    {
                        const double w = ramp.curveWeight[i][k];
                        if (w != 0.0)
                            sum = sum + Batch (w) * toFloatPrecision (level * shapedCurve (k, y, drive));
                    }
                    shapedOut = toFloatPrecision (sum);
                }
                else
                {
                    shapedOut = toFloatPrecision (level * shapedCurve (ramp.curve, y, drive));
                }

                const Batch clean = toFloatPrecision (cleanGain * y);
                const Batch blend = shapedOut * (one - fade) + clean * fade;
                Wide<Arch>::storeFloats (&ramp.output[i][first],
                                         xsimd::select (fade == zero, shapedOut, xsimd::select (fade == one, clean, blend)));
            }
        }

        static void runRamp (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept
        {
            for (int first = 0; first < live.numLanes; first += width)
                rampGroup (ramp, live, incoming, first);
        }

        static void run (LaneBlock& block, LaneWork work) noexcept
        {
            for (int first = 0; first < block.numLanes; first += width)
            {
                switch (work)
                {
                    case LaneWork::filtersOnly: runGroup<LaneWork::filtersOnly> (block, first); break;
                    case LaneWork::shaped:      runGroup<LaneWork::shaped> (block, first); break;
                    case LaneWork::full:
                    default:                    runGroup<LaneWork::full> (block, first); break;
                }
            }
        }
    };
} // namespace
} // namespace selvarin
