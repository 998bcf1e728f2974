// Cost of band-pass designs and of filtering, set against a 64-sample block at 48 kHz
// (1333 us), the shortest block in which the engine may start eight designs (four bands,
// two channels) before it filters.
#include "dsp/BandFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace selvarin;

namespace
{
using Clock = std::chrono::steady_clock;

// 64 / 48000 × 1e6 = 1333.3 microseconds.
constexpr double blockMicros = 64.0 / 48000.0 * 1e6;

// Every design and filter result is added here so none can be optimised away.
volatile double sink = 0.0;

struct Request
{
    const char* label;
    double sampleRate, low, high;
    bool clamp;
};

const char* kindName (const BandPassDesign& d)
{
    switch (d.kind)
    {
        // The widened flag separates the two kinds that share the sections layout.
        case BandPassDesign::Kind::sections: return d.coefficients.sections.widened ? "C (widened sections)" : "A (sections)";
        case BandPassDesign::Kind::biquads:  return "B (biquads)";
        case BandPassDesign::Kind::none:     return d.coefficients.none.exhausted ? "exhausted" : "none (equal edges)";
    }
    // Reached only for a kind value outside the three cases.
    return "?";
}

// Microseconds per design: the mean over ~10 ms of repetitions, best of three such
// runs (the machine may be shared; the best run is the least disturbed).
double microsPerDesign (double sampleRate, double low, double high, bool clamp)
{
    // Repetitions grow fourfold until one pass lasts 10 ms or reaches 2^20; growing passes are not
    // counted. A 2 µs design goes 1, 4, …, 4096 (8.2 ms), then 16384 (32.8 ms), the first counted
    // run, and later runs reuse that count.
    int reps = 1;
    double best = 1e300;
    for (int run = 0; run < 3;)
    {
        const auto start = Clock::now();
        for (int i = 0; i < reps; ++i)
            sink = sink + designBandPass (sampleRate, low, high, clamp).actualHigh;
        const double micros = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
        if (micros < 10000.0 && reps < (1 << 20))
        {
            reps *= 4;
            continue;
        }
        best = std::min (best, micros / reps);
        ++run;
    }
    return best;
}

// Best of three single designs: a cheap, noise-resistant screen for the search.
double quickMicros (double sampleRate, double low, double high, bool clamp)
{
    // One design per timing, so the clock's resolution sets a floor on short designs.
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        const auto start = Clock::now();
        sink = sink + designBandPass (sampleRate, low, high, clamp).actualHigh;
        best = std::min (best, std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    return best;
}

double printDesign (const Request& r, bool exactInputs = false)
{
    // Designed once untimed just to learn its kind for the label.
    const auto d = designBandPass (r.sampleRate, r.low, r.high, r.clamp);
    const double us = microsPerDesign (r.sampleRate, r.low, r.high, r.clamp);
    // Eight designs a block: 5 µs gives 40 / 1333.3 = 3.0 % of a block.
    std::printf ("  %-30s %11.6g Hz %11.6g..%-11.6g %-20s %8.2f us   x8 = %6.1f %% of a block\n",
                 r.label, r.sampleRate, r.low, r.high, kindName (d), us, 8.0 * us / blockMicros * 100.0);
    // %.17g prints each double so that it reads back exactly, letting a slow case be rerun.
    if (exactInputs)
        std::printf ("      inputs: designBandPass (%.17g, %.17g, %.17g, %s)\n",
                     r.sampleRate, r.low, r.high, r.clamp ? "true" : "false");
    return us;
}

struct Found
{
    Request r;
    double micros;
};

// Random search for the slowest designs: engine-like inputs (clamped edges between
// 24.99999 Hz and 0.49 fs, standard rates, many nearly coinciding pairs), then any
// finite input.
std::vector<Found> searchSlowest (bool engineLike, int trials, unsigned seed)
{
    static const double rates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000 };
    std::mt19937_64 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<Found> found;

    for (int t = 0; t < trials; ++t)
    {
        Request r { engineLike ? "search: engine-like" : "search: any input", 0, 0, 0, true };
        if (engineLike)
        {
            // Picks one of the fifteen rates uniformly.
            r.sampleRate = rates[rng() % (sizeof (rates) / sizeof (rates[0]))];
            // Edges are drawn log-uniform between 24.99999 Hz and 0.49 of the rate, then rounded
            // to float.
            const double lo = std::log (24.99999), hi = std::log (0.49 * r.sampleRate);
            r.low = (float) std::exp (lo + (hi - lo) * unit (rng));
            // Even trials put high at 1.15 × low × (1 + u·2^-k), k from 0 to 29, a ratio just
            // above 1.15; odd trials draw high independently, so it may lie below low.
            r.high = (t % 2 == 0) ? (float) (r.low * 1.15 * (1.0 + std::ldexp (unit (rng), -(int) (rng() % 30))))
                                  : (float) std::exp (lo + (hi - lo) * unit (rng));
        }
        else
        {
            // Rate log-uniform from 0.5 Hz to 1e12 Hz; a quarter of low edges are exactly 0, and
            // edges reach 0.6 of the rate, above Nyquist.
            r.sampleRate = std::exp (std::log (0.5) + (std::log (1e12) - std::log (0.5)) * unit (rng));
            r.low = (rng() % 4 == 0) ? 0.0 : unit (rng) * 0.6 * r.sampleRate;
            r.high = unit (rng) * 0.6 * r.sampleRate;
            r.clamp = (rng() % 2) == 0;
        }

        found.push_back ({ r, quickMicros (r.sampleRate, r.low, r.high, r.clamp) });
    }

    // Slowest first, then cut to the three slowest, which printDesign times again with the longer
    // method.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.micros > b.micros; });
    found.resize (3);
    return found;
}

// Nanoseconds per processSample call over a long run of noise.
double nanosPerSample (BandFilter filter)
{
    // 65,536 samples of uniform noise in ±1, with a fixed seed.
    std::vector<float> input (1 << 16);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (auto& x : input)
        x = noise (rng);

    double best = 1e300;
    for (int round = 0; round < 5; ++round)
    {
        float acc = 0.0f;
        const auto start = Clock::now();
        for (int pass = 0; pass < 16; ++pass)
        {
            for (const float x : input)
                acc += filter.processSample (x);
            // Flushed once per pass of 65,536 samples, not per sample.
            filter.flushTinyOutputs();
        }
        const double ns = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
        sink = sink + acc;
        // The best of five rounds, each 16 passes long.
        best = std::min (best, ns / (16.0 * (double) input.size()));
    }
    return best;
}
} // namespace

