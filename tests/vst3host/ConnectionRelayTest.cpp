// Component and controller connected the way hosts that keep them apart do: each to a
// stand-in of the host that relays messages. The controller then introduces itself to
// the component by a message carrying its address, and the component takes it, as it
// takes no address that is not a live controller's (see ControllerEntryPointsTest).
#include "ChildProcess.h"
#include "EntryPoints.h"
#include "HostMessage.h"
#include "Interfaces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;
using rawhost::as;
using rawhost::create;

namespace
{
TEST (ConnectionThroughTheHost, IntroducesTheControllerToTheComponent)
{
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail(); // holds the module
        ASSERT_NE (plugin, nullptr);
        auto& factory = plugin->factory();

        PClassInfo effect {};
        for (int32 i = 0; i < factory.countClasses(); ++i)
            if (factory.getClassInfo (i, &effect) == kResultOk && std::string (effect.category) == kVstAudioEffectClass)
                break;
        rawhost::MessagingHost host;
        auto* component = create<Vst::IComponent> (factory, effect.cid);
        ASSERT_NE (component, nullptr);
        ASSERT_EQ (component->initialize (&host), kResultOk);
        TUID controllerClass {};
        ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);
        auto* controller = create<Vst::IEditController> (factory, controllerClass);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (controller->initialize (&host), kResultOk);

        auto& componentPoint = as<Vst::IConnectionPoint> (*component);
        auto& controllerPoint = as<Vst::IConnectionPoint> (*controller);
        rawhost::RelayPoint toController (controllerPoint), toComponent (componentPoint);
        EXPECT_EQ (componentPoint.connect (&toController), kResultOk);
        EXPECT_EQ (controllerPoint.connect (&toComponent), kResultOk);

        ASSERT_EQ (toComponent.answers.size(), 1u) << "the controller introduced itself";
        EXPECT_EQ (toComponent.answers[0], kResultOk) << "and the component took it";
        EXPECT_EQ (controller->getParameterCount(), plugin->controller().getParameterCount())
            << "the controller knows the processor's parameters";

        // The pair's disconnects come from the stand-ins it was connected to.
        rawhost::RelayPoint stranger (componentPoint);
        EXPECT_NE (componentPoint.disconnect (&stranger), kResultOk);
        EXPECT_EQ (componentPoint.disconnect (&toController), kResultOk);
        EXPECT_EQ (controllerPoint.disconnect (&toComponent), kResultOk);
        controller->terminate();
        controller->release();
        component->terminate();
        component->release();
    });
}
} // namespace
