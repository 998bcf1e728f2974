// Built for its instruction set only (see engine/CMakeLists.txt); called after a run-time check.
#include "dsp/LaneKernel.h"
#include "dsp/LaneKernels.h"

namespace selvarin
{

void runLaneKernelAvx2 (LaneBlock& block, bool shape) noexcept
{
    LaneKernel<xsimd::avx2>::run (block, shape);
}

} // namespace selvarin
