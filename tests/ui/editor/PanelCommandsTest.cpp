// Undo and redo from the panel: the commands move entries between the history's
// stacks, are refused while a gesture is open, always rewrite the edge fields,
// and the keyboard reaches them only with the right modifiers.
#include "PanelRig.h"

#include <gtest/gtest.h>

namespace
{
using P = ContentProbe;
using kestrin::testing::PanelRig;

struct PanelCommands : ::testing::Test
{
    PanelRig rig;
    double now = 1000.0;

    void SetUp() override
    {
        // Edits a second apart never merge into one entry.
        rig.processor.history.clock = [this] { return now; };
    }

    // Moves the history's clock on by 1000 before each write, so two edits in a row never share a
    // time and land as separate undo entries; calling rig.edit directly would leave them at the
    // same time.
    void edit (const juce::String& id, float normalised)
    {
        now += 1000.0;
        rig.edit (id, normalised);
    }

    size_t undoCount() { return rig.processor.history.undo.size(); }
    size_t redoCount() { return rig.processor.history.redo.size(); }
    float value (const juce::String& id) { return rig.parameter (id).getPhysicalValue(); }
    // The tooltips are compared against this same name, capped at 64 characters.
    juce::String name (const juce::String& id) { return rig.parameter (id).getName (64); }

    // Puts text that matches no stored value into all five edge fields, so a later check can only
    // pass if the command just run rewrote them.
    void spoilEdgeFields()
    {
        for (size_t i = 0; i < 5; ++i)
            P::edge (rig.content(), i).setText ("typed", juce::dontSendNotification);
    }

