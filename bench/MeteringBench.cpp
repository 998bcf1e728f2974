// Per-sample cost of the level meters and the spectrum feed on the audio thread,
// in stereo blocks of 512 at 48 kHz. Prints nanoseconds per sample frame and the
// share of a real-time frame budget (1 / 48000 s) they take.
#include "metering/LevelMeters.h"
#include "metering/SpectrumFeed.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace selvarin;

namespace
{
// Frames per block, and the divisor with blocksPerRun in nsPerFrame, so each figure is the cost of
// one stereo frame (one left and one right sample).
constexpr int blockSize = 512;
constexpr int blocksPerRun = 20000;

/** Runs one block's work blocksPerRun times and returns nanoseconds per sample frame. */
double nsPerFrame (const std::function<void (int)>& block)
{
    // Two hundred untimed blocks come first, so first-touch and cache-warming costs stay out of
    // the figure; the block index is passed here too, so the gliding lambdas alternate as they do
    // in the timed run.
    for (int b = 0; b < 200; ++b) // warm-up
        block (b);

    // steady_clock is monotonic, so a wall-clock adjustment during the run cannot shorten or
    // lengthen the measured span.
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocksPerRun; ++b)
        block (b);
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    // Example: 20000 blocks taking 102.4 ms gives 1.024e8 ns / (20000 × 512 = 10,240,000 frames) =
    // 10 ns per frame.
    return elapsed.count() / ((double) blocksPerRun * blockSize);
}

void report (const char* name, double ns)
{
    // One frame at 48 kHz lasts about 20833.3 ns, so 10 ns per frame is reported as 0.048 %.
    const double budgetNs = 1e9 / 48000.0;
    std::printf ("%-44s %8.2f ns/frame  %6.3f %% of a 48 kHz frame\n", name, ns, 100.0 * ns / budgetNs);
}
} // namespace

int main()
{
    std::vector<float> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        // The two channels carry different sinusoids at amplitudes 0.5 and 0.25, so the two
        // channels do not see identical data.
        left[(std::size_t) i] = 0.5f * std::sin (0.01f * (float) i);
        right[(std::size_t) i] = 0.25f * std::cos (0.013f * (float) i);
    }
    // Raw pointers into the two vectors, which must outlive every lambda below that captures them
    // by reference.
    const float* channels[] = { left.data(), right.data() };

    LevelMeters meters;
    meters.prepare (48000.0);
    // One timed block updates the input side and the output side for both channels, then publishes
    // once.
    const double metersNs = nsPerFrame ([&] (int) {
        meters.update (LevelMeters::Side::input, channels, 2, blockSize);
        meters.update (LevelMeters::Side::output, channels, 2, blockSize);
        meters.publish (2);
    });

    auto feed = std::make_unique<SpectrumFeed>();
    feed->prepare (48000.0, 0.0f);
    auto pushBoth = [&] (float gainDb) {
        feed->pushInput (channels, 2, blockSize, gainDb, false);
        feed->pushOutput (channels, 2, blockSize);
    };

    const double idleSteadyNs = nsPerFrame ([&] (int) { pushBoth (0.0f); });
    // A new gain every block keeps a glide running through the whole block.
    const double idleGlidingNs = nsPerFrame ([&] (int b) { pushBoth ((b & 1) != 0 ? 6.0f : -6.0f); });

    // The counter is raised once and never lowered in this file, so both feeding figures and the
    // copy loop below run with it raised.
    feed->openEditors.fetch_add (1);
    const double feedingSteadyNs = nsPerFrame ([&] (int) { pushBoth (0.0f); });
    const double feedingGlidingNs = nsPerFrame ([&] (int b) { pushBoth ((b & 1) != 0 ? 6.0f : -6.0f); });

    auto copy = std::make_unique<SpectrumFeed::WindowCopy>();
    int copies = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i)
        copies += feed->copyNewest (*copy) ? 1 : 0;
    const std::chrono::duration<double, std::micro> copyTime = std::chrono::steady_clock::now() - start;

    std::printf ("stereo blocks of %d samples, %d blocks per figure\n", blockSize, blocksPerRun);
    report ("LevelMeters: update in + out, publish", metersNs);
    report ("SpectrumFeed idle, steady gain", idleSteadyNs);
    report ("SpectrumFeed idle, gain gliding", idleGlidingNs);
    report ("SpectrumFeed feeding, steady gain", feedingSteadyNs);
    report ("SpectrumFeed feeding, gain gliding", feedingGlidingNs);
    std::printf ("feeding / idle (steady gain): %.1f x\n", feedingSteadyNs / idleSteadyNs);
    std::printf ("reader copy of 4 x %d samples: %.1f us (%d of 2000 accepted)\n", SpectrumFeed::windowSize,
                 copyTime.count() / 2000.0, copies);
    // The printed sum uses results from both the meters and the copy, so the measured work has an
    // effect that can be seen.
    std::printf ("(check: %.3f)\n", (double) meters.readPublished().inPeak[0] + (double) copy->samples[0][0]);
    return 0;
}
