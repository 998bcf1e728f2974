/*
 * Produces the fixed render used to compare builds and compares renders. run feeds the generated
 * stereo input through an instance in varying block sizes, switches programs at fixed frame
 * boundaries and collects interleaved output. compareRenders matches two renders bit by bit, and
 * RenderDifference reports where they part. writeRender and readRender store the samples as raw
 * 32-bit patterns, so a file from one build reproduces the exact floats in another.
 */
#include "TestRender.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrin::smoke
{
namespace
{
// The sizes repeat in this order across the whole render, including 37 and 1, so irregular block
// lengths are exercised. A block is cut short where it would cross a program boundary.
constexpr int blockSizes[] = { 512, 37, 1, 256, 1024, 100, 480 };

/** A 32-bit integer hash (an xorshift-multiply mix): exact on every platform. */
uint32_t hash (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}
} // namespace

float TestRender::inputSample (int channel, int frame)
{
    // Triangle chirp from 40 Hz rising 400 Hz per second: its phase in cycles is
    // f0 t + k t^2 / 2, wrapped into [0, 1) with floor (exact everywhere).
    const auto t = static_cast<double> (frame) / sampleRate;
    // The right channel starts a quarter cycle ahead. At frame 24000 (t = 0.5 s) the left channel
    // is at 20 + 50 = 70 cycles, which wraps to phase 0.
    const auto cycles = 40.0 * t + 200.0 * t * t + (channel == 0 ? 0.0 : 0.25);
    const auto phase = cycles - std::floor (cycles);
    // Phase 0 gives -1 and phase 0.5 gives +1, falling back towards -1 as the phase nears 1.
    const auto triangle = 4.0 * (phase < 0.5 ? phase : 1.0 - phase) - 1.0;

    // Each frame and channel pair hashes a different integer, frame * 2 + channel, so the two
    // channels get separate noise.
    const auto bits = hash (static_cast<uint32_t> (frame) * 2U + static_cast<uint32_t> (channel));
    // Dividing by 2^32 maps the hash into [0, 1), and the shift moves it to [-0.5, 0.5).
    const auto noise = static_cast<double> (bits) / 4294967296.0 - 0.5;

    // The peak magnitude stays within 0.45 + 0.1 = 0.55.
    return static_cast<float> (0.45 * triangle + 0.2 * noise);
}

std::vector<float> TestRender::run (juce::AudioPluginInstance& instance)
{
    // Four programs of 24000 frames give 96000 frames, which is 192000 interleaved samples.
    const int total = framesPerProgram * static_cast<int> (std::size (programs));
    std::vector<float> output;
    output.reserve (static_cast<size_t> (total) * 2);

    // The first program is set before prepareToPlay. The later ones are switched mid-stream.
    instance.setCurrentProgram (programs[0]);
    instance.prepareToPlay (sampleRate, maxBlockSize);

    juce::AudioBuffer<float> buffer (2, maxBlockSize);
    juce::MidiBuffer midi;
    size_t nextBlock = 0;
    for (int start = 0; start < total;)
    {
        const auto segment = start / framesPerProgram;
        const auto segmentEnd = (segment + 1) * framesPerProgram;
        // A switch happens only when a block starts exactly on a segment boundary. The jmin below
        // guarantees this by never letting a block cross one.
        if (start == segment * framesPerProgram && segment > 0)
            instance.setCurrentProgram (programs[segment]);

        // For example, a 480 block drawn at frame 23900 is cut to 100, so the next block starts at
        // frame 24000 on the new program.
        const auto n = juce::jmin (blockSizes[nextBlock++ % std::size (blockSizes)], segmentEnd - start);
        // With avoidReallocating set, shrinking and regrowing up to maxBlockSize keeps the
        // allocation. The samples are overwritten below.
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, inputSample (ch, start + i));

        instance.processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                output.push_back (buffer.getSample (ch, i));
        start += n;
    }
    instance.releaseResources();
    return output;
}

juce::String RenderDifference::describe() const
{
    // A length mismatch is reported ahead of any counted differences.
    if (! sameLength)
        return "the renders differ in length (the reference may be missing)";
    if (differingSamples == 0)
        return juce::String (comparedSamples) + " samples identical bit for bit";

    // Maps an interleaved index to frame, program and channel. For example, index 48001 is frame
    // 24000, program 21, channel 1.
    const auto place = [] (size_t index) {
        const auto frame = static_cast<int> (index / 2);
        return "frame " + juce::String (frame) + " (program " + juce::String (TestRender::programs[frame / TestRender::framesPerProgram])
               + "), channel " + juce::String (static_cast<int> (index % 2));
    };
    return juce::String (differingSamples) + " of " + juce::String (comparedSamples) + " samples differ; largest difference "
           + juce::String (largestDifference, 9) + " at " + place (largestAt) + "; first at " + place (firstAt);
}

RenderDifference compareRenders (const std::vector<float>& actual, const std::vector<float>& expected)
{
    RenderDifference d;
    d.sameLength = actual.size() == expected.size();
    d.comparedSamples = juce::jmin (actual.size(), expected.size());
    for (size_t i = 0; i < d.comparedSamples; ++i)
    {
        // Bit patterns are compared, so 0.0 and -0.0 count as different.
        if (std::bit_cast<uint32_t> (actual[i]) == std::bit_cast<uint32_t> (expected[i]))
            continue;
        if (d.differingSamples++ == 0)
            d.firstAt = i;
        const auto diff = std::abs (actual[i] - expected[i]);
        // Written as "not less or equal" so that a NaN difference also replaces the largest.
        if (! (diff <= d.largestDifference))
        {
            d.largestDifference = diff;
            d.largestAt = i;
        }
    }
    return d;
}

bool writeRender (const juce::File& file, const std::vector<float>& samples)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    for (auto s : samples)
        out.writeInt (static_cast<int> (std::bit_cast<uint32_t> (s)));
    return out.getStatus().wasOk();
}

std::vector<float> readRender (const juce::File& file)
{
    juce::MemoryBlock data;
    std::vector<float> samples;
    if (! file.loadFileAsData (data))
        return samples;
    juce::MemoryInputStream in (data, false);
    samples.reserve (data.getSize() / 4);
    // A trailing group of fewer than four bytes is ignored.
    while (in.getNumBytesRemaining() >= 4)
        samples.push_back (std::bit_cast<float> (static_cast<uint32_t> (in.readInt())));
    return samples;
}

} // namespace kestrin::smoke
