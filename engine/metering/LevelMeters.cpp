#include "metering/LevelMeters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace selvarin
{

namespace
{
static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<std::int32_t>::is_always_lock_free);

double rmsCoefficientFor (double rate) noexcept
{
    // 1 - e^(-1 / (0.3 * rate)) without the cancellation of subtracting from 1.
    return -std::expm1 (-1.0 / (LevelMeters::rmsTimeConstant * rate));
}

void measure (LevelMeters::ChannelState& s, const float* samples, int numSamples, double dt, double rmsCoef) noexcept
{
    float blockPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const bool finite = std::isfinite (x);

        const double v = finite ? (double) x : 1.0;
        s.meanSquare = s.meanSquare + (v * v - s.meanSquare) * rmsCoef;

        const float a = finite ? std::abs (x) : 1.0f;
        if (a > blockPeak)
            blockPeak = a;
    }

    // In silence m - m * c heads for a subnormal value where the product rounds to nothing
    // and m stops moving: every later sample would then cost subnormal arithmetic unless
    // the host flushes denormals. A mean square whose root rounds to a float 0 shows
    // nothing, so it becomes exactly 0 there.
    if (s.meanSquare < LevelMeters::vanishingMeanSquare)
        s.meanSquare = 0.0;

    // Only the part of the block after the hold ran out lets the peak fall.
    const double over = std::max (dt - s.holdSeconds, 0.0);
    s.holdSeconds = std::max (s.holdSeconds - dt, 0.0);
    s.peak = s.peak * (float) std::exp (-over * std::numbers::ln10);

    if (blockPeak >= s.peak && blockPeak > 0.0f)
    {
        s.peak = blockPeak;
        s.holdSeconds = LevelMeters::holdTime;
    }

    if (s.peak < LevelMeters::silenceThreshold)
        s.peak = 0.0f;
}

float rmsOf (double meanSquare) noexcept
{
    return meanSquare > 0.0 ? (float) std::sqrt (meanSquare) : 0.0f;
}
} // namespace

LevelMeters::LevelMeters() noexcept
    : rmsCoef (rmsCoefficientFor (fallbackSampleRate))
{
    for (int k = 0; k < 2; ++k)
    {
        inPeak[k].store (0.0f, std::memory_order_relaxed);
        outPeak[k].store (0.0f, std::memory_order_relaxed);
        inRms[k].store (0.0f, std::memory_order_relaxed);
        outRms[k].store (0.0f, std::memory_order_relaxed);
    }
}

void LevelMeters::clearRunningState() noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        inState[k] = {};
        outState[k] = {};
    }
}

void LevelMeters::prepare (double newSampleRate) noexcept
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : fallbackSampleRate;
    rmsCoef = rmsCoefficientFor (sampleRate);
    clearRunningState();
    publish (2);
}

void LevelMeters::reset() noexcept
{
    clearRunningState();
    publish (2);
}

void LevelMeters::update (Side side, const float* const* channels, int channelCount, int sampleCount) noexcept
{
    auto* states = side == Side::input ? inState : outState;
    const int n = std::max (sampleCount, 0);
    const int c = channels != nullptr ? channelCount : 0;
    const double dt = (double) n / sampleRate;

    for (int k = 0; k < 2; ++k)
    {
        if (k >= c)
            states[k] = {};
        else
            measure (states[k], channels[k], n, dt, rmsCoef);
    }
}

void LevelMeters::publish (int channelCount) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        inPeak[k].store (inState[k].peak, std::memory_order_relaxed);
        outPeak[k].store (outState[k].peak, std::memory_order_relaxed);
        inRms[k].store (rmsOf (inState[k].meanSquare), std::memory_order_relaxed);
        outRms[k].store (rmsOf (outState[k].meanSquare), std::memory_order_relaxed);
    }

    numChannels.store (std::clamp (channelCount, 0, 2), std::memory_order_relaxed);

    // Unsigned arithmetic so the count wraps instead of overflowing.
    counter = (std::int32_t) ((std::uint32_t) counter + 1u);
    publishedCount.store (counter, std::memory_order_release);
}

LevelMeters::PublishedBlock LevelMeters::readPublished() const noexcept
{
    PublishedBlock b;
    b.publishedCount = publishedCount.load (std::memory_order_acquire);

    for (int k = 0; k < 2; ++k)
    {
        b.inPeak[k] = inPeak[k].load (std::memory_order_relaxed);
        b.outPeak[k] = outPeak[k].load (std::memory_order_relaxed);
        b.inRms[k] = inRms[k].load (std::memory_order_relaxed);
        b.outRms[k] = outRms[k].load (std::memory_order_relaxed);
    }

    b.numChannels = numChannels.load (std::memory_order_relaxed);
    return b;
}

} // namespace selvarin
