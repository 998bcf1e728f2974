// The audio side and editor-like readers on separate threads. Run under the thread
// sanitizer, these also prove the shared data is free of data races.
#include "metering/LevelMeters.h"
#include "metering/SpectrumFeed.h"

#include "../support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using selvarin::LevelMeters;
using selvarin::SpectrumFeed;

namespace
{
using Clock = std::chrono::steady_clock;

/** Sleeps in short steps until condition() holds or a generous deadline passes. */
template <typename Condition>
void waitUntil (Condition&& condition)
{
    kestrin::testing::waitFor (condition, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
}

/** The known test signal: every ring's value at feed position q (all exact in float). */
float inputLeft (std::uint64_t q) { return (float) (q % 65536); }
float inputRight (std::uint64_t q) { return inputLeft (q) + 0.5f; }
float outputLeft (std::uint64_t q) { return -inputLeft (q); }
float outputRight (std::uint64_t q) { return inputLeft (q) * 0.25f; }
} // namespace

TEST (MeteringConcurrency, EveryAcceptedSpectrumCopyIsUntorn)
{
    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (48000.0, 0.0f);
    feed->openEditors.fetch_add (1);

    constexpr int maxBlock = 4096;
    const int blockSizes[] = { 512, 1, 480, 4096, 64, 0, 1024, 333, 2048 };

    std::atomic<bool> stop { false };
    std::atomic<long> accepted { 0 };
    std::atomic<long> refused { 0 };
    std::atomic<long> badCopies { 0 };
    std::atomic<long> blocksWritten { 0 };

    std::thread writer ([&] {
        std::vector<float> in[2], out[2];
        for (int k = 0; k < 2; ++k)
        {
            in[k].resize (maxBlock);
            out[k].resize (maxBlock);
        }
        const float* inPtrs[] = { in[0].data(), in[1].data() };
        const float* outPtrs[] = { out[0].data(), out[1].data() };

        std::uint64_t position = 0; // the feed's position since its last reset
        long block = 0;

        while (! stop.load())
        {
            // A burst of blocks, then a quiet stretch until a reader got a clean copy
            // (or a while passed), as real audio leaves gaps between callbacks.
            for (int b = 0; b < 48; ++b, ++block)
            {
                if (block % 101 == 100)
                {
                    feed->reset();
                    position = 0;
                }

                const int n = blockSizes[block % (long) std::size (blockSizes)];
                for (int i = 0; i < n; ++i)
                {
                    const auto q = position + (std::uint64_t) i;
                    in[0][(std::size_t) i] = inputLeft (q);
                    in[1][(std::size_t) i] = inputRight (q);
                    out[0][(std::size_t) i] = outputLeft (q);
                    out[1][(std::size_t) i] = outputRight (q);
                }

                // 0 dB and bypass both give a gain of exactly 1.
                feed->pushInput (inPtrs, 2, n, 0.0f, block % 7 == 3);
                feed->pushOutput (outPtrs, 2, n);
                position += (std::uint64_t) n;
            }
            blocksWritten.fetch_add (48);

            const auto acceptedBefore = accepted.load();
            const auto quietUntil = Clock::now() + std::chrono::milliseconds (30);
            while (accepted.load() == acceptedBefore && Clock::now() < quietUntil && ! stop.load())
                std::this_thread::yield();
        }
    });

    auto reader = [&] {
        auto copy = std::make_unique<SpectrumFeed::WindowCopy>();
        std::uint64_t lastGeneration = 0;
        std::uint64_t lastPosition = 0;

        while (! stop.load())
        {
            if (! feed->copyNewest (*copy))
            {
                refused.fetch_add (1);
                continue;
            }

            bool ok = copy->position >= (std::uint64_t) SpectrumFeed::windowSize && copy->numChannels == 2
                      && copy->sampleRate == 48000.0 && copy->generation >= lastGeneration
                      && (copy->generation > lastGeneration || copy->position >= lastPosition);

            const auto first = copy->position - (std::uint64_t) SpectrumFeed::windowSize;
            for (int i = 0; i < SpectrumFeed::windowSize && ok; ++i)
            {
                const auto q = first + (std::uint64_t) i;
                ok = copy->samples[0][i] == inputLeft (q) && copy->samples[1][i] == inputRight (q)
                     && copy->samples[2][i] == outputLeft (q) && copy->samples[3][i] == outputRight (q);
            }

            if (! ok)
                badCopies.fetch_add (1);

            lastGeneration = copy->generation;
            lastPosition = copy->position;
            accepted.fetch_add (1);
        }
    };

    std::thread reader1 (reader);
    std::thread reader2 (reader);

    // 0.8 s of racing, and on a loaded machine as long as it takes (up to a
    // deadline) for both sides to have done something.
    std::this_thread::sleep_for (std::chrono::milliseconds (800));
    waitUntil ([&] { return accepted.load() > 0 && blocksWritten.load() > 0; });
    stop.store (true);
    writer.join();
    reader1.join();
    reader2.join();

    std::printf ("[          ] %ld blocks written, %ld copies accepted, %ld refused\n",
                 blocksWritten.load(), accepted.load(), refused.load());

    EXPECT_EQ (badCopies.load(), 0);
    EXPECT_GT (accepted.load(), 0);
    EXPECT_GT (blocksWritten.load(), 0);
    EXPECT_EQ (feed->getSequence() % 2, 0u);
}

TEST (MeteringConcurrency, MeterReaderSeesValuesAtLeastAsNewAsTheCount)
{
    LevelMeters meters;
    meters.prepare (48000.0); // count 1

    std::atomic<bool> stop { false };
    std::atomic<long> staleReads { 0 };
    std::atomic<long> reads { 0 };

    // Publish k carries peaks of exactly k (a rising signal makes every block a new maximum).
    std::thread writer ([&] {
        std::vector<float> samples (64);
        const float* channels[] = { samples.data(), samples.data() };

        for (std::int32_t k = 1; ! stop.load() && k < (1 << 24); ++k)
        {
            samples.assign (64, (float) k);
            meters.update (LevelMeters::Side::input, channels, 2, 64);
            meters.update (LevelMeters::Side::output, channels, 2, 64);
            meters.publish (2);
        }
    });

    std::thread reader ([&] {
        std::int32_t lastCount = 0;
        while (! stop.load())
        {
            const auto b = meters.readPublished();
            const auto published = (float) (b.publishedCount - 1);
            if (b.publishedCount < lastCount || b.numChannels != 2 || b.inPeak[0] < published
                || b.inPeak[1] < published || b.outPeak[0] < published || b.outPeak[1] < published)
                staleReads.fetch_add (1);
            lastCount = b.publishedCount;
            reads.fetch_add (1);
        }
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    waitUntil ([&] { return reads.load() > 0; });
    stop.store (true);
    writer.join();
    reader.join();

    EXPECT_EQ (staleReads.load(), 0);
    EXPECT_GT (reads.load(), 0);
}
