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

struct OrderCase
{
    const char* name;
    Link link;
    std::vector<Step> steps;
    bool componentTornDownFirst = false;
};

void PrintTo (const OrderCase& c, std::ostream* os) { *os << c.name; }

constexpr auto toController = Step::componentConnects, toComponent = Step::controllerConnects,
               offController = Step::componentDisconnects, offComponent = Step::controllerDisconnects,
               terminated = Step::controllerTerminated, load = Step::load, process = Step::process;

const OrderCase orderCases[] = {
    { "BothWays", Link::direct, { toController, toComponent, load, process } },
    { "BothWaysControllerFirst", Link::direct, { toComponent, toController, load, process } },
    { "LoadBetweenTheTwoConnects", Link::direct, { toController, load, toComponent, process } },
    { "LoadBetweenTheTwoConnectsControllerFirst", Link::direct, { toComponent, load, toController, process } },
    { "ComponentToControllerOnly", Link::direct, { toController, load, process } },
    { "ComponentToControllerOnlyProcessFirst", Link::direct, { toController, process, load, process } },
    { "ControllerToComponentOnly", Link::direct, { toComponent, load, process } },
    { "LoadBeforeAnyConnect", Link::direct, { load, toController, toComponent, process } },
    { "ProcessBetweenTheConnects", Link::direct, { toController, process, toComponent, load, process } },
    { "ControllerTerminatedWithoutADisconnect", Link::direct, { toController, toComponent, terminated, load, process } },
    { "ControllerTerminatedThenDisconnected", Link::direct, { toController, toComponent, terminated, offController, offComponent, load, process } },
    { "ControllerTerminatedBeforeItConnects", Link::direct, { toController, terminated, toComponent, load, process } },
    { "BothDisconnected", Link::direct, { toController, toComponent, offController, offComponent, load, process } },
    { "ComponentSideDisconnected", Link::direct, { toController, toComponent, offController, load, process } },
    { "ControllerSideDisconnected", Link::direct, { toController, toComponent, offComponent, load, process } },
    { "DisconnectedAndReconnected", Link::direct, { toController, toComponent, offController, offComponent, toController, toComponent, load, process } },
    { "ReconnectedComponentSideOnly", Link::direct, { toController, toComponent, offController, offComponent, toController, load, process } },
    { "ComponentTornDownFirst", Link::direct, { toController, toComponent, load, process }, true },
    { "ComponentTornDownFirstOneWay", Link::direct, { toController, load, process }, true },
    { "RelayedBothWays", Link::relayed, { toController, toComponent, load, process } },
    { "RelayedLoadBetweenTheTwoConnects", Link::relayed, { toController, load, toComponent, process } },
    { "RelayedLoadBetweenTheTwoConnectsControllerFirst", Link::relayed, { toComponent, load, toController, process } },
    { "RelayedComponentToControllerOnly", Link::relayed, { toController, load, process } },
    { "RelayedControllerToComponentOnly", Link::relayed, { toComponent, load, process } },
    { "RelayedControllerTerminatedWithoutADisconnect", Link::relayed, { toController, toComponent, terminated, load, process } },
    { "RelayedDisconnectedAndReconnected", Link::relayed, { toController, toComponent, offController, offComponent, toController, toComponent, load, process } },
    { "RelayedComponentTornDownFirst", Link::relayed, { toComponent, load, process }, true },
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
            rawhost::MemoryStream stream;
            return pair.component->getState (&stream) == kResultOk ? stream.bytes : rawhost::Bytes {};
        }();
        ASSERT_NE (before, loaded);

        auto* controllerPeer = c.link == Link::direct ? pair.controllerPoint : pair.toController.get();
        auto* componentPeer = c.link == Link::direct ? pair.componentPoint : pair.toComponent.get();

        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE ("step " + std::to_string (i));
            switch (c.steps[i])
            {
                case Step::componentConnects:     pair.componentPoint->connect (controllerPeer); break;
                case Step::controllerConnects:    pair.controllerPoint->connect (componentPeer); break;
                case Step::componentDisconnects:  pair.componentPoint->disconnect (controllerPeer); break;
                case Step::controllerDisconnects: pair.controllerPoint->disconnect (componentPeer); break;
                case Step::controllerTerminated:  pair.terminateController(); break;
                case Step::load:
                {
                    rawhost::MemoryStream stream (loaded);
                    EXPECT_EQ (pair.component->setState (&stream), kResultOk);
                    break;
                }
                case Step::process:
                {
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
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, ConnectionOrders, ::testing::ValuesIn (orderCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
