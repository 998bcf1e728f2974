// Choice buttons: every click or Return is one complete gesture, also on the
// selected button, and a row shows whatever the store holds, whoever wrote it.
#include "controls/ChoiceButton.h"

#include "ControlsFixture.h"

#include <array>
#include <thread>

namespace
{
using selvarin::PhysicalParameter;
using selvarin::ui::ChoiceButton;
using namespace selvarin::ui::testing;

struct ChoiceRows : ControlsFixture
{
    std::array<std::unique_ptr<ChoiceButton>, 5> curves;
    std::array<std::unique_ptr<ChoiceButton>, 5> solos;

    ChoiceRows()
    {
        for (int i = 0; i < 5; ++i)
        {
            curves[(size_t) i] = std::make_unique<ChoiceButton> (parameter ("shape"), i, true);
            solos[(size_t) i] = std::make_unique<ChoiceButton> (parameter ("solo"), i, false);
            window.hold (*curves[(size_t) i], { 10 + 60 * i, 10, 56, 56 });
            window.hold (*solos[(size_t) i], { 10 + 60 * i, 80, 56, 30 });
        }
        processor.history.clear();
        resetGestures();
    }

    std::array<std::unique_ptr<ChoiceButton>, 5>& row (bool curve) { return curve ? curves : solos; }

    /** Which buttons of the row show themselves selected, as a digit string ("00100"). */
    std::string selection (bool curve)
    {
        std::string s;
        for (auto& b : row (curve))
            s += b->getToggleState() ? '1' : '0';
        return s;
    }

    std::size_t undoEntries()
    {
        const auto lock = processor.history.lockStacks();
        return processor.history.undo.size();
    }
};

TEST_F (ChoiceRows, EveryPressIsOneGestureAndSelectsFromTheStore)
{
    enum class Press { click, returnKey };
    struct Case { bool curve; float start; int pressed; Press how; const char* selected; };
    const Case cases[] = {
        { true, 1.0f, 3, Press::click, "00010" },
        { true, 3.0f, 3, Press::click, "00010" },     // already selected: still a gesture
        { true, 4.0f, 0, Press::returnKey, "10000" },
        { true, 0.0f, 0, Press::returnKey, "10000" },
        { false, 0.0f, 4, Press::click, "00001" },
        { false, 0.0f, 0, Press::click, "10000" },
        { false, 2.0f, 1, Press::returnKey, "01000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.curve ? "shape" : "solo") + " from " + std::to_string (c.start)
                      + " press " + std::to_string (c.pressed) + (c.how == Press::click ? " click" : " return"));
        auto& p = parameter (c.curve ? "shape" : "solo");
        writeQuietly (p, c.start);
        processor.history.clear();
        resetGestures();

        auto& button = *row (c.curve)[(size_t) c.pressed];
        if (c.how == Press::click)
        {
            button.triggerClick();
        }
        else
        {
            button.grabKeyboardFocus();
            EXPECT_TRUE (button.hasKeyboardFocus (false));
            EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
        }
        dispatchPendingMessages();

        EXPECT_EQ (gesturesOf (p).begins, 1);
        EXPECT_EQ (gesturesOf (p).ends, 1);
        EXPECT_EQ (totalBegins(), 1);
        EXPECT_EQ (p.getPhysicalValue(), (float) c.pressed);
        EXPECT_EQ (selection (c.curve), c.selected);
        // The history keeps a change and drops a rewrite of the same value.
        EXPECT_EQ (undoEntries(), c.start == (float) c.pressed ? 0u : 1u);
        window.clickElsewhere();
    }
}

TEST_F (ChoiceRows, RowsFollowEveryWriterWithoutAClick)
{
    auto& shape = parameter ("shape");
    auto& solo = parameter ("solo");

    struct Writer { const char* name; std::function<void()> moveShapeTo3; };
    const Writer writers[] = {
        { "host, message thread", [&] { shape.setValueNotifyingHost (shape.convertTo0to1 (3.0f)); } },
        { "host, other thread", [&] {
              std::thread ([&] { shape.setValueNotifyingHost (shape.convertTo0to1 (3.0f)); }).join();
              dispatchPendingMessages();
          } },
        { "undo", [&] {
              // Record a click from 3 back to 1, then undo it.
              writeQuietly (shape, 3.0f);
              processor.history.clear();
              curves[1]->triggerClick();
              dispatchPendingMessages();
              ASSERT_EQ (selection (true), "01000");
              ASSERT_TRUE (processor.history.undoLatest());
          } },
    };

    for (const auto& w : writers)
    {
        SCOPED_TRACE (w.name);
        writeQuietly (shape, 1.0f);
        ASSERT_EQ (selection (true), "01000");
        w.moveShapeTo3();
        EXPECT_EQ (selection (true), "00010");
    }

    // The value a message carries may be stale; the row shows what the store holds.
    shape.sendValueChangedMessageToListeners (shape.convertTo0to1 (0.0f));
    EXPECT_EQ (selection (true), "00010");

    // The solo row follows its own parameter and ignores the other.
    writeQuietly (solo, 2.0f);
    EXPECT_EQ (selection (false), "00100");
    EXPECT_EQ (selection (true), "00010");
}

TEST_F (ChoiceRows, NamesAndTooltips)
{
    // Names count from 1 on every button; the solo tooltips count bands, not buttons.
    const struct { bool curve; int index; const char* name; const char* tooltip; } rows[] = {
        { true, 0, "Distortion curve 1", "Distortion transfer curve 1" },
        { true, 4, "Distortion curve 5", "Distortion transfer curve 5" },
        { false, 0, "Solo band 1", "Hear all processed bands" },
        { false, 1, "Solo band 2", "Solo processed band 1" },
        { false, 4, "Solo band 5", "Solo processed band 4" },
    };
    for (const auto& r : rows)
    {
        auto& b = *row (r.curve)[(size_t) r.index];
        EXPECT_EQ (b.getTooltip(), r.tooltip);
        EXPECT_EQ (b.getName(), r.name);
        EXPECT_EQ (b.getButtonText(), r.name);
        EXPECT_TRUE (b.getWantsKeyboardFocus());
        EXPECT_FALSE (b.getClickingTogglesState());
    }
}
} // namespace
