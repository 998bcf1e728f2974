#include "controls/ChoiceButton.h"

#include "dsp/Curves.h"
#include "theme/Theme.h"

#include <algorithm>

namespace selvarin::ui
{
namespace
{
const juce::Colour selectedFill { 0xff424d49 };

constexpr int previewPoints = 161;

juce::String tooltipFor (int index, bool isCurve)
{
    if (isCurve)
        return "Distortion transfer curve " + juce::String (index + 1);
    if (index == 0)
        return "Hear all processed bands";
    return "Solo processed band " + juce::String (index);
}
} // namespace

ChoiceButton::ChoiceButton (selvarin::PhysicalParameter& p, int valueIndex, bool curve)
    : juce::Button (p.name + " " + juce::String (valueIndex + 1)),
      parameter (p),
      index (valueIndex),
      isCurve (curve),
      attachment (p, [this] (float v) { handleParameterChange (v); }, nullptr)
{
    // The store decides the selection, so a click must not flip it locally.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (true);
    setTooltip (tooltipFor (index, isCurve));
    onClick = [this] { handleClick(); };
    attachment.sendInitialUpdate();
}

ChoiceButton::~ChoiceButton() = default;

void ChoiceButton::handleParameterChange (float)
{
    // The value passed in may be stale or rounded by the host; the store is the truth.
    setToggleState (index == juce::roundToInt (parameter.getPhysicalValue()), juce::dontSendNotification);
    repaint();
}

void ChoiceButton::handleClick()
{
    // Also on the selected button: the edit history drops the no-op itself, and
    // the host still sees a complete gesture for the click.
    parameter.beginChangeGesture();
    parameter.setPhysicalValue (static_cast<float> (index));
    parameter.sendValueChangedMessageToListeners (parameter.convertTo0to1 (parameter.getPhysicalValue()));
    parameter.endChangeGesture();
}

void ChoiceButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                bool shouldDrawButtonAsDown)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const juce::Rectangle<float> r (1.0f, 1.0f, std::max (width - 2.0f, 0.0f), std::max (height - 2.0f, 0.0f));
    const bool selected = getToggleState();

    if (selected)
        g.setColour (selectedFill);
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        g.setColour (Theme::panel.brighter (0.08f));
    else
        g.setColour (Theme::panel);
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (selected ? Theme::ink : Theme::line);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    if (! isCurve)
    {
        g.setColour (index == 0 ? Theme::ink : Theme::bandColours[static_cast<size_t> (index - 1)]);
        useFont (g, 14.0f, true);
        g.drawText (index == 0 ? juce::String ("All") : juce::String (index),
                    r.toNearestInt(), juce::Justification::centred, true);
        return;
    }

    // The plot leaves a margin and a strip for the label below it.
    const float px = r.getX() + 9.0f;
    const float py = r.getY() + 7.0f;
    const float w = std::max (r.getWidth() - 18.0f, 0.0f);
    const float h0 = std::max (r.getHeight() - 14.0f, 0.0f);
    const float h = h0 - std::min (h0, 13.0f);
    const float centreY = py + h / 2.0f;

    g.setColour (Theme::line);
    g.drawHorizontalLine (juce::roundToInt (centreY), px, px + w);
    g.drawVerticalLine (juce::roundToInt (px + w / 2.0f), py, py + h);

    // Inputs run past +-1 so the clipped flat ends show; +-1 maps to 0.4 h.
    juce::Path curve;
    curve.preallocateSpace (3 * previewPoints);
    for (int i = 0; i < previewPoints; ++i)
    {
        const float u = static_cast<float> (i) * 2.5f / 160.0f - 1.25f;
        const float v = shapeSample (index, u, 1.0f, 1.0f);
        const float x = px + (static_cast<float> (i) / 160.0f) * w;
        const float y = centreY - (v / 1.25f) * h * 0.5f;
        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }

    g.setColour (Theme::ink);
    g.strokePath (curve, juce::PathStrokeType (1.5f));

    useFont (g, 11.0f, false);
    const float labelHeight = std::min (r.getHeight(), 17.0f);
    g.drawText (juce::String (index + 1),
                juce::Rectangle<float> (r.getX(), r.getBottom() - labelHeight, r.getWidth(), labelHeight).toNearestInt(),
                juce::Justification::centred, true);
}

} // namespace selvarin::ui
