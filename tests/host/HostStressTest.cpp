// A host driving the built bundle the way real sessions do: automation written from
// another thread while audio runs, bypass toggled during playback, the sample rate
// changed between blocks, and blocks larger than the prepared size. Nothing may
// crash, every output sample must be finite, and no parameter change may be lost.
#include "HostTestGlobals.h"
#include "HostedPlugin.h"
#include "MessageWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using kestrin::hosting::HostedPlugin;
using kestrin::testing::pumpUntil;

namespace
{
HostedPlugin load (double rate, int block)
{
    juce::String error;
    auto plugin = kestrin::hosting::loadVst3Bundle (hostTestBundlePath, rate, block, error);
    EXPECT_NE (plugin.instance, nullptr) << error;
    return plugin;
}

// A loud two-tone signal that keeps its phase across blocks.
struct Signal
{
    double rate;
    double phase = 0.0;

    void fill (juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto v = static_cast<float> (0.6 * std::sin (phase) + 0.3 * std::sin (7.1 * phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate;
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                b.setSample (ch, i, ch == 0 ? v : -v);
        }
    }
};

int nonFiniteSamples (const juce::AudioBuffer<float>& b)
{
    int n = 0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            n += std::isfinite (b.getSample (ch, i)) ? 0 : 1;
    return n;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}

// Processes one block of the signal; returns the input it was given.
juce::AudioBuffer<float> processOne (juce::AudioPluginInstance& p, Signal& signal, juce::AudioBuffer<float>& buffer)
{
    signal.fill (buffer);
    const auto input = buffer;
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return input;
}
} // namespace

TEST (HostStress, AutomationFromAnotherThreadWhileAudioRunsArrivesComplete)
{
    ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
    auto plugin = load (48000.0, 256);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    const auto& params = p.getParameters();
    p.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> nonFinite { 0 }, blocks { 0 };
    std::thread audio ([&] {
        Signal signal { 48000.0 };
        juce::AudioBuffer<float> buffer (2, 256);
        while (! stop.load())
        {
            processOne (p, signal, buffer);
            nonFinite += nonFiniteSamples (buffer);
            ++blocks;
        }
    });

    // Sweeps every parameter of the processor (not Bypass or Program) many times over;
    // the last value written to each is what the module must end up with.
    std::vector<float> last (22);
    std::thread writer ([&] {
        juce::Random random (1234);
        for (int round = 0; round < 400; ++round)
            for (int i = 0; i < 22; ++i)
            {
                const auto v = random.nextFloat();
                params[i]->setValue (v);
                last[static_cast<std::size_t> (i)] = v;
            }
    });

    pumpUntil ([&] { return blocks.load() >= 50; });
    writer.join();
    // Values written from another thread reach the module by the host's timer;
    // give the audio thread blocks to carry them while it still runs.
    const int blocksAfterWriting = blocks.load();
    pumpUntil ([&] { return blocks.load() >= blocksAfterWriting + 20; });
    stop = true;
    audio.join();

    EXPECT_EQ (nonFinite.load(), 0);

    // The state the module saves, loaded into a fresh instance, shows what it
    // holds. Each round first processes a block, which carries anything still
    // queued to the audio side, and runs the message loop, which flushes what
    // the host still holds back; a loaded machine may need a few rounds.
    auto fresh = load (48000.0, 256);
    ASSERT_NE (fresh.instance, nullptr);
    const auto& restored = fresh.instance->getParameters();
    const auto restoredText = [&] (int i) { return restored[i]->getText (restored[i]->getValue(), 1024); };
    const auto expectedText = [&] (int i) { return params[i]->getText (last[static_cast<std::size_t> (i)], 1024); };

    Signal signal { 48000.0 };
    juce::AudioBuffer<float> buffer (2, 256);
    pumpUntil ([&] {
        processOne (p, signal, buffer);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        fresh.instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        for (int i = 0; i < 22; ++i)
            if (restoredText (i) != expectedText (i))
                return false;
        return true;
    });
    p.releaseResources();

    for (int i = 0; i < 22; ++i)
        EXPECT_EQ (restoredText (i), expectedText (i)) << params[i]->getName (64);
}

TEST (HostStress, BypassSwitchedDuringPlaybackPassesAudioAndResumes)
{
    ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
    auto plugin = load (48000.0, 128);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    p.setCurrentProgram (5); // drives hard, so processed audio differs clearly from the input
    p.prepareToPlay (48000.0, 128);
    auto* bypass = p.getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    Signal signal { 48000.0 };
    juce::AudioBuffer<float> buffer (2, 128);
    for (int stretch = 0; stretch < 12; ++stretch)
    {
        const bool bypassed = stretch % 2 == 1;
        bypass->setValue (bypassed ? 1.0f : 0.0f);
        const int length = 1 + (stretch * 5) % 9; // stretches of 1 to 9 blocks
        float change = 0.0f;
        for (int block = 0; block < length; ++block)
        {
            const auto input = processOne (p, signal, buffer);
            ASSERT_EQ (nonFiniteSamples (buffer), 0) << "stretch " << stretch << ", block " << block;
            if (bypassed)
            {
                EXPECT_TRUE (sameSamples (buffer, input)) << "stretch " << stretch << ", block " << block;
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    change = std::max (change, std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)));
        }
        if (! bypassed)
        {
            EXPECT_GT (change, 0.05f) << "processing resumed in stretch " << stretch;
        }
    }
    p.releaseResources();
}

TEST (HostStress, RePreparedAtOtherRatesAndGivenOversizedBlocks)
{
    ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
    auto plugin = load (44100.0, 256);
    ASSERT_NE (plugin.instance, nullptr);
    auto& p = *plugin.instance;
    p.setCurrentProgram (21);

    struct Step { double rate; int prepared; int block; };
    const Step steps[] = {
        { 8000.0, 256, 256 }, { 44100.0, 256, 256 }, { 96000.0, 256, 256 },
        { 44100.0, 64, 1024 },  // four times the prepared size
        { 96000.0, 32, 8192 },  // far beyond it
        { 8000.0, 512, 3 },
        { 96000.0, 128, 4096 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.rate) + " Hz, prepared " + juce::String (s.prepared) + ", block " + juce::String (s.block));
        p.releaseResources();
        p.prepareToPlay (s.rate, s.prepared);
        Signal signal { s.rate };
        juce::AudioBuffer<float> buffer (2, s.block);
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            processOne (p, signal, buffer);
            ASSERT_EQ (nonFiniteSamples (buffer), 0);
            peak = std::max (peak, kestrin::hosting::peakOf (buffer));
        }
        EXPECT_GT (peak, 0.01f) << "audio still comes out";
    }
    p.releaseResources();
}
