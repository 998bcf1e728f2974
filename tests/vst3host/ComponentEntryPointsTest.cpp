// The component's and the audio processor's entry points, called with every kind of
// figure a host could hand them that the module never announced: media types, bus
// directions and indices, arrangements and their counts, sample sizes and rates, and
// null pointers. Each is refused (never reported as success), nothing crashes or
// trips the sanitizers, and the instance then processes an ordinary block as before.
#include "ChildProcess.h"
#include "RawHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace Steinberg;

namespace
{
// Media types the module never announces. The SDK's types are 0 (audio) and 1 (event), so -1 and 2
// sit just outside them and the int32 extremes test sign and overflow handling. Every call that
// takes one of these must be refused.
const Vst::MediaType hostileTypes[] = { -1, 2, INT_MAX, INT_MIN };
// Bus directions outside the SDK's 0 (input) and 1 (output), chosen the same way as the media
// types above.
const Vst::BusDirection hostileDirections[] = { -1, 2, INT_MAX, INT_MIN };
// Bus indices to try against the one audio bus the module has in each direction (the counts at the
// end of the bus-count case confirm this). Index 0 is the only valid one; 1 and 2 are the first
// indices past it.
const int32 hostileIndices[] = { -1, 1, 2, INT_MAX, INT_MIN };
// Only bit 63 of the 64-bit speaker mask set. The arrangement cases combine it with real layouts,
// and every arrangement that carries it must be refused.
constexpr Vst::SpeakerArrangement topBit = 1ull << 63;

/** The instance still processes: setup, activation and an ordinary stereo block give
    finite sound. */
void expectOrdinaryBlockWorks (rawhost::Plugin& plugin)
{
    // Uses ASSERT rather than EXPECT, so a failed start returns from this helper before anything
    // processes with an instance that was never set up.
    ASSERT_TRUE (plugin.start (48000.0, 512));
    auto block = rawhost::AudioBlock::stereo (512);
    block.fillInputs (0.5f);
    // The block runs through the processor's own process call, not through a helper, so the return
    // code checked here is the module's own answer.
    EXPECT_EQ (plugin.processor().process (block.data), kResultOk);
    const auto peak = block.outputPeak();
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.0f) << "a sine in gives sound out";
    EXPECT_LT (peak, 100.0f) << "every output sample was written";
}

/** The component's IUnitInfo (the client serves the same units there as on the controller). */
struct ComponentUnits
{
    // EXPECT is used because a constructor cannot return through ASSERT. On failure the pointer
    // stays null, so every case that uses this checks units for null before calling through it.
    explicit ComponentUnits (rawhost::Plugin& plugin)
    {
        void* object = nullptr;
        EXPECT_EQ (plugin.component().queryInterface (Vst::IUnitInfo::iid, &object), kResultOk);
        units = static_cast<Vst::IUnitInfo*> (object);
    }
    // Gives back the one reference that the successful queryInterface added. Nothing is released
    // when the query failed.
    ~ComponentUnits() { if (units != nullptr) units->release(); }
    // Lets the cases write units->getUnitCount() as if they held the interface itself.
    Vst::IUnitInfo* operator->() const { return units; }
    Vst::IUnitInfo* units = nullptr;
};

/** Attributes that answer every integer asked for with one figure. */
class OneIntegerAttributes final : public rawhost::HostObject<Vst::IAttributeList>
{
public:
    // The figure is kept and handed back unchanged by getInt.
    explicit OneIntegerAttributes (int64 v) : value (v) {}
    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    // Whatever attribute ID is asked for, the answer is this figure and success. So any integer
    // the component reads from the message is the hostile one.
    tresult PLUGIN_API getInt (AttrID, int64& v) override { v = value; return kResultTrue; }
    // Every other getter and setter refuses, so only integer reads can bring a value into the
    // component.
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    int64 value;
};

