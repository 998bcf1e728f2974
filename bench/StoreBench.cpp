// What the parameter store costs the audio thread: one bounded read plus the
// conversion to engine settings per block, uncontended and against writers that
// publish as fast as they can.
#include "params/EngineSettings.h"
#include "params/ParameterStateStore.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace selvarin;
using Clock = std::chrono::steady_clock;

namespace
{
// The attempt bound passed to read; a read that returns false within it counts as "gave up" in the
// contended table.
constexpr int attemptsPerBlock = 8;

// A volatile target makes every write an observable effect, so each loop must actually compute
// what it adds here.
volatile float sink = 0.0f;

// Without any writer, measures 2,000,000 rounds of one bounded read plus one conversion and
// returns the mean cost in nanoseconds.
double uncontendedNanosPerBlock (ParameterStateStore& store)
{
    constexpr int blocks = 2'000'000;
    EngineSettings settings;
    const auto start = Clock::now();
    for (int i = 0; i < blocks; ++i)
    {
        ParameterSnapshot snap;
        // On a failed read the previous settings stay in effect, as they would for a block that
        // kept its old parameters.
        if (store.read (snap, attemptsPerBlock))
            settings = toEngineSettings (snap);
        sink = sink + settings.drive[0];
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    // Example: 2,000,000 blocks taking 40 ms gives 4e7 ns / 2e6 = 20 ns per block.
    return elapsed.count() / blocks;
}

struct ContendedResult
{
    long reads = 0, failures = 0, publishes = 0;
    double nanosPerRead = 0.0;
};

// Each writer w writes only s.value[w], so the writer count must stay within that array's extent;
// main passes 1, 2 and 4.
ContendedResult contended (int writers, std::chrono::milliseconds duration)
{
    ParameterStateStore store;
    std::atomic<bool> stop { false };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    std::vector<long> published (static_cast<std::size_t> (writers), 0);

    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([&, w] {
            // Writers spin until go is set, so they all start publishing together with the reader.
            while (! go.load()) {}
            long n = 0;
            while (! stop.load (std::memory_order_relaxed))
            {
                const auto v = static_cast<float> (n++);
                store.update ([w, v] (ParameterSnapshot& s) { s.value[w] = v; });
            }
            // Each writer counts into its own slot, so no counter is shared; the slots are summed
            // only after the join.
            published[static_cast<std::size_t> (w)] = n;
        });

    ContendedResult r;
    go = true;
    const auto start = Clock::now();
    EngineSettings settings;
    // The clock is read once per 1000 reads, so its cost adds little to the time per read.
    while (Clock::now() - start < duration)
    {
        for (int i = 0; i < 1000; ++i)
        {
            ParameterSnapshot snap;
            ++r.reads;
            if (store.read (snap, attemptsPerBlock))
                settings = toEngineSettings (snap);
            else
                ++r.failures;
        }
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    // Stop is set only after the timed span ends, and the join follows, so the publish counts are
    // complete before they are summed.
    stop = true;
    for (auto& t : threads)
        t.join();

    sink = sink + settings.drive[0];
    // The divisor counts every read, failed ones included.
    r.nanosPerRead = elapsed.count() / static_cast<double> (r.reads);
    for (auto n : published)
        r.publishes += n;
    return r;
}
} // namespace

int main()
{
    ParameterStateStore store;
    std::printf ("Parameter store, audio-thread side (bounded read of %d attempts + toEngineSettings)\n", attemptsPerBlock);
    const auto perBlock = uncontendedNanosPerBlock (store);
    // A 64-sample block at 48 kHz lasts about 1,333,333 ns, so 20 ns per block is reported as
    // 0.0015 %.
    std::printf ("  uncontended: %.1f ns per block (%.5f %% of a 64-sample block at 48 kHz)\n",
                 perBlock, perBlock / (64.0 / 48000.0 * 1e9) * 100.0);

    std::printf ("  against writers publishing flat out (1 s each; reads back to back):\n");
    std::printf ("  %-8s %14s %14s %14s %12s\n", "writers", "publishes/s", "reads", "gave up", "ns/read");
    for (int writers : { 1, 2, 4 })
    {
        const auto r = contended (writers, std::chrono::milliseconds (1000));
        std::printf ("  %-8d %14ld %14ld %13.4f%% %12.1f\n", writers, r.publishes, r.reads,
                     100.0 * static_cast<double> (r.failures) / static_cast<double> (r.reads), r.nanosPerRead);
    }
    return 0;
}
