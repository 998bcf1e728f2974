/*
 * Defines the palette and the editor's look and feel. The constructor copies the palette into the
 * framework's colour IDs for sliders, combo boxes, popup menus and text editors. Rotary knobs are
 * drawn as a track arc, a value arc in the slider's thumb colour, a body disc and a pointer.
 * Vertical linear sliders get a fixed track and text-box layout. useFont sets text through the
 * compat helper, so the same call builds on either framework font API.
 */
#include "theme/Theme.h"

#include "theme/JuceCompat.h"

#include <cmath>

namespace selvarin::ui
{
const juce::Colour Theme::background { 0xff202223 };
const juce::Colour Theme::panel { 0xff292c2d };
const juce::Colour Theme::graph { 0xff171a1b };
const juce::Colour Theme::ink { 0xffe6e9e7 };
const juce::Colour Theme::muted { 0xffa0a9a9 };
const juce::Colour Theme::line { 0xff3b4141 };
const juce::Colour Theme::input { 0xff78bacc };
const juce::Colour Theme::output { 0xffeba17d };
// Indexed by band number 0 to 3 in the spectrum painting.
const std::array<juce::Colour, 4> Theme::bandColours {
    juce::Colour { 0xffd7ba78 }, juce::Colour { 0xffdd996e },
    juce::Colour { 0xff8bbba1 }, juce::Colour { 0xff8faed3 }
};

Theme::Theme()
{
    // drawRotarySlider reads the thumb colour for its value arc, so a slider's own thumb colour
    // overrides this default there.
    setColour (juce::Slider::thumbColourId, input);
    setColour (juce::Slider::trackColourId, input);
    setColour (juce::Slider::backgroundColourId, line);
    setColour (juce::Slider::textBoxTextColourId, ink);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, panel);
    setColour (juce::ComboBox::textColourId, ink);
    setColour (juce::ComboBox::outlineColourId, line);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, ink);
    setColour (juce::TextEditor::backgroundColourId, graph);
    setColour (juce::TextEditor::textColourId, ink);
    setColour (juce::TextEditor::outlineColourId, line);
    setColour (juce::TextEditor::focusedOutlineColourId, input);
}

Theme::~Theme() = default;

void Theme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                              float sliderPosProportional, float rotaryStartAngle,
                              float rotaryEndAngle, juce::Slider& slider)
{
    // A 7 px margin on each side; jmax keeps the sizes at 0 or more for components under 14 px,
    // and r is at least 1.
    const float w = (float) juce::jmax (width - 14, 0);
    const float h = (float) juce::jmax (height - 14, 0);
    // For example, an 80 × 100 knob gives w 66, h 86 and r 30.
    const float r = juce::jmax (juce::jmin (w, h) * 0.5f - 3.0f, 1.0f);
    const float cx = (float) x + 7.0f + w / 2.0f;
    const float cy = (float) y + 7.0f + h / 2.0f;
    const float a = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const juce::PathStrokeType arcStroke (3.0f);

    juce::Path fullArc;
    fullArc.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (line);
    g.strokePath (fullArc, arcStroke, juce::AffineTransform());

    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, a, true);
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.strokePath (value, arcStroke, juce::AffineTransform());

    // Below r = 6 the body's box is empty or of negative size, which the
    // framework's debug build rejects (and otherwise fills mirrored). No knob
    // of the editor is that small, so such a knob simply has no body.
    g.setColour (panel.brighter (0.08f));
    if (r > 6.0f)
        g.fillEllipse (cx - r + 6.0f, cy - r + 6.0f, 2.0f * (r - 6.0f), 2.0f * (r - 6.0f));

    g.setColour (ink);
    // The pointer runs from 0.3r to r − 7 along angle a, measured clockwise from straight up (x
    // uses sin, y uses −cos, because y grows downward).
    g.drawLine (cx + 0.3f * r * std::sin (a), cy - 0.3f * r * std::cos (a),
                cx + (r - 7.0f) * std::sin (a), cy - (r - 7.0f) * std::cos (a), 2.0f);
}

juce::Slider::SliderLayout Theme::getSliderLayout (juce::Slider& slider)
{
    // Every style other than LinearVertical keeps the framework's V2 layout.
    if (slider.getSliderStyle() != juce::Slider::LinearVertical)
        return juce::LookAndFeel_V2::getSliderLayout (slider);

    const int height = slider.getHeight();
    juce::Slider::SliderLayout layout;
    // For example, at height 200 the track is 32 wide at x 18, running from y 16 to 158, and the
    // text box covers y 174 to 198.
    layout.sliderBounds = { 18, 16, 32, juce::jmax (height - 58, 0) };
    layout.textBoxBounds = { 0, height - 26, 68, 24 };
    return layout;
}

void useFont (juce::Graphics& g, float height, bool bold)
{
    g.setFont (compat::makeFont (height, bold ? "Bold" : "Regular"));
}

} // namespace selvarin::ui
