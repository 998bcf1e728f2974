// Edge fields: what Enter accepts, what it stores and how many gestures it
// makes; typed text survives outside changes until Enter, Escape or focus loss.
#include "controls/EdgeField.h"

#include "ControlsFixture.h"

#include <array>
#include <functional>
#include <thread>

namespace
{
using selvarin::PhysicalParameter;
using selvarin::ui::EdgeField;
using namespace selvarin::ui::testing;

const juce::KeyPress enterKey (juce::KeyPress::returnKey);
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);

struct EdgeFields : ControlsFixture
{
    std::array<std::unique_ptr<EdgeField>, 5> fields;

    EdgeFields()
    {
        // Known edges with room around each: edge 2 may move within 141.4 .. 3535.5 Hz.
        auto s = params.getCurrentSettings();
        const double edges[] = { 25.0, 100.0, 1000.0, 5000.0, 20000.0 };
        std::copy (std::begin (edges), std::end (edges), std::begin (s.edge));
        params.applyProgram (s, false, -1);
        processor.history.clear();

        for (std::size_t i = 0; i < fields.size(); ++i)
        {
            fields[i] = std::make_unique<EdgeField> (params, i);
            window.hold (*fields[i], { 10 + 76 * (int) i, 10, 70, 24 });
        }
        resetGestures();
    }

    PhysicalParameter& edge (std::size_t i) { return parameter (("edge" + std::to_string (i)).c_str()); }

    /** Focus the field and type over its selected text, as a user does. */
    void type (EdgeField& field, const juce::String& text)
    {
        field.grabKeyboardFocus();
        dispatchPendingMessages();
        field.insertTextAtCaret (text);
    }

};

TEST_F (EdgeFields, ShowTheStoredValueWithOneDecimal)
{
    const struct { float hz; const char* text; } rows[] = {
        { 25.0f, "25.0" },
        { 742.462036f, "742.5" },
        { 24.999990463256836f, "25.0" },
        { 22050.009765625f, "22050.0" },
        { 136.25f, "136.2" }, // the float is exactly 136.25: printf rounding, ties to even
    };
    for (const auto& row : rows)
        EXPECT_EQ (EdgeField::formatFrequency (row.hz), row.text) << row.hz;

    const char* shown[] = { "25.0", "100.0", "1000.0", "5000.0", "20000.0" };
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        EXPECT_EQ (fields[i]->getText(), shown[i]);
        EXPECT_EQ (fields[i]->getName(), edge (i).name);
        EXPECT_EQ (fields[i]->getTitle(), "Filter edge " + juce::String ((int) i + 1));
        EXPECT_EQ (fields[i]->getTooltip(),
                   "Frequency in Hz. Enter applies; Escape or leaving this field cancels. "
                   "Edges keep a half-octave gap; only this edge moves.");
    }
}

