// The engine's audio-thread calls stay off the heap and off locks, through every kind of
// change: glides, curve morphs, edge moves that design filters and start cross-fades
// (including designs that need the fallback realisations), resets, bad settings and input.
#include "AllocationCounter.h"
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

using namespace selvarin;
using namespace engine_rig;

TEST (EngineAllocation, CounterSeesAllocationsAndLocks)
{
    alloc_counter::startCounting();
    void* p = ::operator new (64);
    ::operator delete (p);
    const auto counts = alloc_counter::stopCounting();
    EXPECT_GE (counts.heapCalls, 2u);

    if (alloc_counter::countsCAllocatorAndLocks())
    {
        static std::mutex mutex;
        alloc_counter::startCounting();
        void* volatile q = std::malloc (16);
        std::free (q);
        { const std::lock_guard<std::mutex> lock (mutex); }
        const auto more = alloc_counter::stopCounting();
        EXPECT_GE (more.heapCalls, 2u);
        EXPECT_EQ (more.locks, 1u);
    }
}

TEST (EngineAllocation, SetParametersProcessAndResetNeverAllocateOrLock)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int blockSize = 256;

    // Everything the script uses exists before counting starts.
    std::vector<EngineSettings> script;
    EngineSettings s;
    script.push_back (s);
    s.outputGain = -6.0f; s.drive[1] = 12.0f;                  script.push_back (s); // glides
    s.curve = 4;                                               script.push_back (s); // curve morph
    s.soloBand = 2; s.bypass[2] = true;                        script.push_back (s); // solo and bypass fades
    s.edge[1] = 300.0; s.edge[3] = 6000.0;                     script.push_back (s); // four cross-fades
    s.edge[2] = 1200.0;                                        script.push_back (s); // moved during the fades
    s.edge[0] = 25.0; s.edge[1] = 28.76;                       script.push_back (s); // a narrow band
    s.edge[1] = s.edge[2] = 2000.0;                            script.push_back (s); // equal edges
    s.mix = nan; s.inputGain = nan; s.edge[4] = nan;           script.push_back (s); // bad settings
    s = {}; s.mix = 0.3f;                                      script.push_back (s);

    auto stereo = stereoSignal (blockSize, 48000.0, 1);
    stereo[0][17] = nan;
    std::vector<float> mono = testSignal (blockSize, 48000.0, 2);
    float* stereoPointers[2] { stereo[0].data(), stereo[1].data() };
    float* monoPointers[1] { mono.data() };

    BandEngine engine (true);

    alloc_counter::startCounting();
    for (const double rate : { 48000.0, 8000.0, 384000.0 })
    {
        engine.sampleRate = rate;
        engine.reset();
        for (const auto& settings : script)
        {
            engine.setParameters (settings);
            for (int block = 0; block < 8; ++block)
            {
                engine.setParameters (settings);
                if (block % 3 == 2)
                    engine.process (monoPointers, 1, blockSize);
                else
                    engine.process (stereoPointers, 2, blockSize);
            }
        }
        engine.reset();
        engine.process (stereoPointers, 2, blockSize);
    }
    const auto counts = alloc_counter::stopCounting();

    EXPECT_EQ (counts.heapCalls, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_TRUE (engine.hasProcessed) << "the script really ran";
}
