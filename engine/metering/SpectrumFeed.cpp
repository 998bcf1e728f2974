#include "metering/SpectrumFeed.h"

#include "dsp/NearestFloat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvarin
{

namespace
{
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

/** Linear gain of a dB value; 1 for a non-finite one. */
float gainFromDb (float db) noexcept
{
    const double exponent = std::isfinite (db) ? (double) db * 0.05 : 0.0;
    return (float) std::pow (10.0, exponent);
}

/** What a ring stores for a value: non-finite becomes 0, the rest is clamped. */
float storedValue (double v) noexcept
{
    if (! std::isfinite (v))
        return 0.0f;

    return (float) std::clamp (v, -SpectrumFeed::maxMagnitude, SpectrumFeed::maxMagnitude);
}
} // namespace

SpectrumFeed::SpectrumFeed() noexcept
{
    for (auto& r : ring)
        for (auto& v : r)
            v.store (0.0f, std::memory_order_relaxed);
}

int SpectrumFeed::glideLength() const noexcept
{
    const float product = sampleRate.load (std::memory_order_relaxed) * 0.01f;

    // Guards the conversion for absurd rates; 2^31 is exact as a float.
    if (product >= 2147483648.0f)
        return std::numeric_limits<int>::max();

    return std::max (1, (int) product);
}

void SpectrumFeed::prepare (double newSampleRate, float inputGainDb) noexcept
{
    sequence.fetch_add (1);

    const double rate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate
                                                                                 : (double) fallbackSampleRate;
    sampleRate.store (nearestFloat (rate), std::memory_order_relaxed);

    inputGain.snapTo (gainFromDb (inputGainDb));
    writePosition = 0;
    publishedPosition.store (0, std::memory_order_relaxed);
    resetGeneration.fetch_add (1);
    gainResetPending = true;

    sequence.fetch_add (1);
}

void SpectrumFeed::reset() noexcept
{
    sequence.fetch_add (1);

    writePosition = 0;
    publishedPosition.store (0, std::memory_order_relaxed);
    resetGeneration.fetch_add (1);
    gainResetPending = true;

    sequence.fetch_add (1);
}

void SpectrumFeed::pushInput (const float* const* channels, int channelCount, int sampleCount,
                              float inputGainDb, bool bypassed) noexcept
{
    const float target = bypassed ? 1.0f : gainFromDb (inputGainDb);

    if (sampleCount > 0 && gainResetPending)
    {
        inputGain.snapTo (target);
        gainResetPending = false;
    }

    if (bypassed)
        inputGain.snapTo (1.0f);

    inputGain.glideTo (target, glideLength());

    if (openEditors.load (std::memory_order_relaxed) <= 0 || sampleCount <= 0)
    {
        inputPushed = false;

        // Steps after the glide has ended do nothing, so stop there.
        for (int i = 0; i < sampleCount && inputGain.isActive(); ++i)
            inputGain.step();

        return;
    }

    inputPushed = true;
    sequence.fetch_add (1);

    const int c = channels != nullptr ? std::clamp (channelCount, 0, 2) : 0;
    numChannels.store (c, std::memory_order_relaxed);

    for (int i = 0; i < sampleCount; ++i)
    {
        const auto p = (writePosition + (std::uint64_t) i) & ringMask;
        const auto g = (double) inputGain.current;

        for (int k = 0; k < 2; ++k)
        {
            const double v = k < c ? (double) channels[k][i] * g : 0.0;
            ring[k][p].store (storedValue (v), std::memory_order_relaxed);
        }

        inputGain.step();
    }
}

void SpectrumFeed::pushOutput (const float* const* channels, int channelCount, int sampleCount) noexcept
{
    if (! inputPushed)
        return;

    const int n = std::max (sampleCount, 0);
    const int c = channels != nullptr ? std::clamp (channelCount, 0, 2) : 0;

    for (int i = 0; i < n; ++i)
    {
        const auto p = (writePosition + (std::uint64_t) i) & ringMask;

        for (int k = 0; k < 2; ++k)
        {
            const double v = k < c ? (double) channels[k][i] : 0.0;
            ring[2 + k][p].store (storedValue (v), std::memory_order_relaxed);
        }
    }

    writePosition += (std::uint64_t) n;
    publishedPosition.store (writePosition, std::memory_order_relaxed);

    sequence.fetch_add (1);
    inputPushed = false;
}

bool SpectrumFeed::copyNewest (WindowCopy& out) const noexcept
{
    const auto s = sequence.load (std::memory_order_acquire);
    if ((s & 1) != 0)
        return false;

    const auto p = publishedPosition.load (std::memory_order_relaxed);
    if (p < (std::uint64_t) windowSize)
        return false;

    out.position = p;
    out.generation = resetGeneration.load (std::memory_order_relaxed);
    out.sampleRate = (double) sampleRate.load (std::memory_order_relaxed);
    out.numChannels = numChannels.load (std::memory_order_relaxed);

    const auto first = p - (std::uint64_t) windowSize;

    for (int r = 0; r < numRings; ++r)
        for (int i = 0; i < windowSize; ++i)
            out.samples[r][i] = ring[r][(first + (std::uint64_t) i) & ringMask].load (std::memory_order_relaxed);

    // The closing check writes back what it reads, with release order. When it still
    // reads s, a writer's next odd increment comes after it in the counter's order and
    // synchronises with it, so none of the loads above can have seen samples written
    // after s. A plain load would need an acquire fence, which the thread sanitizer
    // cannot follow.
    return sequence.fetch_add (0, std::memory_order_acq_rel) == s;
}

} // namespace selvarin
