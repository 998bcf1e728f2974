// The undo recorder: spans of gestures become entries; quick bursts merge, no-ops
// drop, the stack is capped; clear() voids an open span; replay is exact and
// records nothing; the processor's program and state calls clear the history.
#include "params/FactoryPrograms.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace selvarin
{
// Gives the tests read access to the recorder's changedMask and applying flag, so they can check
// that a replay, a throw or a stray gesture leaves the span in progress as it was.
struct EditHistoryProbe
{
    static EditHistory::Mask changedMask (const EditHistory& h) { return h.changedMask; }
    static bool applying (const EditHistory& h) { return h.applying; }
};
} // namespace selvarin

using namespace selvarin;

namespace
{
// Band 1 drive and level sit at positions 4 and 5 of the host's parameter list, which is why the
// event log further down names the drive as "4".
constexpr std::size_t drive0 = paramIndex::drive (0);
constexpr std::size_t level0 = paramIndex::level (0);

// Compares raw bits, because EXPECT_EQ on floats treats -0.0f and 0.0f as equal and the replay
// test must tell them apart.
std::uint32_t bitsOf (float v) { return std::bit_cast<std::uint32_t> (v); }

// Each test gets its own processor, so the parameters and history start from program 0 with empty
// stacks; the recorder's clock is taken over so timestamps follow the test's own time.
struct History : ::testing::Test
{
    SelvarinAudioProcessor processor;
    Parameters& params = processor.params;
    EditHistory& history = processor.history;
    // The clock starts at 1000 ms, so a first span opened at once has startMs 1000, as
    // OneDragIsOneEntry checks.
    double now = 1000.0;

    // Every gesture begin and end reads this clock, so time only moves when edit() or wait()
    // advance now; a test may install its own clock after this.
    void SetUp() override { history.clock = [this] { return now; }; }

    // Reads the published snapshot in the store, which is where the recorder takes its before and
    // after values.
    float stored (std::size_t i) const { return params.store->read().value[i]; }

    /** One gesture on parameter i, lasting durationMs, that ends with the physical value v. */
    void edit (std::size_t i, float v, double durationMs)
    {
        // edit(drive0, 1, 10) at now 1000 opens at 1000, writes at 1005 and closes at 1010; the
        // duration decides whether the edit counts as quick.
        auto* p = params.params[i];
        p->beginChangeGesture();
        now += durationMs / 2;
        p->setPhysicalValue (v);
        // Sends the normalised form of the value actually stored to listeners, in the way a
        // host-side write would, so the recorder sees a value change inside the open gesture.
        p->sendValueChangedMessageToListeners (p->convertTo0to1 (p->getPhysicalValue()));
        now += durationMs / 2;
        p->endChangeGesture();
    }

    /** The gap before the next edit starts. */
    void wait (double ms) { now += ms; }
};

/** Records every gesture and value notification across all parameters, in order. */
struct EventLog final : juce::AudioProcessorParameter::Listener
{
    // Events are kept in arrival order as "begin N", "value N" or "end N", with N the parameter
    // index.
    std::vector<std::string> events;
    void parameterValueChanged (int index, float) override { events.push_back ("value " + std::to_string (index)); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ((starting ? "begin " : "end ") + std::to_string (index));
    }
};
} // namespace

// Four writes inside one gesture give one entry: before is the default 0, after is the last write,
// and the span runs from begin (1000) to end (1000 + 40 + 60 = 1100).
TEST_F (History, OneDragIsOneEntry)
{
    auto* p = params.params[drive0];
    p->beginChangeGesture();
    now += 40;
    for (float v : { 1.0f, 2.5f, 4.0f, 3.25f })
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    now += 60;
    p->endChangeGesture();

    ASSERT_EQ (history.undo.size(), 1u);
    const auto& e = history.undo.back();
    EXPECT_EQ (e.mask, EditHistory::Mask().set (drive0));
    EXPECT_EQ (e.before.value[drive0], 0.0f);
    EXPECT_EQ (e.after.value[drive0], stored (drive0));
    // NEAR because the value went through convertTo0to1 and back before it was stored.
    EXPECT_NEAR (e.after.value[drive0], 3.25f, 1e-5f);
    EXPECT_EQ (e.startMs, 1000.0);
    EXPECT_EQ (e.endMs, 1100.0);
    // A 100 ms span is well past the 20 ms limit for a quick edit.
    EXPECT_FALSE (e.quick);
    EXPECT_TRUE (history.redo.empty());
    EXPECT_EQ (history.gestureDepth, 0);
    // An entry with a single parameter in its mask is described by that parameter's name.
    EXPECT_EQ (history.describeEntry (e), "Band 1 drive");
}

