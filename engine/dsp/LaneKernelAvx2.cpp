// Built for its instruction set only (see engine/CMakeLists.txt); called after a run-time check.
#include "dsp/LaneKernel.h"

namespace selvarin
{

void runLaneKernelAvx2 (LaneBlock& block, LaneWork work) noexcept
{
    LaneKernel<xsimd::avx2>::run (block, work);
}

void runRampKernelAvx2 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept
{
    LaneKernel<xsimd::avx2>::runRamp (ramp, live, incoming);
}

} // namespace selvarin
