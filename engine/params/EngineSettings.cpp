/*
 * Converts between the store's raw parameter snapshot and the engine's settings record, and
 * compares two records. toEngineSettings reads each field at its paramIndex position, truncates
 * the shape and solo values to integers and shifts solo down by one, so raw 0 means all bands;
 * toRawParameterValues reverses that mapping, adding the one back and passing each edge through
 * nearestFloat.
 */
#include "params/EngineSettings.h"

#include "dsp/NearestFloat.h"

#include <limits>

namespace selvarin
{

bool operator== (const EngineSettings& a, const EngineSettings& b) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (! (a.drive[i] == b.drive[i])) return false;
    for (int i = 0; i < 4; ++i)
        if (! (a.level[i] == b.level[i])) return false;
    for (int i = 0; i < 5; ++i)
        if (! (a.edge[i] == b.edge[i])) return false;

    return a.inputGain == b.inputGain
        && a.outputGain == b.outputGain
        && a.curve == b.curve
        && a.soloBand == b.soloBand
        && a.mix == b.mix
        && a.bypass[0] == b.bypass[0] && a.bypass[1] == b.bypass[1]
        && a.bypass[2] == b.bypass[2] && a.bypass[3] == b.bypass[3];
}

namespace
{
    // Truncation toward zero; values outside int range or NaN would be undefined
    // behaviour in a plain cast, so they saturate (NaN gives 0). The engine clamps anyway.
    std::int32_t truncateToInt (float v) noexcept
    {
        if (! (v == v)) return 0;
        // 2147483647.0f rounds up to 2^31, so this catches every float that an int32 cannot hold
        // on the high side.
        if (v >= 2147483647.0f) return 2147483647;
        // -2^31 is exact as a float; anything above it truncates to a value inside int32 range.
        if (v <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<std::int32_t> (v);
    }
}

EngineSettings toEngineSettings (const ParameterSnapshot& snapshot) noexcept
{
    const auto* v = snapshot.value;
    EngineSettings s;
    s.inputGain = v[paramIndex::input];
    s.outputGain = v[paramIndex::output];
    s.curve = truncateToInt (v[paramIndex::shape]);
    const auto solo = truncateToInt (v[paramIndex::solo]);
    // Raw 0 gives -1 (all bands), raw 3.7 truncates to 3 and gives band 2; INT32_MIN is kept
    // because subtracting one would overflow.
    s.soloBand = solo == (-2147483647 - 1) ? solo : solo - 1; // no overflow for hostile values

    for (std::size_t b = 0; b < 4; ++b)
    {
        s.drive[b] = v[paramIndex::drive (b)];
        s.level[b] = v[paramIndex::level (b)];
        // The 0.5 threshold lets the 1.0 and 0.0 written by toRawParameterValues read back
        // unchanged.
        s.bypass[b] = v[paramIndex::bypass (b)] >= 0.5f;
    }

    for (std::size_t e = 0; e < 5; ++e)
        s.edge[e] = static_cast<double> (v[paramIndex::edge (e)]);

    s.mix = v[paramIndex::mix];
    return s;
}

void toRawParameterValues (const EngineSettings& s, float (&raw)[numParameters]) noexcept
{
    raw[paramIndex::input] = s.inputGain;
    raw[paramIndex::output] = s.outputGain;
    raw[paramIndex::shape] = static_cast<float> (s.curve);
    // Widening to 64 bits before adding one keeps a soloBand of INT32_MAX from overflowing.
    raw[paramIndex::solo] = static_cast<float> (static_cast<std::int64_t> (s.soloBand) + 1);

    for (std::size_t b = 0; b < 4; ++b)
    {
        raw[paramIndex::drive (b)] = s.drive[b];
        raw[paramIndex::level (b)] = s.level[b];
        raw[paramIndex::bypass (b)] = s.bypass[b] ? 1.0f : 0.0f;
    }

    for (std::size_t e = 0; e < 5; ++e)
        raw[paramIndex::edge (e)] = nearestFloat (s.edge[e]);

    raw[paramIndex::mix] = s.mix;
}

} // namespace selvarin