TEST_F (History, OverlappingGesturesFormOneSpan)
{
    auto* a = params.params[drive0];
    // The second band edge, index 13.
    auto* b = params.params[paramIndex::edge (1)];
    a->beginChangeGesture();
    b->beginChangeGesture();
    // The depth counts open gestures across all parameters, so two overlapping drags make a single
    // span.
    EXPECT_EQ (history.gestureDepth, 2);
    a->setPhysicalValue (5.0f);
    a->endChangeGesture();
    EXPECT_TRUE (history.undo.empty()) << "recorded only when the last gesture closes";
    b->setPhysicalValue (300.0f);
    b->endChangeGesture();

    ASSERT_EQ (history.undo.size(), 1u);
    EXPECT_EQ (history.undo.back().mask, EditHistory::Mask().set (drive0).set (paramIndex::edge (1)));
    // A mask with more than one parameter is described by the generic word.
    EXPECT_EQ (history.describeEntry (history.undo.back()), "edit");
}

// The rules these cases pin down: an edit is quick under 20 ms; it merges into the top entry when
// both are quick, on the same parameter, and start no more than 750 ms after the top entry's end.
// In the first case the first edit ends at 1010 and the second starts at 1110, a gap of 100, so
// both form one entry with after 2.
TEST_F (History, QuickEditsMergeIntoBursts)
{
    struct Step { std::size_t param; float value; double durationMs; double gapBeforeMs; };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::size_t entries;
        float lastAfter; // after value of the newest entry's parameter, when there is one
    };

    // In "a quick no-op extends a burst" the first edit ends at 1010 and the third starts at 2220,
    // 1210 ms later, yet it still merges, because the no-op ending at 1620 moved the entry's end.
    // In "bursts of any length collapse" each gap is 700 ms, so the chain merges although it spans
    // nearly three seconds.
    const Case cases[] = {
        { "second quick edit 100 ms later merges", { { drive0, 1, 10, 0 }, { drive0, 2, 10, 100 } }, 1, 2 },
        { "third 800 ms later starts a new entry", { { drive0, 1, 10, 0 }, { drive0, 2, 10, 100 }, { drive0, 3, 10, 800 } }, 2, 3 },
        { "a gap of exactly 750 ms still merges", { { drive0, 1, 10, 0 }, { drive0, 2, 10, 750 } }, 1, 2 },
        { "a gap just over 750 ms does not", { { drive0, 1, 10, 0 }, { drive0, 2, 10, 750.001 } }, 2, 2 },
        { "a nudge and back removes the entry", { { drive0, 1, 10, 0 }, { drive0, 0, 10, 300 } }, 0, 0 },
        { "another parameter does not merge", { { drive0, 1, 10, 0 }, { level0, 2, 10, 100 } }, 2, 2 },
        { "an edit of 20 ms is not quick", { { drive0, 1, 10, 0 }, { drive0, 2, 20, 100 } }, 2, 2 },
        { "nor is a first edit of 20 ms", { { drive0, 1, 20, 0 }, { drive0, 2, 10, 100 } }, 2, 2 },
        { "19.9 ms is quick", { { drive0, 1, 19.9, 0 }, { drive0, 2, 19.9, 100 } }, 1, 2 },
        { "a quick no-op extends a burst", { { drive0, 1, 10, 0 }, { drive0, 1, 10, 600 }, { drive0, 2, 10, 600 } }, 1, 2 },
        { "a slow no-op is dropped", { { drive0, 0, 100, 0 } }, 0, 0 },
        { "bursts of any length collapse",
          { { drive0, 1, 5, 0 }, { drive0, 2, 5, 700 }, { drive0, 3, 5, 700 }, { drive0, 4, 5, 700 }, { drive0, 5, 5, 700 } },
          1, 5 },
    };

    for (const auto& c : cases)
    {
        // Resets the stacks and puts both parameters back to 0 outside any gesture, so every case
        // starts with before values of 0; "a slow no-op is dropped" expecting no entries shows
        // these writes record nothing.
        history.clear();
        params.params[drive0]->setPhysicalValue (0.0f);
        params.params[level0]->setPhysicalValue (0.0f);
        for (const auto& s : c.steps)
        {
            // The first step's gap is 0, so it starts right after the reset.
            wait (s.gapBeforeMs);
            edit (s.param, s.value, s.durationMs);
        }

        ASSERT_EQ (history.undo.size(), c.entries) << c.name;
        if (c.entries > 0)
        {
            const auto& top = history.undo.back();
            const auto last = c.steps.back();
            EXPECT_EQ (top.after.value[last.param], c.lastAfter) << c.name;
            // A merged entry takes the end time of its newest edit, and edit() always leaves now
            // at that edit's end.
            EXPECT_EQ (top.endMs, now) << c.name << ": endMs is the last edit's end";
        }
    }
}

