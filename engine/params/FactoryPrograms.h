#pragma once

#include "params/EngineSettings.h"

namespace selvarin
{

struct FactoryProgram
{
    const char* name;
    EngineSettings settings;
};

inline constexpr int numFactoryPrograms = 41;

/** The factory programs in program-number order; values are exact floats, applied as listed. */
extern const FactoryProgram factoryPrograms[numFactoryPrograms];

} // namespace selvarin
