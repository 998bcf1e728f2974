/*
 * Exposes one store slot as a host parameter. Every read goes through store->read() and every
 * write through store->update(), so the parameter keeps no value of its own. Host calls convert
 * between the normalised 0..1 value and the physical value, using the range. Texts come from the
 * choice list for discrete parameters; otherwise they are formatted by unit.
 */
#include "params/PhysicalParameter.h"

#include <cmath>

namespace selvarin
{

PhysicalParameter::PhysicalParameter (juce::String id, juce::String parameterName, juce::NormalisableRange<float> r,
                                      float defaultVal, juce::String unitLabel, std::shared_ptr<ParameterStateStore> s,
                                      std::size_t i, juce::StringArray c)
    : juce::RangedAudioParameter (juce::ParameterID { id, 1 }, parameterName,
                                  juce::AudioProcessorParameterWithIDAttributes().withLabel (unitLabel)),
      range (std::move (r)),
      defaultValue (defaultVal),
      store (std::move (s)),
      index (i),
      choices (std::move (c))
{
    const auto idx = index;
    const auto v = defaultValue;
    // Copied into locals so the lambda captures plain values rather than this.
    store->update ([idx, v] (ParameterSnapshot& snap) { snap.value[idx] = v; });
}

PhysicalParameter::~PhysicalParameter() = default;

float PhysicalParameter::getValue() const
{
    return convertTo0to1 (getPhysicalValue());
}

void PhysicalParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    const auto clamped = newValue < 0.0f ? 0.0f : std::min (1.0f, newValue);

    // When the clamped value equals the stored one after normalising, the store is not updated.
    if (clamped == getValue())
        return;

    // The base conversion maps into the range and snaps to a legal value; for example, 0.5 on a
    // 0..4 step-1 range gives 2.
    const auto physical = convertFrom0to1 (clamped);
    const auto idx = index;
    store->update ([idx, physical] (ParameterSnapshot& snap) { snap.value[idx] = physical; });
}

float PhysicalParameter::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

bool PhysicalParameter::isDiscrete() const
{
    return ! choices.isEmpty();
}

juce::String PhysicalParameter::getText (float normalisedValue, int maximumStringLength) const
{
    auto v = convertFrom0to1 (normalisedValue);
    juce::String text;

    if (! choices.isEmpty())
    {
        // The physical value is rounded to the nearest choice and clamped to the list, so
        // out-of-range values still name a choice.
        text = choices[juce::jlimit (0, choices.size() - 1, juce::roundToInt (v))];
    }
    else
    {
        const auto unit = getLabel();
        if (unit == "%")
            v *= 100.0f;
        // A "%" value is shown times 100, so a mix of 0.5 reads "50.00"; Hz values have no
        // decimals and all other units have two.
        text = juce::String (v, unit == "Hz" ? 0 : 2);
    }

    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float PhysicalParameter::getValueForText (const juce::String& text) const
{
    const auto match = choices.indexOf (text); // case-sensitive, first match
    if (match >= 0)
        return convertTo0to1 (static_cast<float> (match));

    // A "%" text is divided by 100, so "50" becomes 0.5 before it is normalised. Unparsable text
    // reads as 0.
    const auto x = text.getFloatValue() / (getLabel() == "%" ? 100.0f : 1.0f);
    return convertTo0to1 (x);
}

float PhysicalParameter::getPhysicalValue() const
{
    return store->read().value[index];
}

void PhysicalParameter::setPhysicalValue (float v)
{
    // Unlike the constructor's default, an explicit physical value is snapped before it is stored.
    const auto snapped = range.snapToLegalValue (v);
    const auto idx = index;
    store->update ([idx, snapped] (ParameterSnapshot& snap) { snap.value[idx] = snapped; });
}

} // namespace selvarin