// Merging keeps the oldest edit's start and before snapshot, so one undo returns to the value held
// before the burst began.
TEST_F (History, MergedBurstKeepsItsStartAndBefore)
{
    edit (drive0, 1.0f, 10);
    const auto start = history.undo.back().startMs;
    wait (100);
    edit (drive0, 2.0f, 10);

    ASSERT_EQ (history.undo.size(), 1u);
    const auto& e = history.undo.back();
    EXPECT_EQ (e.startMs, start);
    EXPECT_EQ (e.before.value[drive0], 0.0f);
    EXPECT_TRUE (e.quick);
}

// The drive edit becomes the top of undo once the level entry is moved to redo.
TEST_F (History, NoMergeWhileRedoHoldsEntriesAndNewEditsEmptyRedo)
{
    edit (drive0, 1.0f, 10);
    wait (100);
    edit (level0, 1.0f, 10);
    ASSERT_TRUE (history.undoLatest());
    ASSERT_EQ (history.redo.size(), 1u);

    // Quick, same parameter as the top, within 750 ms: it would merge but for the redo entry.
    wait (10);
    // This edit is 10 ms after the level edit and about 130 ms after the drive edit, so only the
    // redo entry keeps it from merging; recording it then empties redo.
    edit (drive0, 0.0f, 10);
    EXPECT_EQ (history.undo.size(), 2u);
    EXPECT_TRUE (history.redo.empty());
}

// A gesture that changes no value records nothing and, unlike a real edit, leaves the redo stack
// as it was.
TEST_F (History, NoOpClickKeepsRedo)
{
    edit (drive0, 1.0f, 100);
    ASSERT_TRUE (history.undoLatest());
    ASSERT_EQ (history.redo.size(), 1u);

    auto* p = params.params[drive0];
    p->beginChangeGesture();
    p->endChangeGesture();

    EXPECT_TRUE (history.undo.empty());
    EXPECT_EQ (history.redo.size(), 1u);
}

// 101 slow edits 1000 ms apart never merge; the cap drops the oldest. n = 1 gives 0.1 and n = 2
// gives -0.2, so after the drop -0.2 is at the front and n = 101 gives 10.1 at the back.
TEST_F (History, KeepsTheNewestHundredEntries)
{
    for (int n = 1; n <= 101; ++n)
    {
        wait (1000);
        edit (drive0, static_cast<float> (n % 2 == 1 ? n : -n) / 10.0f, 100);
    }
    ASSERT_EQ (history.undo.size(), 100u);
    EXPECT_EQ (history.undo.front().after.value[drive0], -0.2f) << "the first entry is gone";
    EXPECT_EQ (history.undo.back().after.value[drive0], 10.1f);
}

