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
    /** Opens the controller's editor in a new window at the screen's top left; on
        failure isOpen() is false and error() says why. */
    HostWindow (Steinberg::Vst::IEditController& controller, RunLoop& loop);
    /** Detaches and releases the view, then closes the window. */
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isOpen() const { return view != nullptr && attached; }
    const std::string& error() const { return failure; }

    /** True once the plug-in's own window inside the host's is mapped and viewable. */
    bool pluginWindowShown() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* resized, Steinberg::ViewRect* newSize) override;

private:
    RunLoop& runLoop;
    ::_XDisplay* display = nullptr;
    unsigned long window = 0; // an X Window id
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
    std::string failure;
};
} // namespace rawhost
