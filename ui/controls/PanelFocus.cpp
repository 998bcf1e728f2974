/*
 * Gives the keyboard focus to the nearest ancestor that wants it, or else makes the component give
 * its focus away.
 */
#include "controls/PanelFocus.h"

namespace selvarin::ui
{
void giveFocusToPanel (juce::Component& from)
{
    for (auto* c = from.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c->getWantsKeyboardFocus())
        {
            c->grabKeyboardFocus();
            return;
        }
    }

    from.giveAwayKeyboardFocus();
}
} // namespace selvarin::ui
