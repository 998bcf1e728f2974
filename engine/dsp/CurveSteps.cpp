/*
 * Fills curveSteps once during static initialisation by walking every entry of every curve in
 * curveTable. For each entry it stores the entry as a double, the double difference to the next
 * entry, and both floats' bits packed into one 64-bit value.
 */
#include "dsp/CurveSteps.h"

#include <cstdint>
#include <cstring>

namespace selvarin
{

namespace
{
    // Returns the float's bit pattern zero-extended, so shifting it left by 32 puts the next entry
    // cleanly in the upper half.
    std::uint64_t bitsOf (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        return bits;
    }

    CurveSteps makeCurveSteps() noexcept
    {
        CurveSteps t {};
        for (int c = 0; c < numCurves; ++c)
        {
            for (int k = 0; k < curveTableSize; ++k)
            {
                const double low = curveTable[c][k];
                t.low[c][k] = low;
                // The last entry has no successor, so it pairs with 0.0f and its step is 0.
                const float high = k + 1 < curveTableSize ? curveTable[c][k + 1] : 0.0f;
                t.step[c][k] = k + 1 < curveTableSize ? (double) high - low : 0.0;
                t.pair[c][k] = (long long) (bitsOf (curveTable[c][k]) | (std::uint64_t) bitsOf (high) << 32);
            }
        }
        return t;
    }
}

// curveTable is constant-initialised, so it is ready before this dynamic initialisation.
const CurveSteps curveSteps = makeCurveSteps();

} // namespace selvarin
