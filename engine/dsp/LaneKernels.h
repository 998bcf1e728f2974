#pragma once

#include "dsp/LaneBlock.h"
#include "dsp/SimdLevel.h"

namespace selvarin
{

/** What a kernel computes per lane. */
enum class LaneWork
{
    full,        ///< the band output for any bypass fade
    shaped,      ///< the band output when every lane's fade is 0 (shaped only)
    filtersOnly  ///< the filtered samples alone (block.filtered): the benchmarks' floor
};

/**
    Runs the chunk held in `block` through the lane kernel built for `level`: for every lane
    in use, its two filter sections (updating block.state and block.filtered) and its band
    output (into block.output), or as much of that as `work` asks for. The level must be available and not scalar; the
    kernels exist only in x86-64 builds.
*/
void runLaneKernel (SimdLevel level, LaneBlock& block, LaneWork work = LaneWork::full) noexcept;

/**
    The ramping path's band outputs for a segment: each lane's live filtered sample (from
    `live`, cross-faded with `incoming` where ramp.fadingLane says so) through the curve, or
    the morph of curves, and the bypass fade, with the per-sample values in `ramp`, into
    ramp.output. Level as for runLaneKernel; live.numLanes lanes are computed.
*/
void runRampKernel (SimdLevel level, RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept;

void runLaneKernelSse2 (LaneBlock& block, LaneWork work) noexcept;
void runLaneKernelAvx2 (LaneBlock& block, LaneWork work) noexcept;
void runLaneKernelAvx512 (LaneBlock& block, LaneWork work) noexcept;
void runRampKernelSse2 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept;
void runRampKernelAvx2 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept;
void runRampKernelAvx512 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept;

} // namespace selvarin
