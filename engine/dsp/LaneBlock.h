#pragma once

#include "dsp/FourthOrderSection.h"

#include <cstdint>

namespace selvarin
{

/**
    Work space of the band engine's lane kernels: up to eight independent filter-and-shape
    chains (four bands times two channels), stored lane by lane so one vector holds the same
    quantity of neighbouring chains. Lane l is band l % 4 of the block's (l / 4)-th channel.

    The owner fills the coefficients, state and gains once per block, then per chunk of at
    most `chunk` samples the inputs, runs a kernel and reads the outputs. A plain value: it
    lives inside the engine, so nothing is allocated on the audio thread.
*/
struct LaneBlock
{
    static constexpr int lanes = 8;
    static constexpr int chunk = 128;

    /** Coefficients per section, in the order the recurrence uses them. */
    enum Coefficient { b0, b4, b2, a4, a3, a2, a1, numCoefficients };
    /** State per section: last inputs x1..x4, then last outputs y1..y4. */
    enum Slot { x1, x2, x3, x4, y1, y2, y3, y4, numSlots };

    int numLanes = 0;   ///< 4 or 8: lanes in use, a multiple of four
    int numSamples = 0; ///< in this chunk, 1..chunk
    int curve = 0;      ///< the curve every lane uses, 0..numCurves - 1
    bool anyExternal = false; ///< some lane takes its filtered sample from `external`

    alignas (64) double coefficients[2][numCoefficients][lanes] {};
    alignas (64) double state[2][numSlots][lanes] {};

    /** Puts one section's coefficients into a lane, in the recurrence's order. */
    void setSection (int sec, int lane, const FourthOrderSection& section) noexcept
    {
        auto* k = coefficients[sec];
        k[b0][lane] = section.b[0];
        k[b4][lane] = section.b[4];
        k[b2][lane] = section.b[2];
        k[a4][lane] = section.a[4];
        k[a3][lane] = section.a[3];
        k[a2][lane] = section.a[2];
        k[a1][lane] = section.a[1];
    }

    /** 1 where the lane runs the two-section recurrence, else 0 (its filter output is 0). */
    alignas (64) double sectionLane[lanes] {};
    /** 1 where the lane's filtered sample was computed elsewhere and stored in `external`. */
    alignas (64) double externalLane[lanes] {};

    alignas (64) double drive[lanes] {};     ///< before the curve
    alignas (64) double level[lanes] {};     ///< after the curve
    alignas (64) double fade[lanes] {};      ///< 0 shaped .. 1 clean
    alignas (64) double cleanGain[lanes] {}; ///< gain of the clean path

    /** Sanitised input samples, by sample then lane. */
    alignas (64) double input[chunk][lanes] {};
    /** Filtered samples of the lanes marked in externalLane, by sample then lane. */
    alignas (64) double external[chunk][lanes] {};
    /** Each lane's filtered sample, by sample then lane. */
    alignas (64) double filtered[chunk][lanes] {};
    /** Each lane's band output, by sample then lane. */
    alignas (64) float output[chunk][lanes] {};
};

/**
    The ramping path's per-sample values for one segment of at most LaneBlock::chunk samples:
    what the glides and cross-fades stood at for each sample, lane by lane where they differ
    by band, and the band outputs the ramp kernel computes from them.
*/
struct RampLanes
{
    static constexpr int lanes = LaneBlock::lanes;
    static constexpr int chunk = LaneBlock::chunk;
    static constexpr int curves = 5;

    int numSamples = 0;
    int curve = 0;          ///< the curve heard when no morph runs
    bool anyFading = false; ///< some lane cross-fades to its incoming filter

    /** 1 where the lane's band cross-fades, else 0. */
    alignas (64) double fadingLane[lanes] {};

    alignas (64) double drive[chunk][lanes] {};
    alignas (64) double level[chunk][lanes] {};
    alignas (64) double fade[chunk][lanes] {};
    alignas (64) double cleanGain[chunk][lanes] {};
    /** Share of the incoming filter in a cross-fading lane's sample. */
    alignas (64) double crossWeight[chunk][lanes] {};
    /** Share of each curve while a morph runs (morphing true). */
    double curveWeight[chunk][curves] {};
    bool morphing[chunk] {};

    /** Each lane's band output, by sample then lane. */
    alignas (64) float output[chunk][lanes] {};
};

} // namespace selvarin
