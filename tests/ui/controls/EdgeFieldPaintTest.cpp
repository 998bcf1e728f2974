// Edge fields on the editor's theme: a reviewer's PNG of the five fields, one
// of them focused with its text selected, and the text drawn centred.
#include "controls/EdgeField.h"
#include "theme/Theme.h"

#include "../support/UiArtefacts.h"
#include "ControlsFixture.h"

namespace
{
using selvarin::ui::EdgeField;
using selvarin::ui::Theme;
using namespace selvarin::ui::testing;

struct EdgeFieldPaint : ControlsFixture
{
};

TEST_F (EdgeFieldPaint, FieldsDrawCentredOnTheTheme)
{
    Theme theme;
    struct Stage final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Theme::background); }
    } stage;
    stage.setLookAndFeel (&theme);
    window.hold (stage, { 0, 0, 5 * 96 + 8, 44 });

    std::vector<std::unique_ptr<EdgeField>> fields;
    for (std::size_t i = 0; i < 5; ++i)
    {
        fields.push_back (std::make_unique<EdgeField> (params, i));
        fields.back()->setBounds (8 + 96 * (int) i, 10, 88, 24);
        stage.addAndMakeVisible (*fields.back());
    }

    const auto plain = paintComponent (stage);
    saveArtefact (plain, "edge_fields");

    // Text pixels (ink) of the first field sit around its middle.
    int count = 0;
    long sumX = 0;
    for (int y = 10; y < 34; ++y)
        for (int x = 10; x < 94; ++x)
            if (plain.getPixelAt (x, y).getBrightness() > 0.6f)
            {
                ++count;
                sumX += x;
            }
    ASSERT_GT (count, 5);
    EXPECT_NEAR ((double) sumX / count, 8 + 44, 4.0);

    fields[2]->grabKeyboardFocus();
    dispatchPendingMessages();
    const auto focused = paintComponent (stage);
    saveArtefact (focused, "edge_fields_focused");
    // The focused field's outline takes the focus colour.
    EXPECT_TRUE (focused.getPixelAt (8 + 96 * 2 + 44, 10) == theme.findColour (juce::TextEditor::focusedOutlineColourId))
        << focused.getPixelAt (8 + 96 * 2 + 44, 10).toDisplayString (true);

    fields[2]->insertTextAtCaret ("1e3");
    saveArtefact (paintComponent (stage), "edge_fields_typing");

    window.clickElsewhere();
    stage.setLookAndFeel (nullptr);
}
} // namespace
