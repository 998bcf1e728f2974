// Choice buttons drawn into images: the fill of each state, the curve preview's
// axes and its clipped flat ends at 0.4 H from the centre line, the label and
// the solo colours. PNGs of both rows go to the build folder.
#include "controls/ChoiceButton.h"
#include "theme/Theme.h"

#include "../support/UiArtefacts.h"
#include "ControlsFixture.h"

#include <cstdlib>

namespace
{
using selvarin::ui::ChoiceButton;
using selvarin::ui::Theme;
using namespace selvarin::ui::testing;

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Image paint (ChoiceButton& b, bool highlighted = false, bool down = false)
{
    juce::Image image (juce::Image::ARGB, std::max (b.getWidth(), 1), std::max (b.getHeight(), 1), true);
    juce::Graphics g (image);
    b.paintButton (g, highlighted, down);
    return image;
}

/** Pixels close to colour c within the rectangle area. */
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), c, tolerance) ? 1 : 0;
    return n;
}

struct ChoicePaint : ControlsFixture
{
    juce::Colour selectedFill { 0xff424d49 };

    std::unique_ptr<ChoiceButton> make (bool curve, int index, int w, int h)
    {
        auto b = std::make_unique<ChoiceButton> (parameter (curve ? "shape" : "solo"), index, curve);
        b->setSize (w, h);
        return b;
    }
};

TEST_F (ChoicePaint, FillFollowsSelectionThenPointer)
{
    const struct { bool selected, highlighted, down; juce::Colour fill, outlineInk; } rows[] = {
        { true, false, false, selectedFill, Theme::ink },
        { true, true, true, selectedFill, Theme::ink },
        { false, false, false, Theme::panel, Theme::line },
        { false, true, false, Theme::panel.brighter (0.08f), Theme::line },
        { false, false, true, Theme::panel.brighter (0.08f), Theme::line },
    };
    for (bool curve : { true, false })
    {
        for (const auto& r : rows)
        {
            SCOPED_TRACE (juce::String (curve ? "curve" : "solo") + " selected " + juce::String ((int) r.selected)
                          + " highlighted " + juce::String ((int) r.highlighted) + " down " + juce::String ((int) r.down));
            auto b = make (curve, 2, 98, 74);
            b->setToggleState (r.selected, juce::dontSendNotification);
            const auto image = paint (*b, r.highlighted, r.down);

            EXPECT_EQ (image.getPixelAt (5, 20).getARGB(), r.fill.getARGB());
            // The 1 px outline straddles r's edge: half over the fill in column 1.
            EXPECT_TRUE (near (image.getPixelAt (1, 37), r.fill.interpolatedWith (r.outlineInk, 0.5f), 3))
                << image.getPixelAt (1, 37).toDisplayString (true);
            // Outside r's corner nothing is drawn.
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        }
    }
}

TEST_F (ChoicePaint, CurvePreviewSitsOnItsAxesWithFlatClippedEnds)
{
    // 98 x 74: plot at (10, 8), W = 78, H = 45, centre line y = 30.5, so the
    // clipped ends lie at 30.5 -+ 18 = 12.5 and 48.5: pixel rows 12 and 48 are
    // covered whole by the 1.5 px stroke. Flat ends span x 10..17.3 and 80.7..88.
    for (int index = 0; index < 5; ++index)
    {
        for (bool selected : { false, true })
        {
            SCOPED_TRACE ("curve " + std::to_string (index) + (selected ? " selected" : ""));
            auto b = make (true, index, 98, 74);
            b->setToggleState (selected, juce::dontSendNotification);
            const auto image = paint (*b);
            const auto fill = selected ? selectedFill : Theme::panel;

            for (int x : { 11, 13, 16 })
            {
                EXPECT_TRUE (near (image.getPixelAt (x, 48), Theme::ink, 2)) << "low end x " << x;
                EXPECT_EQ (image.getPixelAt (x, 45).getARGB(), fill.getARGB()) << "above low end x " << x;
                EXPECT_EQ (image.getPixelAt (x, 51).getARGB(), fill.getARGB()) << "below low end x " << x;
            }
            for (int x : { 82, 84, 87 })
            {
                EXPECT_TRUE (near (image.getPixelAt (x, 12), Theme::ink, 2)) << "high end x " << x;
                EXPECT_EQ (image.getPixelAt (x, 9).getARGB(), fill.getARGB()) << "above high end x " << x;
                EXPECT_EQ (image.getPixelAt (x, 15).getARGB(), fill.getARGB()) << "below high end x " << x;
            }

            // Axes: row roundToInt (30.5) = 30 across the plot, column 49 down it,
            // where the curve does not pass.
            EXPECT_EQ (image.getPixelAt (20, 30).getARGB(), Theme::line.getARGB());
            EXPECT_EQ (image.getPixelAt (49, 9).getARGB(), Theme::line.getARGB());
            EXPECT_EQ (image.getPixelAt (49, 52).getARGB(), Theme::line.getARGB());
            EXPECT_EQ (image.getPixelAt (9, 30).getARGB(), fill.getARGB());
            EXPECT_EQ (image.getPixelAt (49, 54).getARGB(), fill.getARGB());

            // The curve crosses the centre of the plot (u = 0).
            EXPECT_TRUE (near (image.getPixelAt (49, 30), Theme::ink, 60));

            // The label, index + 1 in ink, centred in the 17 px strip at the bottom
            // (y 56 to 73; the outline's corners are left out).
            const juce::Rectangle<int> strip (4, 56, 90, 14);
            int count = 0;
            long sumX = 0;
            for (int y = strip.getY(); y < strip.getBottom(); ++y)
                for (int x = strip.getX(); x < strip.getRight(); ++x)
                    if (near (image.getPixelAt (x, y), Theme::ink, 40))
                    {
                        ++count;
                        sumX += x;
                    }
            ASSERT_GT (count, 3);
            EXPECT_NEAR ((double) sumX / count, 49.0, 3.0);
        }
    }
}

