// Every entry point of the module's edit controller and of what it implements besides
// (unit info, MIDI mapping, channel context, connection point), handed what a hostile
// host may hand over: indices and ids the module never announced, null pointers,
// messages it never sent. Each such call is refused, never reported as done, and the
// child survives it; under ASan and UBSan nothing on the way reads outside an array
// or overflows.
#include "ChildProcess.h"
#include "EntryPoints.h"
#include "HostMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Steinberg;
using rawhost::as;
using rawhost::Beyond;
using rawhost::Plugin;
using rawhost::refused;

namespace
{
// as releases the reference its queryInterface added, so this reference borrows the controller's
// own and must not be released; it lives only as long as the plug-in, and it throws if the
// controller lacks IUnitInfo.
Vst::IUnitInfo& controllerUnits (Plugin& p) { return as<Vst::IUnitInfo> (p.controller()); }

// Asks for list index 0 afresh on each call. A refusal throws instead of returning the zero-filled
// info, so no check runs against a list id the module never gave.
Vst::ProgramListInfo programList (Plugin& p)
{
    Vst::ProgramListInfo info {};
    if (controllerUnits (p).getProgramListInfo (0, info) != kResultOk)
        throw std::runtime_error ("the module announces no program list");
    return info;
}

// getBusInfo's result is ignored: with no audio input bus, info stays zero and the count is 0, so
// the channel indices tried are -1, 0, 1, INT_MAX and INT_MIN.
int32 inputChannels (Plugin& p)
{
    Vst::BusInfo info {};
    p.component().getBusInfo (Vst::kAudio, Vst::kInput, 0, info);
    return info.channelCount;
}

//==============================================================================
struct IndexedEntry
{
    // Printed by PrintTo and used as the first half of the test name, so it must stay letters and
    // digits only.
    const char* name;
    int32 (*count) (Plugin&);          // how many the module announced
    tresult (*call) (Plugin&, int32);  // the entry point with one index beyond them
};

// gtest finds this by argument-dependent lookup and prints the entry's name in failure messages
// instead of its raw bytes.
void PrintTo (const IndexedEntry& e, std::ostream* os) { *os << e.name; }

// Each entry pairs an announced count with the call that takes an index against it. The program
// entries use the count of list 0 and reach the same list through programList again inside the
// call. GetUnitByBusChannel varies the channel on bus 0. GetMidiControllerAssignmentBus varies the
// bus on channel 0. With a count of 3, the five Beyond values give indices -1, 3, 4, INT_MAX and
// INT_MIN.
const IndexedEntry indexedEntries[] = {
    { "GetParameterInfo",
      [] (Plugin& p) { return p.controller().getParameterCount(); },
      [] (Plugin& p, int32 i) { Vst::ParameterInfo info {}; return p.controller().getParameterInfo (i, info); } },
    { "GetUnitInfo",
      [] (Plugin& p) { return controllerUnits (p).getUnitCount(); },
      [] (Plugin& p, int32 i) { Vst::UnitInfo info {}; return controllerUnits (p).getUnitInfo (i, info); } },
    { "ComponentGetUnitInfo",
      [] (Plugin& p) { return as<Vst::IUnitInfo> (p.component()).getUnitCount(); },
      [] (Plugin& p, int32 i) { Vst::UnitInfo info {}; return as<Vst::IUnitInfo> (p.component()).getUnitInfo (i, info); } },
    { "GetProgramListInfo",
      [] (Plugin& p) { return controllerUnits (p).getProgramListCount(); },
      [] (Plugin& p, int32 i) { Vst::ProgramListInfo info {}; return controllerUnits (p).getProgramListInfo (i, info); } },
    { "GetProgramName",
      [] (Plugin& p) { return programList (p).programCount; },
      [] (Plugin& p, int32 i) { Vst::String128 name {}; return controllerUnits (p).getProgramName (programList (p).id, i, name); } },
    { "GetProgramInfo",
      [] (Plugin& p) { return programList (p).programCount; },
      [] (Plugin& p, int32 i) { Vst::String128 value {}; return controllerUnits (p).getProgramInfo (programList (p).id, i, "name", value); } },
    { "HasProgramPitchNames",
      [] (Plugin& p) { return programList (p).programCount; },
      [] (Plugin& p, int32 i) { return controllerUnits (p).hasProgramPitchNames (programList (p).id, i); } },
    { "GetProgramPitchName",
      [] (Plugin& p) { return programList (p).programCount; },
      [] (Plugin& p, int32 i) { Vst::String128 name {}; return controllerUnits (p).getProgramPitchName (programList (p).id, i, 60, name); } },
    { "SetUnitProgramData",
      [] (Plugin& p) { return programList (p).programCount; },
      [] (Plugin& p, int32 i) { rawhost::MemoryStream data; return controllerUnits (p).setUnitProgramData (programList (p).id, i, &data); } },
    { "GetUnitByAudioInputBus",
      [] (Plugin& p) { return p.component().getBusCount (Vst::kAudio, Vst::kInput); },
      [] (Plugin& p, int32 i) { Vst::UnitID unit = 0; return controllerUnits (p).getUnitByBus (Vst::kAudio, Vst::kInput, i, 0, unit); } },
    { "GetUnitByAudioOutputBus",
      [] (Plugin& p) { return p.component().getBusCount (Vst::kAudio, Vst::kOutput); },
      [] (Plugin& p, int32 i) { Vst::UnitID unit = 0; return controllerUnits (p).getUnitByBus (Vst::kAudio, Vst::kOutput, i, 0, unit); } },
    { "GetUnitByEventInputBus",
      [] (Plugin& p) { return p.component().getBusCount (Vst::kEvent, Vst::kInput); },
      [] (Plugin& p, int32 i) { Vst::UnitID unit = 0; return controllerUnits (p).getUnitByBus (Vst::kEvent, Vst::kInput, i, 0, unit); } },
    { "GetUnitByBusChannel",
      inputChannels,
      [] (Plugin& p, int32 i) { Vst::UnitID unit = 0; return controllerUnits (p).getUnitByBus (Vst::kAudio, Vst::kInput, 0, i, unit); } },
    { "GetMidiControllerAssignmentBus",
      [] (Plugin& p) { return p.component().getBusCount (Vst::kEvent, Vst::kInput); },
      [] (Plugin& p, int32 i) { Vst::ParamID id = 0; return as<Vst::IMidiMapping> (p.controller()).getMidiControllerAssignment (i, 0, Vst::kCtrlVolume, id); } },
};

// The tuple lets Combine cross each of the 14 entries with each of the 5 Beyond positions, 70
// cases in all.
class ControllerIndices : public ::testing::TestWithParam<std::tuple<IndexedEntry, Beyond>> {};

TEST_P (ControllerIndices, BeyondWhatTheModuleAnnouncedAreRefused)
{
    // Named copies: a lambda may not capture structured bindings before C++20.
    const auto entry = std::get<0> (GetParam());
    const auto where = std::get<1> (GetParam());
    // The plug-in is loaded inside the block, so the count is read from a fresh instance before
    // the index is derived from it.
    RAWHOST_IN_CHILD ({
        auto plugin = Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        const auto count = entry.count (*plugin);
        const auto index = rawhost::indexBeyond (where, count);
        EXPECT_TRUE (refused (entry.call (*plugin, index))) << "index " << index << " of " << count;
        // Still answering.
        EXPECT_GT (plugin->controller().getParameterCount(), 0);
    });
}

// Names come out as, for example, GetProgramName_CountPlusOne. Both halves are letters and digits,
// and each pair is unique, as gtest requires.
INSTANTIATE_TEST_SUITE_P (Cases, ControllerIndices,
                          ::testing::Combine (::testing::ValuesIn (indexedEntries), ::testing::ValuesIn (rawhost::everyBeyond)),
                          [] (const auto& testCase) {
                              return std::string (std::get<0> (testCase.param).name) + "_" + rawhost::nameOf (std::get<1> (testCase.param));
                          });

//==============================================================================
/** Ids of the kinds the module uses that it never announced. */
std::vector<Vst::ParamID> unknownParameterIds (Plugin& p)
{
    // Every id the module announced, gathered so candidates can be checked against them.
    std::vector<Vst::ParamID> known;
    for (const auto& parameter : p.parameters())
        known.push_back (parameter.id);
    // These are candidates only: any the module did announce is dropped below. The max+1 candidate
    // lies just past the largest announced id. 0x7fffffff and 0x80000000 sit either side of the
    // signed 32-bit limit, and kNoParamId is the SDK's "no parameter" id.
    const Vst::ParamID candidates[] = { 0, 1, *std::max_element (known.begin(), known.end()) + 1, 0x6d636d00 /* 'mdm\0' */,
                                        0x7fffffff, 0x80000000, Vst::kNoParamId };
    std::vector<Vst::ParamID> unknown;
    for (auto id : candidates)
        if (std::find (known.begin(), known.end(), id) == known.end())
            unknown.push_back (id);
    return unknown;
}

// Candidates around the one announced list id, which is removed. Duplicates stay and only repeat a
// check. With a known id of 0 the list is -1, 1, 1, -1, INT_MAX, INT_MIN.
std::vector<Vst::ProgramListID> unknownProgramListIds (Plugin& p)
{
    const auto known = programList (p).id;
    std::vector<Vst::ProgramListID> unknown;
    for (Vst::ProgramListID id : { Vst::kNoProgramListId, 0, 1, known + 1, known - 1, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min() })
        if (id != known)
            unknown.push_back (id);
    return unknown;
}

struct CallCase
{
    const char* name;
    // Runs its own expectations against a plug-in loaded in the child, so one case's calls never
    // touch another's instance.
    void (*check) (Plugin&);
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const CallCase& c, std::ostream* os) { *os << c.name; }

// Each case feeds one family of entry points what the module never announced, then checks the call
// was refused or gave a harmless answer.
const CallCase callCases[] = {
    { "UnknownParameterIds", [] (Plugin& p) {
        auto& controller = p.controller();
        for (auto id : unknownParameterIds (p))
        {
            SCOPED_TRACE (id);
            // The calls that report a result must refuse. getParamNormalized has no result code,
            // so 0.0 is the answer expected for an unknown id. The two conversions return bare
            // doubles, so only their finiteness is checked.
            Vst::String128 text {};
            EXPECT_TRUE (refused (controller.getParamStringByValue (id, 0.5, text)));
            // A one-character text "1", ended by 0, that reads as a valid number, so any refusal
            // must come from the id alone.
            Vst::TChar number[] = { '1', 0 };
            Vst::ParamValue value = 0.25;
            EXPECT_TRUE (refused (controller.getParamValueByString (id, number, value)));
            EXPECT_TRUE (refused (controller.setParamNormalized (id, 0.5)));
            EXPECT_EQ (controller.getParamNormalized (id), 0.0);
            EXPECT_TRUE (std::isfinite (controller.normalizedParamToPlain (id, 0.5)));
            EXPECT_TRUE (std::isfinite (controller.plainParamToNormalized (id, 0.5)));
        }
    } },
    { "NullTextPointers", [] (Plugin& p) {
        for (const auto& parameter : p.parameters())
        {
            SCOPED_TRACE (parameter.title);
            // Prefilled and compared afterwards: a refused call must leave its output untouched.
            Vst::ParamValue value = 0.25;
            EXPECT_TRUE (refused (p.controller().getParamStringByValue (parameter.id, 0.5, nullptr)));
            EXPECT_TRUE (refused (p.controller().getParamValueByString (parameter.id, nullptr, value)));
            EXPECT_EQ (value, 0.25);
        }
    } },
    { "NaNIsNotTakenAsAValue", [] (Plugin& p) {
        for (const auto& parameter : p.parameters())
        {
            SCOPED_TRACE (parameter.title);
            EXPECT_TRUE (refused (p.controller().setParamNormalized (parameter.id, std::numeric_limits<double>::quiet_NaN())));
            // Setting the default right after the NaN must still succeed, so the refusal left the
            // parameter usable.
            EXPECT_EQ (p.controller().setParamNormalized (parameter.id, parameter.defaultValue), kResultOk);
        }
    } },
    { "UnknownProgramLists", [] (Plugin& p) {
        auto& units = controllerUnits (p);
        for (auto id : unknownProgramListIds (p))
        {
            SCOPED_TRACE (id);
            // Program index 0 lies within the announced list, so only the list id is wrong in
            // every call below.
            Vst::String128 text {};
            rawhost::MemoryStream data;
            EXPECT_TRUE (refused (units.getProgramName (id, 0, text)));
            EXPECT_TRUE (refused (units.getProgramInfo (id, 0, "name", text)));
            EXPECT_TRUE (refused (units.hasProgramPitchNames (id, 0)));
            EXPECT_TRUE (refused (units.getProgramPitchName (id, 0, 60, text)));
            EXPECT_TRUE (refused (units.setUnitProgramData (id, 0, &data)));
        }
    } },
    { "NullProgramTexts", [] (Plugin& p) {
        auto& units = controllerUnits (p);
        // The announced list and its program 0, so the null pointer is the only thing wrong in
        // each call.
        const auto list = programList (p).id;
        EXPECT_TRUE (refused (units.getProgramName (list, 0, nullptr)));
        EXPECT_TRUE (refused (units.getProgramInfo (list, 0, nullptr, nullptr)));
        EXPECT_TRUE (refused (units.getProgramPitchName (list, 0, 60, nullptr)));
        EXPECT_TRUE (refused (units.setUnitProgramData (list, 0, nullptr)));
    } },
    { "UnknownUnitsAndMediaTypes", [] (Plugin& p) {
        auto& units = controllerUnits (p);
        Vst::UnitInfo root {};
        ASSERT_EQ (units.getUnitInfo (0, root), kResultOk);
        // With no selection made, the selected unit must be the first unit announced.
        EXPECT_EQ (units.getSelectedUnit(), root.id) << "a unit the module announced";
        for (Vst::UnitID unit : { -2, 12345, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min() })
            EXPECT_TRUE (refused (units.selectUnit (unit))) << unit;
        Vst::UnitID found = 0;
        // The SDK's media types are kAudio and kEvent (0 and 1), and its directions are kInput and
        // kOutput (0 and 1), so -1, 2 and INT_MAX lie outside both.
        for (Vst::MediaType type : { -1, 2, std::numeric_limits<int32>::max() })
            EXPECT_TRUE (refused (units.getUnitByBus (type, Vst::kInput, 0, 0, found))) << "media type " << type;
        for (Vst::BusDirection direction : { -1, 2, std::numeric_limits<int32>::max() })
            EXPECT_TRUE (refused (units.getUnitByBus (Vst::kAudio, direction, 0, 0, found))) << "direction " << direction;
        // The same call with valid arguments must succeed, so the refusals above came from the bad
        // media types and directions alone.
        EXPECT_EQ (units.getUnitByBus (Vst::kAudio, Vst::kInput, 0, 0, found), kResultOk) << "the main input's first channel";
        EXPECT_EQ (found, root.id);
    } },
    { "MidiMappingOutsideMidi", [] (Plugin& p) {
        auto& mapping = as<Vst::IMidiMapping> (p.controller());
        // MIDI channels run 0 to 15, and controller numbers lie below kCountCtrlNumber. Every
        // value tried falls outside its range, while bus 0 stays valid.
        for (int16 channel : { int16 (-1), int16 (16), std::numeric_limits<int16>::max(), std::numeric_limits<int16>::min() })
            for (int16 controller : { int16 (-1), int16 (Vst::kCountCtrlNumber), std::numeric_limits<int16>::max(), std::numeric_limits<int16>::min() })
            {
                Vst::ParamID id = 0;
                EXPECT_TRUE (refused (mapping.getMidiControllerAssignment (0, channel, controller, id)))
                    << "channel " << channel << ", controller " << controller;
            }
    } },
    { "StatesWithoutStreams", [] (Plugin& p) {
        auto& controller = p.controller();
        EXPECT_TRUE (refused (controller.setComponentState (nullptr)));
        EXPECT_TRUE (refused (controller.setState (nullptr)));
        EXPECT_TRUE (refused (controller.getState (nullptr)));
        // Four bytes that no getState of the module wrote, so setState must refuse them rather
        // than read past them.
        rawhost::MemoryStream garbage ({ 0xde, 0xad, 0xbe, 0xef });
        EXPECT_TRUE (refused (controller.setState (&garbage)));
    } },
    { "NoComponentHandler", [] (Plugin& p) {
        // A host may take its handler away; the controller then reports edits to nobody.
        auto& controller = p.controller();
        // With no handler, each setParamNormalized below must neither crash nor call out. Their
        // results are ignored. The handler is then handed back.
        EXPECT_EQ (controller.setComponentHandler (nullptr), kResultOk);
        for (const auto& parameter : p.parameters())
            controller.setParamNormalized (parameter.id, 1.0);
        EXPECT_EQ (controller.setComponentHandler (&p.handler), kResultOk);
    } },
    { "UnknownViews", [] (Plugin& p) {
        // Only null is expected: empty, suffixed and differently cased names never match the SDK's
        // "editor" view type.
        for (const char* name : { static_cast<const char*> (nullptr), "", "editorx", "Editor", "wrapper" })
            EXPECT_EQ (p.controller().createView (name), nullptr) << (name != nullptr ? name : "null");
    } },
    { "EditController2", [] (Plugin& p) {
        auto& controller = as<Vst::IEditController2> (p.controller());
        // The SDK's knob modes are kCircularMode, kRelativCircularMode and kLinearMode (0 to 2),
        // so 3 is the first value beyond them.
        for (Vst::KnobMode mode : { -1, 3, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::min() })
            EXPECT_TRUE (refused (controller.setKnobMode (mode))) << mode;
        // A valid mode must still be accepted after the refusals.
        EXPECT_EQ (controller.setKnobMode (Vst::kLinearMode), kResultOk);
        EXPECT_TRUE (refused (controller.openHelp (true))) << "the module has no help";
        EXPECT_TRUE (refused (controller.openAboutBox (true))) << "nor an about box";
    } },
    { "ChannelContextWithoutAttributes", [] (Plugin& p) {
        auto& listener = as<Vst::ChannelContext::IInfoListener> (p.controller());
        EXPECT_TRUE (refused (listener.setChannelContextInfos (nullptr)));
    } },
    { "ControllerConnectionPoint", [] (Plugin& p) {
        auto& point = as<Vst::IConnectionPoint> (p.controller());
        // An id the controller does not handle, so notify must refuse it.
        rawhost::HostMessage stranger ("stranger");
        EXPECT_TRUE (refused (point.connect (nullptr)));
        EXPECT_TRUE (refused (point.disconnect (nullptr)));
        EXPECT_TRUE (refused (point.notify (nullptr)));
        EXPECT_TRUE (refused (point.notify (&stranger)));
        // A message with a null id, which the controller must refuse rather than compare.
        rawhost::HostMessage noId (nullptr);
        EXPECT_TRUE (refused (point.notify (&noId)));
        // Built with false, this message is the one named textWithoutAttributes; notify must
        // refuse it.
        rawhost::HostMessage textWithoutAttributes ("TextMessage", false);
        EXPECT_TRUE (refused (point.notify (&textWithoutAttributes)));
    } },
    { "ComponentConnectionPoint", [] (Plugin& p) {
        auto& point = as<Vst::IConnectionPoint> (p.component());
        auto& controllerPoint = as<Vst::IConnectionPoint> (p.controller());
        EXPECT_TRUE (refused (point.connect (nullptr)));
        EXPECT_TRUE (refused (point.notify (nullptr)));
        rawhost::HostMessage stranger ("stranger");
        EXPECT_TRUE (refused (point.notify (&stranger)));

        // A peer it was never connected to is not disconnected.
        rawhost::HostMessage noAttributes ("JuceVST3EditController", false);
        // A null peer is refused as well.
        EXPECT_TRUE (refused (point.disconnect (nullptr)));

        // Unconnected, the component waits for the controller's introduction; what is not
        // one is no reason to take an integer for the controller's address.
        EXPECT_EQ (point.disconnect (&controllerPoint), kResultOk);
        // After the disconnect, a message with the introduction's id but no attributes must not be
        // taken as one.
        EXPECT_TRUE (refused (point.notify (&noAttributes)));
        rawhost::HostMessage smallNumber ("JuceVST3EditController");
        // A small integer is no live controller's address, so taking it would mean reading through
        // a made-up pointer.
        smallNumber.attributes.ints["JuceVST3EditController"] = 16;
        EXPECT_TRUE (refused (point.notify (&smallNumber)));
        rawhost::HostMessage hostObject ("JuceVST3EditController");
        // The address of a live host object that is not a controller must be refused just like the
        // small integer.
        hostObject.attributes.ints["JuceVST3EditController"] = static_cast<int64> (reinterpret_cast<std::intptr_t> (&p.handler));
        EXPECT_TRUE (refused (point.notify (&hostObject)));
        // Reconnecting restores the pair, so the block below checks that the refusals left it
        // working.
        EXPECT_EQ (point.connect (&controllerPoint), kResultOk);

        // Still one working pair.
        ASSERT_TRUE (p.start());
        // 256 stereo frames of filled input. A finite output peak shows processing went on after
        // the refused notifications.
        auto block = rawhost::AudioBlock::stereo (256);
        block.fillInputs();
        EXPECT_EQ (p.processor().process (block.data), kResultOk);
        EXPECT_TRUE (std::isfinite (block.outputPeak()));
    } },
};

// Each of the 14 CallCases becomes one test.
class ControllerCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P (ControllerCalls, WithWhatTheModuleNeverAnnouncedAreRefused)
{
    // Bound by reference, since GetParam's value outlives the test body; the macro runs the check
    // with the plug-in it loads.
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        c.check (*plugin);
    });
}

// The case names alone serve as test names, as each is letters only and unique.
INSTANTIATE_TEST_SUITE_P (Cases, ControllerCalls, ::testing::ValuesIn (callCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
