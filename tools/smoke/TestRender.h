#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kestrin::smoke
{

/**
    The fixed render both platforms make, so their outputs can be compared bit for
    bit: stereo test signal at 48 kHz in blocks of changing sizes, through a few
    factory programs selected one after another as a host selects them (so their
    glides and filter cross-fades are part of the output).
*/
struct TestRender
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockSize = 1024;
    static constexpr int programs[] = { 5, 21, 33, 40 };
    static constexpr int framesPerProgram = 24000;

    /**
        The input, built from additions and multiplications only (a triangle chirp
        and integer-hashed noise, different on each channel), so that it is the same
        on every platform whatever its maths library does.
    */
    static float inputSample (int channel, int frame);

    /** Renders through an instance that is not yet prepared; interleaved left, right. */
    static std::vector<float> run (juce::AudioPluginInstance& instance);
};

/** Where two renders differ: counts, the largest difference and the first place. */
struct RenderDifference
{
    size_t comparedSamples = 0;
    size_t differingSamples = 0;
    float largestDifference = 0.0f;
    size_t largestAt = 0;
    size_t firstAt = 0;
    bool sameLength = true;

    bool identical() const { return sameLength && differingSamples == 0; }
    juce::String describe() const;
};

/** Compares two renders bit for bit (a NaN equals only the same NaN). */
RenderDifference compareRenders (const std::vector<float>& actual, const std::vector<float>& expected);

bool writeRender (const juce::File& file, const std::vector<float>& samples);
std::vector<float> readRender (const juce::File& file);

} // namespace kestrin::smoke
