// Built for its instruction set only (see engine/CMakeLists.txt); called after a run-time check.
#include "dsp/LaneKernel.h"

namespace selvarin
{

void runLaneKernelSse2 (LaneBlock& block, LaneWork work) noexcept
{
    LaneKernel<xsimd::sse2>::run (block, work);
}

void runRampKernelSse2 (RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept
{
    LaneKernel<xsimd::sse2>::runRamp (ramp, live, incoming);
}

} // namespace selvarin
