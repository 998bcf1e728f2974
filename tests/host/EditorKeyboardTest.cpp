// Keys in a real window reach the control the user clicked. The built bundle's
// editor is shown on the X display and driven with the server's own pointer and
// key events (XTest); a second window takes the input focus away in between, as
// a host's window does when the user works in the host and comes back with a click.
#include "EditorWindowRig.h"
#include "MessageWait.h"
#include "XInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using kestrin::hosting::captureWhen;
using kestrin::hosting::panelDrawnAt;
using kestrin::hosting::pump;
using kestrin::hosting::save;
using kestrin::hosting::ShownEditor;
using kestrin::hosting::XInput;
using kestrin::testing::pumpUntil;

// Where the default layout (1280 x 820) puts things, in screen pixels: the
// editor stands at the screen's top-left corner.
juce::Point<int> edgeFieldCentre (int i) { return { 196 + (i * 952) / 5 + 75, 594 }; }

/** A band handle with all gains at 0 dB, between the given band edges (Hz). */
juce::Point<int> bandHandleCentre (double lowEdge, double highEdge, bool drive)
{
    const auto x = [] (double hz) { return 208.0 + 864.0 * std::log (hz / 20.0) / std::log (1200.0); };
    const auto lo = x (lowEdge), hi = x (highEdge);
    // On the plot's middle line (0 dB), 32 % (drive) or 68 % (level) across the band.
    return { juce::roundToInt (lo + (hi - lo) * (drive ? 0.32 : 0.68)), 412 };
}

/** The focus outline the theme draws around a focused text field, in the input colour. */
bool fieldShowsFocus (const juce::Image& image, juce::Point<int> centre)
{
    int ring = 0;
    for (int x = centre.x - 75; x < centre.x + 75; ++x)
        for (const int y : { centre.y - 15, centre.y - 14, centre.y + 13, centre.y + 14 })
            if (image.getPixelAt (x, y) == kestrin::hosting::inputColour)
                ++ring;
    return ring > 150;
}

/** The editor shown at the screen's corner, fully drawn, and a user at the X server. */
struct EditorKeyboard : kestrin::hosting::HostedEditorTest
{
    XInput input;
    std::unique_ptr<ShownEditor> shown;

    void SetUp() override
    {
        HostedEditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE (input.isReady()) << "the X server has no XTest extension";
        shown = std::make_unique<ShownEditor> (instance());
        ASSERT_NE (shown->editor, nullptr);
        ASSERT_TRUE (panelDrawnAt (
            captureWhen (*shown, [] (const juce::Image& i) { return panelDrawnAt (i, 1280, 820); }), 1280, 820));
    }

    void TearDown() override
    {
        shown.reset();
        HostedEditorTest::TearDown();
    }

    /** Every parameter's value as the host holds it. */
    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : instance().getParameters())
            v.push_back (p->getValue());
        return v;
    }

    /** The physical value of a parameter, read through its text as a host shows it. */
    float physical (const juce::String& name)
    {
        auto* p = parameterNamed (name);
        return p == nullptr ? NAN : p->getText (p->getValue(), 1024).getFloatValue();
    }

    /** Every parameter but the named one still holds its value from `before`. */
    void expectOnlyChanged (const std::vector<float>& before, const juce::String& name)
    {
        const auto after = values();
        const auto& parameters = instance().getParameters();
        for (size_t i = 0; i < after.size(); ++i)
        {
            if (parameters[(int) i]->getName (1024) != name)
            {
                EXPECT_EQ (after[i], before[i]) << parameters[(int) i]->getName (1024).toStdString();
            }
        }
    }

    /** What a row clicks: an edge field, or a band's drive or level handle. */
    struct Place { bool field; int index; bool drive; };

    juce::Point<int> centreOf (Place place)
    {
        if (place.field)
            return edgeFieldCentre (place.index);
        const auto edge = [&] (int e) { return (double) physical ("Filter edge " + juce::String (e + 1)); };
        return bandHandleCentre (edge (place.index), edge (place.index + 1), place.drive);
    }
};

