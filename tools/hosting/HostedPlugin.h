#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrin::hosting
{

/** A plug-in loaded from a .vst3 bundle the way a host loads it. */
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/**
    Scans the bundle and instantiates its first class at the given rate and block
    size. On failure the instance is null and error says why.
*/
HostedPlugin loadVst3Bundle (const juce::String& bundlePath, double sampleRate, int blockSize, juce::String& error);

/** Peak magnitude over all channels and samples of a buffer. */
float peakOf (const juce::AudioBuffer<float>& buffer);

} // namespace kestrin::hosting
