// Edits and reports around a state load, as hosts make and apply them. A host restoring
// a project selects the program, then loads the state; the module reports the program's
// values as edits, which a host hands back with its next block. That must neither drop
// an edit the host itself makes in that block nor let the program's values land over the
// loaded state, even when a block whose changes the host built before it was told of the
// program's edits runs between the selection and the load. After a load the module also
// reports the loaded values; a host puts
// reports into its controller, which writes them into the plug-in while the transport
// stands still, so a report must carry what the processor holds when it is sent.
#include "ChildProcess.h"
#include "HostEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg;

namespace
{
constexpr auto none = std::numeric_limits<double>::quiet_NaN();

/** The saved state of an instance set up by `setUp`, made in an instance of its own. */
template <typename SetUp>
rawhost::Bytes stateMadeBy (SetUp&& setUp)
{
    auto source = rawhost::Plugin::loadOrFail();
    if (source == nullptr)
        return {};
    setUp (*source);
    return source->getState().value_or (rawhost::Bytes {});
}

/** True when the block's output differs from its input, i.e. it was not bypassed. */
bool wasProcessed (rawhost::AudioBlock& block)
{
    for (std::size_t c = 0; c < 2; ++c)
        for (int i = 0; i < block.length(); ++i)
            if (block.output (0, c)[i] != block.input (0, c)[i])
                return true;
    return false;
}

//==============================================================================
struct EditCase
{
    const char* name;
    bool blockBetween;     // a block without the program's edits runs before the load
    bool loadProgramFirst; // the program's own state is loaded before the one with the bypass
    bool handBack;         // the host hands the reported edits back with its first changes
    int quietBlocks;       // blocks without parameter changes before those
    bool playing;
    double automation;     // Band 1 bypass in the host's automation of that block, or none
    double expected;       // Band 1 bypass in the state saved after the block
    double automationBetween = none; // Band 1 bypass in the host's automation of the block between
};

void PrintTo (const EditCase& c, std::ostream* os) { *os << c.name; }

const EditCase editCases[] = {
    { "AutomationInTheFirstBlock", false, false, false, 0, false, 0.0, 0.0 },
    { "AutomationAfterThreeQuietBlocks", false, false, false, 3, false, 0.0, 0.0 },
    { "AutomationWhilePlaying", false, false, false, 0, true, 0.0, 0.0 },
    { "EditsHandedBackWithAutomation", false, false, true, 0, false, 0.0, 0.0 },
    { "EditsHandedBackWithAutomationWhilePlaying", false, false, true, 0, true, 0.0, 0.0 },
    { "EditsHandedBackAlone", false, false, true, 0, false, none, 1.0 },
    { "EditsHandedBackAloneWhilePlaying", false, false, true, 0, true, none, 1.0 },
    { "EditsHandedBackAfterTwoLoads", false, true, true, 0, false, none, 1.0 },
    { "EditsHandedBackAfterTwoLoadsWithAutomation", false, true, true, 0, false, 0.0, 0.0 },
    { "EditsHandedBackAfterABlockThatLackedThem", true, false, true, 0, false, none, 1.0 },
    { "EditsHandedBackAfterABlockThatLackedThemWhilePlaying", true, false, true, 0, true, none, 1.0 },
    { "EditsHandedBackAfterABlockThatLackedThemAndTwoLoads", true, true, true, 0, false, none, 1.0 },
    { "EditsHandedBackAfterABlockThatLackedThemWithAutomation", true, false, true, 0, false, 0.0, 0.0 },
    // The host's own value in that block is not the program's: the program's edit is still
    // outstanding, so the load must report its value after it.
    { "EditsHandedBackAfterABlockWithTheHostsOwnValue", true, false, true, 0, false, none, 1.0, 1.0 },
};

class EditsAfterAProgramAndALoad : public ::testing::TestWithParam<EditCase> {};

TEST_P (EditsAfterAProgramAndALoad, KeepTheHostsEditAndTheLoadedValues)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        // Program 5 leaves Band 1 unbypassed; the state to load has it bypassed.
        const auto programOnly = stateMadeBy ([] (rawhost::Plugin& p) { rawhost::selectProgram (p, 5); });
        const auto bypassed = stateMadeBy ([] (rawhost::Plugin& p)
        {
            rawhost::selectProgram (p, 5);
            p.controller().setParamNormalized (p.parameterId ("Band 1 bypass"), 1.0);
        });
        ASSERT_EQ (rawhost::savedValue (programOnly, "bypass0"), 0.0);
        ASSERT_EQ (rawhost::savedValue (bypassed, "bypass0"), 1.0);

        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->start());
        const auto bypass0 = plugin->parameterId ("Band 1 bypass");

        plugin->handler.edits.clear();
        rawhost::selectProgram (*plugin, 5);
        ASSERT_FALSE (plugin->handler.edits.empty()) << "the program's values are reported as edits";
        if (c.blockBetween)
        {
            // Its changes were built before the host was told of the program's edits.
            auto early = rawhost::AudioBlock::stereo (256);
            if (! std::isnan (c.automationBetween))
                early.inputChanges.add (bypass0, 0, c.automationBetween);
            ASSERT_EQ (rawhost::processBlock (*plugin, early, c.playing), kResultOk);
        }
        if (c.loadProgramFirst)
        {
            ASSERT_EQ (rawhost::restoreState (*plugin, programOnly), kResultOk);
        }
        ASSERT_EQ (rawhost::restoreState (*plugin, bypassed), kResultOk);

        for (int i = 0; i < c.quietBlocks; ++i)
        {
            auto quiet = rawhost::AudioBlock::stereo (256);
            quiet.data.inputParameterChanges = nullptr;
            ASSERT_EQ (rawhost::processBlock (*plugin, quiet, c.playing), kResultOk);
        }

        auto block = rawhost::AudioBlock::stereo (256);
        if (c.handBack)
            rawhost::handBackEdits (*plugin, block);
        if (! std::isnan (c.automation))
            block.inputChanges.add (bypass0, 0, c.automation);
        ASSERT_EQ (rawhost::processBlock (*plugin, block, c.playing), kResultOk);

        const auto saved = plugin->getState().value_or (rawhost::Bytes {});
        EXPECT_EQ (rawhost::savedValue (saved, "bypass0"), c.expected);
        if (std::isnan (c.automation))
        {
            EXPECT_EQ (rawhost::stateXml (saved), rawhost::stateXml (bypassed)) << "every loaded value stands";
        }
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, EditsAfterAProgramAndALoad, ::testing::ValuesIn (editCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
enum class Route
{
    automation, ///< in the first block's input changes
    controller  ///< setParamNormalized before the first block
};

struct ReportCase
{
    const char* name;
    const char* title;   // the parameter
    const char* stateId; // its ID in the saved state; none for the client's Bypass
    double loaded;       // its normalised value in the loaded state
    Route route;         // how the host then changes it
    double setTo;
};

void PrintTo (const ReportCase& c, std::ostream* os) { *os << c.name; }

// Input and Output run from -20.000003814697266 to 20.000003814697266 dB.
constexpr double gainStart = -20.000003814697266, gainSpan = 40.00000762939453;

const ReportCase reportCases[] = {
    { "InputAutomatedAfterALoad", "Input", "input", (3.5 - gainStart) / gainSpan, Route::automation, 0.9 },
    { "InputSetOnTheControllerAfterALoad", "Input", "input", (3.5 - gainStart) / gainSpan, Route::controller, 0.9 },
    { "OutputAutomatedAfterALoad", "Output", "output", 0.35, Route::automation, 0.6 },
    { "OutputSetOnTheControllerAfterALoad", "Output", "output", 0.35, Route::controller, 0.6 },
    { "BypassAutomatedOffAfterALoad", "Bypass", nullptr, 1.0, Route::automation, 0.0 },
    { "BypassSwitchedOffOnTheControllerAfterALoad", "Bypass", nullptr, 1.0, Route::controller, 0.0 },
};

class ReportsAfterALoad : public ::testing::TestWithParam<ReportCase> {};

TEST_P (ReportsAfterALoad, CarryWhatTheProcessorHolds)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        const auto loaded = stateMadeBy ([&] (rawhost::Plugin& p)
        {
            rawhost::selectProgram (p, 5);
            p.controller().setParamNormalized (p.parameterId (c.title), c.loaded);
        });
        if (c.stateId != nullptr)
        {
            ASSERT_NEAR ((rawhost::savedValue (loaded, c.stateId) - gainStart) / gainSpan, c.loaded, 1e-6);
        }

        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->start());
        const auto id = plugin->parameterId (c.title);
        ASSERT_EQ (rawhost::restoreState (*plugin, loaded), kResultOk);

        // The transport stands still throughout, so the controller writes into the plug-in.
        if (c.route == Route::controller)
            plugin->controller().setParamNormalized (id, c.setTo);

        for (int blockIndex = 0; blockIndex < 2; ++blockIndex)
        {
            SCOPED_TRACE (blockIndex == 0 ? "first block" : "second block");
            auto block = rawhost::AudioBlock::stereo (512);
            if (blockIndex == 0 && c.route == Route::automation)
                block.inputChanges.add (id, 0, c.setTo);
            ASSERT_EQ (rawhost::processBlock (*plugin, block, false), kResultOk);

            EXPECT_TRUE (wasProcessed (block)) << "the block was bypassed";
            if (const auto* reported = block.outputChanges.last (id))
            {
                EXPECT_NEAR (reported->value, c.setTo, 1e-6);
            }

            // A host shows what it automates on its controller too, then takes in the reports.
            if (blockIndex == 0 && c.route == Route::automation)
                plugin->controller().setParamNormalized (id, c.setTo);
            rawhost::applyReports (*plugin, block);
            rawhost::letMessagesRun();
        }

        EXPECT_NEAR (plugin->controller().getParamNormalized (id), c.setTo, 1e-6);
        if (c.stateId != nullptr)
        {
            const auto saved = plugin->getState().value_or (rawhost::Bytes {});
            EXPECT_NEAR ((rawhost::savedValue (saved, c.stateId) - gainStart) / gainSpan, c.setTo, 1e-6);
        }
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, ReportsAfterALoad, ::testing::ValuesIn (reportCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
//==============================================================================
// Hosts keep the values they are told in their own ways (doubles, floats, plain values, text
// with a few decimals), so an edit may come back not quite bit for bit. Within a float's
// precision it is the reported edit coming back, and no longer outstanding: otherwise every
// later load would report its value again. Another value is the host's own edit, and the
// program's stays outstanding.
struct HandBackCase
{
    const char* name;
    double (*handedBack) (double reported);
    bool outstanding; // the next load reports the loaded value again
};

void PrintTo (const HandBackCase& c, std::ostream* os) { *os << c.name; }

const HandBackCase handBackCases[] = {
    { "AsReported", [] (double v) { return v; }, false },
    { "AsAFloat", [] (double v) { return static_cast<double> (static_cast<float> (v)); }, false },
    { "TwoFloatStepsAway", [] (double v) { return static_cast<double> (std::nextafter (std::nextafter (static_cast<float> (v), 2.0f), 2.0f)); }, false },
    { "HalfAMillionthBelow", [] (double v) { return v - 5e-7; }, false },
    { "TwoMillionthsAbove", [] (double v) { return v + 2e-6; }, true },
    { "AnotherValue", [] (double v) { return v < 0.5 ? v + 0.01 : v - 0.01; }, true },
};

class ProgramEditsHandedBack : public ::testing::TestWithParam<HandBackCase> {};

TEST_P (ProgramEditsHandedBack, AreInWhenTheyMatchToAFloatsPrecision)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        const auto loaded = stateMadeBy ([] (rawhost::Plugin& p)
        {
            rawhost::selectProgram (p, 5);
            p.controller().setParamNormalized (p.parameterId ("Input"), 0.8);
        });

        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->start());
        const auto input = plugin->parameterId ("Input");

        plugin->handler.edits.clear();
        rawhost::selectProgram (*plugin, 5);
        auto block = rawhost::AudioBlock::stereo (256);
        bool reported = false;
        for (const auto& edit : plugin->handler.edits)
        {
            const auto value = edit.id == input ? c.handedBack (edit.value) : edit.value;
            if (edit.id == input)
            {
                reported = true;
                EXPECT_NE (edit.value, 0.8) << "the program's Input is not the loaded one";
                EXPECT_LE (std::abs (value - edit.value), c.outstanding ? 1.0 : 1e-6);
            }
            block.inputChanges.add (edit.id, 0, value);
        }
        ASSERT_TRUE (reported) << "the program's Input is reported as an edit";
        ASSERT_EQ (rawhost::processBlock (*plugin, block, false), kResultOk);

        plugin->handler.edits.clear();
        ASSERT_EQ (rawhost::restoreState (*plugin, loaded), kResultOk);
        bool reportedAgain = false;
        for (const auto& edit : plugin->handler.edits)
            if (edit.id == input)
            {
                reportedAgain = true;
                EXPECT_NEAR (edit.value, 0.8, 1e-6);
            }
        EXPECT_EQ (reportedAgain, c.outstanding);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, ProgramEditsHandedBack, ::testing::ValuesIn (handBackCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
