// libFuzzer target for the module's audio processing as a hostile host drives it:
// the bytes choose setups (announced block size, rate, sample size), bus
// activations and blocks: lengths (negative, zero, longer than announced), sample
// sizes, bus and channel counts (negative, absurd), null arrays, tables and
// channels, samples (NaN, infinities, huge), parameter queues (unknown ids, values
// outside 0..1 or not numbers, offsets outside the block) and the process context.
// Between blocks it also hands the controller's index- and id-taking calls figures
// the module never announced, as a host's parameter and program views would.
//
// The host only lies where the module can tell: every table, array and channel it
// hands over holds at least what it claims, up to a cap; a claim beyond the cap is
// one that the processor's bus layout does not allow. After each input an honest
// block must still come out finite.
//
// Each input drives an instance of its own, made and set up for it and torn down after
// it, so that a saved input does the same alone as it did in the run. The module stays
// loaded and its framework up between inputs, as in a host that keeps the module: one
// idle instance lives for the whole run. What an input may ask for is bounded (samples
// in all, slices of a block longer than announced), so that none takes long enough to
// come near the run's per-input limit on a loaded machine.
#include "EntryPoints.h"
#include "RawHost.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr int32 maxBusesBuilt = 4, maxChannelsBuilt = 8, maxSamplesBuilt = 1 << 16;
// The samples an input's blocks hold in all, and the slices of the announced size they may
// take in all: the framework's client asserts on each slice of a hostile block, and each
// assertion reads a file of /proc, so a slice can cost a millisecond.
constexpr int32 maxSamplesPerInput = 1 << 16, maxSlicesPerInput = 256;

std::unique_ptr<rawhost::Plugin> loadOrAbort()
{
    std::string error;
    auto plugin = rawhost::Plugin::load (rawhost::modulePath(), error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "process fuzzer: %s\n", error.c_str());
        std::abort();
    }
    return plugin;
}

/** The instance that keeps the module's framework up for the whole run. */
void keepModuleLoaded()
{
    static const auto keeper = loadOrAbort();
}

struct Harness
{
    std::unique_ptr<rawhost::Plugin> plugin = loadOrAbort();
    std::vector<Vst::ParamID> ids;
    int32 setUpSampleSize = Vst::kSample32;
    int32 announcedBlockSize = 512;
    int32 samplesLeft = maxSamplesPerInput;
    int32 slicesLeft = maxSlicesPerInput;

    Harness()
    {
        for (auto& parameter : plugin->parameters())
            ids.push_back (parameter.id);
    }
};

int32 pickCount (FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange (0, 7))
    {
        case 0: return -1;
        case 1: return std::numeric_limits<int32>::max();
        case 2: return std::numeric_limits<int32>::min();
        case 3: return in.ConsumeIntegral<int32>();
        case 4: return in.ConsumeIntegralInRange<int32> (0, maxChannelsBuilt);
        default: return in.ConsumeIntegralInRange<int32> (0, 2);
    }
}

int32 pickLength (FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange (0, 7))
    {
        case 0: return -in.ConsumeIntegralInRange<int32> (1, 1024);
        case 1: return std::numeric_limits<int32>::min();
        case 2: return 0;
        case 3: return in.ConsumeIntegralInRange<int32> (1, maxSamplesBuilt);
        default: return in.ConsumeIntegralInRange<int32> (1, 2048);
    }
}

double pickValue (FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange (0, 9))
    {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return 1e300;
        case 4: return -1e300;
        case 5: return std::numeric_limits<double>::denorm_min();
        case 6: return in.ConsumeFloatingPoint<double>();
        default: return in.ConsumeProbability<double>();
    }
}

/** An index around the count the module announced, or any at all. */
int32 pickIndex (FuzzedDataProvider& in, int32 count)
{
    switch (in.ConsumeIntegralInRange (0, 3))
    {
        case 0: return rawhost::indexBeyond (rawhost::everyBeyond[in.ConsumeIntegralInRange (0, 4)], count);
        case 1: return in.ConsumeIntegral<int32>();
        default: return in.ConsumeIntegralInRange<int32> (0, std::max (0, count - 1));
    }
}

Vst::ParamID pickId (FuzzedDataProvider& in, const Harness& h)
{
    return in.ConsumeBool() && ! h.ids.empty() ? h.ids[in.ConsumeIntegralInRange<std::size_t> (0, h.ids.size() - 1)]
                                               : in.ConsumeIntegral<Vst::ParamID>();
}

/** One call of the controller, its units or its MIDI mapping, with the bytes' figures.
    Whatever it answers, it must not throw, crash or misbehave. */
