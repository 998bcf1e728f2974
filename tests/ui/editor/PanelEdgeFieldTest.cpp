// An edge field inside the panel after Enter: it keeps the focus, and undo (button
// or keys) and the host's automation must still show in it; Enter on text nobody
// edited must not re-apply a stale number over them.
#include "PanelRig.h"

#include "../controls/ControlsFixture.h"
#include "../support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
using P = ContentProbe;
using kestrin::testing::PanelRig;
using selvarin::ui::testing::dispatchPendingMessages;
using selvarin::ui::testing::GestureCounter;
using selvarin::ui::testing::HeadlessWindow;

// Both rows run the same steps and differ only in how undo is triggered; each builds a fresh rig
// and window.
TEST (PanelEdgeField, FollowsUndoAndAutomationAfterEnterAndEnterAloneRecordsNothing)
{
    const juce::KeyPress enter (juce::KeyPress::returnKey);
    const struct { const char* how; std::function<void (HeadlessWindow&, SelvarinAudioProcessorEditor::Content&)> undo; } rows[] = {
        { "Undo button", [] (HeadlessWindow&, SelvarinAudioProcessorEditor::Content& c) {
              P::undoButton (c).triggerClick();
              dispatchPendingMessages();
          } },
        { "Ctrl+Z", [] (HeadlessWindow& window, SelvarinAudioProcessorEditor::Content&) {
              EXPECT_TRUE (window.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.how);
        PanelRig rig;
        HeadlessWindow window;
        // Held in a window so focus and key presses reach the field.
        window.hold (*rig.editor, { 0, 0, 1280, 820 });
        auto& c = rig.content();
        auto& field = P::edge (c, 1);
        auto& edge = rig.parameter ("edge1");
        auto& history = rig.processor.history;
        GestureCounter gestures (edge);
        // The rig's starting edge1 shows as "136.2".
        ASSERT_EQ (field.getText(), "136.2");

        field.grabKeyboardFocus();
        dispatchPendingMessages();
        field.insertTextAtCaret ("440");
        // Enter stores 440 as one undo entry and the field keeps the focus.
        window.pressKey (enter);
        ASSERT_EQ (edge.getPhysicalValue(), 440.0f);
        ASSERT_TRUE (field.hasKeyboardFocus (true));
        ASSERT_EQ (history.undo.size(), 1u);
        rig.tick(); // enables the Undo button

        // Undo moves the entry to the redo stack and restores the old edge, which the
        // still-focused field must show.
        row.undo (window, c);
        EXPECT_EQ (history.redo.size(), 1u);
        EXPECT_EQ (field.getText(), "136.2");
        EXPECT_TRUE (field.hasKeyboardFocus (true));

        // Automation written from another thread reaches the focused field once the queued
        // messages are dispatched.
        std::thread ([&edge] { edge.setValueNotifyingHost (edge.convertTo0to1 (3000.0f)); }).join();
        dispatchPendingMessages();
        rig.tick();
        EXPECT_EQ (field.getText(), "3000.0");

        gestures.reset();
        // Enter on text shown but not edited opens no gesture, adds no entry and leaves the redo
        // entry and its button in place.
        window.pressKey (enter);
        rig.tick();
        EXPECT_EQ (gestures.begins, 0);
        EXPECT_NEAR (edge.getPhysicalValue(), 3000.0f, 0.01f);
        EXPECT_TRUE (history.undo.empty());
        EXPECT_EQ (history.redo.size(), 1u);
        EXPECT_TRUE (P::redoButton (c).isEnabled());
        EXPECT_EQ (field.getText(), "3000.0");
        // The window is declared after the rig, so it is destroyed first; the editor the rig owns
        // is taken out of it before then.
        window.removeChildComponent (rig.editor.get());
    }
}
} // namespace
