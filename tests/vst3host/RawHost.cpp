/*
 * Loads a VST3 module with dlopen, creates the first audio-effect class it offers and wires up its
 * component, processor and edit controller the way a host does, so tests can drive the plug-in
 * directly. Plugin owns the module through Module, whose destructor runs the module's exit, while
 * Plugin's destructor stops processing and takes the instance apart in the reverse order of load.
 * start must succeed before blocks are processed, and stop undoes it. AudioBlock owns the sample
 * buffers, parameter-change lists and process context that a ProcessData points into, so one block
 * can be passed to process as it stands.
 */
#include "RawHost.h"

#include "Interfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

namespace rawhost
{
using namespace Steinberg;

// The path comes from a compile-time definition, so every load in one test run opens the same
// module.
std::string modulePath()
{
    return KESTRIN_RAWHOST_MODULE;
}

struct Plugin::Module
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    // Set from ModuleEntry's result, so ModuleExit is called only when entry succeeded.
    bool entered = false;

    // The factory is released before ModuleExit runs, so no reference into the module is held
    // across its exit.
    ~Module()
    {
        releaseAndClear (factory);
        if (entered)
            if (auto exitModule = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exitModule();
        // The library stays mapped: the framework's threads may outlive the exit call
        // by a moment, and the process is a test's child that ends soon.
    }
};

// On any failure this returns null with error set; the partly built plugin is then destroyed by
// its unique_ptr, so its destructor and Module's undo whatever steps had already succeeded.
std::unique_ptr<Plugin> Plugin::load (const std::string& path, std::string& error)
{
    std::unique_ptr<Plugin> plugin (new Plugin());
    plugin->module = std::make_unique<Module>();
    auto& module = *plugin->module;

    // RTLD_NOW resolves every symbol at open time, so an unresolved symbol fails here with
    // dlerror's text rather than later mid-test.
    module.handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr)
    {
        error = std::string ("dlopen: ") + dlerror();
        return nullptr;
    }

