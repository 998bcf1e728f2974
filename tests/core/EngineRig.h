#pragma once

// Shared helpers for the band engine tests: a prepared engine, a deterministic signal
// with energy in every band, block-wise processing with a settings change part-way,
// and bit-exact comparison.
#include "dsp/BandEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace engine_rig
{
using selvarin::BandEngine;
using selvarin::EngineSettings;

using Channels = std::vector<std::vector<float>>;

/** An engine as the processor prepares it: rate written, reset, settings applied. */
inline BandEngine preparedEngine (double rate, const EngineSettings& settings = {}, bool crossfadeEdges = true)
{
    BandEngine engine (crossfadeEdges);
    engine.sampleRate = rate;
    engine.reset();
    engine.setParameters (settings);
    return engine;
}

/** Sines in the low, low-mid, high-mid and top bands over a little noise; peak about 0.6. */
inline std::vector<float> testSignal (int length, double rate, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double freqs[] = { 70.0, 400.0, 2500.0, std::min (9000.0, 0.45 * rate) };
    double phase[4];
    for (auto& p : phase)
        p = 6.283185307179586 * unit (rng);

    std::vector<float> s ((std::size_t) length);
    for (int i = 0; i < length; ++i)
    {
        double v = 0.1 * (2.0 * unit (rng) - 1.0);
        for (int k = 0; k < 4; ++k)
            v += 0.12 * std::sin (6.283185307179586 * freqs[k] * i / rate + phase[k]);
        s[(std::size_t) i] = (float) v;
    }
    return s;
}

/** A stereo pair of different test signals. */
inline Channels stereoSignal (int length, double rate, unsigned seed)
{
    return { testSignal (length, rate, seed), testSignal (length, rate, seed + 1000) };
}

/**
    Processes samples [from, to) of every channel in place, in blocks of blockSize.
    An empty vector stands for a null channel pointer.
*/
inline void runBlocks (BandEngine& engine, Channels& channels, int blockSize, int from = 0, int to = -1)
{
    if (to < 0)
        for (const auto& c : channels)
            to = std::max (to, (int) c.size());

    for (int start = from; start < to; start += blockSize)
    {
        const int n = std::min (blockSize, to - start);
        float* pointers[8] {};
        for (std::size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].empty() ? nullptr : channels[c].data() + start;
        engine.process (pointers, (int) channels.size(), n);
    }
}

/** Runs the whole signal, giving `later` to setParameters just before sample `at`. */
inline void runWithChange (BandEngine& engine, Channels& channels, int blockSize, int at, const EngineSettings& later)
{
    runBlocks (engine, channels, blockSize, 0, at);
    engine.setParameters (later);
    runBlocks (engine, channels, blockSize, at);
}

inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Index of the first sample whose bits differ, or -1. */
inline int firstDifference (const std::vector<float>& a, const std::vector<float>& b, int from = 0)
{
    for (int i = from; i < (int) std::min (a.size(), b.size()); ++i)
        if (! sameBits (a[(std::size_t) i], b[(std::size_t) i]))
            return i;
    return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
}

inline double rms (const std::vector<float>& s, int from = 0)
{
    double sum = 0.0;
    for (int i = from; i < (int) s.size(); ++i)
        sum += (double) s[(std::size_t) i] * s[(std::size_t) i];
    return std::sqrt (sum / std::max (1, (int) s.size() - from));
}

/** pow (10, dB / 20) in double, rounded to float: the gain rule the engine uses. */
inline float gainOf (float db)
{
    return (float) std::pow (10.0, (double) db * 0.05);
}
} // namespace engine_rig
