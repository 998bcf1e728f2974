#pragma once

#include <cstddef>
#include <cstdint>

namespace selvarin
{

/** Number of plug-in parameters; the store's value array and the parameter table share this order. */
inline constexpr std::size_t numParameters = 22;

/** The payload of one store slot: every parameter's physical value and the current program. */
struct ParameterSnapshot
{
    float value[numParameters] {};
    std::int32_t programIndex = 0;
};

/** Value indices into ParameterSnapshot::value. */
namespace paramIndex
{
    inline constexpr std::size_t input = 0;
    inline constexpr std::size_t output = 1;
    inline constexpr std::size_t shape = 2;
    inline constexpr std::size_t solo = 3;
    constexpr std::size_t drive (std::size_t band) noexcept { return 4 + 2 * band; }
    constexpr std::size_t level (std::size_t band) noexcept { return 5 + 2 * band; }
    constexpr std::size_t edge (std::size_t e) noexcept { return 12 + e; }
    inline constexpr std::size_t mix = 17;
    constexpr std::size_t bypass (std::size_t band) noexcept { return 18 + band; }
} // namespace paramIndex

} // namespace selvarin