    auto enter = reinterpret_cast<bool (*) (void*)> (dlsym (module.handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (module.handle, "GetPluginFactory"));
    if (enter == nullptr || getFactory == nullptr)
    {
        error = "the module lacks ModuleEntry or GetPluginFactory";
        return nullptr;
    }
    if (! (module.entered = enter (module.handle)))
    {
        error = "ModuleEntry failed";
        return nullptr;
    }
    if ((module.factory = getFactory()) == nullptr)
    {
        error = "GetPluginFactory returned null";
        return nullptr;
    }

    // Only the first class whose category is an audio effect is tried: the loop breaks after it
    // whether or not createInstance succeeded, and a failed creation ends in the error below.
    for (int32 i = 0; i < module.factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (module.factory->getClassInfo (i, &info) != kResultOk || std::string (info.category) != kVstAudioEffectClass)
            continue;

        void* object = nullptr;
        if (module.factory->createInstance (info.cid, Vst::IComponent::iid, &object) == kResultOk)
            plugin->componentPtr = static_cast<Vst::IComponent*> (object);
        break;
    }
    if (plugin->componentPtr == nullptr)
    {
        error = "no audio effect class could be created";
        return nullptr;
    }
    if (plugin->componentPtr->initialize (&plugin->hostApplication) != kResultOk)
    {
        error = "IComponent::initialize failed";
        return nullptr;
    }

    plugin->processorPtr = queryFrom<Vst::IAudioProcessor> (plugin->componentPtr);
    plugin->controllerPtr = queryFrom<Vst::IEditController> (plugin->componentPtr);
    // When the component does not answer for the controller itself, the controller is created from
    // the class id the component names, and only that separate controller is initialized here.
    if (plugin->controllerPtr == nullptr)
    {
        TUID controllerClass {};
        void* object = nullptr;
        if (plugin->componentPtr->getControllerClassId (controllerClass) == kResultOk
            && module.factory->createInstance (controllerClass, Vst::IEditController::iid, &object) == kResultOk)
            plugin->controllerPtr = static_cast<Vst::IEditController*> (object);
        if (plugin->controllerPtr != nullptr && plugin->controllerPtr->initialize (&plugin->hostApplication) != kResultOk)
        {
            error = "IEditController::initialize failed";
            return nullptr;
        }
    }
    if (plugin->processorPtr == nullptr || plugin->controllerPtr == nullptr)
    {
        error = "no audio processor or no edit controller";
        return nullptr;
    }

    // The handler collects the edits and program-list changes that the tests read afterwards.
    plugin->controllerPtr->setComponentHandler (&plugin->handler);
    plugin->componentPoint = queryFrom<Vst::IConnectionPoint> (plugin->componentPtr);
    plugin->controllerPoint = queryFrom<Vst::IConnectionPoint> (plugin->controllerPtr);
    // Both directions are connected, and only when both sides offer a connection point; the
    // destructor disconnects only under the same condition.
    if (plugin->componentPoint != nullptr && plugin->controllerPoint != nullptr)
    {
        plugin->componentPoint->connect (plugin->controllerPoint);
        plugin->controllerPoint->connect (plugin->componentPoint);
    }

    // What a host does after creating an instance: it switches the audio buses on, and
    // the controller learns the state.
    for (auto direction : { Vst::kInput, Vst::kOutput })
        for (int32 bus = 0; bus < plugin->componentPtr->getBusCount (Vst::kAudio, direction); ++bus)
            plugin->componentPtr->activateBus (Vst::kAudio, direction, bus, true);

    // The controller learns the component's initial state; the stream is rewound first because
    // getState leaves its position at the end of what it wrote.
    MemoryStream state;
    if (plugin->componentPtr->getState (&state) == kResultOk)
    {
        state.position = 0;
        plugin->controllerPtr->setComponentState (&state);
    }
    return plugin;
}

IPluginFactory& Plugin::factory()
{
    return *module->factory;
}

// Records a non-fatal test failure and returns null, so callers still have to assert on the result
// before using it.
std::unique_ptr<Plugin> Plugin::loadOrFail()
{
    std::string error;
    auto plugin = load (modulePath(), error);
    if (plugin == nullptr)
        ADD_FAILURE() << "loading " << modulePath() << ": " << error;
    return plugin;
}

// On a refused setup or activation the freshly loaded plugin is dropped and null is returned.
std::unique_ptr<Plugin> Plugin::loadStartedOrFail (double sampleRate, int32 maxBlock)
{
    auto plugin = loadOrFail();
    if (plugin != nullptr && ! plugin->start (sampleRate, maxBlock))
    {
        ADD_FAILURE() << "setupProcessing or setActive refused " << sampleRate << " Hz, " << maxBlock << " samples";
        return nullptr;
    }
    return plugin;
}

// Teardown runs in reverse: processing stops, the connection points are disconnected, the handler
// is detached, then the controller and last the component are terminated and released.
Plugin::~Plugin()
{
    stop();

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    releaseAndClear (componentPoint);
    releaseAndClear (controllerPoint);

    // When the controller is the component itself, it is terminated only once, through the
    // component.
    const bool separateController = controllerPtr != nullptr
                                    && static_cast<FUnknown*> (controllerPtr) != static_cast<FUnknown*> (componentPtr);
    if (controllerPtr != nullptr)
    {
        controllerPtr->setComponentHandler (nullptr);
        if (separateController)
            controllerPtr->terminate();
    }
    releaseAndClear (controllerPtr);
    releaseAndClear (processorPtr);
    if (componentPtr != nullptr)
        componentPtr->terminate();
    releaseAndClear (componentPtr);
}

tresult Plugin::setup (double sampleRate, int32 maxBlock, int32 sampleSize, int32 mode)
{
    // Fields follow ProcessSetup's order: process mode, symbolic sample size, largest block, then
    // sample rate.
    Vst::ProcessSetup setup { mode, sampleSize, maxBlock, sampleRate };
    return processor().setupProcessing (setup);
}

// started is set only after setupProcessing and setActive both succeed, so stop undoes only a
// plugin that really started; setProcessing's result is not checked.
bool Plugin::start (double sampleRate, int32 maxBlock)
{
    if (setup (sampleRate, maxBlock) != kResultOk)
        return false;
    if (component().setActive (true) != kResultOk)
        return false;
    processor().setProcessing (true);
    started = true;
    return true;
}

// Returns at once when not started, so it can run both from a test and again from the destructor.
void Plugin::stop()
{
    if (! started)
        return;
    processor().setProcessing (false);
    component().setActive (false);
    started = false;
}

// Indices whose info cannot be read are skipped, so the result can be shorter than
// getParameterCount.
std::vector<Plugin::Parameter> Plugin::parameters()
{
    std::vector<Parameter> result;
    for (int32 i = 0; i < controller().getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller().getParameterInfo (i, info) == kResultOk)
            result.push_back ({ info.id, toAscii (info.title), info.stepCount, info.flags, info.defaultNormalizedValue });
    }
    return result;
}

// The first parameter with that exact title wins; with none, a failure is recorded and 0 is
// returned, which a caller cannot tell from a real id 0.
Vst::ParamID Plugin::parameterId (const std::string& title)
{
    for (auto& parameter : parameters())
        if (parameter.title == title)
            return parameter.id;
    ADD_FAILURE() << "no parameter titled " << title;
    return 0;
}

// nullopt when the component refuses getState; otherwise every byte it wrote.
std::optional<std::vector<std::uint8_t>> Plugin::getState()
{
    MemoryStream stream;
    if (component().getState (&stream) != kResultOk)
        return std::nullopt;
    return stream.bytes;
}

tresult Plugin::setState (const std::vector<std::uint8_t>& bytes, int32 readChunk)
{
    MemoryStream stream (bytes, readChunk);
    return component().setState (&stream);
}

std::string Plugin::valueText (Vst::ParamID id, Vst::ParamValue value)
{
    Vst::String128 text {};
    if (controller().getParamStringByValue (id, value, text) != kResultOk)
        return {};
    return toAscii (text);
}

