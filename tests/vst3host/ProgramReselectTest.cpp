// A host told that the plug-in changed its program (through the program list) answers by
// selecting that program itself, through the controller or with its next block. The program
// is then already current: selecting it again must not load it anew over what was changed
// since, and the host must not be told again of a program it selected itself.
#include "ChildProcess.h"
#include "HostEdits.h"

#include <gtest/gtest.h>

using namespace Steinberg;

namespace
{
enum class Route
{
    controller, ///< setParamNormalized, then the edits handed back with a block
    block       ///< the Program value in a block's input changes
};

struct ReselectCase
{
    const char* name;
    Route route;
};

const ReselectCase reselectCases[] = {
    { "ThroughTheController", Route::controller },
    { "InABlock", Route::block },
};

class SelectingTheCurrentProgramAgain : public ::testing::TestWithParam<ReselectCase> {};

TEST_P (SelectingTheCurrentProgramAgain, KeepsWhatChangedSinceAndIsNotAnnounced)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        constexpr int program = 5;
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->start());
        const auto programId = plugin->parameterId ("Program");
        const auto bypass0 = plugin->parameterId ("Band 1 bypass");
        const double programValue = static_cast<double> (program) / (rawhost::numPrograms - 1);

        rawhost::selectProgram (*plugin, program);
        auto first = rawhost::AudioBlock::stereo (256);
        rawhost::handBackEdits (*plugin, first);
        ASSERT_EQ (rawhost::processBlock (*plugin, first, false), kResultOk);

        // Program 5 leaves Band 1 unbypassed: a reload would put that back.
        auto edit = rawhost::AudioBlock::stereo (256);
        plugin->controller().setParamNormalized (bypass0, 1.0);
        edit.inputChanges.add (bypass0, 0, 1.0);
        ASSERT_EQ (rawhost::processBlock (*plugin, edit, false), kResultOk);
        const auto edited = plugin->getState().value_or (rawhost::Bytes {});
        ASSERT_EQ (rawhost::savedValue (edited, "bypass0"), 1.0);

        plugin->handler.edits.clear();
        auto again = rawhost::AudioBlock::stereo (256);
        if (c.route == Route::controller)
        {
            plugin->controller().setParamNormalized (programId, programValue);
            rawhost::handBackEdits (*plugin, again);
        }
        else
        {
            again.inputChanges.add (programId, 0, programValue);
        }
        ASSERT_EQ (rawhost::processBlock (*plugin, again, false), kResultOk);
        rawhost::letMessagesRun();

        const auto after = plugin->getState().value_or (rawhost::Bytes {});
        EXPECT_EQ (rawhost::stateXml (after), rawhost::stateXml (edited)) << "the program was loaded again";
        EXPECT_EQ (plugin->controller().getParamNormalized (bypass0), 1.0);
        EXPECT_EQ (plugin->controller().getParamNormalized (programId), programValue);
        EXPECT_TRUE (plugin->handler.programListChanges.empty()) << "the host's own selection was announced back";
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, SelectingTheCurrentProgramAgain, ::testing::ValuesIn (reselectCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