// A factory load is recorded as one entry whose mask covers all 22 parameters and whose before and
// after snapshots carry the program index.
TEST_F (History, ProgramEntriesFromThePresetBox)
{
    edit (drive0, 1.0f, 100);
    processor.loadFactoryProgram (5);

    ASSERT_EQ (history.undo.size(), 2u) << "earlier entries survive";
    const auto& e = history.undo.back();
    EXPECT_EQ (e.mask.count(), 22u);
    EXPECT_EQ (e.before.programIndex, 0);
    EXPECT_EQ (e.after.programIndex, 5);
    EXPECT_EQ (history.describeEntry (e), "preset Tightener");

    // Two quick loads never merge, and a load that changes only the program index is recorded.
    processor.loadFactoryProgram (7);
    EXPECT_EQ (history.undo.size(), 3u);
    // Writes the program index straight into the store, bypassing the recorder, so the next load
    // of 7 changes only the index from 12 to 7 and must still be recorded.
    params.store->update ([] (ParameterSnapshot& s) noexcept { s.programIndex = 12; });
    processor.loadFactoryProgram (7);
    ASSERT_EQ (history.undo.size(), 4u);
    EXPECT_EQ (history.undo.back().before.programIndex, 12);
    EXPECT_EQ (history.describeEntry (history.undo.back()), "preset Resofuzz");

    // Undo puts the earlier program index back.
    ASSERT_TRUE (history.undoLatest());
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    ASSERT_TRUE (history.undoLatest());
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_TRUE (params.getCurrentSettings() == factoryPrograms[5].settings);
}

// An entry from a value edit replays only its masked values, so an index changed after the edit
// survives the undo.
TEST_F (History, UndoOfAValueEditLeavesTheCurrentProgramAlone)
{
    edit (drive0, 1.0f, 100);
    params.store->update ([] (ParameterSnapshot& s) noexcept { s.programIndex = 9; });
    ASSERT_TRUE (history.undoLatest());
    EXPECT_EQ (stored (drive0), 0.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 9);
}

// Writes through applyEntry skip the snapping and the half-octave rule: 27.5 / 26 is about 1.06,
// well under the square root of 2 that setEdge would enforce, and the sign of -0.0 is kept.
TEST_F (History, ReplayWritesMaskedValuesBitForBit)
{
    // Edges closer than half an octave and a negative zero: neither is snapped nor clamped on replay.
    EditHistory::Entry e;
    e.before = params.store->read();
    e.after = e.before;
    e.after.value[paramIndex::edge (1)] = 26.0f;
    e.after.value[paramIndex::edge (2)] = 27.5f;
    e.after.value[drive0] = -0.0f;
    e.after.value[level0] = 7.0f; // not masked: must not be written
    e.mask.set (paramIndex::edge (1)).set (paramIndex::edge (2)).set (drive0);

    // Applying the after side writes only the masked indices; level0 keeps its before value
    // although the entry holds 7 for it.
    history.applyEntry (e.after, e);
    auto s = params.store->read();
    EXPECT_EQ (s.value[paramIndex::edge (1)], 26.0f);
    EXPECT_EQ (s.value[paramIndex::edge (2)], 27.5f);
    EXPECT_EQ (bitsOf (s.value[drive0]), bitsOf (-0.0f));
    EXPECT_EQ (s.value[level0], e.before.value[level0]);

    // Applying the before side must give back every stored value bit for bit, masked or not.
    history.applyEntry (e.before, e);
    s = params.store->read();
    for (std::size_t i = 0; i < numParameters; ++i)
        EXPECT_EQ (bitsOf (s.value[i]), bitsOf (e.before.value[i])) << i;
}

