// Applying factory programs and program records: exact values, sanitising, and
// the gesture/notification order an undo recorder and a host rely on.
#include "params/FactoryPrograms.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace selvarin;

namespace
{
/** Records every gesture and value notification across all parameters, in order. */
struct EventLog final : juce::AudioProcessorParameter::Listener
{
    std::vector<std::string> events;

    // Only the parameter index is logged and the new value is dropped, so the log checks the order
    // of notifications and not the values they carry.
    void parameterValueChanged (int index, float) override { events.push_back ("value " + std::to_string (index)); }
    // Each gesture edge is logged as "begin i" when starting is true and "end i" otherwise, in the
    // same list as the value notifications.
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + std::to_string (index));
    }
};

// Builds the exact order expected from applyProgram: with gestures, all 22 begins, then all 22
// values, then all 22 ends (66 entries); without gestures, only "value 0" to "value 21".
std::vector<std::string> expectedEvents (bool withGestures)
{
    std::vector<std::string> out;
    for (const char* kind : { "begin ", "value ", "end " })
    {
        // With gestures off, the begin and end passes are skipped, leaving only the value pass.
        if (! withGestures && std::string (kind) != "value ")
            continue;
        // 22 is the number of parameters the processor registers, the same count the saved-state
        // tests find as tree children.
        for (int i = 0; i < 22; ++i)
            out.push_back (kind + std::to_string (i));
    }
    return out;
}
} // namespace

// Float equality is exact here with no tolerance, so program selection must store precisely what
// toRawParameterValues derives from the table, and the settings read back must compare equal to
// the table record.
TEST (Programs, EveryFactoryProgramStoresExactlyItsTableValues)
{
    SelvarinAudioProcessor processor;
    for (int n = 0; n < numFactoryPrograms; ++n)
    {
        processor.setCurrentProgram (n);
        const auto snap = processor.params.store->read();
        float raw[numParameters];
        // Converts the program's settings record into one stored float per parameter, in
        // parameter-index order, for comparison with the snapshot.
        toRawParameterValues (factoryPrograms[n].settings, raw);

        for (std::size_t i = 0; i < numParameters; ++i)
            EXPECT_EQ (snap.value[i], raw[i]) << "program " << n << " value " << i;
        EXPECT_EQ (snap.programIndex, n);
        EXPECT_TRUE (processor.params.getCurrentSettings() == factoryPrograms[n].settings) << n;
        EXPECT_EQ (processor.getProgramName (n), juce::String (factoryPrograms[n].name));
    }
}

TEST (Programs, ApplyProgramOrderWithAndWithoutGestures)
{
    // A fresh processor for each mode keeps the log limited to what this one applyProgram call
    // emits.
    for (bool withGestures : { false, true })
    {
        SelvarinAudioProcessor processor;
        EventLog log;
        for (auto* p : processor.params.params)
            p->addListener (&log);

        // Program 7's settings are applied with index 7, gestures on or off as the loop selects.
        processor.params.applyProgram (factoryPrograms[7].settings, withGestures, 7);
        // The full vector is compared, so any interleaving of begin, value and end per parameter
        // fails, as does a missing or extra notification.
        EXPECT_EQ (log.events, expectedEvents (withGestures)) << "withGestures " << withGestures;

        // Detaching before log goes out of scope keeps the parameters from holding a pointer to a
        // destroyed listener.
        for (auto* p : processor.params.params)
            p->removeListener (&log);
    }
}

