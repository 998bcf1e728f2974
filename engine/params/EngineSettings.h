#pragma once

#include "params/ParameterSnapshot.h"

#include <cstdint>

namespace selvarin
{

/** The settings record shared by the factory programs, the processor and the band engine. */
struct EngineSettings
{
    float drive[4] { 0.0f, 0.0f, 0.0f, 0.0f };  // dB, per band
    float level[4] { 0.0f, 0.0f, 0.0f, 0.0f };  // dB, per band
    double edge[5] { 25.0, 136.240784, 742.462036, 4046.144531, 22049.998047 }; // Hz
    float inputGain = 0.0f;                      // dB
    float outputGain = 0.0f;                     // dB
    std::int32_t curve = 0;                      // 0..4
    std::int32_t soloBand = -1;                  // -1 = all bands, else 0..3
    float mix = 1.0f;                            // 0..1, 1 = fully processed
    bool bypass[4] { false, false, false, false };

    /** Field-by-field ordinary comparison: a NaN never compares equal, 0.0 equals -0.0. */
    friend bool operator== (const EngineSettings& a, const EngineSettings& b) noexcept;
    friend bool operator!= (const EngineSettings& a, const EngineSettings& b) noexcept { return ! (a == b); }
};

/** Converts a store snapshot into engine settings; no clamping (the engine clamps). */
EngineSettings toEngineSettings (const ParameterSnapshot& snapshot) noexcept;

/** The 22 raw parameter values, in parameter-index order, that a settings record stands for. */
void toRawParameterValues (const EngineSettings& settings, float (&raw)[numParameters]) noexcept;

} // namespace selvarin
