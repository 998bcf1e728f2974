// Several writers, readers and a bounded "audio thread" reader hammer one store.
// Every snapshot carries a checksum (value 21 = sum of the per-writer counters),
// so a torn or never-published snapshot shows as a broken checksum.
#include "StoreProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using selvarin::ParameterSnapshot;
using selvarin::ParameterStateStore;

namespace
{
// Index 21 is the checksum: every update adds 1 to its own index and 1 here, so in any published
// snapshot value[21] equals the sum of indices 0 to 20.
constexpr std::size_t checksumIndex = 21;

bool checksumHolds (const ParameterSnapshot& s)
{
    // All values are whole numbers no larger than 6 × 40000 = 240000, far below 2^24, so the float
    // sum is exact and the == comparison in the return line is sound.
    float sum = 0.0f;
    for (std::size_t i = 0; i < checksumIndex; ++i)
        sum += s.value[i];
    return sum == s.value[checksumIndex];
}

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer the run uses a tenth of the updates.
constexpr int updatesPerWriter = 4000;
#else
constexpr int updatesPerWriter = 40000;
#endif
} // namespace

TEST (ParameterStateStoreStress, NoLostUpdateAndEveryReadIsAPublishedSnapshot)
{
    ParameterStateStore store;

    // Writers 0..3 own indices 0..3; writers 4 and 5 share index 4 (same-index race).
    const std::vector<std::size_t> writerIndex { 0, 1, 2, 3, 4, 4 };
    std::atomic<bool> writersDone { false };
    std::atomic<int> tornReads { 0 };
    std::atomic<int> backwardReads { 0 };
    std::atomic<long> boundedFailures { 0 };
    std::atomic<long> boundedReads { 0 };

    // The bounded reader uses the attempt-limited read, which may refuse; the others use the read
    // that always returns a snapshot. lastTotal holds the checksum last seen by this reader.
    auto reader = [&] (bool bounded) {
        float lastTotal = 0.0f;
        while (! writersDone.load())
        {
            ParameterSnapshot s;
            if (bounded)
            {
                boundedReads.fetch_add (1);
                // A false return means no snapshot was obtained within 8 attempts; s then holds no
                // published state, so the checks below are skipped.
                if (! store.read (s, 8))
                {
                    boundedFailures.fetch_add (1);
                    continue;
                }
            }
            else
            {
                s = store.read();
            }

            if (! checksumHolds (s))
                tornReads.fetch_add (1);
            // The checksum grows by one with each published update, so a value below the last one
            // seen means this reader went back to an older snapshot.
            if (s.value[checksumIndex] < lastTotal)
                backwardReads.fetch_add (1);
            lastTotal = s.value[checksumIndex];
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back (reader, false);
    threads.emplace_back (reader, false);
    threads.emplace_back (reader, true);

    std::vector<std::thread> writers;
    for (auto index : writerIndex)
        writers.emplace_back ([&store, index] {
            for (int n = 0; n < updatesPerWriter; ++n)
                store.update ([index] (ParameterSnapshot& s) {
                    s.value[index] += 1.0f;
                    s.value[checksumIndex] += 1.0f;
                });
        });

    for (auto& w : writers)
        w.join();
    // Readers run until every writer has joined, so they overlap the whole update phase.
    writersDone = true;
    for (auto& t : threads)
        t.join();

    const auto final = store.read();
    const auto n = static_cast<float> (updatesPerWriter);
    // Each owned index was incremented updatesPerWriter times by one writer; any smaller value
    // means an update was lost.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ (final.value[i], n) << "writer " << i << " lost updates";
    EXPECT_EQ (final.value[4], 2.0f * n) << "same-index writers lost updates";
    EXPECT_TRUE (checksumHolds (final));

    // For example, 6 writers × 40000 = 240000 versions. The low 6 bits of the word hold the
    // current slot (64 slots), and the version sits above them.
    const auto totalUpdates = static_cast<std::uint64_t> (writerIndex.size()) * updatesPerWriter;
    EXPECT_EQ (store.sequenceWord() >> 6, totalUpdates) << "version grows by exactly one per update";

    EXPECT_EQ (tornReads.load(), 0);
    EXPECT_EQ (backwardReads.load(), 0) << "a reader saw an older snapshot after a newer one";
    // A small number of refusals is allowed, but the bounded reader must succeed at least once.
    EXPECT_GT (boundedReads.load(), boundedFailures.load()) << "the bounded reader never succeeded";

    // Afterwards only the current slot is held.
    for (std::uint64_t i = 0; i < ParameterStateStore::numSlots; ++i)
        EXPECT_EQ (selvarin::ParameterStateStoreProbe::state (store, i),
                   i == (store.sequenceWord() & 63) ? 1u : 0u) << "slot " << i;
}
