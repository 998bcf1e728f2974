#pragma once

#include "params/PhysicalParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvarin::ui
{
/**
    One button of a curve or solo row: it stands for one value of its choice
    parameter, sets that value in one change gesture when clicked (also when it
    is already selected), and shows itself selected while the store holds that
    value. A curve button draws a preview of its transfer curve with the
    engine's own shaping rule; a solo button shows "All" or the band number.
*/
class ChoiceButton final : public juce::Button
{
public:
    ChoiceButton (selvarin::PhysicalParameter& parameter, int index, bool isCurve);
    ~ChoiceButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** The attachment's callback: reads the selection back from the store. */
    void handleParameterChange (float);

    /** The click: one gesture that writes this button's value and tells the listeners. */
    void handleClick();

private:
    selvarin::PhysicalParameter& parameter;
    const int index;
    const bool isCurve;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceButton)
};

} // namespace selvarin::ui
