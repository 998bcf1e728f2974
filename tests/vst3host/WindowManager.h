#pragma once

// A stand-in for the window manager on its own X connection: it puts each top-level
// window the host shows in a frame of its own, and destroys the frame when the host
// closes the window; it moves and restacks windows as users and focus changes make it.
#include <string>

struct _XDisplay;

namespace rawhost
{
class WindowManager
{
public:
    WindowManager();
    ~WindowManager();
    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

    bool isReady() const { return display != nullptr; }
    ::_XDisplay* nativeDisplay() const { return display; }

    /** A mapped top-level window (a frame, or a plain window of the host's) at a screen
        position; returns once the server has made it. */
    unsigned long topLevel (int x, int y, unsigned width, unsigned height);
    /** Destroys a window and everything inside it. */
    void destroy (unsigned long window);
    /** Moves a top-level window and raises it above the others. */
    void moveAndRaise (unsigned long window, int x, int y);
    /** Gives a window the input focus once it is viewable; whether it now has it. */
    bool focus (unsigned long window);

    /** One turn of a busy window manager: a new frame, mapped and given the focus, then
        destroyed at once (the focus reverts to the root). */
    void focusFrameAndDestroyIt();

private:
    ::_XDisplay* display = nullptr;
};
} // namespace rawhost
