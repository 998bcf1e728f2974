// Hosts connect component and controller in many orders: the component first or the
// controller first, one way only, through stand-ins of their own that relay messages or
// directly, and they load a state, process, disconnect and terminate in between. The
// component calls into its controller around a load and a block, so in every order the
// module must stay alive, and the state loaded is the one it then processes with and saves.
#include "ChildProcess.h"
#include "HostEdits.h"
#include "SeparatePair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
enum class Link
{
    direct, ///< each connection point to the other
    relayed ///< each to a host's stand-in for the other
};

enum class Step
{
    componentConnects,     ///< the component's point to the controller
    controllerConnects,    ///< the controller's point to the component
    componentDisconnects,
    controllerDisconnects,
    controllerTerminated,  ///< without a disconnect
    load,                  ///< the component's setState
    process                ///< a block
};

// What the separate controller must know after all steps. It serves the parameters when it
// connected to the component (toComponent) and was not terminated afterwards; disconnecting does
// not take them away.
enum class Controller
{
    serves,   ///< it took the component's processor: it knows its parameters
    knowsNone ///< never connected to the component, or terminated
};

struct OrderCase
{
    const char* name;
    Link link;
    std::vector<Step> steps;
    Controller controller;
    // Copied into pair.componentFirst, which sets which half the pair tears down first.
    bool componentTornDownFirst = false;
};

// Lets googletest show the case name instead of a byte dump.
void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.name; }

// Short names keep each step list in the table on one line.
constexpr auto toController = Step::componentConnects, toComponent = Step::controllerConnects,
               offController = Step::componentDisconnects, offComponent = Step::controllerDisconnects,
               terminated = Step::controllerTerminated, load = Step::load, process = Step::process;

// For example, ComponentToControllerOnly never connects the controller to the component, so it
// knows none. ControllerTerminatedBeforeItConnects connects after the terminate, so it serves.
const OrderCase orderCases[] = {
    { "BothWays", Link::direct, { toController, toComponent, load, process }, Controller::serves },
    { "BothWaysControllerFirst", Link::direct, { toComponent, toController, load, process }, Controller::serves },
    { "LoadBetweenTheTwoConnects", Link::direct, { toController, load, toComponent, process }, Controller::serves },
    { "LoadBetweenTheTwoConnectsControllerFirst", Link::direct, { toComponent, load, toController, process }, Controller::serves },
    { "ComponentToControllerOnly", Link::direct, { toController, load, process }, Controller::knowsNone },
    { "ComponentToControllerOnlyProcessFirst", Link::direct, { toController, process, load, process }, Controller::knowsNone },
    { "ControllerToComponentOnly", Link::direct, { toComponent, load, process }, Controller::serves },
    { "LoadBeforeAnyConnect", Link::direct, { load, toController, toComponent, process }, Controller::serves },
    { "ProcessBetweenTheConnects", Link::direct, { toController, process, toComponent, load, process }, Controller::serves },
    { "ControllerTerminatedWithoutADisconnect", Link::direct, { toController, toComponent, terminated, load, process }, Controller::knowsNone },
    { "ControllerTerminatedThenDisconnected", Link::direct, { toController, toComponent, terminated, offController, offComponent, load, process }, Controller::knowsNone },
    { "ControllerTerminatedBeforeItConnects", Link::direct, { toController, terminated, toComponent, load, process }, Controller::serves },
    { "BothDisconnected", Link::direct, { toController, toComponent, offController, offComponent, load, process }, Controller::serves },
    { "ComponentSideDisconnected", Link::direct, { toController, toComponent, offController, load, process }, Controller::serves },
    { "ControllerSideDisconnected", Link::direct, { toController, toComponent, offComponent, load, process }, Controller::serves },
    { "DisconnectedAndReconnected", Link::direct, { toController, toComponent, offController, offComponent, toController, toComponent, load, process }, Controller::serves },
    { "ReconnectedComponentSideOnly", Link::direct, { toController, toComponent, offController, offComponent, toController, load, process }, Controller::serves },
    { "ComponentTornDownFirst", Link::direct, { toController, toComponent, load, process }, Controller::serves, true },
    { "ComponentTornDownFirstOneWay", Link::direct, { toController, load, process }, Controller::knowsNone, true },
    { "RelayedBothWays", Link::relayed, { toController, toComponent, load, process }, Controller::serves },
    { "RelayedLoadBetweenTheTwoConnects", Link::relayed, { toController, load, toComponent, process }, Controller::serves },
    { "RelayedLoadBetweenTheTwoConnectsControllerFirst", Link::relayed, { toComponent, load, toController, process }, Controller::serves },
    { "RelayedComponentToControllerOnly", Link::relayed, { toController, load, process }, Controller::knowsNone },
    { "RelayedControllerToComponentOnly", Link::relayed, { toComponent, load, process }, Controller::serves },
    { "RelayedControllerTerminatedWithoutADisconnect", Link::relayed, { toController, toComponent, terminated, load, process }, Controller::knowsNone },
    { "RelayedDisconnectedAndReconnected", Link::relayed, { toController, toComponent, offController, offComponent, toController, toComponent, load, process }, Controller::serves },
    { "RelayedComponentTornDownFirst", Link::relayed, { toComponent, load, process }, Controller::serves, true },
};

