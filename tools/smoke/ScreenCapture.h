#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrin::smoke
{

/**
    What the screen shows inside an area, read back from the window system. A hosted
    editor lives in the module's own native window, which the host's component
    snapshot cannot see. Returns an invalid image where this is not implemented
    (only Windows has it).
*/
juce::Image captureScreenArea (juce::Rectangle<int> area);

} // namespace kestrin::smoke