// Replay wraps its writes in ordinary gestures for the host, while the recorder ignores them: the
// open solo gesture keeps the depth at 1, its mask is untouched and nothing lands on the undo
// stack.
TEST_F (History, ReplaySendsOrdinaryGesturesThatTheRecorderIgnores)
{
    // An unrelated span is open (as the band gain handles may hold one) while an entry is replayed.
    params.params[paramIndex::solo]->beginChangeGesture();
    const auto maskBefore = EditHistoryProbe::changedMask (history);

    EditHistory::Entry e;
    e.before = params.store->read();
    e.after = e.before;
    e.after.value[drive0] = 3.0f;
    e.after.value[paramIndex::edge (3)] = 5000.0f;
    e.mask.set (drive0).set (paramIndex::edge (3));

    EventLog log;
    for (auto* p : params.params)
        p->addListener (&log);
    history.applyEntry (e.after, e);
    for (auto* p : params.params)
        p->removeListener (&log);

    // All masked parameters begin first, then all values are sent, then all end, each group in
    // index order (drive is 4, edge 4 is 15).
    const std::vector<std::string> expected { "begin 4", "begin 15", "value 4", "value 15", "end 4", "end 15" };
    EXPECT_EQ (log.events, expected);
    EXPECT_EQ (history.gestureDepth, 1);
    EXPECT_EQ (EditHistoryProbe::changedMask (history), maskBefore);
    EXPECT_TRUE (history.undo.empty());
    EXPECT_FALSE (EditHistoryProbe::applying (history));

    params.params[paramIndex::solo]->endChangeGesture();
}

// A listener that throws on gesture end escapes applyEntry; the applying flag must still be
// cleared, or later gestures would stay ignored and nothing would be recorded again.
TEST_F (History, ApplyingIsRestoredWhenAListenerThrows)
{
    struct Thrower final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override
        {
            if (! starting)
                throw std::runtime_error ("listener failed");
        }
    } thrower;

    EditHistory::Entry e;
    e.before = params.store->read();
    e.after = e.before;
    e.after.value[drive0] = 2.0f;
    e.mask.set (drive0);

    params.params[drive0]->addListener (&thrower);
    EXPECT_THROW (history.applyEntry (e.after, e), std::runtime_error);
    params.params[drive0]->removeListener (&thrower);

    EXPECT_FALSE (EditHistoryProbe::applying (history));
    edit (level0, 1.0f, 100);
    EXPECT_EQ (history.undo.size(), 1u) << "recording works again";
}

// Undo and redo move an entry between the stacks whole, timestamps included, and put the stored
// value to that entry's before or after side.
TEST_F (History, UndoAndRedoMoveWholeEntries)
{
    edit (drive0, 1.0f, 100);
    wait (1000);
    edit (drive0, 2.0f, 100);
    const auto newest = history.undo.back();

    ASSERT_TRUE (history.undoLatest());
    EXPECT_EQ (stored (drive0), 1.0f);
    ASSERT_TRUE (history.redoLatest());
    EXPECT_EQ (stored (drive0), 2.0f);
    ASSERT_TRUE (history.undoLatest());
    EXPECT_EQ (history.undo.size(), 1u);
    ASSERT_EQ (history.redo.size(), 1u);
    EXPECT_EQ (history.redo.back().endMs, newest.endMs);
    EXPECT_EQ (history.redo.back().startMs, newest.startMs);

    // Refused while a gesture is open or the stack is empty.
    params.params[level0]->beginChangeGesture();
    EXPECT_FALSE (history.undoLatest());
    EXPECT_FALSE (history.redoLatest());
    params.params[level0]->endChangeGesture();
    ASSERT_TRUE (history.undoLatest());
    // Undo on an empty stack returns false.
    EXPECT_FALSE (history.undoLatest());
    EXPECT_EQ (stored (drive0), 0.0f);
}

// An end with no start must not push the depth below zero, and indices outside 0 to 21 (22 is one
// past the last) are ignored, so the later edit still opens and closes a normal span.
TEST_F (History, StrayGesturesChangeNothing)
{
    history.parameterGestureChanged (drive0, false); // an end without a start
    history.parameterGestureChanged (22, true);
    history.parameterGestureChanged (-1, true);
    history.parameterGestureChanged (22, false);
    EXPECT_EQ (history.gestureDepth, 0);
    EXPECT_TRUE (EditHistoryProbe::changedMask (history).none());

    edit (drive0, 1.0f, 100);
    EXPECT_EQ (history.undo.size(), 1u);
}

