// Built for its instruction set only (see engine/CMakeLists.txt); called after a run-time check.
#include "dsp/LaneKernel.h"

namespace selvarin
{

void runLaneKernelAvx512 (LaneBlock& block, LaneWork work) noexcept
{
    LaneKernel<xsimd::avx512f>::run (block, work);
}

void runRampKernelAvx512 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept
{
    LaneKernel<xsimd::avx512f>::runRamp (ramp, live, incoming);
}

} // namespace selvarin
