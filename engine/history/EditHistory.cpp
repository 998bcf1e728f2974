/*
 * Builds undo entries from parameter gestures and replays them. The outermost gesture start
 * snapshots the store and the last end closes the span. pushLocked merges, drops or appends the
 * entry. moveLatest takes an entry off one stack, applies it and files it on the other. The
 * applying flag makes the recorder skip gestures that applyEntry opens itself. clearCount lets a
 * move notice a clear() that ran during it.
 */
#include "history/EditHistory.h"

#include "plugin/PluginProcessor.h"

#include <bit>
#include <utility>

namespace selvarin
{

namespace
{
    // Bit comparison, unlike ==, tells -0 from +0 and treats a NaN as equal to an identical NaN.
    bool sameBits (float a, float b) noexcept
    {
        return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
    }

    /** Whether every masked value of a and b has the same bit pattern. */
    bool maskedValuesEqual (const ParameterSnapshot& a, const ParameterSnapshot& b, const EditHistory::Mask& mask) noexcept
    {
        for (std::size_t i = 0; i < numParameters; ++i)
            if (mask[i] && ! sameBits (a.value[i], b.value[i]))
                return false;
        return true;
    }
} // namespace

EditHistory::EditHistory (SelvarinAudioProcessor& ownerToUse, Parameters& paramsToUse)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); }),
      owner (ownerToUse),
      params (paramsToUse)
{
    for (auto* p : owner.getParameters())
        p->addListener (this);
}

EditHistory::~EditHistory()
{
    for (auto* p : owner.getParameters())
        p->removeListener (this);
}

void EditHistory::parameterValueChanged (int, float) {}

void EditHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The unsigned cast rejects negative indices and those at or past numParameters in one test.
    if (static_cast<unsigned> (parameterIndex) >= numParameters)
        return;

    // The clock is outside code, so it is read before the lock; only the outermost start
    // and the last end use it.
    const auto now = clock ? clock() : 0.0;

    const std::lock_guard<std::mutex> lock (mutex);

    if (applying)
        return;

    if (gestureIsStarting)
    {
        // The post-increment means only the outermost start takes the snapshot. Nested gestures on
        // two parameters share one span with both mask bits set.
        if (gestureDepth++ == 0)
        {
            // Read under the lock: a program or state change's clear() then either comes
            // before this snapshot or finds the span open and voids it.
            before = params.store->read();
            gestureStartMs = now;
            changedMask.reset();
            discardCurrentGesture = false;
        }
        changedMask.set (static_cast<std::size_t> (parameterIndex));
        return;
    }

    if (gestureDepth == 0)
        return; // an end without a start

    // With two gestures open, the first end only decrements; the span is recorded when the count
    // returns to 0.
    if (--gestureDepth > 0)
        return;

    if (discardCurrentGesture)
        discardCurrentGesture = false; // the span's before snapshot predates a program or state change
    else
        pushLocked (Entry { before, params.store->read(), changedMask, gestureStartMs, now, false });

    changedMask.reset();
}

void EditHistory::push (Entry entry)
{
    const std::lock_guard<std::mutex> lock (mutex);
    pushLocked (std::move (entry));
}

void EditHistory::pushLocked (Entry entry)
{
    // Example: a span from 100 ms to 115 ms is quick, one from 100 ms to 130 ms is not.
    entry.quick = quickSpanMs > entry.endMs - entry.startMs; // a NaN span is not quick

    const bool programUnchanged = entry.before.programIndex == entry.after.programIndex;

    // Merging requires an empty redo stack, so an edit made after an undo always starts a new
    // entry.
    if (! undo.empty() && redo.empty() && entry.quick)
    {
        auto& top = undo.back();
        const bool topProgramUnchanged = top.before.programIndex == top.after.programIndex;

        // The merge needs both entries quick, the same single parameter, no program change, and a
        // start at most 750 ms after the top entry ended.
        if (top.quick && programUnchanged && topProgramUnchanged && entry.mask.count() == 1
            && entry.mask == top.mask && entry.startMs - top.endMs <= mergeGapMs) // a NaN gap fails
        {
            for (std::size_t i = 0; i < numParameters; ++i)
                if (entry.mask[i])
                    top.after.value[i] = entry.after.value[i];
            top.endMs = entry.endMs;

            // For example, a nudge up followed by a nudge back removes the entry altogether.
            if (maskedValuesEqual (top.before, top.after, top.mask))
                undo.pop_back(); // the burst came back to where it started
            return;
        }
    }

    // The no-op test comes before redo.clear(), so an edit that changed nothing keeps the redo
    // stack.
    if (programUnchanged && maskedValuesEqual (entry.before, entry.after, entry.mask))
        return; // changed nothing: redo stays as it is

    redo.clear();
    undo.push_back (std::move (entry));
    while (undo.size() > maxUndoEntries)
        undo.pop_front();
}

