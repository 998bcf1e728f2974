// Cost of the band engine on stereo audio at 48 kHz, in 64- and 512-sample blocks: the steady
// path per second of audio, per stereo frame and as a real-time factor, on the scalar path and
// on every lane kernel this machine runs; the ramping path (during a curve morph and during
// four cross-fades); mono; and the eight band filters alone as the floor, one chain at a time
// and as vector lanes, so the engine's own overhead over its filters shows as a ratio.
#include "dsp/BandEngine.h"
#include "dsp/LaneKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace selvarin;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double rate = 48000.0;
// At 64-sample blocks this is 1500 blocks per run; at 512 it is 187 whole blocks.
constexpr int frames = 96000; // 2 s of audio per run
constexpr int runs = 7;
// 96000 / 48000 = 2.0 seconds, the divisor that turns run time into cost per second of audio.
constexpr double audioSeconds = frames / rate;

// Written by Work::keep and read by main's return value, so the processed audio counts as used.
volatile float sink = 0.0f;

// Noise plus three sines per channel; the slowest sine's frequency scales with c + 1, so the two
// channels differ. Peaks stay within 0.1 + 0.2 + 0.15 + 0.1 = 0.55.
struct Source
{
    std::vector<float> channel[2];

    Source()
    {
        // A fixed seed makes every run and every build see the same signal.
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        for (int c = 0; c < 2; ++c)
        {
            channel[c].resize (frames);
            for (int i = 0; i < frames; ++i)
                channel[c][(std::size_t) i] = noise (rng) + 0.2f * (float) std::sin (0.01 * i * (c + 1))
                                            + 0.15f * (float) std::sin (0.31 * i) + 0.1f * (float) std::sin (1.7 * i);
        }
    }
};

// The buffers hold 512 frames, so no block size above 512 fits.
struct Work
{
    float data[2][512];
    // Channel pointers in the form the engine's process call takes.
    float* pointers[2] { data[0], data[1] };

    // The caller keeps position + blockSize within frames.
    void load (const Source& s, int position, int blockSize)
    {
        for (int c = 0; c < 2; ++c)
            std::memcpy (data[c], s.channel[c].data() + position, sizeof (float) * (std::size_t) blockSize);
    }

    void keep (int blockSize)
    {
        // Reads two processed samples into the volatile sink so the work that produced them is not
        // discarded.
        sink = sink + data[0][blockSize - 1] + data[1][blockSize / 2];
    }
};

struct Timing
{
    // Starts huge so the first run always replaces it.
    double secondsPerAudioSecond = 1e300; ///< the whole run, best of the runs
    // Together with flaggedBlocks, taken from the fastest run only, not averaged over the runs.
    double flaggedShare = 0.0;            ///< share of that run's time spent in flagged blocks
    int flaggedBlocks = 0;
};

/**
    Runs `body (position)` over 2 s of audio in blocks, `runs` times, and keeps the fastest run.
    `body` returns true for blocks it wants counted apart (those that start new designs).
*/
template <typename Body>
Timing timeBlocks (int blockSize, Body&& body)
{
    Timing best;
    for (int run = 0; run < runs; ++run)
    {
        double total = 0.0, flagged = 0.0;
        int flaggedBlocks = 0;
        // Stops once a whole block no longer fits, so a trailing partial block is never processed.
        for (int position = 0; position + blockSize <= frames; position += blockSize)
        {
            // The timed span covers the whole body, including its copy into Work and its read into
            // sink.
            const auto start = Clock::now();
            const bool flag = body (position);
            const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
            total += seconds;
            if (flag)
            {
                flagged += seconds;
                ++flaggedBlocks;
            }
        }
        // CPU seconds per second of audio, e.g. 0.004 means 4 ms per second, or 250 times real
        // time.
        const double perAudioSecond = total / audioSeconds;
        if (perAudioSecond < best.secondsPerAudioSecond)
            best = { perAudioSecond, flagged / total, flaggedBlocks };
    }
    return best;
}

