// The vectorised steady path against the scalar one it replaces: whole sessions of random
// settings, factory programs, rates, block sizes, glides, cross-fades, solo, bypass, channel
// layouts and hostile input must give the same bits and leave the same filter state, on every
// instruction set this machine can run, each forced in turn, with and without the flushing
// of subnormals the processor switches on. A table of band outputs pins the curve lookup.
#include "EngineRig.h"
#include "dsp/LaneKernels.h"
#include "dsp/NearestFloat.h"
#include "params/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

using namespace selvarin;
using namespace engine_rig;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::vector<SimdLevel> vectorLevels()
{
    std::vector<SimdLevel> levels;
    for (const auto level : { SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512 })
        if (simdLevelAvailable (level))
            levels.push_back (level);
    return levels;
}

/** Sets the flush-to-zero and denormals-are-zero modes for its lifetime (x86 only). */
struct FlushSubnormals
{
#if defined(__x86_64__) || defined(_M_X64)
    unsigned saved = _mm_getcsr();
    explicit FlushSubnormals (bool on) { if (on) _mm_setcsr (saved | 0x8040u); }
    ~FlushSubnormals() { _mm_setcsr (saved); }
#else
    explicit FlushSubnormals (bool) {}
#endif
};

EngineSettings randomSettings (std::mt19937& rng, double rate)
{
    std::uniform_real_distribution<float> gain (-30.0f, 30.0f); // past the clamp too
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    if (rng() % 4 == 0)
        return factoryPrograms[rng() % numFactoryPrograms].settings;

    EngineSettings s;
    for (int b = 0; b < 4; ++b)
    {
        s.drive[b] = gain (rng);
        s.level[b] = gain (rng);
        s.bypass[b] = unit (rng) < 0.3f;
    }
    s.inputGain = gain (rng);
    s.outputGain = gain (rng) * 0.5f;
    s.curve = (int) (rng() % 5);
    s.soloBand = unit (rng) < 0.6f ? -1 : (int) (rng() % 4);
    const auto m = rng() % 3;
    s.mix = m == 0 ? 0.0f : m == 1 ? 1.0f : unit (rng);

    switch (rng() % 4)
    {
        case 0: break; // the default edges
        case 1:
        {
            const double lo = std::log (25.0), hi = std::log (0.49 * rate);
            double e[5];
            for (auto& v : e)
                v = std::exp (lo + (hi - lo) * unit (rng));
            std::sort (std::begin (e), std::end (e));
            std::copy (std::begin (e), std::end (e), s.edge);
            break;
        }
        case 2: // narrow low bands and coinciding edges: the fallback and silent designs
            s.edge[0] = 25.0; s.edge[1] = 28.76; s.edge[2] = 29.0; s.edge[3] = 29.0;
            break;
        default: // a band above the usable range
            s.edge[3] = 0.6 * rate; s.edge[4] = rate;
            break;
    }
    return s;
}

/** Noise with hostile samples now and then: non-finite, huge, FLT_MAX, subnormal, signed zeros. */
std::vector<float> hostileSignal (std::mt19937& rng, int length, bool hostile)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float bad[] { nan, inf, -inf, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-40f, -1e-42f, -0.0f, 0.0f, 4.0f };
    std::vector<float> s ((std::size_t) length);
    for (auto& v : s)
    {
        v = noise (rng) * (rng() % 8 == 0 ? 3.0f : 0.5f);
        if (hostile && rng() % 97 == 0)
            v = bad[rng() % std::size (bad)];
    }
    return s;
}

bool sameFilter (const BandFilter& a, const BandFilter& b)
{
    return std::memcmp (a.sectionState, b.sectionState, sizeof (a.sectionState)) == 0
        && std::memcmp (a.biquadState, b.biquadState, sizeof (a.biquadState)) == 0
        && a.design.kind == b.design.kind;
}

struct Coverage
{
    int steadyBlocks = 0;
    int fallbackBlocks = 0;
};

/** One random session on two engines; stops at the first difference. */
void compareSession (SimdLevel level, unsigned seed, double rate, bool flush, Coverage& coverage)
{
    SCOPED_TRACE (testing::Message() << simdLevelName (level) << ", seed " << seed << ", " << rate
                                     << " Hz" << (flush ? ", subnormals flushed" : ""));
    const FlushSubnormals mode (flush);
    std::mt19937 rng (seed);

    BandEngine reference (true), candidate (true);
    reference.simdLevel = SimdLevel::scalar;
    candidate.simdLevel = level;
    for (auto* e : { &reference, &candidate })
    {
        e->sampleRate = rate;
        e->reset();
    }

    const int blockSizes[] { 1, 2, 7, 64, 127, 128, 129, 256, 500, 1024 };
    auto settings = randomSettings (rng, rate);
    const bool hostile = seed % 2 == 0;

    for (int block = 0; block < 60; ++block)
    {
        // Mostly held settings (the steady path, also right after a glide ends), sometimes a
        // change: glides, curve morphs, solo and bypass fades, cross-fades.
        if (rng() % 5 == 0)
            settings = randomSettings (rng, rate);
        const int n = blockSizes[rng() % std::size (blockSizes)];

        // Stereo, mono, or stereo with one pointer missing.
        const int layout = (int) (rng() % 5);
        const int numChannels = layout == 1 ? 1 : 2;
        std::vector<float> a[2], b[2];
        float* pa[2] {};
        float* pb[2] {};
        for (int c = 0; c < numChannels; ++c)
        {
            if ((layout == 3 && c == 0) || (layout == 4 && c == 1))
                continue;
            a[c] = hostileSignal (rng, n, hostile);
            b[c] = a[c];
            pa[c] = a[c].data();
            pb[c] = b[c].data();
        }

        const bool steady = ! candidate.ramps.anyActive()
                            && std::none_of (std::begin (candidate.crossfades), std::end (candidate.crossfades),
                                             [] (const auto& f) { return f.active; });
        reference.setParameters (settings);
        candidate.setParameters (settings);
        reference.process (pa, numChannels, n);
        candidate.process (pb, numChannels, n);

        if (steady && ! candidate.ramps.anyActive())
        {
            ++coverage.steadyBlocks;
            for (const auto& channel : candidate.bankB)
                for (const auto& f : channel)
                    if (f.design.kind == BandPassDesign::Kind::biquads)
                    {
                        ++coverage.fallbackBlocks;
                        goto counted;
                    }
        counted:;
        }

        for (int c = 0; c < numChannels; ++c)
            ASSERT_EQ (firstDifference (a[c], b[c]), -1) << "block " << block << ", " << n << " samples, channel " << c;

        for (int c = 0; c < 2; ++c)
            for (int band = 0; band < 4; ++band)
                ASSERT_TRUE (sameFilter (reference.bankB[c][band], candidate.bankB[c][band])
                             && sameFilter (reference.bankA[c][band], candidate.bankA[c][band]))
                    << "block " << block << ", channel " << c << ", band " << band;
    }
}
} // namespace

