#pragma once

// The host's run loop a Linux plug-in view asks its frame for: the plug-in registers
// file descriptors and timers, and the host calls them back from its own (UI) thread.
// Here that thread is the test's, which serves the loop while it waits for something.
#include "SdkHeaders.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <functional>
#include <vector>

namespace rawhost
{
class RunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    /** Calls back what is due (readable descriptors, expired timers) for about `time`. */
    void serveFor (std::chrono::milliseconds time);

    /** Serves the loop until `done` holds, at most until the deadline; whether it held. */
    bool serveUntil (const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds (30));

    bool hasHandlers() const { return ! fds.empty(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Fd
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    /** One wait of at most `limit` for a descriptor or a timer, and its callbacks. */
    void serveOnce (std::chrono::milliseconds limit);

    std::vector<Fd> fds;
    std::vector<Timer> timers;
};
} // namespace rawhost
