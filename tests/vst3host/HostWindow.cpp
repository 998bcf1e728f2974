/*
 * Shows a controller's editor inside an X window. The constructor opens an X connection, gets the
 * editor view, makes and maps a window the view's size, and attaches the view to it; it stops at
 * the first step that fails and leaves a reason in failure. The destructor undoes those steps in
 * reverse. The queries walk the X window tree: the plug-in's window is taken as the first child of
 * the host's window, and the focus check climbs parents from the focused window. As the view's
 * frame, the object hands out the host's run loop and resizes its window when the view asks.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>

namespace rawhost
{
using namespace Steinberg;

HostWindow::HostWindow (Vst::IEditController& controller, RunLoop& loop, unsigned long parent, int x, int y) : runLoop (loop)
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        failure = "no X display";
        return;
    }
    view = controller.createView (Vst::ViewType::kEditor);
    if (view == nullptr)
    {
        failure = "createView gave no view";
        return;
    }
    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        failure = "the view cannot embed itself in an X window";
        return;
    }

    ViewRect size {};
    view->getSize (&size);
    // X does not create zero-sized windows, so an empty or inverted rect is clamped: left 10,
    // right 0 gives -10, then 1.
    const auto width = static_cast<unsigned> (std::max (1, size.right - size.left));
    const auto height = static_cast<unsigned> (std::max (1, size.bottom - size.top));
    // A parent of 0 means a top-level window on the root.
    window = XCreateSimpleWindow (display, parent != 0 ? parent : DefaultRootWindow (display), x, y, width, height, 0, 0, 0);
    XMapWindow (display, window);
    // The sync makes the window exist on the server before the view, on its own connection, embeds
    // itself in it.
    XSync (display, False);

    // The frame is set before attaching, so the view can already reach the frame and its run loop
    // while it attaches.
    view->setFrame (this);
    // X window ids are integers; the view takes the id as a pointer-sized value.
    attached = view->attached (reinterpret_cast<void*> (static_cast<std::uintptr_t> (window)),
                               kPlatformTypeX11EmbedWindowID) == kResultTrue;
    if (! attached)
        failure = "IPlugView::attached refused the window";
}

HostWindow::~HostWindow()
{
    if (view != nullptr)
    {
        // removed() is only owed to a view that accepted attached().
        if (attached)
            view->removed();
        view->setFrame (nullptr);
        view->release();
    }
    if (display != nullptr)
    {
        if (window != 0)
            XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
}

bool HostWindow::pluginWindowShown() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown = true;
        }
        if (children != nullptr)
            XFree (children);
    }
    return shown;
}

unsigned long HostWindow::pluginWindow() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // The id is cached in the mutable member, so later calls return it without asking the server
    // even once the window is destroyed.
    if (pluginChild == 0 && window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        if (count > 0)
            pluginChild = children[0];
        if (children != nullptr)
            XFree (children);
    }
    return pluginChild;
}

bool HostWindow::holdsInputFocus() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    // Up the tree from the focus to the host's window, the root, or a window gone.
    while (focus != 0 && focus != PointerRoot && focus != window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A window destroyed during the walk ends it with false.
        if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        // Reaching a top-level window (its parent is the root) sets focus to 0, which ends the
        // loop with false.
        focus = parent == root ? 0 : parent;
    }
    return focus == window && window != 0;
}

void HostWindow::sendXEmbed (long message)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = pluginWindow();
    event.xclient.message_type = XInternAtom (display, "_XEMBED", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XSync (display, False);
}

tresult PLUGIN_API HostWindow::queryInterface (const TUID wanted, void** obj)
{
    if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPlugFrame::iid))
    {
        *obj = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }
    // The run loop interface is answered by the host's run loop, not by the frame.
    if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
        return runLoop.queryInterface (wanted, obj);
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostWindow::resizeView (IPlugView* resized, ViewRect* newSize)
{
    // Only resize requests from this frame's own view are accepted.
    if (resized != view || newSize == nullptr)
        return kInvalidArgument;
    XResizeWindow (display, window, static_cast<unsigned> (std::max (1, newSize->right - newSize->left)),
                   static_cast<unsigned> (std::max (1, newSize->bottom - newSize->top)));
    XSync (display, False);
    // The view is told its new size only after the server has resized the window.
    return view->onSize (newSize);
}
} // namespace rawhost
