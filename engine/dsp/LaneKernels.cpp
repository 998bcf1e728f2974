/*
 * Dispatches the lane and ramp kernels to the build for the requested SimdLevel; with
 * KESTRIN_LANE_KERNELS off, both entry points compile to calls that do nothing.
 */
#include "dsp/LaneKernels.h"

namespace selvarin
{

void runLaneKernel (SimdLevel level, LaneBlock& block, LaneWork work) noexcept
{
#if KESTRIN_LANE_KERNELS
    switch (level)
    {
        case SimdLevel::sse2:   runLaneKernelSse2 (block, work); break;
        case SimdLevel::avx2:   runLaneKernelAvx2 (block, work); break;
        case SimdLevel::avx512: runLaneKernelAvx512 (block, work); break;
        // Scalar and any unlisted level compute nothing here and leave block untouched.
        case SimdLevel::scalar:
        default:                break;
    }
#else
    (void) level;
    (void) block;
    (void) work;
#endif
}

void runRampKernel (SimdLevel level, RampLanes& ramp, const LaneBlock& live, const LaneBlock& incoming) noexcept
{
#if KESTRIN_LANE_KERNELS
    switch (level)
    {
        case SimdLevel::sse2:   runRampKernelSse2 (ramp, live, incoming); break;
        case SimdLevel::avx2:   runRampKernelAvx2 (ramp, live, incoming); break;
        case SimdLevel::avx512: runRampKernelAvx512 (ramp, live, incoming); break;
        // As in runLaneKernel, scalar and unlisted levels leave ramp.output unwritten.
        case SimdLevel::scalar:
        default:                break;
    }
#else
    (void) level;
    (void) ramp;
    (void) live;
    (void) incoming;
#endif
}

} // namespace selvarin
