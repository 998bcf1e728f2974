#pragma once

// The controller's editor as a host shows it on Linux: the host makes an X window, hands
// it to the plug-in's view to embed itself in, and gives the view a frame that offers
// the host's run loop (the plug-in's framework then runs its message thread on that
// loop, i.e. on the host's UI thread, which here is the test's).
#include "RunLoop.h"

#include <string>

struct _XDisplay;

namespace rawhost
{
class HostWindow final : public Steinberg::IPlugFrame
{
public:
    /** Opens the controller's editor in a new window at the screen's top left, or at
        (x, y) inside `parent` (an X Window id, such as a window manager's frame); on
        failure isOpen() is false and error() says why. */
    HostWindow (Steinberg::Vst::IEditController& controller, RunLoop& loop, unsigned long parent = 0, int x = 0, int y = 0);
    /** Detaches and releases the view, then closes the window. */
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isOpen() const { return view != nullptr && attached; }
    const std::string& error() const { return failure; }

    /** True once the plug-in's own window inside the host's is mapped and viewable. */
    bool pluginWindowShown() const;

    /** The plug-in's window inside the host's (0 until there is one); once found, the
        id is kept, so it can still be named after the window has gone. */
    unsigned long pluginWindow() const;

    /** Whether the X input focus is in the host's window or a window inside it. */
    bool holdsInputFocus() const;

    /** Sends the plug-in's window an XEmbed message (e.g. focus out, window
        deactivated) as an embedding widget does: a client message of type _XEMBED. */
    void sendXEmbed (long message);

    /** The host's X connection of this window. */
    ::_XDisplay* nativeDisplay() const { return display; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* resized, Steinberg::ViewRect* newSize) override;

private:
    RunLoop& runLoop;
    ::_XDisplay* display = nullptr;
    unsigned long window = 0; // an X Window id
    mutable unsigned long pluginChild = 0;
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
    std::string failure;
};
} // namespace rawhost