TEST (BandEngineLanes, EveryInstructionSetMatchesTheScalarPathBitForBit)
{
    const auto levels = vectorLevels();
    ASSERT_FALSE (levels.empty()) << "no lane kernel runs here";
    std::printf ("lane kernels compared: ");
    for (const auto level : levels)
        std::printf ("%s ", simdLevelName (level));
    std::printf ("(best %s)\n", simdLevelName (bestSimdLevel()));

    for (const auto level : levels)
    {
        Coverage coverage;
        unsigned seed = 1;
        for (const double rate : { 48000.0, 44100.0, 8000.0, 96000.0, 384000.0, 768000.0 })
            for (int session = 0; session < 8; ++session, ++seed)
                for (const bool flush : { false, true })
                    compareSession (level, seed, rate, flush, coverage);

        if (HasFatalFailure())
            return;

        // The sessions must have reached the steady path, including lanes on the fallback filter.
        EXPECT_GT (coverage.steadyBlocks, 500);
        EXPECT_GT (coverage.fallbackBlocks, 0);
    }
}

TEST (BandEngineLanes, BandOutputsMatchTheScalarShapingAtTiesClipsAndSigns)
{
    // One filtered sample per row, through every lane at once: the lanes take it from the
    // external slot, so only the shaping and the clean path are under test.
    struct Row { float drive, level, fade, cleanGain; };
    const Row rows[] {
        { 1.0f, 1.0f, 0.0f, 1.0f },          // shaped only
        { 251.18864f, 0.5f, 0.0f, 1.0f },    // hard drive: mostly clipped
        { 0.0039810717f, 3.9810717f, 0.0f, 1.0f },
        { 1.0f, 1.0f, 1.0f, 2.0f },          // clean only
        { 1.0f, 1.0f, 1.0f, 251.18864f },    // clean path past the float range
        { 2.0f, 0.7f, 0.25f, 1.5f },         // a blend, as during a bypass fade
    };

    std::vector<float> ys;
    for (int i = -70000; i <= 70000; i += 7)
        ys.push_back ((float) i / 65536.0f); // includes 0.25 and 0.75: ties on odd and even entries
    for (const float v : { 0.25f, -0.25f, 0.75f, -0.75f, 1.0f, -1.0f, 1.0000001f, 0.0f, -0.0f, 1e-40f, -1e-45f, FLT_MAX, -FLT_MAX })
        ys.push_back (v);

    for (const auto level : vectorLevels())
    {
        for (int curve = 0; curve < numCurves; ++curve)
        {
            for (const auto& row : rows)
            {
                LaneBlock block;
                block.numLanes = LaneBlock::lanes;
                block.curve = curve;
                block.anyExternal = true;
                for (int l = 0; l < LaneBlock::lanes; ++l)
                {
                    block.externalLane[l] = 1.0;
                    block.drive[l] = row.drive;
                    block.level[l] = row.level;
                    block.fade[l] = row.fade;
                    block.cleanGain[l] = row.cleanGain;
                }

                for (std::size_t start = 0; start < ys.size(); start += LaneBlock::chunk)
                {
                    const int n = (int) std::min<std::size_t> (LaneBlock::chunk, ys.size() - start);
                    block.numSamples = n;
                    for (int i = 0; i < n; ++i)
                        for (int l = 0; l < LaneBlock::lanes; ++l)
                            block.external[i][l] = ys[start + (std::size_t) (i + l) % ys.size()];

                    runLaneKernel (level, block);

                    for (int i = 0; i < n; ++i)
                    {
                        for (int l = 0; l < LaneBlock::lanes; ++l)
                        {
                            const float y = (float) block.external[i][l];
                            const float shaped = shapeSample (curve, y, row.drive, row.level);
                            const float clean = nearestFloat ((double) row.cleanGain * (double) y);
                            const double f = row.fade;
                            const float expected = row.fade == 0.0f ? shaped
                                                 : row.fade == 1.0f ? clean
                                                 : nearestFloat ((double) shaped * (1.0 - f) + (double) clean * f);
                            ASSERT_TRUE (sameBits (block.output[i][l], expected))
                                << simdLevelName (level) << ", curve " << curve << ", y " << y << ", drive " << row.drive
                                << ", fade " << row.fade << ": " << block.output[i][l] << " instead of " << expected;
                        }
                    }
                }
            }
        }
    }
}
