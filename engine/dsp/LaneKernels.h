#pragma once

#include "dsp/LaneBlock.h"
#include "dsp/SimdLevel.h"

namespace selvarin
{

/**
    Runs the chunk held in `block` through the lane kernel built for `level`: for every lane
    in use, its two filter sections (updating block.state) and its band output (into
    block.output). The level must be available and not scalar; the kernels exist only in
    x86-64 builds.
*/
void runLaneKernel (SimdLevel level, LaneBlock& block) noexcept;

void runLaneKernelSse2 (LaneBlock& block) noexcept;
void runLaneKernelAvx2 (LaneBlock& block) noexcept;
void runLaneKernelAvx512 (LaneBlock& block) noexcept;

} // namespace selvarin
