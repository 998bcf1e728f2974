// The window system's view of whether a window can be seen. On X11 a child
// window stays mapped when the host unmaps or iconifies its own window around
// it; only the map state, which covers every ancestor, says it is not viewable.
#if defined(__linux__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/WindowVisibility.h"

#if defined(_WIN32)
 #include <windows.h>
#endif

namespace selvarin::ui
{
namespace
{
bool isNativeWindowViewable (void* handle)
{
    if (handle == nullptr)
        return true; // a window without a native handle (an offscreen peer) cannot be asked

#if defined(__linux__)
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (windowSystem->getDisplay(),
                                                               (::Window) (juce::pointer_sized_uint) handle,
                                                               &attributes) == 0)
        return true;
    return attributes.map_state == IsViewable;
#elif defined(_WIN32)
    const auto window = static_cast<HWND> (handle);
    return IsWindowVisible (window) != FALSE && IsIconic (GetAncestor (window, GA_ROOT)) == FALSE;
#else
    return true;
#endif
}
} // namespace

bool isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

    auto* peer = component.getPeer();
    return peer != nullptr && isNativeWindowViewable (peer->getNativeHandle());
}

} // namespace selvarin::ui
