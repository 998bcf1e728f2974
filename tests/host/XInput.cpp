#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kestrin::hosting
{
XInput::XInput()
{
    auto* server = nativeDisplay();
    if (server == nullptr)
        return;

    // Far from where the editor is shown, so it never covers what the tests click.
    const auto screen = DefaultScreen (server);
    other = XCreateSimpleWindow (server, RootWindow (server, screen), DisplayWidth (server, screen) - 60,
                                 DisplayHeight (server, screen) - 60, 40, 40, 0, 0, 0);
    XMapWindow (server, other);
    XSync (server, False);
}

XInput::~XInput()
{
    if (other != 0)
        XDestroyWindow (nativeDisplay(), other);
}

void XInput::focusOtherWindow()
{
    // Mapping is asynchronous without a window manager; focus can only go to a
    // viewable window.
    auto* server = nativeDisplay();
    for (int i = 0; i < 500; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (server, other, &attributes) != 0 && attributes.map_state == IsViewable)
            break;
        juce::Thread::sleep (10);
    }
    XSetInputFocus (server, other, RevertToParent, CurrentTime);
    flush();
}

bool XInput::otherWindowHasFocus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (nativeDisplay(), &focus, &revert);
    return focus == other;
}

void XInput::type (const juce::String& text)
{
    // Latin-1 characters are their own keysyms; the point is XK_period.
    for (const auto c : text)
        key (c == '.' ? XK_period : static_cast<unsigned long> (c));
}
} // namespace kestrin::hosting