void EditHistory::clear()
{
    const std::lock_guard<std::mutex> lock (mutex);
    clearLocked();
}

void EditHistory::clearLocked()
{
    undo.clear();
    redo.clear();
    // A span still open is marked, so its final end records nothing. The count tells a moveLatest
    // in flight that the stacks were emptied.
    discardCurrentGesture = gestureDepth > 0;
    changedMask.reset();
    ++clearCount;
}

void EditHistory::applyEntry (const ParameterSnapshot& side, const Entry& entry)
{
    // Copies first: the caller's references may point into a stack that clear() empties meanwhile.
    const auto values = side;
    const auto mask = entry.mask;
    const bool programChanged = entry.before.programIndex != entry.after.programIndex;

    bool wasApplying = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The previous flag is kept so a nested applyEntry restores it correctly. The guard below
        // restores it on every exit.
        wasApplying = std::exchange (applying, true);
    }

    const juce::ScopeGuard restoreApplying { [this, wasApplying] {
        const std::lock_guard<std::mutex> lock (mutex);
        applying = wasApplying;
    } };

    // These gestures reach parameterGestureChanged while applying is true, so the recorder ignores
    // them.
    for (std::size_t i = 0; i < numParameters; ++i)
        if (mask[i])
            params.params[i]->beginChangeGesture();

    // One store update writes all masked values and, when needed, the program index.
    params.store->update ([&values, &mask, programChanged] (ParameterSnapshot& s) noexcept {
        for (std::size_t i = 0; i < numParameters; ++i)
            if (mask[i])
                s.value[i] = values.value[i];
        if (programChanged)
            s.programIndex = values.programIndex;
    });

    for (std::size_t i = 0; i < numParameters; ++i)
    {
        if (mask[i])
        {
            auto* p = params.params[i];
            // Listeners get the normalised value read back from each parameter after the store
            // update.
            p->sendValueChangedMessageToListeners (p->convertTo0to1 (p->getPhysicalValue()));
        }
    }

    for (std::size_t i = 0; i < numParameters; ++i)
        if (mask[i])
            params.params[i]->endChangeGesture();

    // The host hears of the program change only after every gesture has closed.
    if (programChanged)
        owner.reportProgramChangeToHost();
}

juce::String EditHistory::describeEntry (const Entry& entry) const
{
    if (entry.before.programIndex != entry.after.programIndex)
        return "preset " + owner.getProgramName (entry.after.programIndex);

    // Only a single-parameter entry is named, with names capped at 64 characters.
    if (entry.mask.count() == 1)
        for (std::size_t i = 0; i < numParameters; ++i)
            if (entry.mask[i])
                return owner.getParameters()[static_cast<int> (i)]->getName (64);

    return "edit";
}

bool EditHistory::undoLatest() { return moveLatest (true); }
bool EditHistory::redoLatest() { return moveLatest (false); }

bool EditHistory::moveLatest (bool fromUndo)
{
    Entry entry;
    std::uint64_t clearsBefore = 0;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& source = fromUndo ? undo : redo;
        // Undo and redo are refused while a gesture is open, so a span never straddles an applied
        // entry.
        if (gestureDepth != 0 || source.empty())
            return false;

        entry = source.back();
        source.pop_back();
        clearsBefore = clearCount;
    }

    applyEntry (fromUndo ? entry.before : entry.after, entry);

    const std::lock_guard<std::mutex> lock (mutex);
    // A changed clearCount means clear() ran while the entry was being applied; the entry is then
    // dropped instead of filed on the other stack.
    if (clearCount == clearsBefore)
        (fromUndo ? redo : undo).push_back (entry);
    return true;
}

} // namespace selvarin
