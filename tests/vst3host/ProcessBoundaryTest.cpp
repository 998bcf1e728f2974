// Blocks and setups a hostile or careless host can hand to the module's audio
// processor. Whatever the figures, the module must survive, and a block it cannot
// use is processed as silence (its outputs cleared where they exist) or not at all;
// after it the instance processes an ordinary block as before.
#include "ChildProcess.h"
#include "RawHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr float marker = 12345.0f;

/** What the host finds in the first output bus after the call. */
enum class Outputs
{
    processed, ///< every sample written, finite, and not all silent
    written,   ///< every sample written and finite (processed or silenced)
    silent,    ///< every sample exactly zero
    untouched  ///< nothing written (no samples to write)
};

/** Checks every channel of the first output bus that the host has not taken away. */
void expectOutputs (const rawhost::AudioBlock& block, Outputs expected)
{
    if (block.outputPointers.empty())
        return;

    bool anyNonZero = false;
    for (std::size_t c = 0; c < block.outputPointers[0].size(); ++c)
    {
        if (block.outputPointers[0][c] == nullptr)
            continue;

        for (std::size_t i = 0; i < static_cast<std::size_t> (block.length()); ++i)
        {
            const auto value = block.outputValue (0, c, i);
            anyNonZero = anyNonZero || value != 0.0;

            switch (expected)
            {
                case Outputs::processed:
                case Outputs::written:
                    ASSERT_TRUE (std::isfinite (value) && value != marker) << "channel " << c << " sample " << i << ": " << value;
                    break;
                case Outputs::silent:
                    ASSERT_EQ (value, 0.0) << "channel " << c << " sample " << i;
                    break;
                case Outputs::untouched:
                    ASSERT_EQ (value, marker) << "channel " << c << " sample " << i;
                    break;
            }
        }
    }
    if (expected == Outputs::processed)
    {
        EXPECT_TRUE (anyNonZero) << "a sine in gives sound out";
    }
}

/** An ordinary block after the hostile call still gives sound. */
void expectOrdinaryBlockWorks (rawhost::Plugin& plugin)
{
    auto block = rawhost::AudioBlock::stereo (512);
    block.fillInputs (0.5f, marker);
    EXPECT_EQ (plugin.processor().process (block.data), kResultOk);
    expectOutputs (block, Outputs::processed);
}

