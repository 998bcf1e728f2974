/*
 * Acts as a user at an X server. Each XUser opens its own display connection, sends pointer and
 * key events through XTest, and reads window state and pixels from the root window. Every input
 * method ends with flush, so the server has handled the events before the method returns.
 */
#include "XUser.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kestrin::testing
{
bool displayAvailable()
{
    // Opens a connection only to test whether one can be made, then closes it straight away.
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return false;
    XCloseDisplay (d);
    return true;
}

XUser::XUser() : display (XOpenDisplay (nullptr))
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The check on display comes first, so XTest is never queried when no connection exists.
    hasXTest = display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;
}

XUser::~XUser()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// Passing False keeps any queued events instead of throwing them away.
void XUser::flush() { XSync (display, False); }

void XUser::moveTo (int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    flush();
}

void XUser::click (int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    // Button 1 is pressed and released at the position the motion event just set.
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    flush();
}

void XUser::key (unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
    // Modifiers go down in order and come up in reverse: for {Control, Shift} that is Control
    // down, Shift down, key, Shift up, Control up.
    for (const auto m : modifiers)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, m), True, CurrentTime);
    const auto code = XKeysymToKeycode (display, keysym);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, *m), False, CurrentTime);
    flush();
}

void XUser::raise (unsigned long window)
{
    XRaiseWindow (display, window);
    flush();
}

int XUser::viewableTopLevelWindows() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int viewable = 0;
    // Only direct children of the root are counted. A failed tree query returns 0, and a child
    // whose attributes cannot be read is skipped.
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

std::uint32_t XUser::pixel (int x, int y) const
{
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;
    // Only the low 24 bits are kept. A failed read also returns 0, which looks the same as black.
    const auto value = static_cast<std::uint32_t> (XGetPixel (image, 0, 0)) & 0xffffffu;
    XDestroyImage (image);
    return value;
}
} // namespace kestrin::testing
