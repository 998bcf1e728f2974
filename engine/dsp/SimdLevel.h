#pragma once

#include <cstdint>

namespace selvarin
{

/** The instruction sets the band engine's lane kernels are built for, narrowest first.
    `scalar` is the reference path that runs one chain at a time. */
enum class SimdLevel : std::uint8_t
{
    scalar,
    sse2,   ///< two double lanes; every x86-64 processor has it
    avx2,   ///< four double lanes
    avx512  ///< eight double lanes (AVX-512F)
};

/** True when this build has a kernel for the level and the processor and operating system run it. */
bool simdLevelAvailable (SimdLevel level) noexcept;

/** The widest available level; scalar when the build has no lane kernels. */
SimdLevel bestSimdLevel() noexcept;

/** A short lower-case name for benchmarks and test output. */
const char* simdLevelName (SimdLevel level) noexcept;

} // namespace selvarin
