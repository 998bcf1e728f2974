// Cost of the bypassed processing call after a loud passage and a long silence, against
// its cost on silence alone, through the processor as the host's client drives it: 8 kHz,
// stereo blocks of 512 frames, the floating-point mode left as the program starts (no
// flush-to-zero). Prints nanoseconds per block for both and their ratio, measured in one
// run; a ratio near 1 means the quiet state leaves nothing behind that costs extra.
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace
{
constexpr double rate = 8000.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) (rate / blockSize) + 1;

struct Rig
{
    std::unique_ptr<SelvarinAudioProcessor> processor = std::make_unique<SelvarinAudioProcessor>();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    Rig() { processor->prepareToPlay (rate, blockSize); }

    void bypassed (int blocks, float level, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> noise (-level, level);
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, level == 0.0f ? 0.0f : noise (rng));
            processor->processBlockBypassed (buffer, midi);
        }
    }

    /** Nanoseconds per bypassed block of silence, over `blocks` blocks. */
    double timeSilentBlocks (int blocks)
    {
        buffer.clear();
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            processor->processBlockBypassed (buffer, midi);
            buffer.clear(); // the call leaves the audio as it was; clearing keeps the loop alike for both rigs
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / blocks;
    }
};
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::mt19937 rng (1);

    Rig afterLoud, onSilence;
    afterLoud.bypassed (blocksPerSecond, 1.0f, rng);          // 1 s of full-scale noise
    afterLoud.bypassed (600 * blocksPerSecond, 0.0f, rng);    // then 600 s of silence
    onSilence.bypassed (601 * blocksPerSecond, 0.0f, rng);    // 601 s of silence

    // Interleaved rounds, best of each, so drift on a shared machine hits both alike.
    double loudNs = 1e30, silentNs = 1e30;
    for (int round = 0; round < 7; ++round)
    {
        loudNs = std::min (loudNs, afterLoud.timeSilentBlocks (2000));
        silentNs = std::min (silentNs, onSilence.timeSilentBlocks (2000));
    }

    std::printf ("bypassed block (stereo, 512 frames, 8 kHz, no flush-to-zero set by the caller)\n");
    std::printf ("  after 1 s full-scale noise + 600 s silence  %9.1f ns/block\n", loudNs);
    std::printf ("  after 601 s silence                         %9.1f ns/block\n", silentNs);
    std::printf ("  ratio                                       %9.2f\n", loudNs / silentNs);
    return 0;
}
