#include "dsp/CurveSteps.h"

namespace selvarin
{

namespace
{
    CurveSteps makeCurveSteps() noexcept
    {
        CurveSteps t {};
        for (int c = 0; c < numCurves; ++c)
        {
            for (int k = 0; k < curveTableSize; ++k)
            {
                const double low = curveTable[c][k];
                t.low[c][k] = low;
                t.step[c][k] = k + 1 < curveTableSize ? (double) curveTable[c][k + 1] - low : 0.0;
            }
        }
        return t;
    }
}

// curveTable is constant-initialised, so it is ready before this dynamic initialisation.
const CurveSteps curveSteps = makeCurveSteps();

} // namespace selvarin