void callController (FuzzedDataProvider& in, Harness& h)
{
    auto& controller = h.plugin->controller();
    auto& units = rawhost::as<Vst::IUnitInfo> (controller);
    Vst::String128 text {};

    switch (in.ConsumeIntegralInRange (0, 8))
    {
        case 0:
        {
            Vst::ParameterInfo info {};
            controller.getParameterInfo (pickIndex (in, controller.getParameterCount()), info);
            break;
        }
        case 1: controller.getParamStringByValue (pickId (in, h), pickValue (in), text); break;
        case 2:
        {
            const auto typed = in.ConsumeRandomLengthString (127);
            for (std::size_t i = 0; i < typed.size(); ++i)
                text[i] = static_cast<Vst::TChar> (static_cast<unsigned char> (typed[i]));
            Vst::ParamValue value = 0;
            controller.getParamValueByString (pickId (in, h), text, value);
            break;
        }
        case 3: controller.setParamNormalized (pickId (in, h), pickValue (in)); break;
        case 4:
        {
            const auto id = pickId (in, h);
            controller.normalizedParamToPlain (id, pickValue (in));
            controller.plainParamToNormalized (id, pickValue (in));
            controller.getParamNormalized (id);
            break;
        }
        case 5:
        {
            Vst::UnitInfo info {};
            units.getUnitInfo (pickIndex (in, units.getUnitCount()), info);
            Vst::ProgramListInfo list {};
            units.getProgramListInfo (pickIndex (in, units.getProgramListCount()), list);
            break;
        }
        case 6:
        {
            Vst::ProgramListInfo list {};
            const auto listId = units.getProgramListInfo (0, list) == kResultOk && in.ConsumeBool() ? list.id : in.ConsumeIntegral<Vst::ProgramListID>();
            units.getProgramName (listId, pickIndex (in, list.programCount), text);
            break;
        }
        case 7:
        {
            Vst::UnitID unit = 0;
            units.getUnitByBus (in.ConsumeIntegral<int32>() % 3, in.ConsumeIntegral<int32>() % 3,
                                pickIndex (in, 1), pickIndex (in, 2), unit);
            break;
        }
        default:
        {
            Vst::ParamID id = 0;
            rawhost::as<Vst::IMidiMapping> (controller)
                .getMidiControllerAssignment (pickIndex (in, 1), static_cast<int16> (pickIndex (in, 16)),
                                              static_cast<Vst::CtrlNumber> (pickIndex (in, Vst::kCountCtrlNumber)), id);
            break;
        }
    }
}

/** A set-up as the bytes choose (the first of an input, or again between its blocks). */
void setUp (FuzzedDataProvider& in, Harness& h, bool first)
{
    auto& plugin = *h.plugin;
    if (! first)
    {
        plugin.processor().setProcessing (false);
        plugin.component().setActive (false);
    }

    const bool honest = in.ConsumeBool();
    const int32 announced = honest || in.ConsumeBool() ? in.ConsumeIntegralInRange<int32> (1, 4096) : in.ConsumeIntegral<int32>();
    const double rate = honest || in.ConsumeBool() ? 48000.0 : pickValue (in);
    const int32 sampleSize = ! honest && in.ConsumeIntegralInRange (0, 3) == 0 ? Vst::kSample64 : Vst::kSample32;
    const int32 mode = honest ? Vst::kRealtime : in.ConsumeIntegralInRange (0, 2);
    if (plugin.setup (rate, announced, sampleSize, mode) == kResultOk)
    {
        h.setUpSampleSize = sampleSize;
        h.announcedBlockSize = announced;
    }
    else if (first && plugin.setup (48000.0, 512) != kResultOk)
    {
        std::fprintf (stderr, "process fuzzer: an honest set-up was refused\n");
        std::abort();
    }

    for (int32 bus = 0; bus < 2; ++bus)
        if (in.ConsumeIntegralInRange (0, 7) == 0)
            plugin.component().activateBus (Vst::kAudio, bus == 0 ? Vst::kInput : Vst::kOutput, 0, in.ConsumeBool());

    plugin.component().setActive (true);
    plugin.processor().setProcessing (true);
}

/** A block as the bytes describe it, with its memory. */
struct FuzzedBlock
{
    std::vector<std::vector<float>> samples32;
    std::vector<std::vector<double>> samples64;
    std::vector<std::vector<void*>> tables;
    std::vector<Vst::AudioBusBuffers> inputs, outputs;
    rawhost::ParameterChanges inputChanges, outputChanges;
    Vst::ProcessContext context {};
    Vst::ProcessData data {};

