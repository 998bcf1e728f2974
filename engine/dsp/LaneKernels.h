#pragma once

#include "dsp/LaneBlock.h"
#include "dsp/SimdLevel.h"

namespace selvarin
{

/**
    Runs the chunk held in `block` through the lane kernel built for `level`: for every lane
    in use, its two filter sections (updating block.state) and its band output (into
    block.output). Without `shape` the outputs are the filtered samples themselves, which is
    what the benchmarks time as the floor. The level must be available and not scalar; the
    kernels exist only in x86-64 builds.
*/
void runLaneKernel (SimdLevel level, LaneBlock& block, bool shape = true) noexcept;

void runLaneKernelSse2 (LaneBlock& block, bool shape) noexcept;
void runLaneKernelAvx2 (LaneBlock& block, bool shape) noexcept;
void runLaneKernelAvx512 (LaneBlock& block, bool shape) noexcept;

} // namespace selvarin
