#pragma once

namespace selvarin
{

/**
    A state load that can say it was refused. The framework's setStateInformation returns
    nothing, so the plug-in client loads through this instead: a refused state must leave
    the client's own part of the saved state (its bypass) as it was too, and the host is
    told the load failed.
*/
class StateLoader
{
public:
    virtual ~StateLoader() = default;

    /** Loads a saved state; false when it was refused and nothing changed. */
    virtual bool loadState (const void* data, int sizeInBytes) = 0;
};

} // namespace selvarin
