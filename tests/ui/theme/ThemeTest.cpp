// The palette reaches the framework's widgets, the knob is drawn where its
// geometry says, and the vertical gain slider is laid out by its own rule.
#include "theme/Theme.h"

#include "../support/UiArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using selvarin::ui::Theme;

TEST (Theme, ColourTableEntries)
{
    Theme theme;
    const struct { int id; juce::uint32 argb; } rows[] = {
        { juce::Slider::thumbColourId, 0xff78bacc },
        { juce::Slider::trackColourId, 0xff78bacc },
        { juce::Slider::backgroundColourId, 0xff3b4141 },
        { juce::Slider::textBoxTextColourId, 0xffe6e9e7 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0xff292c2d },
        { juce::ComboBox::textColourId, 0xffe6e9e7 },
        { juce::ComboBox::outlineColourId, 0xff3b4141 },
        { juce::PopupMenu::backgroundColourId, 0xff292c2d },
        { juce::PopupMenu::textColourId, 0xffe6e9e7 },
        { juce::TextEditor::backgroundColourId, 0xff171a1b },
        { juce::TextEditor::textColourId, 0xffe6e9e7 },
        { juce::TextEditor::outlineColourId, 0xff3b4141 },
        { juce::TextEditor::focusedOutlineColourId, 0xff78bacc },
    };
    for (const auto& row : rows)
        EXPECT_EQ (theme.findColour (row.id).getARGB(), row.argb) << std::hex << row.id;

    // Untouched entries keep the framework's defaults.
    EXPECT_EQ (theme.findColour (juce::Label::textColourId),
               juce::LookAndFeel_V4().findColour (juce::Label::textColourId));

    EXPECT_EQ (Theme::bandColours[0].getARGB(), 0xffd7ba78u);
    EXPECT_EQ (Theme::bandColours[3].getARGB(), 0xff8faed3u);
    EXPECT_EQ (Theme::background.getARGB(), 0xff202223u);
    EXPECT_EQ (Theme::muted.getARGB(), 0xffa0a9a9u);
    EXPECT_EQ (Theme::output.getARGB(), 0xffeba17du);
}

TEST (Theme, VerticalSliderLayout)
{
    Theme theme;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    const struct { int height; juce::Rectangle<int> track, box; } rows[] = {
        { 300, { 18, 16, 32, 242 }, { 0, 274, 68, 24 } },
        { 58, { 18, 16, 32, 0 }, { 0, 32, 68, 24 } },
        { 40, { 18, 16, 32, 0 }, { 0, 14, 68, 24 } },
    };
    for (const auto& row : rows)
    {
        slider.setSize (68, row.height);
        const auto layout = theme.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, row.track) << row.height;
        EXPECT_EQ (layout.textBoxBounds, row.box) << row.height;
    }
}

TEST (Theme, OtherSliderStylesKeepTheFrameworkLayout)
{
    Theme theme;
    juce::LookAndFeel_V4 plain;
    for (auto style : { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearHorizontal })
    {
        juce::Slider slider (style, juce::Slider::TextBoxBelow);
        slider.setSize (90, 110);
        const auto ours = theme.getSliderLayout (slider);
        const auto theirs = plain.getSliderLayout (slider);
        EXPECT_EQ (ours.sliderBounds, theirs.sliderBounds);
        EXPECT_EQ (ours.textBoxBounds, theirs.textBoxBounds);
    }
}

/** Paints one knob of the given size into an image on a black ground. */
juce::Image paintKnob (Theme& theme, juce::Slider& slider, int size, float position)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;
    theme.drawRotarySlider (g, 0, 0, size, size, position, start, end, slider);
    return image;
}

juce::Point<int> onArc (int size, float angle)
{
    const float w = (float) (size - 14);
    const float r = w * 0.5f - 3.0f;
    const float c = 7.0f + w / 2.0f;
    return { juce::roundToInt (c + r * std::sin (angle)), juce::roundToInt (c - r * std::cos (angle)) };
}

