/*
 * Keeps the descriptors and timers a plug-in registers in two vectors and calls them back on the
 * test's thread. serveOnce waits in poll until a descriptor is ready or the nearest timer is due,
 * then calls those handlers; serveFor and serveUntil repeat it in short slices. Nothing is
 * reference counted, and handlers are kept as raw pointers and called until they are unregistered.
 */
#include "RunLoop.h"

#include <algorithm>
#include <poll.h>

namespace rawhost
{
using namespace Steinberg;

// Only the IRunLoop face is handed out, for both the FUnknown and IRunLoop ids, and no reference
// is taken.
tresult PLUGIN_API RunLoop::queryInterface (const TUID wanted, void** obj)
{
    if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop::iid))
    {
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // A negative descriptor is refused; duplicates are not checked, so one handler may hold
    // several entries.
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    fds.push_back ({ handler, fd });
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Removes every descriptor entry of that handler; an unknown handler still returns kResultOk.
    fds.erase (std::remove_if (fds.begin(), fds.end(), [handler] (const Fd& f) { return f.handler == handler; }), fds.end());
    return kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    // An interval of 0 becomes 1 ms, so a rescheduled timer is never due at the very moment it
    // fired and cannot make serveOnce spin; the first call is one interval from now.
    const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (milliseconds, 1));
    timers.push_back ({ handler, interval, Clock::now() + interval });
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    // Drops every timer of that handler, if any.
    timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultOk;
}

void RunLoop::serveOnce (std::chrono::milliseconds limit)
{
    // The wait is the smaller of limit and the time to the earliest timer, an overdue one counting
    // as zero: limit 20 ms and a timer due in 7.9 ms gives a 7 ms poll after truncation.
    auto wait = limit;
    const auto now = Clock::now();
    for (const auto& t : timers)
        wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (std::max (t.due - now, Clock::duration::zero())));

    // With no descriptors, poll just sleeps for the wait.
    std::vector<pollfd> polled;
    for (const auto& f : fds)
        polled.push_back ({ f.fd, POLLIN, 0 });
    ::poll (polled.data(), polled.size(), static_cast<int> (wait.count()));

    // A callback may register or unregister handlers (the plug-in re-registers all of
    // its descriptors when their set changes): call only what is still registered.
    for (const auto& p : polled)
    {
        // A hang-up or an error calls the handler too, not only readable data.
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // The entry is looked up again because an earlier callback in this pass may have
        // unregistered it; a descriptor registered twice calls only its first entry's handler.
        const auto it = std::find_if (fds.begin(), fds.end(), [&p] (const Fd& f) { return f.fd == p.fd; });
        if (it != fds.end())
            it->handler->onFDIsSet (p.fd);
    }

    // Due timers are collected and rescheduled first, since onTimer may add or remove timers and
    // change the vector being walked.
    std::vector<Linux::ITimerHandler*> dueTimers;
    for (auto& t : timers)
    {
        if (t.due <= Clock::now())
        {
            dueTimers.push_back (t.handler);
            t.due = Clock::now() + t.interval;
        }
    }
    // A timer unregistered by an earlier callback in this pass is skipped.
    for (auto* handler : dueTimers)
        if (std::any_of (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }))
            handler->onTimer();
}

// Serves in slices of at most 20 ms, the last cut to what is left: 50 ms gives 20, 20, then about
// 10.
void RunLoop::serveFor (std::chrono::milliseconds time)
{
    const auto end = Clock::now() + time;
    for (auto now = Clock::now(); now < end; now = Clock::now())
        serveOnce (std::min (std::chrono::duration_cast<std::chrono::milliseconds> (end - now), std::chrono::milliseconds (20)));
}

// done is checked before each 10 ms slice, so it returns true at once when done already holds, and
// false once the deadline passes with done still false.
bool RunLoop::serveUntil (const std::function<bool()>& done, std::chrono::seconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (! done())
    {
        if (Clock::now() >= end)
            return false;
        serveOnce (std::chrono::milliseconds (10));
    }
    return true;
}
} // namespace rawhost