TEST (Programs, ApplyProgramSanitisesTheRecord)
{
    SelvarinAudioProcessor processor;
    auto& params = processor.params;
    // Gives index 4 a known non-default value, so the NaN case below can show that the current
    // value is kept.
    params.params[4]->setPhysicalValue (5.0f); // drive of band 0 before the program

    EngineSettings record;
    // 7 is past the last curve choice; the stored value at index 2 must clamp to 4.
    record.curve = 7;
    record.soloBand = 5;
    // A NaN must not reach the store; the 5.0 set above has to survive.
    record.drive[0] = std::numeric_limits<float>::quiet_NaN();
    // 100 is above the drive range and lands at 24, its top end, in slot 6.
    record.drive[1] = 100.0f;
    // The infinite edge keeps slot 15 at 4046.14453125, the value it held before this call.
    record.edge[3] = std::numeric_limits<double>::infinity();
    record.mix = 0.25f;

    params.applyProgram (record, false, 12);
    auto snap = params.store->read();
    EXPECT_EQ (snap.value[2], 4.0f) << "curve clamped to the last choice";
    EXPECT_EQ (snap.value[3], 4.0f) << "solo band 5 clamps to band 4";
    EXPECT_EQ (snap.value[4], 5.0f) << "a NaN drive keeps the current value";
    EXPECT_EQ (snap.value[6], 24.0f);
    EXPECT_EQ (snap.value[15], 4046.14453125f) << "an infinite edge keeps the current value";
    EXPECT_EQ (snap.value[17], 0.25f);
    EXPECT_EQ (snap.programIndex, 12);

    // Resets the record to defaults so that only the solo band and the program index are under
    // test.
    record = EngineSettings {};
    record.soloBand = -1;
    // -1 as the program index leaves the stored index at 12 from the call above.
    params.applyProgram (record, false, -1);
    snap = params.store->read();
    EXPECT_EQ (snap.value[3], 0.0f) << "solo band -1 means all bands";
    EXPECT_EQ (snap.programIndex, 12) << "a negative index keeps the current one";
}

namespace
{
/** The program a host would read at each program-changed report, in order. */
struct HostDisplayLog final : juce::AudioProcessorListener
{
    // Subscribes on construction and unsubscribes in the destructor, so it hears only reports made
    // during its own lifetime.
    explicit HostDisplayLog (SelvarinAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostDisplayLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // Only program-changed reports are recorded, and each one reads getCurrentProgram at that
    // moment, so a report sent before the new program is current would log the old number.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            programs.push_back (processor.getCurrentProgram());
    }

    SelvarinAudioProcessor& processor;
    std::vector<int> programs;
};
} // namespace

TEST (Programs, TheHostIsToldOfProgramChangesMadeInsideThePlugin)
{
    // Each step runs on a processor whose history holds a pick of 7 then 9 (one
    // undone when undone is set); the host must see what became current.
    enum class Step { pick12, pickInvalid, hostSelects3, undoPick, redoPick, undoValueEdit };
    // Each row lists the program numbers the host should read at successive program-changed
    // reports; an empty list means no such report at all.
    const struct { const char* name; Step step; bool undone; std::vector<int> reported; } rows[] = {
        { "preset box pick", Step::pick12, false, { 12 } },
        { "pick of no program", Step::pickInvalid, false, {} },
        { "the host's own program change", Step::hostSelects3, false, {} },
        { "undo of a pick", Step::undoPick, false, { 7 } },
        { "redo of a pick", Step::redoPick, true, { 9 } },
        { "undo of a value edit", Step::undoValueEdit, false, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        SelvarinAudioProcessor processor;
        double now = 0.0;
        // Each call advances the clock by 1000, giving the history strictly increasing times:
        // 1000, 2000, and so on.
        processor.history.clock = [&now] { return now += 1000.0; };
        // Two picks go into the history before the step, leaving 9 current.
        processor.loadFactoryProgram (7);
        processor.loadFactoryProgram (9);
        // A complete gesture on one parameter puts a value edit above the two picks, so the undo
        // step below reverts that edit and not a pick.
        if (row.step == Step::undoValueEdit)
        {
            auto& drive = processor.params.getParameter ("pre1");
            drive.beginChangeGesture();
            drive.setValueNotifyingHost (0.9f);
            drive.endChangeGesture();
        }
        // Undoing the pick of 9 first gives the redo row something to redo.
        if (row.undone)
        {
            ASSERT_TRUE (processor.history.undoLatest());
        }

        // Created only after setup, so reports from the setup picks are not logged.
        HostDisplayLog log (processor);
        switch (row.step)
        {
            case Step::pick12: processor.loadFactoryProgram (12); break;
            // 41 is past the last factory program, which is 40 by the saved-state tests, so
            // nothing may change and nothing is reported.
            case Step::pickInvalid: processor.loadFactoryProgram (41); break;
            // A program change the host makes itself must not be reported back to it.
            case Step::hostSelects3: processor.setCurrentProgram (3); break;
            case Step::undoPick:
            // Undoing the pick of 9 must report 7; undoing the value edit must report nothing.
            case Step::undoValueEdit: ASSERT_TRUE (processor.history.undoLatest()); break;
            case Step::redoPick: ASSERT_TRUE (processor.history.redoLatest()); break;
        }
        EXPECT_EQ (log.programs, row.reported);
    }
}
