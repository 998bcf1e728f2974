#pragma once

#include "params/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class SelvarinAudioProcessor;

namespace selvarin
{

/**
    Undo and redo history built from the parameters' change gestures.

    When the outermost gesture opens, the recorder copies the whole snapshot; when
    the last open gesture closes it copies it again and records one entry for the
    span. Short bursts of edits of one parameter merge into one entry, edits that
    changed nothing are dropped, and at most maxUndoEntries are kept. Values changed
    outside gestures (host automation, host program changes, state loads) are never
    recorded.

    Threads: gestures, the editor's undo and redo and the button refresh run on the
    message thread, while clear() comes with the host's program and state calls on
    whatever thread the host uses. The stacks and the recorder state are therefore
    guarded by a small mutex, held only for a few assignments, one deque operation or
    one lock-free store read, and never across a call into the framework or the clock.
    The audio thread never takes it: host automation reaches the history only through
    parameterValueChanged, which does nothing.
*/
class EditHistory final : public juce::AudioProcessorParameter::Listener
{
public:
    using Mask = std::bitset<numParameters>;

    /** One recorded span of gestures. Only the masked values and the two program indices carry meaning. */
    struct Entry
    {
        ParameterSnapshot before;
        ParameterSnapshot after;
        Mask mask;
        double startMs = 0.0;
        /** A merge moves this to the merged edit's end. */
        double endMs = 0.0;
        /** The span lasted less than quickSpanMs when it was recorded. */
        bool quick = false;
    };

    static constexpr std::size_t maxUndoEntries = 100;
    /** Spans shorter than this count as quick edits, which may merge. */
    static constexpr double quickSpanMs = 20.0;
    /** A quick edit merges when it starts at most this long after the previous one ended. */
    static constexpr double mergeGapMs = 750.0;

    /** Registers with every parameter of the owner; built after params, before any program is applied. */
    EditHistory (SelvarinAudioProcessor& owner, Parameters& params);

    /** Unregisters from every parameter of the owner. */
    ~EditHistory() override;

    /** Does nothing: values changed outside gestures are not recorded. Safe on the audio thread. */
    void parameterValueChanged (int parameterIndex, float newValue) override;

    /** The recorder: opens a span on the outermost start and records it on the last end. */
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Records a finished span: merges a quick burst, drops a no-op, else appends, empties redo and caps undo. */
    void push (Entry entry);

    /** Empties both stacks; a span open now will end without an entry. */
    void clear();

    /**
        Writes side's masked values bit for bit (and its program index when the entry
        changed the program) with one store update, inside change gestures that the
        recorder ignores, and tells the framework's listeners; when the program
        changed it tells the host too. The editor passes entry.before to undo and
        entry.after to redo (message thread only).
    */
    void applyEntry (const ParameterSnapshot& side, const Entry& entry);

    /** Short text for the editor's tooltips: "preset <name>", the single changed parameter's name, or "edit". */
    juce::String describeEntry (const Entry& entry) const;

    /**
        The editor's Undo command: when no gesture is open and undo is not empty,
        moves the newest entry to redo and applies its before side. Returns whether
        an entry was applied. A clear() that comes in while the entry is being
        applied wins: the entry is then not put on redo.
    */
    bool undoLatest();

    /** The editor's Redo command: the mirror of undoLatest, from redo to undo with the after side. */
    bool redoLatest();

    /**
        Locks the stacks and gestureDepth against the other threads that use them.
        Hold it while reading or changing undo, redo or gestureDepth directly (for
        example to refresh the Undo and Redo buttons); do not call applyEntry,
        undoLatest, redoLatest, push, clear or the framework while holding it.
    */
    [[nodiscard]] std::unique_lock<std::mutex> lockStacks() const { return std::unique_lock<std::mutex> (mutex); }

    /** Time source in milliseconds; replaceable so tests can drive time. Not called with the lock held. */
    std::function<double()> clock;

    /** Recorded edits, oldest at the front. Guarded by lockStacks(). */
    std::deque<Entry> undo;
    /** Undone edits, most recently undone at the back. Guarded by lockStacks(). */
    std::deque<Entry> redo;
    /** Number of open gestures; a gesture is open while it is above 0. Guarded by lockStacks(). */
    int gestureDepth = 0;

private:
    friend struct EditHistoryProbe; // tests look at the open span

    void pushLocked (Entry entry);
    void clearLocked();
    bool moveLatest (bool fromUndo);

    SelvarinAudioProcessor& owner;
    Parameters& params;

    ParameterSnapshot before;
    Mask changedMask;
    double gestureStartMs = 0.0;
    bool applying = false;
    bool discardCurrentGesture = false;
    /** Grows with every clear(), so an undo in flight can tell that the history was emptied under it. */
    std::uint64_t clearCount = 0;

    mutable std::mutex mutex;

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};

} // namespace selvarin