tresult Plugin::valueOfText (Vst::ParamID id, const std::string& text, Vst::ParamValue& value)
{
    // Each char is widened by value, so only ASCII text maps faithfully; the trailing zero
    // terminates the string for the controller.
    std::vector<Vst::TChar> wide (text.begin(), text.end());
    wide.push_back (0);
    return controller().getParamValueByString (id, wide.data(), value);
}

// For inputChannels {2} and 256 32-bit samples, two zeroed float buffers of 256 are stored,
// inputPointers[0] holds their two addresses and inputs[0] has numChannels 2 pointing at that
// list.
AudioBlock::AudioBlock (std::vector<int32> inputChannels, std::vector<int32> outputChannels, int32 numSamples, int32 sampleSize)
    : samples (numSamples), symbolicSize (sampleSize)
{
    const auto makeBuses = [this] (const std::vector<int32>& counts,
                                   std::vector<Vst::AudioBusBuffers>& buses,
                                   std::vector<std::vector<void*>>& pointers)
    {
        buses.resize (counts.size());
        pointers.resize (counts.size());
        for (std::size_t b = 0; b < counts.size(); ++b)
        {
            for (int32 c = 0; c < counts[b]; ++c)
            {
                // Exactly the block's length, so that a write past it is caught (at least
                // one sample, so that an empty block still has pointers).
                const auto length = static_cast<std::size_t> (std::max (1, samples));
                if (symbolicSize == Vst::kSample64)
                    pointers[b].push_back (storage64.emplace_back (length, 0.0).data());
                else
                    pointers[b].push_back (storage32.emplace_back (length, 0.0f).data());
            }
            buses[b].numChannels = counts[b];
            buses[b].silenceFlags = 0;
            if (symbolicSize == Vst::kSample64)
                buses[b].channelBuffers64 = reinterpret_cast<Vst::Sample64**> (pointers[b].data());
            else
                buses[b].channelBuffers32 = reinterpret_cast<Vst::Sample32**> (pointers[b].data());
        }
    };
    makeBuses (inputChannels, inputs, inputPointers);
    makeBuses (outputChannels, outputs, outputPointers);

    // The context is fixed at 48 kHz, 120 bpm and playing, whatever rate the plugin was set up
    // with.
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;

    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = sampleSize;
    data.numSamples = numSamples;
    data.numInputs = static_cast<int32> (inputs.size());
    data.numOutputs = static_cast<int32> (outputs.size());
    // A block without buses hands null arrays with counts of 0.
    data.inputs = inputs.empty() ? nullptr : inputs.data();
    data.outputs = outputs.empty() ? nullptr : outputs.data();
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;
}

void AudioBlock::fillInputs (float peak, float outputMarker)
{
    for (auto& bus : inputPointers)
        for (auto* channel : bus)
            for (int32 i = 0; i < samples; ++i)
            {
                // A sine stepping 0.05 radians per sample: sample 0 is 0 and sample 10 is peak
                // times sin(0.5), about 0.48 of peak.
                const auto value = peak * std::sin (0.05 * i);
                if (symbolicSize == Vst::kSample64)
                    static_cast<double*> (channel)[i] = value;
                else
                    static_cast<float*> (channel)[i] = static_cast<float> (value);
            }

    // Outputs are pre-filled with the marker so that samples the plug-in never wrote can be told
    // apart from ones it did.
    for (auto& bus : outputPointers)
        for (auto* channel : bus)
            for (int32 i = 0; i < samples; ++i)
            {
                if (symbolicSize == Vst::kSample64)
                    static_cast<double*> (channel)[i] = outputMarker;
                else
                    static_cast<float*> (channel)[i] = outputMarker;
            }
}

// The sample is widened to double whatever the block's sample size.
double AudioBlock::outputValue (std::size_t bus, std::size_t channel, std::size_t index) const
{
    const auto* pointer = outputPointers[bus][channel];
    return symbolicSize == Vst::kSample64 ? static_cast<const double*> (pointer)[index]
                                          : static_cast<double> (static_cast<const float*> (pointer)[index]);
}

float AudioBlock::outputPeak (int64 count)
{
    // A negative count means the whole block; a larger count is clamped, so 1000 on a 256-sample
    // block reads 256.
    const auto n = count < 0 ? static_cast<int64> (samples) : std::min<int64> (count, samples);
    float peak = 0.0f;
    for (auto& bus : outputPointers)
        for (auto* channel : bus)
            for (int64 i = 0; i < n; ++i)
            {
                // 64-bit samples are narrowed to float before the finiteness check, so a double
                // beyond float range also ends the scan.
                const auto value = symbolicSize == Vst::kSample64 ? static_cast<float> (static_cast<double*> (channel)[i])
                                                                  : static_cast<float*> (channel)[i];
                // The first non-finite sample ends the scan with NaN, whatever peak had been found
                // so far.
                if (! std::isfinite (value))
                    return std::nanf ("");
                peak = std::max (peak, std::abs (value));
            }
    return peak;
}
} // namespace rawhost
