/*
 * Loads a plug-in from a VST3 bundle path through JUCE's VST3 format, and measures buffer peaks
 * for the tools that play audio through it.
 */
#include "HostedPlugin.h"

namespace kestrin::hosting
{
namespace
{
juce::String moduleToScan (const juce::String& bundlePath)
{
   #if JUCE_WINDOWS
    // The framework's Windows host scans the module file inside the bundle, not the folder.
    const juce::File bundle (bundlePath);
    // For a bundle X.vst3 this looks for X.vst3/Contents/x86_64-win/X.vst3. If the bundle is not a
    // folder or that file is missing, the bundle path itself is scanned.
    const auto module = bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName());
    if (bundle.isDirectory() && module.existsAsFile())
        return module.getFullPathName();
   #endif
    return bundlePath;
}
} // namespace

HostedPlugin loadVst3Bundle (const juce::String& bundlePath, double sampleRate, int blockSize, juce::String& error)
{
    HostedPlugin result;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, moduleToScan (bundlePath));

    if (found.isEmpty())
    {
        error = "no plug-in class found in " + bundlePath;
        return result;
    }

    // Only the first class found is instantiated. If creation fails, instance stays null and the
    // format writes its reason into error.
    result.description = *found.getFirst();
    result.instance = format.createInstanceFromDescription (result.description, sampleRate, blockSize, error);
    return result;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

} // namespace kestrin::hosting
