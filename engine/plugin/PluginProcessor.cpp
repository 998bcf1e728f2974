#include "plugin/PluginProcessor.h"

#include "dsp/NearestFloat.h"
#include "editor/PluginEditor.h"
#include "params/FactoryPrograms.h"
#include "state/StateFormat.h"

#include <cmath>
#include <limits>

namespace
{
bool isProgramNumber (int index) noexcept
{
    return static_cast<unsigned> (index) < static_cast<unsigned> (selvarin::numFactoryPrograms);
}

/**
    The rate the engine runs at: designs and glide lengths need a finite rate in a sane range.
    Up to 768 kHz, the highest rate interfaces offer, the designs stay provably stable and
    follow the ideal response; a rate clamped below the host's would put every band edge
    at the wrong frequency.
*/
double engineRateFor (double hostRate) noexcept
{
    return std::isfinite (hostRate) ? juce::jlimit (8000.0, 768000.0, hostRate) : 44100.0;
}

/** A block's sample count and the channel counts the meters, the feed and the clearing use. */
struct BlockShape
{
    int samples, totalIn, totalOut, inputChannels, outputChannels;

    static BlockShape of (const juce::AudioBuffer<float>& buffer, const juce::AudioProcessor& processor)
    {
        const auto totalIn = processor.getTotalNumInputChannels();
        const auto totalOut = processor.getTotalNumOutputChannels();
        return { buffer.getNumSamples(), totalIn, totalOut,
                 juce::jmin (buffer.getNumChannels(), totalIn), juce::jmin (buffer.getNumChannels(), totalOut) };
    }
};

/** Clears the output channels that have no input counterpart. */
void clearExtraOutputs (juce::AudioBuffer<float>& buffer, const BlockShape& block)
{
    for (auto ch = block.totalIn; ch < block.totalOut && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, block.samples);
}
} // namespace

SelvarinAudioProcessor::SelvarinAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      params (*this),
      history (*this, params)
{
    params.applyProgram (selvarin::factoryPrograms[0].settings, false, 0);
    ++changeCounter;
}

SelvarinAudioProcessor::~SelvarinAudioProcessor() = default;

const juce::String SelvarinAudioProcessor::getName() const { return "Kestrin"; }

void SelvarinAudioProcessor::prepareToPlay (double sampleRate, int)
{
    params.sampleRate.store (selvarin::nearestFloat (sampleRate), std::memory_order_relaxed);
    currentSettings = selvarin::toEngineSettings (params.store->read());
    engine.sampleRate = engineRateFor (sampleRate);
    engine.reset();
    engine.setParameters (currentSettings);
    wasBypassed = false;
    meters.prepare (sampleRate);
    spectrumFeed.prepare (sampleRate, currentSettings.inputGain);
}

void SelvarinAudioProcessor::releaseResources() { resetAudioSide(); }
void SelvarinAudioProcessor::reset() { resetAudioSide(); }

void SelvarinAudioProcessor::resetAudioSide()
{
    engine.reset();
    wasBypassed = false;
    meters.reset();
    spectrumFeed.reset();
}

void SelvarinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto block = BlockShape::of (buffer, *this);
    const auto n = block.samples;

    meters.update (selvarin::LevelMeters::Side::input, buffer.getArrayOfReadPointers(), block.inputChannels, n);
    midi.clear();
    clearExtraOutputs (buffer, block);

    if (wasBypassed)
    {
        engine.reset();
        spectrumFeed.reset();
        wasBypassed = false;
    }

    selvarin::ParameterSnapshot snapshot;
    if (params.store->read (snapshot, maxReadAttemptsPerBlock))
        currentSettings = selvarin::toEngineSettings (snapshot);

    engine.setParameters (currentSettings);
    spectrumFeed.pushInput (buffer.getArrayOfReadPointers(), block.inputChannels, n, currentSettings.inputGain, false);
    engine.process (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
    spectrumFeed.pushOutput (buffer.getArrayOfReadPointers(), block.outputChannels, n);
    meters.update (selvarin::LevelMeters::Side::output, buffer.getArrayOfReadPointers(), block.outputChannels, n);

    if (n > 0)
        meters.publish (block.outputChannels);
}

void SelvarinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's client sets no floating-point mode: without this, meters and feed would run
    // at whatever mode the host left. The audio itself passes untouched either way.
    juce::ScopedNoDenormals noDenormals;

    const auto block = BlockShape::of (buffer, *this);
    const auto n = block.samples;

    meters.update (selvarin::LevelMeters::Side::input, buffer.getArrayOfReadPointers(), block.inputChannels, n);
    spectrumFeed.pushInput (buffer.getArrayOfReadPointers(), block.inputChannels, n, 0.0f, true);
    if (! wasBypassed)
        engine.reset();
    wasBypassed = true;
    midi.clear();
    clearExtraOutputs (buffer, block);
    spectrumFeed.pushOutput (buffer.getArrayOfReadPointers(), block.outputChannels, n);
    meters.update (selvarin::LevelMeters::Side::output, buffer.getArrayOfReadPointers(), block.outputChannels, n);

    if (n > 0)
        meters.publish (block.outputChannels);
}

double SelvarinAudioProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool SelvarinAudioProcessor::acceptsMidi() const { return false; }
bool SelvarinAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* SelvarinAudioProcessor::createEditor() { return new SelvarinAudioProcessorEditor (*this); }
bool SelvarinAudioProcessor::hasEditor() const { return true; }

int SelvarinAudioProcessor::getNumPrograms() { return selvarin::numFactoryPrograms; }

int SelvarinAudioProcessor::getCurrentProgram()
{
    return params.store->read().programIndex;
}

void SelvarinAudioProcessor::setCurrentProgram (int index)
{
    if (isProgramNumber (index))
    {
        // Arrives from the host; the listeners notified here are framework and host code.
        try
        {
            params.applyProgram (selvarin::factoryPrograms[index].settings, false, index);
        }
        catch (...)
        {
        }
        ++changeCounter;
    }

    // Whatever the index: a span open now began before the host's change.
    history.clear();
}

void SelvarinAudioProcessor::loadFactoryProgram (int index)
{
    if (! isProgramNumber (index))
        return;

    params.applyProgram (selvarin::factoryPrograms[index].settings, true, index);
    ++changeCounter;
    reportProgramChangeToHost();
}

void SelvarinAudioProcessor::reportProgramChangeToHost()
{
    // The host learns of its own program changes; one made inside the plug-in it
    // only sees when told, or it keeps showing and saving the previous program.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
}

const juce::String SelvarinAudioProcessor::getProgramName (int index)
{
    return isProgramNumber (index) ? juce::String (selvarin::factoryPrograms[index].name) : juce::String();
}

void SelvarinAudioProcessor::changeProgramName (int, const juce::String&) {}

// The state calls run framework code that can throw (allocation, listeners). An exception
// must not reach the host, which may not catch it: a failed save writes nothing, a failed
// load is refused.
void SelvarinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        if (const auto xml = params.toValueTree().createXml())
            copyXmlToBinary (*xml, destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void SelvarinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadState (data, sizeInBytes);
}

bool SelvarinAudioProcessor::loadState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > selvarin::stateFormat::maxStateBytes)
        return false;

    try
    {
        const auto xml = selvarin::readStateXml (data, sizeInBytes);
        if (xml == nullptr || ! params.loadFromValueTree (selvarin::stateTreeFromXml (*xml)))
            return false;
    }
    catch (...)
    {
        return false;
    }

    ++changeCounter;
    history.clear();
    return true;
}

bool SelvarinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SelvarinAudioProcessor();
}
