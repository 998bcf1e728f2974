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

    // A level just below full scale rounds to zero; it reads "0.0" like full
    // scale itself, never "-0.0" (the clip indicator tells the two apart).
    const auto text = juce::String (db, 1);
    return text == "-0.0" ? juce::String ("0.0") : text;
}

} // namespace selvarin::ui
