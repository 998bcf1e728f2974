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
        case SimdLevel::scalar:
        default:                break;
    }
#else
    (void) level;
    (void) block;
    (void) work;
#endif
}

} // namespace selvarin