TEST_F (EditorKeyboard, KeysGoToTheControlClickedAfterTheWindowLostTheFocus)
{
    const auto typeAndEnter = [&] { input.type ("2000"); input.key (XK_Return); };
    const auto up = [&] { input.key (XK_Up); };
    const struct
    {
        const char* name;
        Place first, second;
        std::function<void()> keys;
        const char* changed;
        float target, step; // the changed value ends at target + step x its value before
    } rows[] = {
        // The old field would take the text; Return in it moved the wrong edge.
        { "field-then-field", { true, 1, false }, { true, 2, false }, typeAndEnter, "Filter edge 3", 2000.0f, 0.0f },
        // The old handle would take the arrow and move its own gain.
        { "handle-then-handle", { false, 1, false }, { false, 1, true }, up, "Band 2 drive", 0.1f, 1.0f },
        // The old field ignores arrows; only the handle may move.
        { "field-then-handle", { true, 0, false }, { false, 2, true }, up, "Band 3 drive", 0.1f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto before = values();
        const float start = physical (row.changed);
        const auto first = centreOf (row.first), second = centreOf (row.second);

        // The first control takes the focus, then the host's window takes the system's.
        input.focusOtherWindow();
        input.click (first.x, first.y);
        ASSERT_TRUE (pumpUntil ([&] { return ! input.otherWindowHasFocus(); })) << "the click did not focus the editor";
        input.focusOtherWindow();

        // Back with a click on another control: keys must wait until the editor
        // holds the system's focus again, or the server sends them elsewhere.
        input.click (second.x, second.y);
        ASSERT_TRUE (pumpUntil ([&] { return ! input.otherWindowHasFocus(); })) << "the click did not focus the editor";
        if (juce::String (row.name) == "field-then-field")
        {
            const auto ringed = captureWhen (*shown, [&] (const juce::Image& i) {
                return fieldShowsFocus (i, second) && ! fieldShowsFocus (i, first);
            });
            save (ringed, "keyboard-second-field-focused");
        }
        row.keys();

        const float target = row.target + row.step * start;
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (physical (row.changed) - target) < 0.01f; }))
            << row.changed << " is " << physical (row.changed);

        // Nothing else moves: not the control that had the focus before, not the program.
        pump (300);
        expectOnlyChanged (before, row.changed);
        save (shown->capture(), juce::String ("keyboard-") + row.name);
    }
}

TEST_F (EditorKeyboard, ShortcutsStillWorkAfterEscapeInAnEdgeField)
{
    const auto field = edgeFieldCentre (2);
    const float original = physical ("Filter edge 3");
    input.focusOtherWindow();
    input.click (field.x, field.y);
    ASSERT_TRUE (pumpUntil ([&] { return ! input.otherWindowHasFocus(); }));
    input.type ("2000");
    input.key (XK_Return);
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (physical ("Filter edge 3") - 2000.0f) < 0.01f; }));

    // Escape ends the editing and takes the ring away...
    input.type ("99");
    input.key (XK_Escape);
    const auto afterEscape = captureWhen (*shown, [&] (const juce::Image& i) { return ! fieldShowsFocus (i, field); });
    EXPECT_FALSE (fieldShowsFocus (afterEscape, field));
    save (afterEscape, "keyboard-after-escape");

    // ...but the keyboard still reaches the editor: undo, redo both ways, undo.
    const struct { const char* name; std::vector<unsigned long> modifiers; unsigned long key; float edge; } steps[] = {
        { "Ctrl+Z", { XK_Control_L }, XK_z, original },
        { "Ctrl+Shift+Z", { XK_Control_L, XK_Shift_L }, XK_z, 2000.0f },
        { "Ctrl+Z again", { XK_Control_L }, XK_z, original },
        { "Ctrl+Y", { XK_Control_L }, XK_y, 2000.0f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        input.key (step.key, step.modifiers);
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (physical ("Filter edge 3") - step.edge) < 0.05f; }))
            << "edge 3 is " << physical ("Filter edge 3");
    }
}
} // namespace
