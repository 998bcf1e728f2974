// Where the keyboard goes in the panel, without a display: a click on something
// that is no control, or Escape in an edge field, leaves the keyboard with the
// panel, so the undo shortcuts work and no value is one key press away.
#include "PanelRig.h"

#include "../support/HeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{
using P = ContentProbe;
using kestrin::testing::PanelRig;
using selvarin::ui::testing::dispatchPendingMessages;
using selvarin::ui::testing::HeadlessWindow;

const juce::KeyPress upKey (juce::KeyPress::upKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::ctrlModifier, 0);

struct PanelKeyboard : ::testing::Test
{
    PanelRig rig;
    HeadlessWindow window;

    void SetUp() override
    {
        window.setSize (SelvarinAudioProcessorEditor::defaultWidth, SelvarinAudioProcessorEditor::defaultHeight);
        window.hold (*rig.editor, window.getLocalBounds());
    }

    P::Content& content() { return rig.content(); }

    /** A left click at a point of the panel, as the window system delivers it. */
    void click (juce::Point<int> at)
    {
        auto* peer = window.getPeer();
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time + 1);
        dispatchPendingMessages();
    }

    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : rig.processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }
};

TEST_F (PanelKeyboard, ClicksOnNoControlGiveTheKeyboardToThePanel)
{
    auto& field = P::edge (content(), 2);
    const auto plot = P::spectrum (content()).getBounds();
    const struct { const char* name; juce::Point<int> at; } rows[] = {
        { "panel background", { 400, 40 } },
        { "input meter", P::inputMeter (content()).getBounds().getCentre() },
        // Low in the plot, clear of the handles on its 0 dB line and above it.
        { "spectrum plot", { plot.getX() + 80, plot.getBottom() - 40 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        field.grabKeyboardFocus();
        dispatchPendingMessages();
        ASSERT_TRUE (field.hasKeyboardFocus (false));

        click (row.at);
        EXPECT_TRUE (content().hasKeyboardFocus (false))
            << "focused: " << (juce::Component::getCurrentlyFocusedComponent() == nullptr
                                   ? std::string ("nothing")
                                   : juce::Component::getCurrentlyFocusedComponent()->getName().toStdString());

        // No key moves a value from there.
        const auto before = values();
        EXPECT_FALSE (window.pressKey (upKey));
        EXPECT_EQ (values(), before);
    }
}

TEST_F (PanelKeyboard, UndoAndRedoButtonsLeaveTheFocusWhereItWas)
{
    auto& field = P::edge (content(), 1);
    for (auto* button : { &P::undoButton (content()), &P::redoButton (content()) })
    {
        SCOPED_TRACE (button->getName().toStdString());
        field.grabKeyboardFocus();
        dispatchPendingMessages();
        click (button->getBounds().getCentre());
        EXPECT_TRUE (field.hasKeyboardFocus (false));
    }
}

TEST_F (PanelKeyboard, ThePresetBoxNeverHoldsTheKeyboard)
{
    // Arrow keys on a focused box would load programs at once.
    auto& box = P::presetBox (content());
    box.grabKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_FALSE (box.hasKeyboardFocus (true));

    const int program = rig.processor.getCurrentProgram();
    window.pressKey (upKey);
    window.pressKey (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (rig.processor.getCurrentProgram(), program);
}

TEST_F (PanelKeyboard, EscapeInAnEdgeFieldLeavesTheShortcutsWorking)
{
    auto& field = P::edge (content(), 2);
    auto& edge = rig.parameter ("edge2");
    const float original = edge.getPhysicalValue();

    field.grabKeyboardFocus();
    dispatchPendingMessages();
    field.setText ("2000", juce::dontSendNotification);
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_NEAR (edge.getPhysicalValue(), 2000.0f, 0.01f);

    // Escape throws typed text away and ends the editing...
    field.insertTextAtCaret ("99");
    window.pressKey (escapeKey);
    EXPECT_FALSE (field.hasKeyboardFocus (true));
    EXPECT_EQ (field.getText(), "2000.0");
    EXPECT_NEAR (edge.getPhysicalValue(), 2000.0f, 0.01f);

    // ...and the next Ctrl+Z still reaches the panel.
    EXPECT_TRUE (content().hasKeyboardFocus (false));
    EXPECT_TRUE (window.pressKey (ctrlZ));
    EXPECT_NEAR (edge.getPhysicalValue(), original, 0.01f);
}
} // namespace