TEST_F (EdgeFields, EnterAppliesOnlyOneWholeFiniteNumber)
{
    struct Case { std::size_t edge; const char* text; bool accepted; float stored; const char* shown; };
    const Case cases[] = {
        { 2, "440", true, 440.0f, "440.0" },
        { 2, "  440 \t", true, 440.0f, "440.0" },
        { 2, "1e3", true, 1000.0f, "1000.0" },      // unchanged, still one gesture
        { 2, "+600", true, 600.0f, "600.0" },
        { 2, "500.", true, 500.0f, "500.0" },       // a trailing point is still a number
        { 2, ".25e4", true, 2500.0f, "2500.0" },
        { 2, "742.46", true, 742.46f, "742.5" },
        { 2, "99999", true, 3535.5339f, "3535.5" },  // half an octave below edge 3
        { 2, "-5", true, 141.42136f, "141.4" },      // half an octave above edge 1
        { 0, "-5", true, 25.0f, "25.0" },            // range start, then the 25 Hz floor
        { 4, "99999", true, 22050.0f, "22050.0" },   // range end, then the Nyquist cap
        { 4, "1e-30", true, 7071.0679f, "7071.1" },
        { 2, "440 Hz", false, 1000.0f, "1000.0" },
        { 2, "1,000", false, 1000.0f, "1000.0" },
        { 2, "440 440", false, 1000.0f, "1000.0" },
        { 2, "", false, 1000.0f, "1000.0" },
        { 2, "   ", false, 1000.0f, "1000.0" },
        { 2, "1e400", false, 1000.0f, "1000.0" },
        { 2, "-1e400", false, 1000.0f, "1000.0" },
        { 2, "NaN", false, 1000.0f, "1000.0" },
        { 2, "nan", false, 1000.0f, "1000.0" },
        { 2, "inf", false, 1000.0f, "1000.0" },
        { 2, "-infinity", false, 1000.0f, "1000.0" },
        { 2, "+", false, 1000.0f, "1000.0" },
        { 2, "-", false, 1000.0f, "1000.0" },
        { 2, ".", false, 1000.0f, "1000.0" },
        { 2, "1e", false, 1000.0f, "1000.0" },
        { 2, "0x200", false, 1000.0f, "1000.0" },
        { 2, "1.5.0", false, 1000.0f, "1000.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("edge ") + juce::String ((int) c.edge) + " text [" + c.text + "]");
        auto& field = *fields[c.edge];
        float before[5];
        for (std::size_t i = 0; i < 5; ++i)
            before[i] = edge (i).getPhysicalValue();
        resetGestures();

        type (field, c.text);
        window.pressKey (enterKey);

        EXPECT_NEAR (edge (c.edge).getPhysicalValue(), c.stored, 0.001f);
        for (std::size_t i = 0; i < 5; ++i)
        {
            if (i != c.edge)
            {
                EXPECT_EQ (edge (i).getPhysicalValue(), before[i]) << "edge " << i << " moved";
            }
        }

        const int expected = c.accepted ? 1 : 0;
        EXPECT_EQ (gesturesOf (edge (c.edge)).begins, expected);
        EXPECT_EQ (gesturesOf (edge (c.edge)).ends, expected);
        EXPECT_EQ (totalBegins(), expected);

        // The result replaces the typing, all selected, and the field keeps the focus.
        EXPECT_EQ (field.getText(), c.shown);
        EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getText().length()));
        EXPECT_TRUE (field.hasKeyboardFocus (true));

        // Undo the move, outside gestures, so each case starts from the same edges.
        writeQuietly (edge (c.edge), before[c.edge]);
    }
}

TEST_F (EdgeFields, TypingSurvivesOutsideChangesUntilTheFieldLetsGo)
{
    enum class Ending { enter, escape, focusLoss };
    const struct { Ending ending; float stored; const char* shown; } cases[] = {
        { Ending::enter, 777.0f, "777.0" },
        { Ending::escape, 1600.0f, "1600.0" },
        { Ending::focusLoss, 1600.0f, "1600.0" },
    };

    auto& field = *fields[2];
    auto& edge2 = edge (2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.ending);
        writeQuietly (edge2, 1000.0f);
        type (field, "777");

        // Host automation, from the message thread and from another thread, must
        // not touch the typed text.
        edge2.setValueNotifyingHost (edge2.convertTo0to1 (1500.0f));
        std::thread ([&edge2] { edge2.setValueNotifyingHost (edge2.convertTo0to1 (1600.0f)); }).join();
        dispatchPendingMessages();
        EXPECT_EQ (field.getText(), "777");
        EXPECT_NEAR (edge2.getPhysicalValue(), 1600.0f, 0.01f);

        resetGestures();
        switch (c.ending)
        {
            case Ending::enter: window.pressKey (enterKey); break;
            case Ending::escape: window.pressKey (escapeKey); break;
            case Ending::focusLoss: window.clickElsewhere(); break;
        }

        EXPECT_NEAR (edge2.getPhysicalValue(), c.stored, 0.01f);
        EXPECT_EQ (field.getText(), c.shown);
        EXPECT_EQ (totalBegins(), c.ending == Ending::enter ? 1 : 0);
        EXPECT_EQ (field.hasKeyboardFocus (true), c.ending == Ending::enter);

        // Once let go, the field follows outside changes again.
        if (c.ending != Ending::enter)
        {
            std::thread ([&edge2] { edge2.setValueNotifyingHost (edge2.convertTo0to1 (2000.0f)); }).join();
            dispatchPendingMessages();
            EXPECT_EQ (field.getText(), "2000.0");
        }
        window.clickElsewhere();
    }
}

