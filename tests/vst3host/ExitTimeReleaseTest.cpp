// Some hosts release their plug-ins from their own exit-time destructors. Those run after
// the module's own statics when the host's were registered first (before the module made
// its first instance), so nothing a controller's release touches may be a static the
// module destroys at exit. Under AddressSanitizer a use after free shows here.
#include "ChildProcess.h"
#include "RawHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Steinberg;

namespace
{
Vst::IEditController* controllerReleasedAtExit = nullptr;

void releaseAtExit()
{
    if (controllerReleasedAtExit == nullptr)
        return;
    controllerReleasedAtExit->terminate();
    controllerReleasedAtExit->release();
    controllerReleasedAtExit = nullptr;
    std::fputs ("the controller was released at exit\n", stderr);
}

TEST (ExitTimeRelease, OfAControllerAfterTheModulesStatics)
{
    RAWHOST_IN_CHILD ({
        // Registered before the module makes anything, so it runs after the module's statics.
        ASSERT_EQ (std::atexit (releaseAtExit), 0);

        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        TUID controllerClass {};
        ASSERT_EQ (plugin->component().getControllerClassId (controllerClass), kResultOk);
        void* object = nullptr;
        ASSERT_EQ (plugin->factory().createInstance (controllerClass, Vst::IEditController::iid, &object), kResultOk);
        controllerReleasedAtExit = static_cast<Vst::IEditController*> (object);
        ASSERT_EQ (controllerReleasedAtExit->initialize (nullptr), kResultOk);

        // Torn down as a host does at its own end: the instance first, then the rest at exit.
        plugin.reset();
        std::exit (0);
    });
}
} // namespace
