// A drag handle: mouse, keyboard and double-click edits of one parameter, each
// inside a change gesture so the host and the undo history see it.
#include "spectrum/SpectrumComponent.h"

#include "theme/Theme.h"

#include <cmath>

namespace selvarin::ui
{
namespace
{
// The component is a handleSize square and hitTest accepts only the disc of handleRadius about its
// centre, so the radius must stay half the size or the clickable disc no longer matches the drawn
// one.
constexpr float handleSize = 32.0f;
constexpr float handleRadius = 16.0f;
} // namespace

SpectrumComponent::Handle::Handle (SpectrumComponent& o, PhysicalParameter& p, juce::String l,
                                   bool edge, std::size_t i, juce::Colour c)
    : owner (o), parameter (p), label (std::move (l)), isEdge (edge), index (i), colour (c)
{
    setSize ((int) handleSize, (int) handleSize);
    setWantsKeyboardFocus (true);

    const auto name = parameter.name;
    setTitle (name);
    setDescription ("Drag to adjust " + name + ". Arrow keys adjust; double-click resets.");
    setName (label);
    // The cursor matches the axis mouseDrag reads: edges use only delta.x (frequency), the other
    // handles only delta.y (gain).
    setMouseCursor (isEdge ? juce::MouseCursor::LeftRightResizeCursor
                           : juce::MouseCursor::UpDownResizeCursor);
    setTooltip (name + ". "
                + (isEdge ? "Drag horizontally; edges keep a half-octave gap. Only this edge moves."
                          : "Drag vertically. Dashed = Drive; solid = Level."));
}

SpectrumComponent::Handle::~Handle()
{
    // A drag still held when the editor closes ends here, as a mouse-up would.
    if (gestureOpen)
        parameter.endChangeGesture();
}

void SpectrumComponent::Handle::mouseDown (const juce::MouseEvent& e)
{
    // Screen coordinates are used because they do not change when the handle component itself is
    // moved during the drag.
    dragStartScreen = e.getScreenPosition();
    dragStartValue = parameter.getPhysicalValue();

    // The guard keeps begin and end paired, so a second mouse-down without a mouse-up between them
    // does not open a nested gesture.
    if (! gestureOpen)
    {
        gestureOpen = true;
        parameter.beginChangeGesture();
    }
}

void SpectrumComponent::Handle::mouseDrag (const juce::MouseEvent& e)
{
    const auto delta = e.getScreenPosition() - dragStartScreen;
    const auto plot = owner.getPlotArea();
    // Edges scale the start frequency by 1200^(dx/width), so one full plot width spans 20 Hz to 24
    // kHz, as in frequencyToX: with width 600, dx 60 takes 1000 Hz to about 2030 Hz. Gains move 48
    // dB per plot height, as in gainToY: with height 240, dragging up 30 px adds 6 dB.
    float v;

    // Always from the mouse-down values, so no rounding accumulates over a drag.
    if (isEdge)
        v = (float) (std::exp (std::log (24000.0 / 20.0) * (double) delta.x / (double) plot.getWidth())
                     * (double) dragStartValue);
    else
        v = dragStartValue - (float) delta.y * 48.0f / plot.getHeight();

    // After the value is stored, layoutHandles moves the handles to match it and repaint redraws
    // the band regions and lines.
    applyValue (v);
    owner.layoutHandles();
    owner.repaint();
}

void SpectrumComponent::Handle::mouseUp (const juce::MouseEvent&)
{
    if (gestureOpen)
    {
        // Clearing the flag lets later key presses and double-clicks open their own gestures
        // through applyInGesture.
        parameter.endChangeGesture();
        gestureOpen = false;
    }
}

void SpectrumComponent::Handle::mouseDoubleClick (const juce::MouseEvent&)
{
    float v = 0.0f;

    // A gain handle resets to 0, the centre line of the gain scale.
    if (isEdge)
        v = parameter.convertFrom0to1 (parameter.getDefaultValue()); // the default's normalised round trip

    applyInGesture (v);
}

bool SpectrumComponent::Handle::hitTest (int x, int y)
{
    // Clicks in the square's corners, outside the disc, fail the test and reach whatever lies
    // beneath.
    return std::hypot ((float) x - handleRadius, (float) y - handleRadius) <= handleRadius;
}

void SpectrumComponent::Handle::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> disc (1.0f, 1.0f, handleSize - 2.0f, handleSize - 2.0f);

    g.setColour (Theme::graph);
    g.fillEllipse (disc);

    g.setColour (colour);
    // The focus ring is thicker, and focusGained and focusLost repaint so that it updates.
    g.drawEllipse (disc, hasKeyboardFocus (true) ? 2.5f : 1.5f);

    useFont (g, 11.0f, true);
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

void SpectrumComponent::Handle::focusGained (FocusChangeType)
{
    repaint();
}

void SpectrumComponent::Handle::focusLost (FocusChangeType)
{
    repaint();
}

bool SpectrumComponent::Handle::keyPressed (const juce::KeyPress& key)
{
    // Key-code equality fails while a modifier is held, so modified arrows go on
    // to the parent components.
    const bool up = key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey;
    const bool down = key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey;

    if (! up && ! down)
        return false;

    auto v = parameter.getPhysicalValue();

    // Edges step by 1% per press, so 1000 Hz becomes 1010 Hz; gains step by 0.1 dB.
    if (isEdge)
        v *= up ? 1.01f : 1.0f / 1.01f;
    else
        v += up ? 0.1f : -0.1f;

    applyInGesture (v);
    return true;
}

void SpectrumComponent::Handle::applyInGesture (float value)
{
    // Inside a mouse drag the change joins the open gesture instead of starting a second one.
    if (gestureOpen)
    {
        applyValue (value);
        return;
    }

    // Otherwise the single change gets its own begin and end, so it forms one step.
    parameter.beginChangeGesture();
    applyValue (value);
    parameter.endChangeGesture();
}

void SpectrumComponent::Handle::applyValue (float value)
{
    if (isEdge)
    {
        // Edges go through owner.params.setEdge by band index instead of setting the parameter
        // directly.
        owner.params.setEdge (index, value);
        return;
    }

    // A plot height of 0 makes the drag value infinite or NaN; such a value is dropped here
    // instead of being stored.
    if (! std::isfinite (value))
        return;

    parameter.setPhysicalValue (value);
    // The value is read back after it is set, so listeners get what the parameter holds, not the
    // raw request.
    parameter.sendValueChangedMessageToListeners (parameter.convertTo0to1 (parameter.getPhysicalValue()));
}

} // namespace selvarin::ui