TEST (Theme, KnobArcsBodyAndPointer)
{
    Theme theme;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&theme);
    slider.setColour (juce::Slider::thumbColourId, Theme::output);

    const int size = 80;
    const float pi = juce::MathConstants<float>::pi;
    const auto leftOfTop = onArc (size, pi * 1.7f); // shortly before twelve o'clock on the way round
    const auto body = juce::Point<int> (40, 52);    // below the centre, away from an upright pointer

    const auto empty = paintKnob (theme, slider, size, 0.0f);
    EXPECT_EQ (empty.getPixelAt (leftOfTop.x, leftOfTop.y), Theme::line);
    EXPECT_EQ (empty.getPixelAt (body.x, body.y), Theme::panel.brighter (0.08f));

    const auto full = paintKnob (theme, slider, size, 1.0f);
    EXPECT_EQ (full.getPixelAt (leftOfTop.x, leftOfTop.y), Theme::output);

    // At the middle position the pointer stands upright: ink just above the centre.
    const auto middle = paintKnob (theme, slider, size, 0.5f);
    EXPECT_EQ (middle.getPixelAt (40, 25), Theme::ink);
    EXPECT_EQ (middle.getPixelAt (40, 52), Theme::panel.brighter (0.08f));

    juce::Image sheet (juce::Image::ARGB, size * 3, size, true);
    {
        juce::Graphics g (sheet);
        g.drawImageAt (empty, 0, 0);
        g.drawImageAt (middle, size, 0);
        g.drawImageAt (full, size * 2, 0);
    }
    selvarin::ui::testing::saveArtefact (sheet, "theme-knobs");
    slider.setLookAndFeel (nullptr);
}

TEST (Theme, KnobRadiusFollowsTheShorterSideDownToOne)
{
    // The background arc over the top half (nine to three o'clock), drawn ten
    // times enlarged: its 3 px stroke reaches up to r + 1.5 above the centre at
    // twelve o'clock, which reads the radius back from the pixels. The pointer
    // lies flat at nine o'clock and the body is lower still, so neither reaches up there.
    const struct { int width, height; float cx, cy, radius; } rows[] = {
        { 0, 0, 7.0f, 7.0f, 1.0f },       // nothing left after the inset: the radius floor
        { 14, 14, 7.0f, 7.0f, 1.0f },
        { 18, 18, 9.0f, 9.0f, 1.0f },
        { 22, 22, 11.0f, 11.0f, 1.0f },   // the largest area still on the floor
        { 23, 23, 11.5f, 11.5f, 1.5f },   // the first one above it
        { 30, 60, 15.0f, 30.0f, 5.0f },   // the shorter side decides
        { 60, 30, 30.0f, 15.0f, 5.0f },
        { 80, 80, 40.0f, 40.0f, 30.0f },
    };
    constexpr int scale = 10;
    const float pi = juce::MathConstants<float>::pi;

    Theme theme;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    for (const auto& row : rows)
    {
        juce::Image image (juce::Image::ARGB, (row.width + 14) * scale, (row.height + 14) * scale, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            theme.drawRotarySlider (g, 0, 0, row.width, row.height, 0.0f, -pi * 0.5f, pi * 0.5f, slider);
        }

        const int column = juce::roundToInt (row.cx * scale);
        int top = -1;
        for (int y = 0; y < image.getHeight() && top < 0; ++y)
            if (image.getPixelAt (column, y).getAlpha() >= 128)
                top = y;

        EXPECT_NEAR (top, (row.cy - row.radius - 1.5f) * scale, 1.0f) << row.width << " x " << row.height;
        EXPECT_EQ (image.getPixelAt (column, top + 2), Theme::line) << row.width << " x " << row.height;
    }
}

TEST (Theme, UseFontSetsHeightAndStyle)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    selvarin::ui::useFont (g, 13.0f, true);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 13.0f);
    EXPECT_TRUE (g.getCurrentFont().isBold());
    selvarin::ui::useFont (g, 11.0f, false);
    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 11.0f);
    EXPECT_FALSE (g.getCurrentFont().isBold());
}
} // namespace
