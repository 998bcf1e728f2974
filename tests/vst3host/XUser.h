#pragma once

// A user at the X server, for a raw host's window tests: pointer clicks and key
// strokes through the XTest extension, so the plug-in receives the server's own
// events, and what the screen shows.
#include <cstdint>
#include <vector>

struct _XDisplay; // Xlib's Display: its macros stay out of the tests that include this

namespace rawhost
{
class XUser
{
public:
    XUser();
    ~XUser();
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

    /** How many top-level windows are mapped and viewable: a popup menu adds one. */
    int viewableTopLevelWindows() const;
    /** The screen's colour at a position, as 0xRRGGBB. */
    std::uint32_t pixel (int x, int y) const;

private:
    ::_XDisplay* display = nullptr;
    bool hasXTest = false;
};

/** Whether DISPLAY names a server this process can open. */
bool displayAvailable();
} // namespace rawhost
