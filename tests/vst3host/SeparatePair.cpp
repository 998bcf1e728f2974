#include "SeparatePair.h"

#include "Interfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rawhost
{
using namespace Steinberg;

SeparatePair::SeparatePair (IPluginFactory& factory)
{
    // When no class has the audio effect category, effect holds whatever the last getClassInfo
    // call wrote.
    PClassInfo effect {};
    for (int32 i = 0; i < factory.countClasses(); ++i)
        if (factory.getClassInfo (i, &effect) == kResultOk && std::string (effect.category) == kVstAudioEffectClass)
            break;

    component = create<Vst::IComponent> (factory, effect.cid);
    if (component == nullptr || component->initialize (&host) != kResultOk)
    {
        ADD_FAILURE() << "the component could not be made";
        return;
    }
    // If getControllerClassId fails, controller stays null and the check below reports it.
    TUID controllerClass {};
    if (component->getControllerClassId (controllerClass) == kResultOk)
        controller = create<Vst::IEditController> (factory, controllerClass);
    if (controller == nullptr || controller->initialize (&host) != kResultOk)
    {
        ADD_FAILURE() << "the controller could not be made";
        return;
    }
    componentPoint = queryFrom<Vst::IConnectionPoint> (component);
    controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
    {
        ADD_FAILURE() << "component or controller has no connection point";
        return;
    }
    toController = std::make_unique<RelayPoint> (*controllerPoint);
    toComponent = std::make_unique<RelayPoint> (*componentPoint);

    // Every audio bus in both directions is switched on; each return is ignored.
    for (auto direction : { Vst::kInput, Vst::kOutput })
        for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, direction); ++bus)
            component->activateBus (Vst::kAudio, direction, bus, true);
}

SeparatePair::~SeparatePair()
{
    // Deactivation happens only when process started processing; the interface is released here as
    // process releases its own.
    if (processing)
        if (auto* processor = queryFrom<Vst::IAudioProcessor> (component))
        {
            processor->setProcessing (false);
            component->setActive (false);
            processor->release();
        }

    // terminate is skipped when terminateController already ran, so the controller is not
    // terminated twice; the connection point is released before its owner.
    const auto tearDownController = [this]
    {
        releaseAndClear (controllerPoint);
        if (controller != nullptr && ! controllerTerminated)
            controller->terminate();
        releaseAndClear (controller);
    };
    const auto tearDownComponent = [this]
    {
        releaseAndClear (componentPoint);
        if (component != nullptr)
            component->terminate();
        releaseAndClear (component);
    };

    if (componentFirst)
    {
        tearDownComponent();
        tearDownController();
    }
    else
    {
        tearDownController();
        tearDownComponent();
    }
}

tresult SeparatePair::process (AudioBlock& block)
{
    auto* processor = queryFrom<Vst::IAudioProcessor> (component);
    if (processor == nullptr)
        return kNoInterface;

    tresult result = kResultOk;
    // The first block sets up 32-bit realtime processing at 48 kHz with 512-sample blocks; a
    // refusal is remembered so process is not called, yet setProcessing (true) and the flag still
    // follow, so the destructor turns them off.
    if (! processing)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
        if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
            result = kResultFalse;
        processor->setProcessing (true);
        processing = true;
    }
    // Inputs are refilled each block and outputs reset to the marker.
    block.fillInputs (0.5f);
    if (result == kResultOk)
        result = processor->process (block.data);
    processor->release();
    // A kResultOk call whose outputs hold any non-finite sample, which outputPeak shows as NaN, is
    // reported as kResultFalse.
    return result == kResultOk && std::isnan (block.outputPeak()) ? kResultFalse : result;
}

// Needs a controller, as made() true ensures; the flag keeps the destructor from terminating it
// again.
void SeparatePair::terminateController()
{
    controller->terminate();
    controllerTerminated = true;
}
} // namespace rawhost
