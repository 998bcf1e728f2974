#pragma once

#include "XUser.h"

#include <juce_graphics/juce_graphics.h>

namespace kestrin::hosting
{
/**
    A user at the X server (pointer clicks and key strokes sent through the XTest
    extension, so the plug-in receives the server's own events, focus changes
    included), with a second plain window that can take the input focus away from
    the plug-in, as a host's own window does.
*/
class XInput : public kestrin::testing::XUser
{
public:
    XInput();
    ~XInput() override;

    /** Gives the input focus to the second window and waits until the server has done it. */
    void focusOtherWindow();

    /** True while the second window holds the input focus. */
    bool otherWindowHasFocus() const;

    using XUser::click;
    using XUser::moveTo;
    void moveTo (juce::Point<int> screenPosition) { moveTo (screenPosition.x, screenPosition.y); }
    void click (juce::Point<int> screenPosition) { click (screenPosition.x, screenPosition.y); }

    /** Types digits, points and letters as single key strokes. */
    void type (const juce::String& text);

private:
    unsigned long other = 0; // an X Window id
};
} // namespace kestrin::hosting