TEST_F (EdgeFields, AfterEnterTheFocusedFieldFollowsItsEdge)
{
    // Slow edits, so the history keeps the typed one and the drag apart.
    double now = 0.0;
    processor.history.clock = [&now] { return now += 1000.0; };

    auto& field = *fields[2];
    auto& edge2 = edge (2);
    type (field, "440");
    window.pressKey (enterKey);
    ASSERT_EQ (field.getText(), "440.0");
    ASSERT_TRUE (field.hasKeyboardFocus (true));
    ASSERT_EQ (processor.history.undo.size(), 1u);

    // Every kind of writer, while the field keeps the focus it had after Enter.
    const struct { const char* writer; std::function<void()> write; const char* shown; } rows[] = {
        { "host automation from another thread",
          [&] { std::thread ([&] { edge2.setValueNotifyingHost (edge2.convertTo0to1 (1500.0f)); }).join(); },
          "1500.0" },
        { "a handle drag",
          [&] {
              edge2.beginChangeGesture();
              params.setEdge (2, 700.0f);
              params.setEdge (2, 650.0f);
              edge2.endChangeGesture();
          },
          "650.0" },
        { "undo", [&] { processor.history.undoLatest(); }, "1500.0" },
        { "redo", [&] { processor.history.redoLatest(); }, "650.0" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.writer);
        row.write();
        dispatchPendingMessages();
        EXPECT_EQ (field.getText(), row.shown);
        EXPECT_TRUE (field.hasKeyboardFocus (true));
        // Still ready to be typed over.
        EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getText().length()));
    }
}

TEST_F (EdgeFields, EnterOnTextNotEditedSinceShownRecordsNothing)
{
    auto& field = *fields[2];
    auto& edge2 = edge (2);
    // A value the field shows rounded: applying the shown text would move the edge.
    writeQuietly (edge2, 1000.04f);

    const struct { const char* how; const char* typed; } rows[] = {
        { "focused, nothing typed", nullptr },
        { "the shown text typed again", "1000.0" },
        { "after an earlier Enter", "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.how);
        if (row.typed == nullptr)
        {
            field.grabKeyboardFocus();
            dispatchPendingMessages();
        }
        else if (*row.typed != 0)
        {
            type (field, row.typed);
        }
        ASSERT_TRUE (field.hasKeyboardFocus (true));
        ASSERT_EQ (field.getText(), "1000.0");

        resetGestures();
        window.pressKey (enterKey);
        EXPECT_EQ (totalBegins(), 0);
        EXPECT_EQ (edge2.getPhysicalValue(), 1000.04f);
        EXPECT_TRUE (processor.history.undo.empty());
        EXPECT_EQ (field.getText(), "1000.0");
        EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getText().length()));
    }
}

TEST_F (EdgeFields, UnfocusedFieldsFollowEveryAnnouncedChange)
{
    // A program load announces all edges at once; every field shows its own.
    auto s = params.getCurrentSettings();
    const double edges[] = { 40.0, 300.0, 1200.0, 6000.0, 18000.0 };
    std::copy (std::begin (edges), std::end (edges), std::begin (s.edge));
    params.applyProgram (s, false, -1);

    const char* shown[] = { "40.0", "300.0", "1200.0", "6000.0", "18000.0" };
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ (fields[i]->getText(), shown[i]);

    // A change written without telling the listeners is not shown until one comes.
    edge (1).setPhysicalValue (250.0f);
    EXPECT_EQ (fields[1]->getText(), "300.0");
    // The value the message carries is not what the field shows: the store is.
    edge (1).sendValueChangedMessageToListeners (0.0f);
    EXPECT_EQ (fields[1]->getText(), "250.0");
}
} // namespace
