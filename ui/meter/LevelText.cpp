#include "meter/LevelText.h"

#include <cmath>

namespace selvarin::ui
{
juce::String formatLevelText (float level)
{
    if (level < 1e-5f)
        return "-inf";

    // Past the first test only a NaN is not above 0: it reads as the floor.
    float db = level > 0.0f ? 20.0f * std::log10 (level) : -100.0f;
    if (db < -100.0f)
        db = -100.0f;

    return juce::String (db, 1);
}

} // namespace selvarin::ui
