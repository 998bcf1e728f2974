#pragma once

#include "dsp/BandEngine.h"
#include "history/EditHistory.h"
#include "metering/LevelMeters.h"
#include "metering/SpectrumFeed.h"
#include "params/EngineSettings.h"
#include "params/Parameters.h"
#include "plugin/StateLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/**
    The plug-in instance the host drives. It owns the parameter model and the
    audio-side state; the host's five audio-side calls (prepare, release, reset and
    the two processing calls) never overlap, so they share that state without locks.
*/
class SelvarinAudioProcessor final : public juce::AudioProcessor,
                                     public selvarin::StateLoader
{
public:
    SelvarinAudioProcessor();
    ~SelvarinAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool loadState (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The editor's preset box: applies a program as one undoable gesture and tells the host. */
    void loadFactoryProgram (int index);

    /**
        Tells the host that the current program changed from inside the plug-in (a
        preset pick, or undo or redo of one). Message thread only: hosts take it
        as a change of their program parameter.
    */
    void reportProgramChangeToHost();

    selvarin::Parameters params;
    /** Undo and redo of the parameter gestures; the host's program and state calls clear it. */
    selvarin::EditHistory history;
    /** Input and output samples for an open editor's spectrum analyser. */
    selvarin::SpectrumFeed spectrumFeed;
    /** Bumped when a program or a saved state replaces the values wholesale; the editor polls it. */
    std::atomic<std::uint64_t> changeCounter { 0 };

    /** At most this many store-read attempts per block, so a block never waits for writers. */
    static constexpr int maxReadAttemptsPerBlock = 8;

private:
    /** The shared body of releaseResources and reset. */
    void resetAudioSide();

    /** The four-band distortion, with edge cross-fades; only the audio-side calls touch it. */
    selvarin::BandEngine engine { true };
    selvarin::EngineSettings currentSettings;
    bool wasBypassed = false;

public:
    /** Input and output peak and RMS levels, published after every non-empty block. */
    selvarin::LevelMeters meters;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelvarinAudioProcessor)
};