//==============================================================================
struct BlockCase
{
    const char* name;
    std::vector<int32> inputChannels, outputChannels; // the buses the host builds
    int32 length;                                     // the samples it allocates
    std::function<void (rawhost::AudioBlock&)> spoil; // what it then gets wrong
    Outputs expected;
    tresult result; // process's answer: a block that cannot be used is refused
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

const auto asIs = [] (rawhost::AudioBlock&) {};

const BlockCase blockCases[] = {
    { "Ordinary", { 2 }, { 2 }, 512, asIs, Outputs::processed, kResultOk },
    { "OneSample", { 2 }, { 2 }, 1, asIs, Outputs::written, kResultOk },
    { "LongerThanAnnounced", { 2 }, { 2 }, 5000, asIs, Outputs::processed, kResultOk },
    { "HugeWithoutAnnouncement", { 2 }, { 2 }, 1 << 20, asIs, Outputs::processed, kResultOk },
    { "NumSamplesMinusOne", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numSamples = -1; }, Outputs::untouched, kResultFalse },
    { "NumSamplesMinus512", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numSamples = -512; }, Outputs::untouched, kResultFalse },
    { "NumSamplesIntMin", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numSamples = INT_MIN; }, Outputs::untouched, kResultFalse },
    { "InputsNullWithOneBus", { 2 }, { 2 }, 512, [] (auto& b) { b.data.inputs = nullptr; }, Outputs::silent, kResultFalse },
    { "OutputsNullWithOneBus", { 2 }, { 2 }, 512, [] (auto& b) { b.data.outputs = nullptr; }, Outputs::untouched, kResultFalse },
    { "BothNullInALongBlock", { 2 }, { 2 }, 2048, [] (auto& b) { b.data.inputs = nullptr; b.data.outputs = nullptr; }, Outputs::untouched, kResultFalse },
    { "OutputChannelsMinusFive", { 2 }, { 2 }, 512, [] (auto& b) { b.outputs[0].numChannels = -5; }, Outputs::untouched, kResultFalse },
    { "InputChannelsMinusFive", { 2 }, { 2 }, 512, [] (auto& b) { b.inputs[0].numChannels = -5; }, Outputs::silent, kResultFalse },
    { "NegativeBusCounts", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numInputs = -1; b.data.numOutputs = -1; }, Outputs::untouched, kResultFalse },
    { "OutputChannelsIntMax", { 2 }, { 2 }, 512, [] (auto& b) { b.outputs[0].numChannels = INT_MAX; }, Outputs::silent, kResultFalse },
    { "ChannelSumWrapsInALongBlock", { 2, 2 }, { 2 }, 1024, [] (auto& b) { b.inputs[0].numChannels = INT_MAX; }, Outputs::silent, kResultFalse },
    { "MoreChannelsThanTheLayout", { 8 }, { 8 }, 512, asIs, Outputs::silent, kResultFalse },
    // Buses beyond the processor's one are left out, whatever they hold.
    { "MoreBusesThanDeclared", { 2, 2, 2 }, { 2, 2, 2 }, 512, asIs, Outputs::processed, kResultOk },
    { "MoreBusesThanDeclaredInALongBlock", { 2, 2, 2 }, { 2, 2, 2 }, 4096, asIs, Outputs::processed, kResultOk },
    { "AbsurdExtraBuses", { 2, 2 }, { 2, 2 }, 2048, [] (auto& b) { b.inputs[1].numChannels = INT_MAX; b.outputs[1].numChannels = -5;
                                                                   b.data.numInputs = INT_MAX; b.data.numOutputs = INT_MAX; }, Outputs::processed, kResultOk },
    { "ExtraBusesWithoutTables", { 2, 2 }, { 2, 2 }, 512, [] (auto& b) { b.inputs[1].channelBuffers32 = nullptr; b.outputs[1].channelBuffers32 = nullptr; }, Outputs::processed, kResultOk },
    { "FewerChannelsThanTheLayout", { 1 }, { 1 }, 512, asIs, Outputs::written, kResultOk },
    { "NoBusesAtAll", {}, {}, 512, asIs, Outputs::untouched, kResultOk },
    { "InputChannelTableNull", { 2 }, { 2 }, 512, [] (auto& b) { b.inputs[0].channelBuffers32 = nullptr; }, Outputs::written, kResultOk },
    { "OutputChannelTableNull", { 2 }, { 2 }, 512, [] (auto& b) { b.outputs[0].channelBuffers32 = nullptr; }, Outputs::untouched, kResultOk },
    { "OneInputChannelNull", { 2 }, { 2 }, 512, [] (auto& b) { b.inputPointers[0][1] = nullptr; }, Outputs::written, kResultOk },
    { "OneOutputChannelNullInALongBlock", { 2 }, { 2 }, 2048, [] (auto& b) { b.outputPointers[0][1] = nullptr; }, Outputs::written, kResultOk },
    { "ZeroSamplesWithNullBuffers", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numSamples = 0; b.data.inputs = nullptr; b.data.outputs = nullptr; }, Outputs::untouched, kResultOk },
    { "ZeroSamplesWithBuses", { 2 }, { 2 }, 512, [] (auto& b) { b.data.numSamples = 0; }, Outputs::untouched, kResultOk },
    { "SilenceFlagsSet", { 2 }, { 2 }, 512, [] (auto& b) { b.inputs[0].silenceFlags = ~0ull; b.outputs[0].silenceFlags = ~0ull; }, Outputs::processed, kResultOk },
    { "UnknownSampleSize", { 2 }, { 2 }, 512, [] (auto& b) { b.data.symbolicSampleSize = 7; }, Outputs::untouched, kResultFalse },
    { "NoContextNoParameterChanges", { 2 }, { 2 }, 512, [] (auto& b) { b.data.processContext = nullptr; b.data.inputParameterChanges = nullptr; b.data.outputParameterChanges = nullptr; }, Outputs::processed, kResultOk },
    { "OfflineMode", { 2 }, { 2 }, 512, [] (auto& b) { b.data.processMode = Vst::kOffline; }, Outputs::processed, kResultOk },
};

class HostileBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P (HostileBlocks, SurvivedAndOutputsAsExpected)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadStartedOrFail();
        ASSERT_NE (plugin, nullptr);

        rawhost::AudioBlock block (c.inputChannels, c.outputChannels, c.length);
        block.fillInputs (0.5f, marker);
        c.spoil (block);
        EXPECT_EQ (plugin->processor().process (block.data), c.result);

        expectOutputs (block, c.expected);
        expectOrdinaryBlockWorks (*plugin);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileBlocks, ::testing::ValuesIn (blockCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// A block whose sample size is not the one set up: nothing tells whether the host's
// buffers hold what the set-up or what the block says, so the refused block is
// cleared only as far as both allow (the smaller sample's bytes), and not past the
// end of either. The buffers are longer than the block, so a write past what the
// block may reach shows in the normal build too.
struct SizeCase
{
    const char* name;
    int32 storedSize;  // what the host's buffers hold
    int32 claimedSize; // what the block says they hold
    int32 allocated, length;
};

void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase sizeCases[] = {
    { "FloatBuffersCalledDoubles", Vst::kSample32, Vst::kSample64, 4096, 2048 },
    { "FloatBuffersCalledDoublesToTheirEnd", Vst::kSample32, Vst::kSample64, 2048, 2048 },
    { "SixtyFourBitSamplesWhenSetUpFor32", Vst::kSample64, Vst::kSample64, 512, 512 },
};

class SampleSizeDisagreements : public ::testing::TestWithParam<SizeCase> {};

TEST_P (SampleSizeDisagreements, ClearedNoFurtherThanBothReadingsAllow)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadStartedOrFail();
        ASSERT_NE (plugin, nullptr);

        rawhost::AudioBlock block ({ 2 }, { 2 }, c.allocated, c.storedSize);
        block.fillInputs (0.5f, marker);
        block.data.numSamples = c.length;
        block.data.symbolicSampleSize = c.claimedSize;
        EXPECT_EQ (plugin->processor().process (block.data), kResultFalse);

        // Bytes the block may reach whichever reading is true: its length in floats.
        const auto clearedBytes = static_cast<std::size_t> (c.length) * sizeof (float);
        const auto storedBytes = static_cast<std::size_t> (c.allocated) * (c.storedSize == Vst::kSample64 ? sizeof (double) : sizeof (float));
        const auto markerBytes = [&] {
            std::vector<unsigned char> bytes (storedBytes);
            rawhost::AudioBlock reference ({}, { 1 }, c.allocated, c.storedSize);
            reference.fillInputs (0.5f, marker);
            std::memcpy (bytes.data(), reference.outputPointers[0][0], storedBytes);
            return bytes;
        }();

        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            const auto* bytes = static_cast<const unsigned char*> (block.outputPointers[0][channel]);
            for (std::size_t i = 0; i < clearedBytes; ++i)
                ASSERT_EQ (bytes[i], 0) << "channel " << channel << " byte " << i;
            for (std::size_t i = clearedBytes; i < storedBytes; ++i)
                ASSERT_EQ (bytes[i], markerBytes[i]) << "channel " << channel << " byte " << i << " was written";
        }
        expectOrdinaryBlockWorks (*plugin);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, SampleSizeDisagreements, ::testing::ValuesIn (sizeCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Setups and call orders. Each case makes its calls on a fresh instance and hands
// back the block it processes last, which must come out as expected.
struct SetupCase
{
    const char* name;
    std::function<void (rawhost::Plugin&)> calls; // checks the results of its own calls
    int32 length;
    Outputs expected;
};

void PrintTo (const SetupCase& c, std::ostream* os) { *os << c.name; }

void setUpAndActivate (rawhost::Plugin& plugin, int32 maxBlock, tresult expected)
{
    EXPECT_EQ (plugin.setup (48000.0, maxBlock), expected) << "setupProcessing with " << maxBlock;
    EXPECT_EQ (plugin.component().setActive (true), kResultOk);
    plugin.processor().setProcessing (true);
}

const SetupCase setupCases[] = {
    { "MaxBlockZeroIsRefused", [] (auto& p) { setUpAndActivate (p, 0, kResultFalse); }, 512, Outputs::processed },
    { "MaxBlockMinus64IsRefused", [] (auto& p) { setUpAndActivate (p, -64, kResultFalse); }, 512, Outputs::processed },
    { "MaxBlockIntMinThenALongBlock", [] (auto& p) { setUpAndActivate (p, INT_MIN, kResultFalse); }, 3000, Outputs::processed },
    { "MaxBlockZeroAfterAGoodSetup", [] (auto& p) { EXPECT_EQ (p.setup (48000.0, 256), kResultOk);
                                                    setUpAndActivate (p, 0, kResultFalse); }, 1000, Outputs::processed },
    { "MaxBlockIntMax", [] (auto& p) { setUpAndActivate (p, INT_MAX, kResultOk); }, 4096, Outputs::processed },
    // What a module outputs when called out of order is its own affair; it must survive.
    { "ProcessBeforeAnySetup", [] (auto&) {}, 512, Outputs::written },
    { "ProcessBeforeSetupWithALongBlock", [] (auto&) {}, 4000, Outputs::written },
    { "ProcessBeforeSetActive", [] (auto& p) { EXPECT_EQ (p.setup (48000.0, 128), kResultOk); }, 512, Outputs::written },
    { "ProcessAfterDeactivation", [] (auto& p) { setUpAndActivate (p, 512, kResultOk);
                                                 p.processor().setProcessing (false);
                                                 p.component().setActive (false); }, 512, Outputs::written },
    { "SixtyFourBitSetupIsRefused", [] (auto& p) { EXPECT_EQ (p.setup (48000.0, 512, Vst::kSample64), kResultFalse);
                                                   setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::processed },
    { "NullInputArrangementsAreRefused", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          EXPECT_NE (p.processor().setBusArrangements (nullptr, 1, &stereo, 1), kResultOk);
          setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::processed },
    { "NullOutputArrangementsAreRefused", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          EXPECT_NE (p.processor().setBusArrangements (&stereo, 1, nullptr, 1), kResultOk);
          EXPECT_NE (p.processor().setBusArrangements (nullptr, 1, nullptr, 1), kResultOk);
          setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::processed },
    { "NegativeArrangementCountsAreRefused", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          EXPECT_NE (p.processor().setBusArrangements (&stereo, -1, &stereo, -1), kResultOk);
          setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::processed },
    // A refused block clears every channel the host hands over, not only the layout's.
    { "StereoBlockOnAMonoBusIsSilenced", [] (auto& p) {
          Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
          EXPECT_EQ (p.processor().setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
          setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::silent },
    { "StereoArrangementIsAccepted", [] (auto& p) {
          Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
          EXPECT_EQ (p.processor().setBusArrangements (&stereo, 1, &stereo, 1), kResultTrue);
          setUpAndActivate (p, 512, kResultOk); }, 512, Outputs::processed },
};

class HostileSetups : public ::testing::TestWithParam<SetupCase> {};

TEST_P (HostileSetups, SurvivedAndOutputsAsExpected)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        c.calls (*plugin);

        auto block = rawhost::AudioBlock::stereo (c.length);
        block.fillInputs (0.5f, marker);
        plugin->processor().process (block.data);
        expectOutputs (block, c.expected);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileSetups, ::testing::ValuesIn (setupCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Parameter changes the processor reads in a block: unknown ids, values outside
// 0..1 or not numbers, offsets outside the block, many points.
struct ChangeCase
{
    const char* name;
    std::function<void (rawhost::Plugin&, rawhost::ParameterChanges&)> add;
};

void PrintTo (const ChangeCase& c, std::ostream* os) { *os << c.name; }

const ChangeCase changeCases[] = {
    { "UnknownIds", [] (auto&, auto& q) { q.add (0xdeadbeef, 0, 0.5); q.add (0, 0, 1.0); q.add (0xffffffff, 0, 0.0); } },
    { "NotANumberEverywhere", [] (auto& p, auto& q) { for (auto& par : p.parameters()) q.add (par.id, 0, std::nan ("")); } },
    { "InfinitiesEverywhere", [] (auto& p, auto& q) { for (auto& par : p.parameters()) q.add (par.id, 0, -std::numeric_limits<double>::infinity()); } },
    { "HugeValuesEverywhere", [] (auto& p, auto& q) { for (auto& par : p.parameters()) q.add (par.id, 0, 1e300); } },
    { "NegativeValuesEverywhere", [] (auto& p, auto& q) { for (auto& par : p.parameters()) q.add (par.id, 0, -1.0); } },
    { "OffsetsOutsideTheBlock", [] (auto& p, auto& q) { for (auto& par : p.parameters()) { q.add (par.id, -100, 0.3); q.add (par.id, INT_MAX, 0.7); } } },
    { "ManyPointsOnOneParameter", [] (auto& p, auto& q) { const auto id = p.parameters().front().id;
                                                          for (int i = 0; i < 10000; ++i) q.add (id, i % 512, (i % 7) / 6.0); } },
};

class HostileChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P (HostileChanges, SurvivedAndOutputsStayFinite)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = rawhost::Plugin::loadStartedOrFail();
        ASSERT_NE (plugin, nullptr);

        for (int blockIndex = 0; blockIndex < 3; ++blockIndex)
        {
            auto block = rawhost::AudioBlock::stereo (512);
            block.fillInputs (0.5f, marker);
            c.add (*plugin, block.inputChanges);
            plugin->processor().process (block.data);
            expectOutputs (block, Outputs::written);
            for (auto& queue : block.outputChanges.queues)
                for (auto& point : queue.points)
                    EXPECT_TRUE (point.value >= 0.0 && point.value <= 1.0) << "reported " << point.value << " for " << queue.id;
        }
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, HostileChanges, ::testing::ValuesIn (changeCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