/** A message with the given attribute list, or none (a host's own messages may have none). */
class Message final : public rawhost::HostObject<Vst::IMessage>
{
public:
    // The attribute list is not owned here and may be null. That lets a case send a message with
    // no attributes at all.
    explicit Message (Vst::IAttributeList* a) : attributes (a) {}
    // Every message reports this one fixed ID. The setter below ignores its argument, so the ID
    // cannot change.
    FIDString PLUGIN_API getMessageID() override { return "JuceVST3EditController"; }
    void PLUGIN_API setMessageID (FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    Vst::IAttributeList* attributes;
};

/** Disconnects the component from its controller (it then reads a controller from the
    next message it gets), hands it the message, and connects it back. */
tresult notifyUnconnected (rawhost::Plugin& plugin, Vst::IMessage* message)
{
    void* object = nullptr;
    // When the component offers no connection point, the failure is recorded and kInternalError is
    // returned. A caller expecting kResultFalse then fails as well.
    if (plugin.component().queryInterface (Vst::IConnectionPoint::iid, &object) != kResultOk)
    {
        ADD_FAILURE() << "the component is no connection point";
        return kInternalError;
    }
    auto* component = static_cast<Vst::IConnectionPoint*> (object);
    void* controller = nullptr;
    // The result of this query is not checked. If it fails, controller stays null, and disconnect
    // and connect below receive null.
    plugin.controller().queryInterface (Vst::IConnectionPoint::iid, &controller);

    // Disconnects first, so notify runs while the component has no controller, which is the state
    // the helper's description requires.
    component->disconnect (static_cast<Vst::IConnectionPoint*> (controller));
    const auto result = component->notify (message);
    // Connects back before returning, so the ordinary block the test runs afterwards finds the
    // same wiring as before the case.
    component->connect (static_cast<Vst::IConnectionPoint*> (controller));
    // Each successful queryInterface added one reference, and each is given back here.
    if (controller != nullptr)
        static_cast<Vst::IConnectionPoint*> (controller)->release();
    component->release();
    return result;
}

// One named case. Its calls run against a freshly loaded instance; afterwards the test body checks
// the layout and an ordinary block.
struct EntryCase
{
    const char* name;
    std::function<void (rawhost::Plugin&)> calls; // checks the result of every call it makes
};

// Googletest prints the parameter through this, showing the case name instead of a byte dump of
// the struct.
void PrintTo (const EntryCase& c, std::ostream* os) { *os << c.name; }

const EntryCase entryCases[] = {
    { "ControllerClassIdIntoNull", [] (auto& p) {
          // A null buffer must be refused as an invalid argument. The real buffer that follows
          // must still succeed, which shows the null check left the ordinary path intact.
          EXPECT_EQ (p.component().getControllerClassId (nullptr), kInvalidArgument);
          TUID id {};
          EXPECT_EQ (p.component().getControllerClassId (id), kResultOk); } },
    { "InterfaceQueriesWithNulls", [] (auto& p) {
          void* object = &p;
          // The three calls pass a null interface ID and then a null out-pointer, once on the
          // component and once on the processor. Only the result codes are checked.
          EXPECT_EQ (p.component().queryInterface (nullptr, &object), kInvalidArgument);
          EXPECT_EQ (p.component().queryInterface (Vst::IAudioProcessor::iid, nullptr), kInvalidArgument);
          EXPECT_EQ (p.processor().queryInterface (Vst::IComponent::iid, nullptr), kInvalidArgument); } },
    { "IoModes", [] (auto& p) {
          // Every mode must be refused, the SDK's own 0 to 2 included, because the component takes
          // no I/O mode at all.
          for (Vst::IoMode mode : { -1, 0, 1, 2, INT_MAX, INT_MIN })
              EXPECT_NE (p.component().setIoMode (mode), kResultOk) << mode; } },
    { "BusCountsOfUnknownTypesAndDirections", [] (auto& p) {
          // The hostile types are crossed with both the real and the hostile directions, and each
          // pairing must count zero buses.
          for (auto type : hostileTypes)
              for (Vst::BusDirection dir : { (int32) Vst::kInput, (int32) Vst::kOutput, -1, 2 })
                  EXPECT_EQ (p.component().getBusCount (type, dir), 0) << type << ", " << dir;
          for (auto dir : hostileDirections)
          {
              EXPECT_EQ (p.component().getBusCount (Vst::kAudio, dir), 0) << dir;
              EXPECT_EQ (p.component().getBusCount (Vst::kEvent, dir), 0) << dir;
          }
          // After all the hostile queries, the real counts are still one audio bus in and one out.
          EXPECT_EQ (p.component().getBusCount (Vst::kAudio, Vst::kInput), 1);
          EXPECT_EQ (p.component().getBusCount (Vst::kAudio, Vst::kOutput), 1); } },
    { "BusInfoOfUnannouncedBuses", [] (auto& p) {
          // One BusInfo is reused across every call. Only the last, successful call's contents are
          // read.
          Vst::BusInfo info {};
          for (auto type : hostileTypes)
              EXPECT_EQ (p.component().getBusInfo (type, Vst::kInput, 0, info), kResultFalse) << type;
          for (auto dir : hostileDirections)
              for (Vst::MediaType type : { Vst::kAudio, Vst::kEvent })
                  EXPECT_EQ (p.component().getBusInfo (type, dir, 0, info), kResultFalse) << type << ", " << dir;
          for (auto index : hostileIndices)
              for (auto dir : { Vst::kInput, Vst::kOutput })
              {
                  EXPECT_EQ (p.component().getBusInfo (Vst::kAudio, dir, index, info), kResultFalse) << dir << ", " << index;
                  EXPECT_EQ (p.component().getBusInfo (Vst::kEvent, dir, index, info), kResultFalse) << dir << ", " << index;
              }
          // Index 0 is the only valid index, but with no event buses at all, event input 0 must
          // still be refused.
          EXPECT_EQ (p.component().getBusInfo (Vst::kEvent, Vst::kInput, 0, info), kResultFalse) << "no event buses";
          // ASSERT here means the fields below are read only after the call filled them. The
          // stereo output has 2 channels.
          ASSERT_EQ (p.component().getBusInfo (Vst::kAudio, Vst::kOutput, 0, info), kResultTrue);
          EXPECT_EQ (info.direction, Vst::kOutput);
          EXPECT_EQ (info.channelCount, 2); } },
    { "RoutingInfo", [] (auto& p) {
          // The fields in order are mediaType, busIndex and channel, set to -1, INT_MAX and
          // INT_MIN. Any answer other than kResultOk passes.
          Vst::RoutingInfo in { -1, INT_MAX, INT_MIN }, out {};
          EXPECT_NE (p.component().getRoutingInfo (in, out), kResultOk); } },
    { "ActivateUnannouncedBuses", [] (auto& p) {
          // Each hostile bus is both deactivated (0) and activated (1), and both requests must be
          // refused.
          for (TBool state : { 0, 1 })
          {
              for (auto type : hostileTypes)
                  EXPECT_EQ (p.component().activateBus (type, Vst::kOutput, 0, state), kResultFalse) << type;
              for (auto dir : hostileDirections)
                  for (Vst::MediaType type : { Vst::kAudio, Vst::kEvent })
                      EXPECT_EQ (p.component().activateBus (type, dir, 0, state), kResultFalse) << type << ", " << dir;
              for (auto index : hostileIndices)
                  for (auto dir : { Vst::kInput, Vst::kOutput })
                      EXPECT_EQ (p.component().activateBus (Vst::kAudio, dir, index, state), kResultFalse) << dir << ", " << index;
          } } },
    { "ActivationRepeatedAndOutOfOrder", [] (auto& p) {
          // Deactivates while already inactive, activates twice, then activates with 255, which as
          // a TBool is true like any non-zero value. setProcessing(2) is likewise true. Every call
          // must succeed, and the sequence ends inactive and not processing, so the test body's
          // start begins from a clean state.
          EXPECT_EQ (p.component().setActive (false), kResultOk);
          EXPECT_EQ (p.component().setActive (true), kResultOk);
          EXPECT_EQ (p.component().setActive (true), kResultOk);
          EXPECT_EQ (p.component().setActive (255), kResultOk);
          EXPECT_EQ (p.processor().setProcessing (2), kResultOk);
          EXPECT_EQ (p.component().setActive (false), kResultOk);
          EXPECT_EQ (p.component().setActive (false), kResultOk);
          EXPECT_EQ (p.processor().setProcessing (false), kResultOk); } },
    // Some hosts switch buses while the instance is active.
    { "BusesSwitchedWhileActive", [] (auto& p) {
          // Sets up and activates first, so the bus switches below happen while the instance is
          // active.
          ASSERT_TRUE (p.start (48000.0, 512));
          // Deactivates the buses and then activates them again, so the loop ends with both buses
          // on, as the later layout check expects.
          for (TBool state : { 0, 1 })
          {
              EXPECT_EQ (p.component().activateBus (Vst::kAudio, Vst::kOutput, 0, state), kResultTrue);
              EXPECT_EQ (p.component().activateBus (Vst::kAudio, Vst::kInput, 0, state), kResultTrue);
              auto block = rawhost::AudioBlock::stereo (512);
              block.fillInputs (0.5f);
              // The return code of process is not checked here. Only finite output is required
              // while the buses change under the active instance.
              p.processor().process (block.data);
              EXPECT_TRUE (std::isfinite (block.outputPeak()));
          }
          // Stops the instance so the test body's start can set it up afresh.
          p.stop(); } },
    { "StateWithNullStreams", [] (auto& p) {
          // Both state calls must refuse a null stream as an invalid argument rather than read or
          // write through it.
          EXPECT_EQ (p.component().setState (nullptr), kInvalidArgument);
          EXPECT_EQ (p.component().getState (nullptr), kInvalidArgument); } },
    { "NotifiedWithoutAttributes", [] (auto& p) {
          // Sends a message with a null attribute list, then a null message. The results are
          // ignored; the instance must only come through unharmed.
          Message message (nullptr);
          notifyUnconnected (p, &message);
          notifyUnconnected (p, nullptr); } },
    // Only the address of a controller of the module's own is taken from a message.
    { "NotifiedOfControllersThatAreNone", [] (auto& p) {
          // None of these figures is the address of a controller the module made, so each must be
          // refused and none taken as a controller.
          for (int64 address : { (int64) 0x1234, (int64) -1, (int64) 8, std::numeric_limits<int64>::min() })
          {
              OneIntegerAttributes attributes (address);
              Message message (&attributes);
              // The figure is printed in hex when an expectation fails.
              EXPECT_EQ (notifyUnconnected (p, &message), kResultFalse) << std::hex << address;
          } } },
    // Arrangements: speakers the framework cannot convert, more buses than the
    // processor has (refused by the framework, which said so as kResultOk), counts
    // without arrays. None changes the layout.
    { "ArrangementsWithTheTopBit", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          // Arrangements carrying the top bit, alone or with stereo, plus every bit set, bit 40
          // and bit 62. Each is tried on the input side and then on the output side.
          for (Vst::SpeakerArrangement hostile : { topBit, topBit | Vst::SpeakerArr::kStereo, ~0ull, topBit | 1ull << 40, 1ull << 40, 1ull << 62 })
          {
              EXPECT_EQ (p.processor().setBusArrangements (&hostile, 1, &stereo, 1), kResultFalse) << std::hex << hostile;
              EXPECT_EQ (p.processor().setBusArrangements (&stereo, 1, &hostile, 1), kResultFalse) << std::hex << hostile;
          } } },
    { "MoreArrangementsThanBuses", [] (auto& p) {
          // The fourth entry carries the top bit. With counts up to 4 it would be read only if the
          // processor went past its single bus on each side.
          Vst::SpeakerArrangement four[] = { Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, topBit };
          EXPECT_EQ (p.processor().setBusArrangements (four, 4, four, 4), kResultFalse);
          EXPECT_EQ (p.processor().setBusArrangements (four, 2, four, 1), kResultFalse);
          EXPECT_EQ (p.processor().setBusArrangements (four, 1, four, 2), kResultFalse);
          // INT_MAX counts over a four-entry array must be refused before any entry past the end
          // is read.
          EXPECT_EQ (p.processor().setBusArrangements (four, INT_MAX, four, INT_MAX), kResultFalse);
          EXPECT_EQ (p.processor().setBusArrangements (four, 1, four, INT_MAX), kResultFalse); } },
    { "ArrangementCountsWithoutArrays", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          // Null arrays with positive counts, and negative counts with real arrays, must all be
          // refused as invalid arguments.
          EXPECT_EQ (p.processor().setBusArrangements (nullptr, 1, &stereo, 1), kInvalidArgument);
          EXPECT_EQ (p.processor().setBusArrangements (&stereo, 1, nullptr, INT_MAX), kInvalidArgument);
          EXPECT_EQ (p.processor().setBusArrangements (&stereo, INT_MIN, &stereo, -1), kInvalidArgument); } },
    { "ArrangementsOfUnannouncedBuses", [] (auto& p) {
          for (auto dir : hostileDirections)
          {
              Vst::SpeakerArrangement arrangement = 7;
              // Only the result code is checked. The preset 7 in arrangement is not examined
              // afterwards.
              EXPECT_EQ (p.processor().getBusArrangement (dir, 0, arrangement), kResultFalse) << dir;
          }
          for (auto index : hostileIndices)
              for (auto dir : { Vst::kInput, Vst::kOutput })
              {
                  Vst::SpeakerArrangement arrangement = 7;
                  EXPECT_EQ (p.processor().getBusArrangement (dir, index, arrangement), kResultFalse) << dir << ", " << index;
              } } },
    { "UnitsOfUnannouncedIndices", [] (auto& p) {
          ComponentUnits units (p);
          ASSERT_NE (units.units, nullptr);
          // The count comes from the module itself. Index count is then the first index past the
          // end, and count + 1 the next.
          const auto count = units->getUnitCount();
          ASSERT_GE (count, 1);
          Vst::UnitInfo info {};
          EXPECT_EQ (units->getUnitInfo (0, info), kResultTrue);
          // The test expects -1, count, count + 1 and both int32 extremes to be refused. For
          // example, with 1 unit, indices 1 and 2 are refused.
          for (int32 index : { -1, count, count + 1, INT_MAX, INT_MIN })
              EXPECT_EQ (units->getUnitInfo (index, info), kResultFalse) << index; } },
    { "ProgramNamesOfUnannouncedListsAndPrograms", [] (auto& p) {
          ComponentUnits units (p);
          ASSERT_NE (units.units, nullptr);
          // The module serves exactly one program list. Its info supplies the ID and program count
          // used below.
          ASSERT_EQ (units->getProgramListCount(), 1);
          Vst::ProgramListInfo list {};
          ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
          // Index 1 is the first index past the single list.
          for (int32 index : { -1, 1, INT_MAX, INT_MIN })
          {
              Vst::ProgramListInfo other {};
              EXPECT_EQ (units->getProgramListInfo (index, other), kResultFalse) << index;
          }
          Vst::String128 name {};
          EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
          // A null name buffer is refused as an invalid argument, even for a valid list and
          // program.
          EXPECT_EQ (units->getProgramName (list.id, 0, nullptr), kInvalidArgument);
          // list.programCount is the first program index past the end. The other figures bracket
          // it and the int32 range.
          for (int32 index : { -1, list.programCount, list.programCount + 1, INT_MAX, INT_MIN })
              EXPECT_EQ (units->getProgramName (list.id, index, name), kResultFalse) << index;
          // kNoProgramListId (-1) and IDs other than the list's own must not name any program.
          for (Vst::ProgramListID id : { Vst::kNoProgramListId, list.id + 1, 0 })
              EXPECT_EQ (units->getProgramName (id, 0, name), kResultFalse) << id; } },
    { "UnitsOfUnannouncedBuses", [] (auto& p) {
          ComponentUnits units (p);
          ASSERT_NE (units.units, nullptr);
          // Preset to 77, so the check below shows the call really wrote the root unit.
          Vst::UnitID unit = 77;
          // Channel 1 of the stereo input bus 0 is valid and belongs to the root unit.
          EXPECT_EQ (units->getUnitByBus (Vst::kAudio, Vst::kInput, 0, 1, unit), kResultOk);
          EXPECT_EQ (unit, Vst::kRootUnitId);
          for (auto type : hostileTypes)
              EXPECT_EQ (units->getUnitByBus (type, Vst::kInput, 0, 0, unit), kResultFalse) << type;
          for (auto dir : hostileDirections)
              EXPECT_EQ (units->getUnitByBus (Vst::kAudio, dir, 0, 0, unit), kResultFalse) << dir;
          for (auto index : hostileIndices)
          {
              EXPECT_EQ (units->getUnitByBus (Vst::kAudio, Vst::kOutput, index, 0, unit), kResultFalse) << "bus " << index;
              // The channel index is varied. When the index is 1 it is replaced by 2, because
              // channel 1 is valid on a stereo bus.
              EXPECT_EQ (units->getUnitByBus (Vst::kAudio, Vst::kOutput, 0, index == 1 ? 2 : index, unit), kResultFalse) << "channel " << index;
          }
          EXPECT_EQ (units->getUnitByBus (Vst::kEvent, Vst::kInput, 0, 0, unit), kResultFalse) << "no event buses"; } },
    { "SampleSizes", [] (auto& p) {
          // 32-bit samples are the only size accepted. 64-bit and made-up sizes must be refused.
          EXPECT_EQ (p.processor().canProcessSampleSize (Vst::kSample32), kResultTrue);
          for (int32 size : { (int32) Vst::kSample64, -1, 2, INT_MAX, INT_MIN })
              EXPECT_EQ (p.processor().canProcessSampleSize (size), kResultFalse) << size; } },
    // A rate that is not finite and positive is refused and the last good set-up
    // stays: the infinite tail is still measured in it.
    { "SampleRatesThatAreNotFiniteAndPositive", [] (auto& p) {
          // A good set-up is made first, so the infinite tail below is still measured in it after
          // each refusal.
          ASSERT_EQ (p.setup (48000.0, 256), kResultOk);
          // -0.0 compares equal to 0.0, and the negative smallest denormal is non-zero but below
          // zero. Neither is positive, so both must be refused along with NaN and the infinities.
          for (double rate : { 0.0, -0.0, -1.0, -48000.0, std::nan (""), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::denorm_min() })
          {
              EXPECT_EQ (p.setup (rate, 512), kResultFalse) << rate;
              EXPECT_EQ (p.processor().getTailSamples(), Vst::kInfiniteTail) << rate;
          } } },
    { "ExtremeFiniteRatesAreTaken", [] (auto& p) {
          // Huge, tiny but positive, and ordinary rates are all finite and positive. So each must
          // be taken, activated and run through a block with finite output.
          for (double rate : { 1e300, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 1.0 })
          {
              EXPECT_EQ (p.setup (rate, 512), kResultOk) << rate;
              EXPECT_EQ (p.processor().getTailSamples(), Vst::kInfiniteTail) << rate;
              EXPECT_EQ (p.component().setActive (true), kResultOk);
              auto block = rawhost::AudioBlock::stereo (512);
              block.fillInputs (0.5f);
              EXPECT_EQ (p.processor().process (block.data), kResultOk);
              EXPECT_TRUE (std::isfinite (block.outputPeak())) << rate;
              // Deactivates each time, so the next setup is made while the instance is inactive.
              EXPECT_EQ (p.component().setActive (false), kResultOk);
          }
          // After all these rates, the reported latency must stay under 2^20 (1048576) samples.
          EXPECT_LT (p.processor().getLatencySamples(), 1u << 20); } },
    { "ProcessingSwitchedBeforeAnySetup", [] (auto& p) {
          // The processing switch comes before any setup call. Both switches must succeed, and the
          // tail stays infinite.
          EXPECT_EQ (p.processor().setProcessing (true), kResultOk);
          EXPECT_EQ (p.processor().setProcessing (false), kResultOk);
          EXPECT_EQ (p.processor().getTailSamples(), Vst::kInfiniteTail); } },
};

class ComponentEntryPoints : public ::testing::TestWithParam<EntryCase> {};

// After each case, the output layout must still be stereo and an ordinary block must still work,
// whatever the case did to the instance.
TEST_P (ComponentEntryPoints, RefusedWithoutHarmAndStillProcessing)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        c.calls (*plugin);

        Vst::SpeakerArrangement arrangement = 0;
        EXPECT_EQ (plugin->processor().getBusArrangement (Vst::kOutput, 0, arrangement), kResultTrue);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo) << "the layout is as it was";
        expectOrdinaryBlockWorks (*plugin);
    });
}

// Googletest names each instance after the case. Names must be unique and may use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, ComponentEntryPoints, ::testing::ValuesIn (entryCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
