#pragma once

#include "SmokeChecks.h"

namespace kestrin::smoke
{

/**
    Opens the module inside a .vst3 bundle directly, as a host's scanner does:
    checks its entry points, the factory information and both classes' information,
    then closes it again. Works on the module of the platform it was built for.
*/
void checkModuleFactory (const juce::File& bundle, SmokeChecks& checks);

} // namespace kestrin::smoke
