#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrin::hosting
{
XInput::XInput() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor) != 0;

    // Far from where the editor is shown, so it never covers what the tests click.
    const auto screen = DefaultScreen (display);
    other = XCreateSimpleWindow (display, RootWindow (display, screen), DisplayWidth (display, screen) - 60,
                                 DisplayHeight (display, screen) - 60, 40, 40, 0, 0, 0);
    XMapWindow (display, other);
    XSync (display, False);
}

XInput::~XInput()
{
    if (display == nullptr)
        return;
    if (other != 0)
        XDestroyWindow (display, other);
    XCloseDisplay (display);
}

void XInput::flush() { XSync (display, False); }

void XInput::focusOtherWindow()
{
    // Mapping is asynchronous without a window manager; focus can only go to a
    // viewable window.
    for (int i = 0; i < 500; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, other, &attributes) != 0 && attributes.map_state == IsViewable)
            break;
        juce::Thread::sleep (10);
    }
    XSetInputFocus (display, other, RevertToParent, CurrentTime);
    flush();
}

bool XInput::otherWindowHasFocus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus == other;
}

void XInput::moveTo (juce::Point<int> screenPosition)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), screenPosition.x, screenPosition.y, CurrentTime);
    flush();
}

void XInput::click (int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    flush();
}

void XInput::key (unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
    for (const auto m : modifiers)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, m), True, CurrentTime);
    const auto code = XKeysymToKeycode (display, keysym);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, *m), False, CurrentTime);
    flush();
}

void XInput::type (const juce::String& text)
{
    // Latin-1 characters are their own keysyms; the point is XK_period.
    for (const auto c : text)
        key (c == '.' ? XK_period : static_cast<unsigned long> (c));
}

void XInput::raise (unsigned long window)
{
    XRaiseWindow (display, window);
    flush();
}

int XInput::viewableTopLevelWindows() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int viewable = 0;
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
