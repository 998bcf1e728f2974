#pragma once

// Read access to a meter's shown state for the tests.

#include "meter/Meter.h"

namespace selvarin::ui
{
struct MeterProbe
{
    static float peak (const Meter& m, int c) { return m.peak[c]; }
    static float rms (const Meter& m, int c) { return m.rms[c]; }
    static int channels (const Meter& m) { return m.numChannels; }
    static double clipHold (const Meter& m) { return m.clipHoldSeconds; }
    static const juce::String& peakText (const Meter& m) { return m.peakText; }
    static const juce::String& rmsText (const Meter& m) { return m.rmsText; }
};
} // namespace selvarin::ui
