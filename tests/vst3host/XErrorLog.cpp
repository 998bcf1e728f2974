#include "XErrorLog.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>
#include <sstream>

namespace rawhost
{
namespace
{
// Xlib calls the handler on whichever thread met the error, and a test may run a
// connection on a thread of its own (a window manager's). Nothing calls Xlib while
// holding the lock, so it cannot wait on a display lock that the handler's caller holds.
std::mutex recordedLock;
std::vector<XErrorLog::Call> recorded;
bool logActive = false;

int record (Display* display, XErrorEvent* error)
{
    const std::lock_guard<std::mutex> hold (recordedLock);
    recorded.push_back ({ display, error->error_code, error->request_code });
    return 0;
}
} // namespace

XErrorLog::XErrorLog()
{
    assert (! logActive);
    logActive = true;
    {
        const std::lock_guard<std::mutex> hold (recordedLock);
        recorded.clear();
    }
    previous = reinterpret_cast<int (*) (::_XDisplay*, void*)> (XSetErrorHandler (record));
}

XErrorLog::~XErrorLog()
{
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
    logActive = false;
}

void XErrorLog::hostConnection (::_XDisplay* display)
{
    hostDisplays.push_back (display);
}

std::vector<XErrorLog::Call> XErrorLog::calls() const
{
    const std::lock_guard<std::mutex> hold (recordedLock);
    return recorded;
}

std::vector<XErrorLog::Call> XErrorLog::callsFromOtherConnections() const
{
    std::vector<Call> others;
    for (const auto& call : calls())
        if (std::find (hostDisplays.begin(), hostDisplays.end(), call.display) == hostDisplays.end())
            others.push_back (call);
    return others;
}

bool XErrorLog::stillInstalled() const
{
    const auto current = XSetErrorHandler (record);
    if (current != record)
        XSetErrorHandler (current);
    return current == record;
}

std::string XErrorLog::describe (const std::vector<Call>& calls)
{
    std::map<std::pair<int, int>, int> counts;
    for (const auto& call : calls)
        ++counts[{ call.errorCode, call.requestCode }];
    std::ostringstream text;
    for (const auto& [codes, count] : counts)
        text << count << " x error " << codes.first << " on request " << codes.second << "; ";
    return text.str();
}
} // namespace rawhost
