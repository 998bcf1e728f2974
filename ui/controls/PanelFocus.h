#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvarin::ui
{
/**
    Hands the keyboard focus to the nearest component above `from` that takes it:
    in the editor that is the main panel, which uses no key but the undo and redo
    shortcuts. So a control that lets go of the keyboard, or a click on a display
    that holds controls, leaves the shortcuts working and no value one key away.
    Without such a component the focus goes nowhere.
*/
void giveFocusToPanel (juce::Component& from);
} // namespace selvarin::ui
