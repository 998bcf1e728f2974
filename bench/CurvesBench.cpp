// Cost of shaping one sample through a curve, against a plain gain multiply over the same data.
#include "dsp/Curves.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Each timing makes 200 passes over the 65,536-sample input, so 13,107,200 calls, long enough that
// clock resolution does not matter.
constexpr int passes = 200;
constexpr float drive = 2.0f, level = 0.5f;

template <typename Fn>
double nanosPerSample (const std::vector<float>& input, Fn&& fn)
{
    // Storing each pass's sum into a volatile keeps the optimiser from dropping the calls whose
    // results would otherwise go unused; the store happens once per pass, not in the inner loop.
    volatile float sink = 0.0f;
    const auto start = Clock::now();
    for (int p = 0; p < passes; ++p)
    {
        float sum = 0.0f;
        for (const float x : input)
            sum += fn (x);
        sink = sink + sum;
    }
    const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
    // Divides by samples times passes, e.g. 65,536 × 200.
    return elapsed.count() / ((double) input.size() * passes);
}

void run (const char* name, const std::vector<float>& input)
{
    // The baseline applies the same drive and level as plain multiplies, so each ratio shows what
    // a curve costs beyond the gain alone.
    const double baseline = nanosPerSample (input, [] (float x) { return x * drive * level; });
    std::printf ("%s, %zu samples, drive %.0f:\n", name, input.size() * (size_t) passes, (double) drive);
    std::printf ("  gain multiply only:  %6.3f ns/sample\n", baseline);

    for (int c = 0; c < selvarin::numCurves; ++c)
    {
        const double ns = nanosPerSample (input, [c] (float x) { return selvarin::shapeSample (c, x, drive, level); });
        std::printf ("  shapeSample curve %d: %6.3f ns/sample (%.1f x the multiply)\n", c, ns, ns / baseline);
    }

    // Each curve is weighted 0.2 and summed in double, an equal blend when numCurves is five, as
    // the label assumes.
    const double morph = nanosPerSample (input, [] (float x) {
        double sum = 0.0;
        for (int c = 0; c < selvarin::numCurves; ++c)
            sum += 0.2 * selvarin::shapeSample (c, x, drive, level);
        return (float) sum;
    });
    std::printf ("  all five curves (a full morph): %6.3f ns/sample\n", morph);
}
} // namespace

int main()
{
    // Noise defeats branch prediction (sign, clip, rounding); a low sine is the friendly case.
    std::vector<float> noise (1 << 16), sine (1 << 16);
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng (1234);
    std::normal_distribution<float> gaussian (0.0f, 0.35f);
    for (auto& x : noise)
        x = gaussian (rng);
    // A 200 Hz sine at 48 kHz spacing, 240 samples per cycle.
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.7f * (float) std::sin (2.0 * 3.141592653589793 * 200.0 * (double) i / 48000.0);

    run ("Gaussian noise (sigma 0.35)", noise);
    run ("200 Hz sine at 0.7", sine);
    return 0;
}