    // Each field must read its edge's stored value to one decimal; a stored 1000 reads "1000.0".
    void expectEdgeFieldsShowTheStore()
    {
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (P::edge (rig.content(), i).getText(),
                       juce::String (value ("edge" + juce::String (static_cast<int> (i))), 1))
                << "edge field " << i;
    }
};

// One edit of pre1 makes one entry; undo, redo and undo then shuttle it, the undo stack going 1,
// 0, 1, 0 and the redo stack 0, 1, 0, 1, while pre1 flips between its before and after values.
TEST_F (PanelCommands, UndoRedoUndoMovesOneEntryAndRestoresItsSides)
{
    auto& c = rig.content();
    const float before = value ("pre1");
    edit ("pre1", 0.75f);
    const float after = value ("pre1");
    ASSERT_NE (before, after);
    ASSERT_EQ (undoCount(), 1u);

    // The buttons take the history's state on a tick, so their state after the edit is read only
    // after one.
    rig.tick();
    EXPECT_TRUE (P::undoButton (c).isEnabled());
    EXPECT_FALSE (P::redoButton (c).isEnabled());
    EXPECT_EQ (P::undoButton (c).getTooltip(), "Undo " + name ("pre1") + " (Ctrl+Z)");
    EXPECT_EQ (P::redoButton (c).getTooltip(), "Nothing to redo");

    const struct { bool undo; float expected; size_t undos, redos; } steps[] = {
        { true, before, 0, 1 },
        { false, after, 1, 0 },
        { true, before, 0, 1 },
    };
    for (const auto& step : steps)
    {
        // Spoiled before each command, so the check below proves that this command, and not an
        // earlier one, rewrote the fields.
        spoilEdgeFields();
        EXPECT_TRUE (step.undo ? P::undo (c) : P::redo (c));
        EXPECT_EQ (value ("pre1"), step.expected);
        EXPECT_EQ (undoCount(), step.undos);
        EXPECT_EQ (redoCount(), step.redos);
        expectEdgeFieldsShowTheStore();
        // The command refreshes the buttons itself, without waiting for a tick.
        EXPECT_EQ (P::undoButton (c).isEnabled(), step.undos > 0);
        EXPECT_EQ (P::redoButton (c).isEnabled(), step.redos > 0);
    }
    // After the last undo the only entry sits on the redo stack, so redo names pre1 and undo shows
    // the empty text.
    EXPECT_EQ (P::redoButton (c).getTooltip(), "Redo " + name ("pre1") + " (Ctrl+Y)");
    EXPECT_EQ (P::undoButton (c).getTooltip(), "Nothing to undo");
}

TEST_F (PanelCommands, AnEmptyStackRefusesButStillRewritesTheEdgeFields)
{
    auto& c = rig.content();
    spoilEdgeFields();
    // With nothing to undo, Ctrl+Z is not reported as used, yet the fields are still rewritten
    // from the store.
    EXPECT_FALSE (c.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    expectEdgeFieldsShowTheStore();

    spoilEdgeFields();
    EXPECT_FALSE (P::redo (c));
    expectEdgeFieldsShowTheStore();
}

TEST_F (PanelCommands, AnOpenGestureRefusesBothCommandsAndGreysTheButtons)
{
    auto& c = rig.content();
    // Two edits, then one undone: one entry on each stack, so both commands would have work to do
    // if nothing refused them.
    edit ("pre0", 0.8f);
    edit ("post2", 0.3f);
    ASSERT_TRUE (P::undo (c));
    ASSERT_EQ (undoCount(), 1u);
    ASSERT_EQ (redoCount(), 1u);

    // A slider drag in progress on another parameter.
    auto& dragged = rig.parameter ("input");
    // A gesture opened on input, a parameter neither entry touches; after the tick both buttons
    // are greyed and show the empty-stack tooltips.
    dragged.beginChangeGesture();
    rig.tick();
    EXPECT_FALSE (P::undoButton (c).isEnabled());
    EXPECT_FALSE (P::redoButton (c).isEnabled());
    EXPECT_EQ (P::undoButton (c).getTooltip(), "Nothing to undo");
    EXPECT_EQ (P::redoButton (c).getTooltip(), "Nothing to redo");

    const float pre0 = value ("pre0"), post2 = value ("post2");
    // While the gesture is open, neither the keys nor the commands change any value or either
    // stack.
    EXPECT_FALSE (c.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (c.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (P::undo (c));
    EXPECT_FALSE (P::redo (c));
    EXPECT_EQ (value ("pre0"), pre0);
    EXPECT_EQ (value ("post2"), post2);
    EXPECT_EQ (undoCount(), 1u);
    EXPECT_EQ (redoCount(), 1u);

    now += 1000.0;
    dragged.endChangeGesture(); // nothing changed: no entry
    // Once the gesture closes, a tick brings both buttons back, naming the entries from before it:
    // pre0 to undo, post2 to redo.
    rig.tick();
    EXPECT_TRUE (P::undoButton (c).isEnabled());
    EXPECT_TRUE (P::redoButton (c).isEnabled());
    EXPECT_EQ (P::undoButton (c).getTooltip(), "Undo " + name ("pre0") + " (Ctrl+Z)");
    EXPECT_EQ (P::redoButton (c).getTooltip(), "Redo " + name ("post2") + " (Ctrl+Y)");
}

// Each row starts from a fresh rig with two edits and one undone, one entry per stack: undo leaves
// 0 undos, redo leaves 2, no action leaves 1.
TEST (PanelShortcuts, ModifierTable)
{
    enum class Action { undo, redo, none };
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int alt = juce::ModifierKeys::altModifier;
    // Upper- or lower-case key codes act the same; Shift turns Z into redo but makes Y do nothing;
    // Alt, no Ctrl or another letter leaves both stacks alone.
    const struct { const char* name; int key, mods; Action action; } rows[] = {
        { "Ctrl+z", 'z', ctrl, Action::undo },
        { "Ctrl+Z (upper-case code)", 'Z', ctrl, Action::undo },
        { "Ctrl+Shift+Z", 'Z', ctrl | shift, Action::redo },
        { "Ctrl+Shift+z", 'z', ctrl | shift, Action::redo },
        { "Ctrl+y", 'y', ctrl, Action::redo },
        { "Ctrl+Y (upper-case code)", 'Y', ctrl, Action::redo },
        { "Ctrl+Shift+Y", 'Y', ctrl | shift, Action::none },
        { "Ctrl+Alt+Z", 'z', ctrl | alt, Action::none },
        { "Ctrl+Alt+Y", 'y', ctrl | alt, Action::none },
        { "z alone", 'z', 0, Action::none },
        { "Shift+z", 'z', shift, Action::none },
        { "Alt+z", 'z', alt, Action::none },
        { "Ctrl+x", 'x', ctrl, Action::none },
        { "Ctrl+Shift+x", 'x', ctrl | shift, Action::none },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PanelRig rig;
        double now = 1000.0;
        rig.processor.history.clock = [&now] { return now; };
        rig.edit ("pre0", 0.8f);
        now += 1000.0;
        rig.edit ("post2", 0.3f);
        auto& c = rig.content();
        ASSERT_TRUE (ContentProbe::undo (c));

        // keyPressed must report the key as used only for rows that name an action.
        const bool used = c.keyPressed (juce::KeyPress (row.key, juce::ModifierKeys (row.mods), 0));
        EXPECT_EQ (used, row.action != Action::none);
        // For a redo row, undos is 2 and the redo stack must then hold 0.
        const size_t undos = row.action == Action::undo ? 0 : row.action == Action::redo ? 2 : 1;
        EXPECT_EQ (rig.processor.history.undo.size(), undos);
        EXPECT_EQ (rig.processor.history.redo.size(), 2 - undos);
    }
}
} // namespace
