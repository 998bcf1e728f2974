#pragma once

// A raw VST3 host on the SDK's interface headers: loads the built module with
// dlopen and drives its component, processor and controller directly, so a test
// can make any call a host could make, hostile ones included.
#include "ComObjects.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rawhost
{
/** The module file the tests load (set by the build). */
std::string modulePath();

/** One instance of the module's first audio effect class: component and controller
    created, initialised with a HostApplication and connected to each other, every
    audio bus switched on, and the controller told the component's state; the
    controller reports to `handler`. Torn down in the reverse order. */
class Plugin
{
public:
    /** Loads the module and creates an instance; nullptr and a reason on failure. */
    static std::unique_ptr<Plugin> load (const std::string& path, std::string& error);
    /** load (modulePath()), failing the current test on error. */
    static std::unique_ptr<Plugin> loadOrFail();
    /** loadOrFail, then start: ready for blocks, or nullptr and a failed test. */
    static std::unique_ptr<Plugin> loadStartedOrFail (double sampleRate = 48000.0, Steinberg::int32 maxBlock = 512);
    ~Plugin();

    Steinberg::Vst::IComponent& component() { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& processor() { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() { return *controllerPtr; }
    /** The module's factory, which made this instance. */
    Steinberg::IPluginFactory& factory();
    ComponentHandler handler;

    /** setupProcessing with the given figures. */
    Steinberg::tresult setup (double sampleRate, Steinberg::int32 maxBlock,
                              Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                              Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    /** setup, then setActive (true) and setProcessing (true): ready for blocks. */
    bool start (double sampleRate = 48000.0, Steinberg::int32 maxBlock = 512);
    /** setProcessing (false) and setActive (false) when started. */
    void stop();

    struct Parameter
    {
        Steinberg::Vst::ParamID id;
        std::string title;
        Steinberg::int32 stepCount;
        Steinberg::int32 flags;
        Steinberg::Vst::ParamValue defaultValue;
    };
    std::vector<Parameter> parameters();
    /** The id of the parameter with that title; fails the test when there is none. */
    Steinberg::Vst::ParamID parameterId (const std::string& title);

    /** IComponent::getState into bytes; an empty optional when it did not return kResultOk. */
    std::optional<std::vector<std::uint8_t>> getState();
    /** IComponent::setState from bytes, read at most readChunk bytes a call (0: all). */
    Steinberg::tresult setState (const std::vector<std::uint8_t>& bytes, Steinberg::int32 readChunk = 0);

    /** The controller's text for a value, and the value of a text. */
    std::string valueText (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value);
    Steinberg::tresult valueOfText (Steinberg::Vst::ParamID id, const std::string& text, Steinberg::Vst::ParamValue& value);

private:
    Plugin() = default;

    struct Module;
    std::unique_ptr<Module> module;
    HostApplication hostApplication;
    Steinberg::Vst::IComponent* componentPtr = nullptr;
    Steinberg::Vst::IAudioProcessor* processorPtr = nullptr;
    Steinberg::Vst::IEditController* controllerPtr = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool started = false;
};

/** Sample memory for a block and a ProcessData that points into it. Every field is
    public so that a test can spoil the call any way it likes before process(). */
struct AudioBlock
{
    /** Buses of the given channel counts, numSamples long (32 or 64-bit samples). */
    AudioBlock (std::vector<Steinberg::int32> inputChannels,
                std::vector<Steinberg::int32> outputChannels,
                Steinberg::int32 numSamples,
                Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);
    AudioBlock (const AudioBlock&) = delete;
    AudioBlock& operator= (const AudioBlock&) = delete;

    /** A stereo input and a stereo output. */
    static AudioBlock stereo (Steinberg::int32 numSamples) { return AudioBlock ({ 2 }, { 2 }, numSamples); }

    /** Fills every input channel with a sine of the given peak; outputs with a marker value. */
    void fillInputs (float peak = 0.5f, float outputMarker = 12345.0f);
    float* input (std::size_t bus, std::size_t channel) { return static_cast<float*> (inputPointers[bus][channel]); }
    float* output (std::size_t bus, std::size_t channel) { return static_cast<float*> (outputPointers[bus][channel]); }
    /** An output sample as a double, whichever the sample size. */
    double outputValue (std::size_t bus, std::size_t channel, std::size_t index) const;
    Steinberg::int32 length() const { return samples; }
    /** Largest |sample| over every output channel's first `count` samples (all when negative);
        NaN when any sample is not finite. */
    float outputPeak (Steinberg::int64 count = -1);

    std::vector<Steinberg::Vst::AudioBusBuffers> inputs, outputs;
    std::vector<std::vector<void*>> inputPointers, outputPointers;
    ParameterChanges inputChanges, outputChanges;
    Steinberg::Vst::ProcessContext context {};
    Steinberg::Vst::ProcessData data {};

private:
    std::vector<std::vector<float>> storage32;
    std::vector<std::vector<double>> storage64;
    Steinberg::int32 samples;
    Steinberg::int32 symbolicSize;
};
} // namespace rawhost
