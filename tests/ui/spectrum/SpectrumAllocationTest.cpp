// A refresh tick of the spectrum display, with or without a new analysis, stays
// off the heap: every buffer it uses was made at construction.
#include "SpectrumFixture.h"

#include "../../support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace spectrumtest;

namespace
{
TEST_F (SpectrumTest, TicksDoNotAllocate)
{
    makeSpectrum();
    writer.signal = binSine (100, { true, true, true, true });
    writer.pushSamples (8192);
    spectrum->update (0.0f); // warm-up: the framework's first calls may set things up

    for (int tick = 0; tick < 6; ++tick)
    {
        const bool newData = tick % 2 == 0;
        if (newData)
            writer.pushSamples (1600);
        if (tick == 4)
            processor.params.getParameter ("bypass0").setPhysicalValue (1.0f);

        alloc_counter::startCounting();
        spectrum->update (1.0f / 30.0f);
        const auto counts = alloc_counter::stopCounting();

        EXPECT_EQ (counts.heapCalls, 0u) << "tick " << tick << (newData ? " with" : " without") << " new data";
        if (alloc_counter::countsCAllocatorAndLocks())
        {
            EXPECT_EQ (counts.locks, 0u) << "tick " << tick;
        }
    }

    // The ticks did analyse: the last one, without new data, fell 35 / 30 dB from 0.
    EXPECT_NEAR (Probe::level (*spectrum, 1, 100), -35.0f / 30.0f, 0.01f);
}
} // namespace