    FuzzedBlock (FuzzedDataProvider& in, Harness& h)
    {
        data.numSamples = pickLength (in);
        // A block longer than announced goes in slices of the announced size.
        const auto announced = int64 { std::max<int32> (1, h.announcedBlockSize) };
        const auto mostSamples = std::min<int64> ({ maxSamplesBuilt, h.samplesLeft, announced * h.slicesLeft });
        data.numSamples = static_cast<int32> (std::min<int64> (data.numSamples, std::max<int64> (1, mostSamples)));
        if (data.numSamples > 0)
        {
            h.samplesLeft -= data.numSamples;
            h.slicesLeft -= static_cast<int32> ((data.numSamples + announced - 1) / announced);
        }
        data.symbolicSampleSize = in.ConsumeIntegralInRange (0, 7) == 0 ? in.ConsumeIntegralInRange (0, 2) : h.setUpSampleSize;
        data.processMode = in.ConsumeIntegralInRange (0, 2);

        const auto length = static_cast<std::size_t> (std::clamp (data.numSamples, 1, maxSamplesBuilt));
        tables.reserve (2 * maxBusesBuilt);

        buildBuses (in, inputs, data.numInputs, data.inputs, length);
        buildBuses (in, outputs, data.numOutputs, data.outputs, length);

        const auto numQueues = in.ConsumeIntegralInRange (0, 8);
        for (int q = 0; q < numQueues; ++q)
        {
            const auto id = in.ConsumeBool() && ! h.ids.empty() ? h.ids[in.ConsumeIntegralInRange<std::size_t> (0, h.ids.size() - 1)]
                                                                   : in.ConsumeIntegral<Vst::ParamID>();
            const auto numPoints = in.ConsumeIntegralInRange (1, 3);
            for (int p = 0; p < numPoints; ++p)
                inputChanges.add (id, in.ConsumeBool() ? in.ConsumeIntegralInRange<int32> (0, 511) : in.ConsumeIntegral<int32>(), pickValue (in));
        }
        data.inputParameterChanges = in.ConsumeIntegralInRange (0, 7) == 0 ? nullptr : &inputChanges;
        data.outputParameterChanges = in.ConsumeIntegralInRange (0, 7) == 0 ? nullptr : &outputChanges;

        if (in.ConsumeBool())
        {
            context.state = in.ConsumeIntegral<uint32>();
            context.sampleRate = pickValue (in);
            context.tempo = pickValue (in);
            context.projectTimeSamples = in.ConsumeIntegral<int64>();
            context.projectTimeMusic = pickValue (in);
            context.timeSigNumerator = in.ConsumeIntegral<int32>();
            context.timeSigDenominator = in.ConsumeIntegral<int32>();
            data.processContext = &context;
        }
    }

    void buildBuses (FuzzedDataProvider& in, std::vector<Vst::AudioBusBuffers>& buses, int32& count,
                     Vst::AudioBusBuffers*& array, std::size_t length)
    {
        count = pickCount (in);
        // At least one bus, so that a count of none or fewer may come with an array.
        buses.resize (static_cast<std::size_t> (std::clamp (count, 1, maxBusesBuilt)));

        for (auto& bus : buses)
        {
            bus.numChannels = pickCount (in);
            bus.silenceFlags = in.ConsumeIntegral<uint64>();
            auto& table = tables.emplace_back (static_cast<std::size_t> (std::clamp (bus.numChannels, 0, maxChannelsBuilt)), nullptr);

            for (auto& channel : table)
            {
                // Every 64th sample is the fuzzed value, the rest a sine.
                const auto value = pickValue (in);
                const auto sample = [value] (std::size_t i) { return (i % 64) == 0 ? value : std::sin (0.01 * static_cast<double> (i)); };
                void* memory = nullptr;
                if (data.symbolicSampleSize == Vst::kSample64)
                {
                    auto& channelSamples = samples64.emplace_back (length);
                    for (std::size_t i = 0; i < length; ++i)
                        channelSamples[i] = sample (i);
                    memory = channelSamples.data();
                }
                else
                {
                    auto& channelSamples = samples32.emplace_back (length);
                    for (std::size_t i = 0; i < length; ++i)
                        channelSamples[i] = static_cast<float> (sample (i));
                    memory = channelSamples.data();
                }
                channel = in.ConsumeIntegralInRange (0, 15) == 0 ? nullptr : memory;
            }
            // One union holds both table pointers.
            bus.channelBuffers64 = in.ConsumeIntegralInRange (0, 15) == 0 ? nullptr : reinterpret_cast<Vst::Sample64**> (table.data());
        }
        array = in.ConsumeIntegralInRange (0, 7) == 0 ? nullptr : buses.data();
    }
};

/** An honest stereo block: a module that survived must still give finite sound. */
void expectHonestBlockFinite (Harness& h)
{
    if (h.setUpSampleSize != Vst::kSample32)
        return;

    auto block = rawhost::AudioBlock::stereo (256);
    block.fillInputs (0.25f, 0.0f);
    h.plugin->processor().process (block.data);
    if (std::isnan (block.outputPeak()))
    {
        std::fprintf (stderr, "process fuzzer: an honest block after this input came out not finite\n");
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    keepModuleLoaded();
    FuzzedDataProvider in (data, size);
    Harness h;

    setUp (in, h, true);

    // Blocks, and now and then a set-up again or calls of the controller between them.
    const auto numSteps = in.ConsumeIntegralInRange (1, 5);
    for (int step = 0; step < numSteps && in.remaining_bytes() > 0 && h.samplesLeft > 0 && h.slicesLeft > 0; ++step)
    {
        const auto kind = in.ConsumeIntegralInRange (0, 5);
        if (kind == 0 && step > 0)
        {
            setUp (in, h, false);
            continue;
        }
        if (kind == 1)
        {
            for (auto calls = in.ConsumeIntegralInRange (1, 4); calls > 0; --calls)
                callController (in, h);
            continue;
        }
        FuzzedBlock block (in, h);
        h.plugin->processor().process (block.data);
    }

    expectHonestBlockFinite (h);
    return 0;
}
