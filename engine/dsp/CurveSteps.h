#pragma once

#include "dsp/Curves.h"

namespace selvarin
{

/**
    The curve table widened to double for vector lookups: `low` holds each entry and `step`
    the difference to the next one, each formed exactly as curveValue forms it, so an
    interpolation from these tables rounds the same way. Entry 255 of `step` is 0 and unused.
    `pair` holds each entry and the next as the bits of two floats (entry in the low half),
    so one 64-bit gather fetches both ends of a segment. Filled before main() runs;
    read-only afterwards.
*/
struct CurveSteps
{
    alignas (64) double low[numCurves][curveTableSize];
    alignas (64) double step[numCurves][curveTableSize];
    alignas (64) long long pair[numCurves][curveTableSize];
};

extern const CurveSteps curveSteps;

} // namespace selvarin