EngineSettings typicalSettings()
{
    EngineSettings s;
    // Per-band drive and level for four bands; the edges stay at the EngineSettings defaults.
    const float drive[4] { 6.0f, 9.0f, 12.0f, 3.0f };
    const float level[4] { -2.0f, 0.0f, -4.0f, 1.0f };
    for (int b = 0; b < 4; ++b)
    {
        s.drive[b] = drive[b];
        s.level[b] = level[b];
    }
    s.curve = 2;
    return s;
}

BandEngine preparedEngine (const EngineSettings& s)
{
    BandEngine engine (true);
    // The sample rate is assigned before reset and setParameters are called.
    engine.sampleRate = rate;
    engine.reset();
    engine.setParameters (s);
    return engine;
}

BandEngine preparedEngine (const EngineSettings& s, SimdLevel level)
{
    // Builds the engine as above, then selects the lane kernel level.
    auto engine = preparedEngine (s);
    engine.simdLevel = level;
    return engine;
}

/** The eight filters as lanes of the kernel at `level`, filtering only; outputs summed as in the scalar floor. */
struct LaneFloor
{
    // A reference: each block loads these filters' state into the lanes and writes it back
    // afterwards, so successive blocks continue from where the last one ended.
    BandFilter (&filters)[2][4];
    SimdLevel level;
    LaneBlock block;

    void run (Work& work, int blockSize)
    {
        // Eight lanes, numbered channel × 4 + band.
        block.numLanes = 8;
        block.curve = 0;
        for (int lane = 0; lane < 8; ++lane)
        {
            // Lane 5, for example, is channel 1, band 1.
            const auto& f = filters[lane / 4][lane % 4];
            block.sectionLane[lane] = 1.0;
            for (int sec = 0; sec < 2; ++sec)
            {
                // Copies both sections' coefficients and every state slot of the filter into its
                // lane.
                block.setSection (sec, lane, f.design.coefficients.sections.sections[(std::size_t) sec]);
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    block.state[sec][j][lane] = f.sectionState[sec][j];
            }
        }

        for (int start = 0; start < blockSize; start += LaneBlock::chunk)
        {
            // The last chunk of a block may be shorter than LaneBlock::chunk.
            const int n = std::min (LaneBlock::chunk, blockSize - start);
            block.numSamples = n;
            // Each channel's sample goes into all four of that channel's band lanes.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    for (int b = 0; b < 4; ++b)
                        block.input[i][c * 4 + b] = work.data[c][start + i];
            runLaneKernel (level, block, LaneWork::filtersOnly);
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto* o = &block.filtered[i][c * 4];
                    // Summed in the same order as the scalar floor, ((b0 + b1) + b2) + b3, so both
                    // round alike.
                    work.data[c][start + i] = (((float) o[0] + (float) o[1]) + (float) o[2]) + (float) o[3];
                }
            }
        }

        for (int lane = 0; lane < 8; ++lane)
        {
            auto& f = filters[lane / 4][lane % 4];
            for (int sec = 0; sec < 2; ++sec)
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    f.sectionState[sec][j] = block.state[sec][j][lane];
            // Flushed once per block, as the scalar floor does.
            f.flushTinyOutputs();
        }
    }
};

void printRow (int blockSize, const char* what, const Timing& t, const char* relativeTo, double reference)
{
    // Columns: milliseconds per second of audio, nanoseconds per frame, and the real-time factor,
    // e.g. 0.004 gives 4.000 ms, 83.3 ns and 250 x.
    std::printf ("  %4d  %-44s %8.3f ms %7.1f ns %8.0f x", blockSize, what, t.secondsPerAudioSecond * 1e3,
                 t.secondsPerAudioSecond * 1e9 / rate, 1.0 / t.secondsPerAudioSecond);
    // The relative column appears only when a reference name is given.
    if (relativeTo != nullptr)
        std::printf ("   %5.2f x %s", t.secondsPerAudioSecond / reference, relativeTo);
    std::printf ("\n");
}
} // namespace