TEST_F (ChoicePaint, ShortButtonsDrawTheCurveFlatOnTheCentreLine)
{
    // 29 px high: H = 0, the whole curve on y = 8; the label strip starts at 11.
    auto b = make (true, 4, 80, 29);
    const auto image = paint (*b);
    EXPECT_TRUE (near (image.getPixelAt (40, 7), Theme::ink, 90));
    EXPECT_EQ (countNear (image, { 3, 2, 74, 4 }, Theme::ink, 90), 0);
    EXPECT_EQ (countNear (image, { 3, 10, 74, 1 }, Theme::ink, 90), 0);

    // Degenerate sizes paint without complaint (assertions fail the test).
    for (auto size : { juce::Point<int> (0, 0), { 1, 1 }, { 20, 19 }, { 21, 30 }, { 200, 12 } })
    {
        auto tiny = make (true, 1, size.x, size.y);
        paint (*tiny);
        auto solo = make (false, 1, size.x, size.y);
        paint (*solo);
    }
}

TEST_F (ChoicePaint, SoloLabelsInTheirBandColours)
{
    const struct { int index; juce::Colour colour; } rows[] = {
        { 0, Theme::ink },
        { 1, Theme::bandColours[0] },
        { 2, Theme::bandColours[1] },
        { 4, Theme::bandColours[3] },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.index);
        auto b = make (false, r.index, 56, 30);
        const auto image = paint (*b);
        const juce::Rectangle<int> inside (3, 3, 50, 24);
        EXPECT_GT (countNear (image, inside, r.colour, 6), 2);
        for (const auto& band : Theme::bandColours)
        {
            if (band != r.colour)
            {
                EXPECT_EQ (countNear (image, inside, band, 6), 0);
            }
        }
    }
}

/** A strip of buttons on the editor's background, for a reviewer's eyes. */
TEST_F (ChoicePaint, SavesRowImages)
{
    struct Stage final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (Theme::background); }
    };

    writeQuietly (parameter ("shape"), 2.0f);
    writeQuietly (parameter ("solo"), 0.0f);
    Stage stage;
    stage.setSize (5 * 84 + 8, 8 + 72 + 8 + 34 + 8);
    std::vector<std::unique_ptr<ChoiceButton>> buttons;
    for (int i = 0; i < 5; ++i)
    {
        buttons.push_back (make (true, i, 80, 72));
        buttons.back()->setTopLeftPosition (8 + 84 * i, 8);
        stage.addAndMakeVisible (*buttons.back());
        buttons.push_back (make (false, i, 80, 34));
        buttons.back()->setTopLeftPosition (8 + 84 * i, 88);
        stage.addAndMakeVisible (*buttons.back());
    }
    const auto rows = paintComponent (stage);
    EXPECT_EQ (rows.getPixelAt (8 + 84 * 2 + 5, 30).getARGB(), selectedFill.getARGB());
    EXPECT_EQ (rows.getPixelAt (8 + 5, 30).getARGB(), Theme::panel.getARGB());
    saveArtefact (rows, "choice_buttons_rows");

    // One curve button large, selected and not, and highlighted.
    juce::Image large (juce::Image::ARGB, 3 * 170, 130, true);
    {
        juce::Graphics g (large);
        g.fillAll (Theme::background);
        const struct { bool selected, highlighted; } states[] = { { false, false }, { true, false }, { false, true } };
        for (int s = 0; s < 3; ++s)
        {
            auto b = make (true, 3, 160, 120);
            b->setToggleState (states[s].selected, juce::dontSendNotification);
            juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (5 + 170 * s, 5);
            b->paintButton (g, states[s].highlighted, false);
        }
    }
    saveArtefact (large, "choice_button_curve_states");
}
} // namespace
