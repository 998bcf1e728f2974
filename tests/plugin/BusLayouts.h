#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A main-bus layout with the given input and output channel sets. */
inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
