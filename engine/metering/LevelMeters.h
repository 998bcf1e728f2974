#pragma once

#include <atomic>
#include <cstdint>

namespace selvarin
{

/**
    Peak and RMS meters for up to two input and two output channels.

    The audio side measures every block into a running state and publishes the
    eight levels with a channel count into a small block that the editor polls.
    Levels are linear amplitudes (1.0 is full scale). A peak holds for 0.1 s after
    each new maximum and then falls 20 dB per second; the RMS comes from a mean
    square smoothed with a 300 ms time constant.

    Threads: prepare, reset, update and publish belong to the audio side, which
    never runs two of them at once; readPublished may run on any other thread at
    the same time. The published values are relaxed atomics and the count is stored
    last with release order and read first with acquire order, so a reader that
    sees a new count reads values of that publish or a later one. Values of two
    consecutive publishes may mix, which a display tolerates.
*/
class LevelMeters
{
public:
    /** Which half of a processing call a block of samples belongs to. */
    enum class Side
    {
        input,
        output
    };

    /** One channel's running measurement. */
    struct ChannelState
    {
        float peak = 0.0f;         ///< held and falling peak
        double holdSeconds = 0.0;  ///< hold time left before the peak starts to fall
        double meanSquare = 0.0;   ///< smoothed mean of the squared samples
    };

    /** A copy of the published block, as the editor reads it. */
    struct PublishedBlock
    {
        float inPeak[2] {};
        float outPeak[2] {};
        float inRms[2] {};
        float outRms[2] {};
        std::int32_t numChannels = 2;
        std::int32_t publishedCount = 0;
    };

    static constexpr double fallbackSampleRate = 48000.0;
    static constexpr double holdTime = 0.1;           ///< seconds a new maximum is held
    static constexpr double rmsTimeConstant = 0.3;    ///< seconds
    static constexpr float silenceThreshold = 1e-7f;  ///< a peak below this reads 0
    /** After each block a smaller mean square becomes 0: its root, 2^-150 at most, rounds to a float 0. */
    static constexpr double vanishingMeanSquare = 0x1p-300;

    /** Rate 48000 Hz, everything silent, 2 channels, count 0. */
    LevelMeters() noexcept;

    LevelMeters (const LevelMeters&) = delete;
    LevelMeters& operator= (const LevelMeters&) = delete;

    /** Takes a new rate (48000 when it is not finite or not above 0), clears the running state and publishes silence on 2 channels. */
    void prepare (double newSampleRate) noexcept;

    /** Clears the running state and publishes silence on 2 channels; the rate stays. */
    void reset() noexcept;

    /**
        Measures one block into the given side's two channel states. Channels at or
        beyond channelCount are cleared; channels beyond the second are ignored. A
        non-finite sample counts as full scale; a negative sample count as 0.
        channels[k] must point to sampleCount samples for every k below min (channelCount, 2);
        a null array counts as no channels.
    */
    void update (Side side, const float* const* channels, int channelCount, int sampleCount) noexcept;

    /** Copies the running state into the published block; channelCount is clamped to 0..2. */
    void publish (int channelCount) noexcept;

    /** The reader's copy of the published block: the count first, then the values, then the channel count. */
    PublishedBlock readPublished() const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getRmsCoefficient() const noexcept { return rmsCoef; }

private:
    friend struct LevelMetersProbe;

    void clearRunningState() noexcept;

    // Running state: the audio side's alone.
    double sampleRate = fallbackSampleRate;
    double rmsCoef;
    ChannelState inState[2];
    ChannelState outState[2];

    // Published block, shared with readers.
    std::atomic<float> inPeak[2];
    std::atomic<float> outPeak[2];
    std::atomic<float> inRms[2];
    std::atomic<float> outRms[2];
    std::atomic<std::int32_t> numChannels { 2 };
    std::atomic<std::int32_t> publishedCount { 0 };

    std::int32_t counter = 0; ///< publishes so far; wraps around
};

} // namespace selvarin
