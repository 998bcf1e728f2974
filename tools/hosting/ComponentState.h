#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>

namespace kestrin::hosting
{

/**
    Hands raw bytes to the module's IComponent::setState, as a host does when it opens
    a project, bypassing JUCE's own host-side state format. The stream offers its size,
    as most hosts' streams do. Returns whether the module reported success.
*/
bool setComponentState (juce::AudioPluginInstance& instance, const void* data, std::size_t size);

/** The bytes the module's IComponent::getState writes, as a host stores them in a project. */
juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance);

} // namespace kestrin::hosting