class ConnectionOrders : public ::testing::TestWithParam<OrderCase> {};

TEST_P (ConnectionOrders, KeepTheModuleAliveAndTheLoadedState)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail(); // holds the module, and makes the state
        ASSERT_NE (plugin, nullptr);
        rawhost::selectProgram (*plugin, 21);
        plugin->controller().setParamNormalized (plugin->parameterId ("Band 1 bypass"), 1.0);
        plugin->controller().setParamNormalized (plugin->parameterId ("Bypass"), 1.0);
        const auto loaded = plugin->getState().value_or (rawhost::Bytes {});
        ASSERT_FALSE (loaded.empty());

        rawhost::SeparatePair pair (plugin->factory());
        ASSERT_TRUE (pair.made());
        pair.componentFirst = c.componentTornDownFirst;
        const auto before = [&]
        {
            // A fresh stream receives the newly made component's own state. That state must differ
            // from the loaded one, so a load visibly changes the state.
            rawhost::MemoryStream stream;
            return pair.component->getState (&stream) == kResultOk ? stream.bytes : rawhost::Bytes {};
        }();
        ASSERT_NE (before, loaded);

        auto* controllerPeer = c.link == Link::direct ? pair.controllerPoint : pair.toController.get();
        auto* componentPeer = c.link == Link::direct ? pair.componentPoint : pair.toComponent.get();

        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            // Labels every failure with the index of the step that was running.
            SCOPED_TRACE ("step " + std::to_string (i));
            switch (c.steps[i])
            {
                case Step::componentConnects:     pair.componentPoint->connect (controllerPeer); break;
                case Step::controllerConnects:    pair.controllerPoint->connect (componentPeer); break;
                case Step::componentDisconnects:  pair.componentPoint->disconnect (controllerPeer); break;
                case Step::controllerDisconnects: pair.controllerPoint->disconnect (componentPeer); break;
                // Terminates the controller without disconnecting it first.
                case Step::controllerTerminated:  pair.terminateController(); break;
                case Step::load:
                {
                    // A new stream per load, so each load reads the loaded bytes from their start.
                    rawhost::MemoryStream stream (loaded);
                    EXPECT_EQ (pair.component->setState (&stream), kResultOk);
                    break;
                }
                case Step::process:
                {
                    // Each block is 256 samples. Only the result code of this process call is
                    // checked.
                    auto block = rawhost::AudioBlock::stereo (256);
                    EXPECT_EQ (pair.process (block), kResultOk);
                    break;
                }
            }
        }

        // The loaded state bypasses the whole plug-in: its block passes the input through.
        auto block = rawhost::AudioBlock::stereo (256);
        ASSERT_EQ (pair.process (block), kResultOk);
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.length(); ++i)
                ASSERT_EQ (block.output (0, channel)[i], block.input (0, channel)[i]) << "channel " << channel << ", sample " << i;

        rawhost::MemoryStream saved;
        ASSERT_EQ (pair.component->getState (&saved), kResultOk);
        EXPECT_EQ (saved.bytes, loaded);

        if (c.controller == Controller::serves)
        {
            // A controller that serves reports the same number of parameters as the reference
            // instance's controller, which set up the state.
            EXPECT_EQ (pair.controller->getParameterCount(), plugin->controller().getParameterCount());
        }
        else
        {
            // A controller that knows nothing of the component reports no parameters at all.
            EXPECT_EQ (pair.controller->getParameterCount(), 0);
        }
    });
}

// Each order becomes its own test, named after the case.
INSTANTIATE_TEST_SUITE_P (Cases, ConnectionOrders, ::testing::ValuesIn (orderCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