// Clearing while a drag is open voids the span but keeps the depth, so the drag's own end still
// balances and records nothing, and the next drag records normally. A state blob that is rejected
// leaves the history and the span alone, giving 2 and then 3 entries.
TEST_F (History, ClearDuringADragDiscardsIt)
{
    struct Case { const char* name; std::function<void (SelvarinAudioProcessor&)> interrupt; bool clears; };
    juce::MemoryBlock state;
    // The state is captured before any edits, from the freshly built processor.
    processor.getStateInformation (state);

    const Case cases[] = {
        { "clear", [] (SelvarinAudioProcessor& p) { p.history.clear(); }, true },
        { "host program change", [] (SelvarinAudioProcessor& p) { p.setCurrentProgram (3); }, true },
        { "invalid host program", [] (SelvarinAudioProcessor& p) { p.setCurrentProgram (41); }, true },
        { "state load", [&state] (SelvarinAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); }, true },
        { "rejected state", [] (SelvarinAudioProcessor& p) { p.setStateInformation ("junk", 4); }, false },
    };

    for (const auto& c : cases)
    {
        history.clear();
        // The level edit gives a prior entry, so the test can see whether the interruption cleared
        // it.
        edit (level0, 5.0f, 100);
        wait (1000);

        auto* p = params.params[drive0];
        p->beginChangeGesture();
        p->setPhysicalValue (4.0f);
        c.interrupt (processor);
        EXPECT_EQ (history.gestureDepth, 1) << c.name << ": depth is kept";
        EXPECT_EQ (history.undo.empty(), c.clears) << c.name;
        p->endChangeGesture();
        EXPECT_EQ (history.undo.size(), c.clears ? 0u : 2u) << c.name << ": the drag's end records nothing";

        wait (1000);
        edit (drive0, 6.0f, 100);
        EXPECT_EQ (history.undo.size(), c.clears ? 1u : 3u) << c.name << ": the next drag records";
    }
}

