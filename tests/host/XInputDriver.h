#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace kestrin::hosting
{
/**
    Real input through the X server's XTest extension: the pointer moves, buttons
    and keys go down and up as if a user did it, and the events reach whichever
    window the server routes them to (a popup menu included).
*/
class XInputDriver
{
public:
    XInputDriver();
    ~XInputDriver();

    XInputDriver (const XInputDriver&) = delete;
    XInputDriver& operator= (const XInputDriver&) = delete;

    /** True when the display is open and offers XTest. */
    bool isAvailable() const noexcept { return available; }

    /** Moves the pointer to a screen position. */
    void moveTo (juce::Point<int> screenPosition);

    /** Moves the pointer to a screen position and clicks the left button there. */
    void click (juce::Point<int> screenPosition);

    /** Presses and releases the key of an X keysym (XK_Down, XK_Return, ...). */
    void tapKey (unsigned long keysym);

    /** How many top-level windows are mapped and viewable: a popup menu adds one. */
    int viewableTopLevelWindows();

private:
    ::_XDisplay* display = nullptr;
    bool available = false;
};
} // namespace kestrin::hosting
