#pragma once

// A user at the X server, for the window tests of both hosts: pointer clicks and key
// strokes through the XTest extension, so the plug-in receives the server's own
// events, and what the screen shows. Nothing of the framework, so the raw host's
// tests can use it as well.
#include <cstdint>
#include <vector>

struct _XDisplay; // Xlib's Display: its macros stay out of the tests that include this

namespace kestrin::testing
{
class XUser
{
public:
    XUser();
    virtual ~XUser();
    XUser (const XUser&) = delete;
    XUser& operator= (const XUser&) = delete;

    /** False when there is no display or the server lacks XTest. */
    bool isReady() const { return display != nullptr && hasXTest; }

    /** Moves the pointer to a screen position. */
    void moveTo (int x, int y);
    /** Moves the pointer to a screen position and clicks the left button there. */
    void click (int x, int y);
    /** Presses and releases one key (an X keysym) with the given modifier keysyms held. */
    void key (unsigned long keysym, const std::vector<unsigned long>& modifiers = {});

    /** Raises a top-level window above the others, as a window manager does for a click on it. */
    void raise (unsigned long window);

    /** How many top-level windows are mapped and viewable: a popup menu adds one. */
    int viewableTopLevelWindows() const;
    /** The screen's colour at a position, as 0xRRGGBB. */
    std::uint32_t pixel (int x, int y) const;

protected:
    ::_XDisplay* nativeDisplay() const { return display; }
    /** Waits until the server has handled every request sent so far. */
    void flush();

private:
    ::_XDisplay* display = nullptr;
    bool hasXTest = false;
};

/** Whether DISPLAY names a server this process can open. */
bool displayAvailable();
} // namespace kestrin::testing