// The clock below runs the host call the first time it is read, during the drag's opening gesture
// callback, so the change lands just as the span opens.
TEST_F (History, HostChangeAsASpanOpensIsNotRecordedIntoIt)
{
    // The host's program or state call lands on its own thread just as a drag's first
    // gesture arrives. The clock, read by that gesture callback, stands in for that moment.
    // Either the span starts from the new values or it is voided; it must never record
    // the host's change as part of the user's edit.
    SelvarinAudioProcessor source;
    // A separate processor on program 12 supplies a state whose values differ from program 0.
    source.setCurrentProgram (12);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    struct Case { const char* name; std::function<void (SelvarinAudioProcessor&)> hostCall; };
    const Case cases[] = {
        { "state load", [&state] (SelvarinAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "host program change", [] (SelvarinAudioProcessor& p) { p.setCurrentProgram (12); } },
    };

    for (const auto& c : cases)
    {
        // Each case starts back on program 0, which also clears the history left by the previous
        // case.
        processor.setCurrentProgram (0);
        bool hostCallPending = true;
        history.clock = [&] {
            // std::exchange returns true only on the first read and leaves false behind, so the
            // host call runs once.
            if (std::exchange (hostCallPending, false))
                c.hostCall (processor);
            return now;
        };

        edit (drive0, 1.5f, 100);
        // Confirms the clock was read and the host call really happened during the edit.
        ASSERT_FALSE (hostCallPending) << c.name;

        // The change came before the span opened, so the edit itself is recorded.
        ASSERT_EQ (history.undo.size(), 1u) << c.name;
        for (const auto& e : history.undo)
        {
            // The entry's before snapshot already shows program 12 and its drive value, so the
            // host's change is not part of what undo would revert.
            EXPECT_EQ (e.before.programIndex, 12) << c.name << ": before predates the host's change";
            EXPECT_EQ (e.after.programIndex, 12) << c.name;
            EXPECT_EQ (e.before.value[drive0], factoryPrograms[12].settings.drive[0]) << c.name;
            EXPECT_EQ (history.describeEntry (e), "Band 1 drive") << c.name;
        }
    }
}

// The processor applies program 0 while it is built; only loadFactoryProgram records, while
// setCurrentProgram and setStateInformation clear both stacks whether or not the index is valid.
TEST (HistoryInProcessor, HostProgramsAndStatesClearButRecordNothing)
{
    SelvarinAudioProcessor processor;
    auto& history = processor.history;
    EXPECT_TRUE (history.undo.empty()) << "applying program 0 at construction records nothing";

    processor.loadFactoryProgram (7);
    processor.loadFactoryProgram (8);
    ASSERT_TRUE (history.undoLatest());
    ASSERT_EQ (history.undo.size(), 1u);
    ASSERT_EQ (history.redo.size(), 1u);

    processor.setCurrentProgram (5);
    EXPECT_TRUE (history.undo.empty());
    EXPECT_TRUE (history.redo.empty());
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    processor.loadFactoryProgram (6);
    // An index of -1 clears the stacks but leaves the current program at 6.
    processor.setCurrentProgram (-1);
    EXPECT_TRUE (history.undo.empty()) << "an invalid index still clears";
    EXPECT_EQ (processor.getCurrentProgram(), 6);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.loadFactoryProgram (1);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (history.undo.empty()) << "a state load clears and records nothing";
    // The state saved on program 6 brings that index back, with the stacks left empty.
    EXPECT_EQ (processor.getCurrentProgram(), 6);
}

// The description depends on the mask and the after snapshot's program index: one parameter gives
// its name, several give "edit", and an entry whose after side names a program is described as
// that preset.
TEST (HistoryInProcessor, DescribesEntries)
{
    SelvarinAudioProcessor processor;
    auto& history = processor.history;

    EditHistory::Entry e;
    e.mask.set (13);
    EXPECT_EQ (history.describeEntry (e), "Filter edge 2");
    e.mask.set (paramIndex::bypass (2));
    EXPECT_EQ (history.describeEntry (e), "edit");
    e.after.programIndex = 40;
    EXPECT_EQ (history.describeEntry (e), "preset Fuzz Drums");
    e.after.programIndex = 41;
    // 41 is one past the last program, so the preset name comes out empty.
    EXPECT_EQ (history.describeEntry (e), "preset ");
}

// The host thread cycles through program changes (n % 41 keeps them in 0 to 40), state loads and
// clears, while this thread drags, undoes, redoes and loads programs.
TEST (HistoryInProcessor, HostThreadClearsWhileTheEditorRecordsAndUndoes)
{
    // The host may change programs and load states on its own thread while the editor
    // drags and undoes on the message thread. The stacks must stay whole.
    SelvarinAudioProcessor processor;
    auto& history = processor.history;
    auto& params = processor.params;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> stop { false };
    std::thread host ([&] {
        for (int n = 0; ! stop.load(); ++n)
        {
            if (n % 3 == 0)
                processor.setCurrentProgram (n % 41);
            else if (n % 3 == 1)
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            else
                history.clear();
            std::this_thread::yield();
        }
    });

    juce::Random random (11);
    // At least 0.3 s and at least 101 edits, however slowly a loaded machine runs.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int recorded = 0;
    const auto busy = [&] {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        // Runs for at least 300 ms and more than 100 edits, but gives up after 20 s.
        return (elapsed < 300.0 || recorded <= 100) && elapsed < 20000.0;
    };
    while (busy())
    {
        // nextInt (12) picks among parameters 0 to 11, the gain, shape, solo, drive and level
        // controls.
        const auto i = static_cast<std::size_t> (random.nextInt (12));
        auto* p = params.params[i];
        p->beginChangeGesture();
        p->setValueNotifyingHost (random.nextFloat());
        p->endChangeGesture();
        ++recorded;

        if (random.nextInt (4) == 0)
            history.undoLatest();
        if (random.nextInt (6) == 0)
            history.redoLatest();
        if (random.nextInt (10) == 0)
            processor.loadFactoryProgram (random.nextInt (41));

        // Holds the stacks' lock while reading them, so the host thread cannot clear them during
        // the checks.
        const auto lock = history.lockStacks();
        // Together the two stacks never hold more than the cap, and no entry has an empty mask.
        ASSERT_LE (history.undo.size() + history.redo.size(), EditHistory::maxUndoEntries);
        for (const auto* stack : { &history.undo, &history.redo })
            for (const auto& e : *stack)
                ASSERT_TRUE (e.mask.any());
    }

    stop = true;
    host.join();
    EXPECT_GT (recorded, 100);
    // Every begin in the loop was matched by an end, so the depth returns to zero despite the
    // clears.
    EXPECT_EQ (history.gestureDepth, 0);
}
