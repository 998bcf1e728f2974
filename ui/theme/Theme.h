#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace selvarin::ui
{
/**
    The editor's look and feel: one dark palette, the framework's widgets
    recoloured through the colour table, and its own knob drawing and vertical
    gain-slider layout. It holds no state beyond the framework's colour table.
*/
class Theme final : public juce::LookAndFeel_V4
{
public:
    static const juce::Colour background;
    static const juce::Colour panel;
    static const juce::Colour graph;
    static const juce::Colour ink;
    static const juce::Colour muted;
    static const juce::Colour line;
    static const juce::Colour input;
    static const juce::Colour output;
    /** Bands 1 to 4, in order. */
    static const std::array<juce::Colour, 4> bandColours;

    Theme();
    ~Theme() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE (Theme)
};

/** Sets the editor's text font on g: the default typeface, bold or regular. */
void useFont (juce::Graphics& g, float height, bool bold);

} // namespace selvarin::ui
