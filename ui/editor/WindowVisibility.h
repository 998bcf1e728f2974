#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvarin::ui
{
/**
    Whether anything of the component can be on screen: it and its parents are
    visible, its window is not minimised, and the window system says the window
    is viewable. The last test catches what the framework's isShowing() misses:
    a host that hides (unmaps) its own window around the plug-in's, as some do
    when the user closes the editor without destroying it.
*/
bool isOnScreen (const juce::Component& component);

} // namespace selvarin::ui
