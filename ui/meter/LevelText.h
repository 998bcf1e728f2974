#pragma once

#include <juce_core/juce_core.h>

namespace selvarin::ui
{
/**
    A linear level as dBFS text with one decimal place: "-inf" below 1e-5,
    otherwise 20 log10 (level) raised to at least -100, e.g. "-6.0" for 0.5 and
    "6.0" for 2.0 (no plus sign). A level that rounds to 0 dBFS from below reads
    "0.0", not "-0.0".
*/
juce::String formatLevelText (float level);

} // namespace selvarin::ui
