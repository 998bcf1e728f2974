#include "dsp/SimdLevel.h"

#include <initializer_list>

namespace selvarin
{

bool simdLevelAvailable (SimdLevel level) noexcept
{
    switch (level)
    {
        case SimdLevel::scalar:
            return true;
#if KESTRIN_LANE_KERNELS
        // The compiler's own check also asks the operating system whether it saves the wide
        // registers, which a bare CPUID test would miss.
        case SimdLevel::sse2:
            return true;
        case SimdLevel::avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2");
        case SimdLevel::avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx512f");
#endif
        default:
            return false;
    }
}

SimdLevel bestSimdLevel() noexcept
{
    for (const auto level : { SimdLevel::avx512, SimdLevel::avx2, SimdLevel::sse2 })
        if (simdLevelAvailable (level))
            return level;

    return SimdLevel::scalar;
}

const char* simdLevelName (SimdLevel level) noexcept
{
    switch (level)
    {
        case SimdLevel::scalar: return "scalar";
        case SimdLevel::sse2:   return "sse2";
        case SimdLevel::avx2:   return "avx2";
        case SimdLevel::avx512: return "avx512";
        default:                return "?";
    }
}

} // namespace selvarin
