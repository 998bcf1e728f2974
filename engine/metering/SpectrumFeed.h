#pragma once

#include "dsp/LinearRamp.h"

#include <atomic>
#include <cstdint>

namespace selvarin
{

/**
    Hands every processed block's input and output samples from the audio thread
    to the editor's spectrum analyser without a lock.

    Four rings of 16384 samples (input left, input right, output left, output
    right) hold sample number p of the feed at index p & 16383. The input is
    written scaled by the input gain, which glides over 10 ms like the engine's.
    A sequence counter is odd while a block or a reset is being written, so a
    reader can tell an untorn copy from a torn one; the reset generation tells it
    when the history of the rings was cut. Nothing is written while no editor is
    open: then a push only moves the input-gain glide.

    Threads: prepare, reset, pushInput and pushOutput belong to the audio side,
    which never runs two of them at once, and every pushInput is followed by its
    pushOutput in the same processing call. The reader side (the getters and
    copyNewest) and the open-editor count may be used from any number of other
    threads at the same time. Every shared value is an atomic: the samples and
    positions relaxed, the sequence counter with full-barrier read-modify-writes.
*/
class SpectrumFeed
{
public:
    static constexpr int numRings = 4;
    static constexpr int ringSize = 16384;
    static constexpr std::uint64_t ringMask = ringSize - 1;
    /** Samples per ring that a reader copies. */
    static constexpr int windowSize = 8192;
    /** Stored values are clamped to +-this. */
    static constexpr double maxMagnitude = 1000000.0;
    static constexpr float fallbackSampleRate = 48000.0f;

    /** The newest window of every ring and the feed's state, as one reader copy. */
    struct WindowCopy
    {
        float samples[numRings][windowSize] {}; ///< ring order, oldest sample first
        double sampleRate = 48000.0;
        std::int32_t numChannels = 2;
        std::uint64_t position = 0;             ///< published position the window ends at
        std::uint64_t generation = 0;           ///< reset generation read inside the copy
    };

    /** Rings silent, positions and counters 0, 48000 Hz, 2 channels, no editor open. */
    SpectrumFeed() noexcept;

    SpectrumFeed (const SpectrumFeed&) = delete;
    SpectrumFeed& operator= (const SpectrumFeed&) = delete;

    /**
        Takes a new rate (48000 when it is not finite or not above 0), snaps the
        input-gain glide to inputGainDb and resets the positions.
    */
    void prepare (double newSampleRate, float inputGainDb) noexcept;

    /** Restarts the positions from 0 and grows the reset generation; the rings keep their (now stale) samples. */
    void reset() noexcept;

    /**
        Writes the input half of a block, scaled by the input gain (exactly 1 when
        bypassed), into rings 0 and 1, and leaves the sequence odd until pushOutput.
        While no editor is open or the block is empty it only moves the gain glide.
        Channels beyond channelCount read as silence; channels beyond the second are
        ignored. channels[k] must point to sampleCount samples for every k below
        min (channelCount, 2); a null array counts as no channels.
    */
    void pushInput (const float* const* channels, int channelCount, int sampleCount,
                    float inputGainDb, bool bypassed) noexcept;

    /**
        Writes the output half of the block whose input half pushInput wrote, at the
        same positions, then publishes the block. Does nothing when the input half
        was not written.
    */
    void pushOutput (const float* const* channels, int channelCount, int sampleCount) noexcept;

    /**
        The reader's copy: when the sequence is even and at least windowSize samples
        are published, copies the newest windowSize samples of every ring with the
        position, generation, rate and channel count, and returns true when the
        sequence was still unchanged afterwards (the copy is untorn). Returns false
        without touching out when the sequence is odd or too few samples are
        published; after a torn copy out holds a mix and must not be used.
    */
    bool copyNewest (WindowCopy& out) const noexcept;

    /** Odd while a block or a reset is being written. */
    std::uint64_t getSequence() const noexcept { return sequence.load (std::memory_order_acquire); }

    /** Samples written to each ring since the last reset (read it inside a sequence window to trust it). */
    std::uint64_t getPublishedPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

    /** Grows by one with every reset and prepare. */
    std::uint64_t getResetGeneration() const noexcept { return resetGeneration.load (std::memory_order_acquire); }

    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

    /** Channel count (0..2) of the last written input block. */
    int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }

private:
    friend struct SpectrumFeedProbe;

    /** Glide length of 10 ms at the feed's rate, at least 1. */
    int glideLength() const noexcept;

    std::atomic<float> ring[numRings][ringSize];
    // Mutable: the reader's closing check is a read-modify-write (see copyNewest).
    mutable std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<std::uint64_t> publishedPosition { 0 };
    std::atomic<std::uint64_t> resetGeneration { 0 };
    std::atomic<float> sampleRate { fallbackSampleRate };

public:
    /**
        Number of editors open on this processor: each editor adds one once it is
        ready to read and takes it away before it comes apart. Rings are written only
        while it is at least 1.
    */
    std::atomic<std::int32_t> openEditors { 0 };

private:
    std::atomic<std::int32_t> numChannels { 2 };

    // The writer's own state.
    std::uint64_t writePosition = 0;
    bool inputPushed = false;
    bool gainResetPending = true;
    LinearRamp inputGain;
};

} // namespace selvarin
