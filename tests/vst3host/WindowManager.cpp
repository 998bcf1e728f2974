/*
 * Drives top-level windows on one Xlib connection, opened at construction and closed at
 * destruction: it creates and maps them, destroys, moves and raises them, and gives them the input
 * focus. Each call that changes the server ends with XSync, so the server has handled the request,
 * and reported any error, before the method returns.
 */
#include "WindowManager.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace rawhost
{
// XOpenDisplay with null uses the DISPLAY environment variable; if it fails, display stays null,
// and isReady reports that.
WindowManager::WindowManager() : display (XOpenDisplay (nullptr)) {}

WindowManager::~WindowManager()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

unsigned long WindowManager::topLevel (int x, int y, unsigned width, unsigned height)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, width, height, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}

void WindowManager::destroy (unsigned long window)
{
    XDestroyWindow (display, window);
    XSync (display, False);
}

void WindowManager::moveAndRaise (unsigned long window, int x, int y)
{
    XMoveWindow (display, window, x, y);
    XRaiseWindow (display, window);
    XSync (display, False);
}

bool WindowManager::focus (unsigned long window)
{
    // Without a real window manager mapping is immediate, but focus can only go to a
    // viewable window: wait for it, with a deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    // Polls every 10 ms until the window is viewable. A failed XGetWindowAttributes, as for a
    // window that no longer exists, counts as not yet viewable.
    for (;;)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            break;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XSync (display, False);
    Window focused = 0;
    int revert = 0;
    // The focus is read back, so a request that the server refused or that reverted at once
    // returns false.
    XGetInputFocus (display, &focused, &revert);
    return focused == window;
}
void WindowManager::focusFrameAndDestroyIt()
{
    const auto frame = XCreateSimpleWindow (display, DefaultRootWindow (display), 1700, 900, 40, 40, 0, 0, 0);
    XMapWindow (display, frame);
    // With RevertToPointerRoot, destroying the frame just below passes the focus on instead of
    // leaving it on a dead window.
    XSetInputFocus (display, frame, RevertToPointerRoot, CurrentTime);
    XSync (display, False);
    XDestroyWindow (display, frame);
    XSync (display, False);
}
} // namespace rawhost
