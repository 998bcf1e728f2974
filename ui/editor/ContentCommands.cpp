// Undo and redo from the buttons and the keyboard, and the buttons' state.
#include "editor/EditorContent.h"

#include <optional>

namespace
{
constexpr juce::juce_wchar undoKey = 'z';
constexpr juce::juce_wchar redoKey = 'y';
} // namespace

bool SelvarinAudioProcessorEditor::Content::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto c = juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
    if (c == undoKey)
        return mods.isShiftDown() ? redo() : undo();
    if (c == redoKey && ! mods.isShiftDown())
        return redo();
    return false;
}

bool SelvarinAudioProcessorEditor::Content::undo()
{
    // Always, so text typed into an edge field never outlives an undo attempt.
    refreshEdgeFields();
    // Refused while a gesture is open or with nothing to undo.
    const bool applied = processor.history.undoLatest();
    updateUndoRedoButtons();
    return applied;
}

bool SelvarinAudioProcessorEditor::Content::redo()
{
    refreshEdgeFields();
    const bool applied = processor.history.redoLatest();
    updateUndoRedoButtons();
    return applied;
}

void SelvarinAudioProcessorEditor::Content::updateUndoRedoButtons()
{
    auto& history = processor.history;
    std::optional<selvarin::EditHistory::Entry> latestUndo, latestRedo;
    {
        // Copies only: describing an entry asks the processor for names, which
        // must not happen under the history's lock.
        const auto lock = history.lockStacks();
        const bool open = history.gestureDepth != 0;
        if (! open && ! history.undo.empty())
            latestUndo = history.undo.back();
        if (! open && ! history.redo.empty())
            latestRedo = history.redo.back();
    }

    undoButton.setEnabled (latestUndo.has_value());
    redoButton.setEnabled (latestRedo.has_value());
    undoButton.setTooltip (latestUndo ? "Undo " + history.describeEntry (*latestUndo) + " (Ctrl+Z)"
                                      : juce::String ("Nothing to undo"));
    redoButton.setTooltip (latestRedo ? "Redo " + history.describeEntry (*latestRedo) + " (Ctrl+Y)"
                                      : juce::String ("Nothing to redo"));
}
