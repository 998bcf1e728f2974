#include "meter/LevelText.h"

namespace selvarin::ui
{
juce::String formatLevelText (float level)
{
    juce::ignoreUnused (level);
    return "-inf";
}

} // namespace selvarin::ui
