#pragma once

#include "params/ParameterStateStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace selvarin
{

/**
    One host parameter whose value lives in the shared ParameterStateStore at a
    fixed index. The host sees normalised values and texts; the editor reads and
    writes the physical value directly.
*/
class PhysicalParameter final : public juce::RangedAudioParameter
{
public:
    /** Stores the default into the store as it stands (no snapping). */
    PhysicalParameter (juce::String id, juce::String parameterName, juce::NormalisableRange<float> range,
                       float defaultValue, juce::String unitLabel, std::shared_ptr<ParameterStateStore> store,
                       std::size_t index, juce::StringArray choices);

    ~PhysicalParameter() override;

    float getValue() const override;
    /** Ignores non-finite values, clamps to 0..1, skips a value equal to the current one. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The current physical value (not normalised, not snapped). */
    float getPhysicalValue() const;

    /** Stores v snapped to the range; notifies nobody (callers wrap it in a gesture and notify). */
    void setPhysicalValue (float v);

    std::size_t getIndex() const noexcept { return index; }
    const juce::StringArray& getChoices() const noexcept { return choices; }

private:
    const juce::NormalisableRange<float> range;
    const float defaultValue;
    const std::shared_ptr<ParameterStateStore> store;
    const std::size_t index;
    const juce::StringArray choices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhysicalParameter)
};

} // namespace selvarin
