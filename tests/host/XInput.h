#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay; // Xlib's Display: its macros stay out of the tests that include this

#include <vector>

namespace kestrin::hosting
{
/**
    A user at the X server: pointer clicks and key strokes sent through the XTest
    extension (so the plug-in receives the server's own events, focus changes
    included), and a second plain window that can take the input focus away from
    the plug-in, as a host's own window does.
*/
class XInput
{
public:
    XInput();
    ~XInput();

    /** False when there is no display or the server lacks XTest. */
    bool isReady() const { return display != nullptr && hasXTest; }

    /** Gives the input focus to the second window and waits until the server has done it. */
    void focusOtherWindow();

    /** True while the second window holds the input focus. */
    bool otherWindowHasFocus() const;

    /** Moves the pointer to a screen position. */
    void moveTo (juce::Point<int> screenPosition);

    /** Moves the pointer to a screen position and clicks the left button there. */
    void click (int x, int y);
    void click (juce::Point<int> screenPosition) { click (screenPosition.x, screenPosition.y); }

    /** Presses and releases one key (an X keysym) with the given modifier keysyms held. */
    void key (unsigned long keysym, const std::vector<unsigned long>& modifiers = {});

    /** Types digits, points and letters as single key strokes. */
    void type (const juce::String& text);

    /** Raises a top-level window above the others, as a window manager does for a click on it. */
    void raise (unsigned long window);

    /** How many top-level windows are mapped and viewable: a popup menu adds one. */
    int viewableTopLevelWindows() const;

private:
    void flush();

    ::_XDisplay* display = nullptr;
    unsigned long other = 0; // an X Window id
    bool hasXTest = false;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};
} // namespace kestrin::hosting
