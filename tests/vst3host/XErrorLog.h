#pragma once

// The host's own X error handler, as a DAW installs one for its X connection (GTK's
// prints the error and ends the process): this one records every call instead, with
// the connection it came from, so a test can tell the host's errors from others.
#include <string>
#include <vector>

struct _XDisplay;

namespace rawhost
{
class XErrorLog
{
public:
    struct Call
    {
        ::_XDisplay* display;
        int errorCode;
        int requestCode;
    };

    /** Installs the handler for the whole process; only one log at a time. */
    XErrorLog();
    /** Puts back the handler that was there before. */
    ~XErrorLog();
    XErrorLog (const XErrorLog&) = delete;
    XErrorLog& operator= (const XErrorLog&) = delete;

    /** Marks a connection as the host's: errors on it are the host's own. */
    void hostConnection (::_XDisplay* display);

    /** The calls so far (a copy: the handler may be adding to them on another thread). */
    std::vector<Call> calls() const;
    /** The calls for errors on connections other than the host's. */
    std::vector<Call> callsFromOtherConnections() const;
    /** Whether the process's handler is still this log's (setting a handler returns
        the one it replaces, so this sets it again and compares). */
    bool stillInstalled() const;

    /** How many calls for each error and request code. */
    static std::string describe (const std::vector<Call>& calls);

private:
    std::vector<::_XDisplay*> hostDisplays;
    int (*previous) (::_XDisplay*, void*) = nullptr;
};
} // namespace rawhost
