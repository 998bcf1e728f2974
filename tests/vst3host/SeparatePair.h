#pragma once

// A component and a controller made apart, as a host that keeps them in separate objects
// makes them, and left unconnected: the test connects, disconnects and terminates them in
// whatever order it likes, directly or through the host's relaying stand-ins.
#include "HostMessage.h"
#include "RawHost.h"

#include <memory>

namespace rawhost
{
class SeparatePair
{
public:
    /** Both made from the factory and initialised with a host that allocates messages;
        fails the current test when either cannot be. */
    explicit SeparatePair (Steinberg::IPluginFactory& factory);
    /** Stops processing and terminates and releases whatever is left, controller first
        unless componentFirst. */
    ~SeparatePair();
    SeparatePair (const SeparatePair&) = delete;
    SeparatePair& operator= (const SeparatePair&) = delete;

    bool made() const { return toController != nullptr && toComponent != nullptr; }

    /** One processing block of a sine (processing starts with the first); kResultOk when
        every output sample is finite. */
    Steinberg::tresult process (AudioBlock& block);
    void terminateController();

    MessagingHost host;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    /** The host's stand-ins for the controller and the component: they outlive both, as
        a terminate without a disconnect still calls the stand-in it was connected to. */
    std::unique_ptr<RelayPoint> toController, toComponent;
    bool componentFirst = false;

private:
    bool processing = false;
    bool controllerTerminated = false;
};
} // namespace rawhost
