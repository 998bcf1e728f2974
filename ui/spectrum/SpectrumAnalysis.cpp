// Construction and the per-tick analysis: copy the feed's newest window, turn it
// into two level spectra, and let the levels fall when there is nothing new.
#include "spectrum/SpectrumComponent.h"

#include <algorithm>
#include <cmath>

namespace selvarin::ui
{
namespace
{
constexpr float floorDb = -100.0f;
constexpr float fallDbPerSecond = 35.0f;
} // namespace

SpectrumComponent::SpectrumComponent (Parameters& p, SpectrumFeed& f)
    : params (p), feed (f)
{
    for (auto& row : levelDb)
        std::fill (std::begin (row), std::end (row), floorDb);

    // Periodic Hann window in single precision; its sum corrects the amplitude.
    for (int i = 0; i < fftSize; ++i)
    {
        window[i] = 0.5f - 0.5f * std::cos ((float) i * 6.2831855f / (float) fftSize);
        windowSum += (double) window[i];
    }

    startPosition = feed.getPublishedPosition();
    lastAnalysedPosition = startPosition;
    followedGeneration = feed.getResetGeneration();

    createHandles();
    setTitle ("Input and output spectrum with band controls");
}

SpectrumComponent::~SpectrumComponent()
{
    // Handles first: each one closes a change gesture that it still holds.
    for (auto& h : handles)
        h.reset();
}

void SpectrumComponent::update (float dt)
{
    // The timer never passes a negative or non-finite interval; should one arrive,
    // it counts as no time rather than raising or corrupting the levels.
    if (! (dt >= 0.0f) || ! std::isfinite (dt))
        dt = 0.0f;

    const auto generation = feed.getResetGeneration();

    if (generation != followedGeneration)
    {
        followedGeneration = generation;
        startPosition = 0;
        lastAnalysedPosition = 0;

        for (auto& row : levelDb)
            std::fill (std::begin (row), std::end (row), floorDb);
    }

    // Only an untorn copy of the followed history, holding a full window written
    // since the display started and newer than the last one, is analysed.
    const bool fresh = feed.copyNewest (copied)
                       && copied.generation == followedGeneration
                       && copied.position >= startPosition + (std::uint64_t) fftSize
                       && copied.position != lastAnalysedPosition;

    if (fresh)
    {
        analyse (dt);
        lastAnalysedPosition = copied.position;
    }
    else
    {
        const float fall = fallDbPerSecond * dt;

        for (auto& row : levelDb)
            for (auto& v : row)
                v = std::max (v - fall, floorDb);
    }

    updateHandles();
    repaint();
}

void SpectrumComponent::analyse (float dt)
{
    for (auto& row : power)
        std::fill (std::begin (row), std::end (row), 0.0);

    const int channels = copied.numChannels;
    const double channelDivisor = (double) std::max (channels, 1);

    for (int r = 0; r < SpectrumFeed::numRings; ++r)
    {
        const int trace = r / 2;

        if (r % 2 >= channels)
            continue;

        std::fill (std::begin (fftData), std::end (fftData), 0.0f);

        for (int i = 0; i < fftSize; ++i)
            fftData[i] = window[i] * copied.samples[r][i];

        fft.performFrequencyOnlyForwardTransform (fftData, false);

        for (int k = 0; k < numBins; ++k)
        {
            const double s = (k == 0 || k == numBins - 1) ? 1.0 : 2.0;
            const double a = (double) fftData[k] * s / windowSum;
            power[trace][k] += a * a / channelDivisor;
        }
    }

    const float fall = std::max (dt, 0.0f) * fallDbPerSecond;

    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < numBins; ++k)
        {
            const auto measured = (float) (10.0 * std::log10 (std::max (power[t][k], 1e-10)));
            levelDb[t][k] = std::max (levelDb[t][k] - fall, measured);
        }

    sampleRate = copied.sampleRate;
}

} // namespace selvarin::ui