int main()
{
#ifndef __OPTIMIZE__
    std::printf ("WARNING: benchmark built without optimisation; figures are not representative\n");
#endif
    std::printf ("Band-pass filters (block = 64 samples at 48 kHz = %.1f us; the engine starts at most 8 designs per block)\n\n", blockMicros);

    std::printf ("One designBandPass call:\n");
    const Request typical[] = {
        { "typical: default band 1 @ 44.1k", 44100, 25, 136.240784, true },
        { "typical: default band 2 @ 44.1k", 44100, 136.240784, 742.462036, true },
        { "typical: default band 3 @ 48k", 48000, 742.462036, 4046.144531, true },
        { "typical: default band 4 @ 48k", 48000, 4046.144531, 22049.998047, true },
        { "typical: 700..3000 @ 48k", 48000, 700, 3000, true },
        { "typical: 25..40 @ 384k", 384000, 24.99999, 40, true },
        { "attempt B: narrow low band", 96000, 25, 28.76f, true },
        { "attempt B: narrow band", 384000, 1000, 1150.01f, true },
        { "attempt C: low edge 0", 48000, 0, 1000, false },
        { "attempt C: edges above fs/2", 48000, 30000, 40000, false },
        { "exhausted: rate 1 Hz", 1.0, 0, 0.25, false },
        { "exhausted: rate 10 GHz", 1e10, 0, 1e9, true },
    };
    for (const auto& r : typical)
        printDesign (r);

    std::printf ("\nSlowest designs found by random search (3 best-of-3 timings per input, re-timed):\n");
    // Fixed seeds 11 and 12 make the searched inputs repeat from run to run.
    for (const bool engineLike : { true, false })
        for (const auto& f : searchSlowest (engineLike, engineLike ? 20000 : 5000, engineLike ? 11u : 12u))
            printDesign (f.r, true);

    std::printf ("\nBandFilter::processSample:\n");
    struct FilterCase { const char* label; double sampleRate, low, high; };
    const FilterCase filters[] = {
        { "sections (700..3000 @ 48k)", 48000, 700, 3000 },
        { "biquads (25..28.76 @ 96k)", 96000, 25, 28.76f },
    };
    for (const auto& c : filters)
    {
        BandFilter f;
        f.configure (c.sampleRate, c.low, c.high, true);
        const double ns = nanosPerSample (f);
        // Eight filters × 64 samples × ns, scaled to µs: 3 ns gives 1.536 µs, or 0.115 % of a
        // block; a cross-fade runs sixteen filters, doubling it.
        const double share8 = 8.0 * 64.0 * ns * 1e-3 / blockMicros * 100.0;
        std::printf ("  %-30s %-14s %6.2f ns/sample   8 filters x 64 samples = %5.2f %% of a block (16 during a cross-fade: %5.2f %%)\n",
                     c.label, kindName (f.design), ns, share8, 2.0 * share8);
    }

    // Reading sink makes the exit status depend on every accumulated result.
    return sink == 12345.678 ? 1 : 0;
}
