#pragma once

#include "XUser.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrin::hosting
{
/**
    What the X server shows in an area of the screen, read back from the root
    window, so the image holds the plug-in's own window embedded in the host's.
    Returns a null image when there is no display.
*/
juce::Image captureScreen (juce::Rectangle<int> area);

using kestrin::testing::displayAvailable;
} // namespace kestrin::hosting