int main()
{
#ifndef __OPTIMIZE__
    // __OPTIMIZE__ is the GCC and Clang macro defined when optimisation is on.
    std::printf ("WARNING: benchmark built without optimisation; figures are not representative\n");
#endif
    std::printf ("Band engine, stereo at 48 kHz, best of %d runs over %.0f s of audio each\n", runs, audioSeconds);
    std::printf ("  block  %-44s %11s %10s %10s   %s\n", "what", "CPU per s", "per frame", "real time", "relative");
    const auto best = bestSimdLevel();
    std::printf ("  lane kernels: best here is %s\n", simdLevelName (best));

    const Source source;
    const auto settings = typicalSettings();

    for (const int blockSize : { 64, 512 })
    {
        Work work;

        // Floor: the eight filters the engine runs, their outputs summed, nothing else.
        BandFilter filters[2][4];
        for (auto& channel : filters)
            for (int b = 0; b < 4; ++b)
                channel[b].configure (rate, settings.edge[b], settings.edge[b + 1], true);
        const auto floor = timeBlocks (blockSize, [&] (int position)
        {
            work.load (source, position, blockSize);
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = work.data[c][i];
                    work.data[c][i] = ((filters[c][0].processSample (x) + filters[c][1].processSample (x))
                                       + filters[c][2].processSample (x)) + filters[c][3].processSample (x);
                }
                for (auto& f : filters[c])
                    f.flushTinyOutputs();
            }
            work.keep (blockSize);
            return false;
        });

        // Without any vector kernel the vector floor is the scalar floor itself, and the rows
        // relative to it compare against that.
        Timing laneFloor = floor;
        if (best != SimdLevel::scalar)
        {
            // Clears the state the scalar floor left behind, so the lane run starts from zero
            // state, as the scalar run did.
            for (auto& channel : filters)
                for (auto& f : channel)
                    f.reset();
            // Aggregate order: the filters, the kernel level, an empty lane block.
            LaneFloor lanes { filters, best, {} };
            laneFloor = timeBlocks (blockSize, [&] (int position)
            {
                work.load (source, position, blockSize);
                lanes.run (work, blockSize);
                work.keep (blockSize);
                return false;
            });
        }

        // Steady: settings given every block, unchanged, as the processor does; stereo on
        // every level, then mono on the scalar path and the best kernel.
        const auto timeSteady = [&] (SimdLevel level, int channels)
        {
            auto engine = preparedEngine (settings, level);
            const auto t = timeBlocks (blockSize, [&] (int position)
            {
                work.load (source, position, blockSize);
                // Passes the same settings each block, so any cost of merely receiving parameters
                // is included.
                engine.setParameters (settings);
                engine.process (work.pointers, channels, blockSize);
                work.keep (blockSize);
                return false;
            });
            // Ramps still active after the run mean the steady timing included gliding.
            if (engine.ramps.anyActive())
                std::printf ("WARNING: the steady run was gliding\n");
            return t;
        };
        const auto steadyScalar = timeSteady (SimdLevel::scalar, 2);
        // Entries for levels this machine lacks keep the default Timing and are never printed.
        Timing steadyAt[4];
        for (const auto level : { SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512 })
            if (simdLevelAvailable (level))
                steadyAt[(int) level] = timeSteady (level, 2);
        const auto monoScalar = timeSteady (SimdLevel::scalar, 1);
        const auto monoBest = timeSteady (best, 1);

        // Curve morph: the curve flips between 1 and 5 every block, so every block glides.
        auto curveA = settings, curveB = settings;
        curveA.curve = 0;
        curveB.curve = 4;
        const auto timeMorph = [&] (SimdLevel level)
        {
            auto engine = preparedEngine (settings, level);
            int flips = 0;
            return timeBlocks (blockSize, [&] (int position)
            {
                work.load (source, position, blockSize);
                // Odd flips select curve 0, even flips curve 4, so the curve changes on every
                // block.
                engine.setParameters ((++flips & 1) ? curveA : curveB);
                engine.process (work.pointers, 2, blockSize);
                work.keep (blockSize);
                return false;
            });
        };

        // Four cross-fades: whenever the fades have ended, all five edges move again, so the
        // bands are nearly always fading; the blocks that start fades also design 8 filters.
        auto edgesA = settings, edgesB = settings;
        // Five moved edges; alternating between these and the default edges makes every band fade
        // on each change.
        const double moved[5] { 40.0, 180.0, 1000.0, 5000.0, 18000.0 };
        std::copy (std::begin (moved), std::end (moved), edgesB.edge);
        const auto timeFades = [&] (SimdLevel level)
        {
            auto engine = preparedEngine (settings, level);
            int moves = 0;
            return timeBlocks (blockSize, [&] (int position)
            {
                work.load (source, position, blockSize);
                // Only band 0's cross-fade is checked; new edges are given only when it is
                // inactive.
                const bool starting = ! engine.crossfades[0].active;
                if (starting)
                    engine.setParameters ((++moves & 1) ? edgesB : edgesA);
                engine.process (work.pointers, 2, blockSize);
                work.keep (blockSize);
                // Blocks that gave new edges are flagged, so their time is counted apart.
                return starting;
            });
        };
        const int blocks = frames / blockSize;
        const auto withoutStarts = [&] (const Timing& fades)
        {
            // Removes the flagged blocks' time and their audio. With 1500 blocks of 64, 20
            // flagged, share 0.3 and 0.01 s per second: 0.014 s remain over 1480 × 64 / 48000 =
            // 1.973 s, giving 0.0071.
            const double otherAudioSeconds = (blocks - fades.flaggedBlocks) * blockSize / rate;
            return Timing { fades.secondsPerAudioSecond * audioSeconds * (1.0 - fades.flaggedShare) / otherAudioSeconds, 0.0, 0 };
        };

        const auto morphScalar = timeMorph (SimdLevel::scalar);
        const auto morph = timeMorph (best);
        const auto fadesScalar = timeFades (SimdLevel::scalar);
        const auto fades = timeFades (best);

        // Holds each row's label, built with the kernel name in it.
        char label[96];
        printRow (blockSize, "filter bank alone (8 BandFilters), floor", floor, nullptr, 0.0);
        std::snprintf (label, sizeof (label), "filter lanes alone (%s), vector floor", simdLevelName (best));
        printRow (blockSize, label, laneFloor, "floor", floor.secondsPerAudioSecond);
        printRow (blockSize, "steady path, scalar", steadyScalar, "floor", floor.secondsPerAudioSecond);
        for (const auto level : { SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512 })
        {
            if (! simdLevelAvailable (level))
                continue;
            std::snprintf (label, sizeof (label), "steady path, %s", simdLevelName (level));
            printRow (blockSize, label, steadyAt[(int) level], "vector floor", laneFloor.secondsPerAudioSecond);
            std::printf ("  %4d    %s is %.2f x faster than scalar\n", blockSize, simdLevelName (level),
                         steadyScalar.secondsPerAudioSecond / steadyAt[(int) level].secondsPerAudioSecond);
        }
        printRow (blockSize, "steady path, mono, scalar", monoScalar, nullptr, 0.0);
        std::snprintf (label, sizeof (label), "steady path, mono, %s", simdLevelName (best));
        printRow (blockSize, label, monoBest, "mono scalar", monoScalar.secondsPerAudioSecond);
        printRow (blockSize, "ramping path: curve morph, scalar", morphScalar, nullptr, 0.0);
        std::snprintf (label, sizeof (label), "ramping path: curve morph, %s", simdLevelName (best));
        printRow (blockSize, label, morph, "scalar", morphScalar.secondsPerAudioSecond);
        printRow (blockSize, "ramping path: four cross-fades, scalar", fadesScalar, nullptr, 0.0);
        std::snprintf (label, sizeof (label), "ramping path: four cross-fades, %s", simdLevelName (best));
        printRow (blockSize, label, fades, "scalar", fadesScalar.secondsPerAudioSecond);
        std::printf ("  %4d    of which %d blocks started fades (8 designs each): %.1f %% of the time\n",
                     blockSize, fades.flaggedBlocks, fades.flaggedShare * 100.0);
        printRow (blockSize, "  the other blocks, scalar", withoutStarts (fadesScalar), nullptr, 0.0);
        std::snprintf (label, sizeof (label), "  the other blocks, %s", simdLevelName (best));
        printRow (blockSize, label, withoutStarts (fades), "scalar", withoutStarts (fadesScalar).secondsPerAudioSecond);
    }

    // Reading sink makes the exit status depend on it, so the compiler must keep every store into
    // it.
    return sink == 12345.0f ? 1 : 0;
}
