#pragma once

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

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

    /** Moves the pointer to a screen position and clicks the left button there. */
    void click (int x, int y);

    /** Presses and releases one key (an X keysym) with the given modifier keysyms held. */
    void key (unsigned long keysym, const std::vector<unsigned long>& modifiers = {});

    /** Types digits, points and letters as single key strokes. */
    void type (const juce::String& text);

private:
    void flush();

    Display* display = nullptr;
    Window other = 0;
    bool hasXTest = false;

    JUCE_DECLARE_NON_COPYABLE (XInput)
};
} // namespace kestrin::hosting
