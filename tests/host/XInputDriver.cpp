/*
 * Sends synthetic pointer and key input to the X server through the XTest extension, and counts
 * viewable top-level windows. The constructor opens a display connection that the destructor
 * closes; available is true only when that connection opened and the server has XTest. The other
 * methods use the display with no null check, so available must hold before they are called. Each
 * input method flushes, so the events reach the server at once.
 */
#include "XInputDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kestrin::hosting
{
XInputDriver::XInputDriver() : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    available = display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
}

XInputDriver::~XInputDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

void XInputDriver::moveTo (juce::Point<int> screenPosition)
{
    // Screen -1 moves the pointer on the current screen.
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (display);
}

void XInputDriver::click (juce::Point<int> screenPosition)
{
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    // Press and release of button 1 at the position just moved to make one click.
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    XFlush (display);
}

void XInputDriver::tapKey (unsigned long keysym)
{
    // The keysym becomes the keycode of the server's current keyboard mapping, then gets one press
    // and one release.
    const auto code = XKeysymToKeycode (display, static_cast<KeySym> (keysym));
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XFlush (display);
}

int XInputDriver::viewableTopLevelWindows()
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int viewable = 0;
    // Top-level windows are the root's direct children; only those whose map state is IsViewable
    // count, and 0 is returned when XQueryTree fails.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                ++viewable;
        }
        if (children != nullptr)
            XFree (children);
    }
    return viewable;
}
} // namespace kestrin::hosting
