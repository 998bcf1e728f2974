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
constexpr double powerFloor = 1e-10;

/** A level as the plot draws it: the level axis clamps to -90 .. +6 dB. */
float drawnLevel (float db)
{
    return std::clamp (db, -90.0f, 6.0f);
}

/** The settings the plot and the handles draw: edges, band gains and bypasses. */
bool sameBands (const EngineSettings& a, const EngineSettings& b)
{
    return std::equal (std::begin (a.edge), std::end (a.edge), std::begin (b.edge))
           && std::equal (std::begin (a.drive), std::end (a.drive), std::begin (b.drive))
           && std::equal (std::begin (a.level), std::end (a.level), std::begin (b.level))
           && std::equal (std::begin (a.bypass), std::end (a.bypass), std::begin (b.bypass));
}

/** What an analysis measures in a bin of zero power. */
float silentLevel()
{
    return (float) (10.0 * std::log10 (powerFloor));
}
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
    shownSettings = params.getCurrentSettings();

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
    bool levelsMoved = false;

    if (generation != followedGeneration)
    {
        followedGeneration = generation;
        startPosition = 0;
        lastAnalysedPosition = 0;

        for (auto& row : levelDb)
            for (auto& v : row)
            {
                levelsMoved = levelsMoved || drawnLevel (v) != drawnLevel (floorDb);
                v = floorDb;
            }
    }

    const bool fresh = feed.copyNewest (copied)
                       && isAnalysable (copied, followedGeneration, startPosition, lastAnalysedPosition);

    if (fresh)
    {
        levelsMoved = analyse (dt) || levelsMoved;
        lastAnalysedPosition = copied.position;
    }
    else
    {
        levelsMoved = fallTo (floorDb, dt) || levelsMoved;
    }

    updateHandles();

    // The handles move themselves; the plot repaints only for what it draws.
    const auto settings = params.getCurrentSettings();
    if (levelsMoved || ! sameBands (settings, shownSettings) || sampleRate != shownSampleRate)
    {
        shownSettings = settings;
        shownSampleRate = sampleRate;
        repaint();
    }
}

bool SpectrumComponent::fallTo (float floor, float dt)
{
    const float fall = fallDbPerSecond * dt;
    bool moved = false;

    for (auto& row : levelDb)
        for (auto& v : row)
        {
            const float before = v;
            v = std::max (v - fall, floor);
            moved = moved || drawnLevel (v) != drawnLevel (before);
        }

    return moved;
}

bool SpectrumComponent::copyIsSilent() const
{
    for (int r = 0; r < SpectrumFeed::numRings; ++r)
    {
        if (r % 2 >= copied.numChannels)
            continue;

        for (const float sample : copied.samples[r])
            if (sample != 0.0f)
                return false;
    }
    return true;
}

bool SpectrumComponent::isAnalysable (const SpectrumFeed::WindowCopy& copy, std::uint64_t generation,
                                      std::uint64_t start, std::uint64_t lastAnalysed)
{
    return copy.generation == generation
           && copy.position >= start + (std::uint64_t) fftSize
           && copy.position != lastAnalysed;
}

bool SpectrumComponent::analyse (float dt)
{
    // Silence (a stopped transport that still processes) measures the power
    // floor in every bin: the same levels as the transforms, without them.
    if (copyIsSilent())
    {
        sampleRate = copied.sampleRate;
        return fallTo (silentLevel(), std::max (dt, 0.0f));
    }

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
    bool moved = false;

    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < numBins; ++k)
        {
            const auto measured = (float) (10.0 * std::log10 (std::max (power[t][k], powerFloor)));
            const float before = levelDb[t][k];
            levelDb[t][k] = std::max (before - fall, measured);
            moved = moved || drawnLevel (levelDb[t][k]) != drawnLevel (before);
        }

    sampleRate = copied.sampleRate;
    return moved;
}

} // namespace selvarin::ui
