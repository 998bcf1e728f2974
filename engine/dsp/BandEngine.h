#pragma once

#include "dsp/BandFilter.h"
#include "dsp/Curves.h"
#include "dsp/LaneBlock.h"
#include "dsp/LinearRamp.h"
#include "dsp/SimdLevel.h"
#include "params/EngineSettings.h"

#include <cstdint>

namespace selvarin
{

/**
    The four-band distortion: each channel is split by four band-pass filters, each band
    is driven through the chosen curve and levelled (or passed clean when bypassed), the
    bands are summed (or one is soloed) and blended with the dry input.

    Changes never click: gains, mix, solo, bypass and the curve glide linearly over 10 ms,
    and an edge change cross-fades from the band's running filter to a newly designed one
    over 30 ms. Until a block has been processed after construction or reset(), settings
    apply at once. While nothing moves a leaner per-sample path runs that gives the same
    output bit for bit.

    Owner's protocol: write sampleRate, call reset(), then setParameters(); per block call
    setParameters() and then process(); call reset() after every sample-rate change and
    whenever processing restarts. Every call must come from one thread at a time. Nothing
    allocates, locks or throws after construction.

    The fields are public so the owner can set the rate and so tests can inspect the state;
    everything but sampleRate is the engine's own to change.
*/
class BandEngine
{
public:
    static constexpr int numBands = 4;
    static constexpr int maxChannels = 2;

    /** One band's hand-over from its live filter (bankB) to its incoming one (bankA). */
    struct EdgeCrossfade
    {
        bool active = false;           ///< the band is fading from its live to its incoming filter
        std::int32_t remaining = 0;    ///< samples left
        std::int32_t total = 1;        ///< length of the fade in samples
        double low = 0.0;              ///< Hz: the edges the band's newest filter was designed for
        double high = 0.0;             ///< Hz
    };

    /** The 27 ten-millisecond glides, by what they scale. */
    struct Ramps
    {
        LinearRamp driveGain[numBands];    ///< drive x input gain, before the curve
        LinearRamp levelGain[numBands];    ///< level x make-up cut x output gain, after the curve
        LinearRamp soloGain[numBands];     ///< 1 for heard bands, 0 for bands muted by a solo
        LinearRamp bypassFade[numBands];   ///< 0 shaped .. 1 clean
        LinearRamp bypassedGain[numBands]; ///< level x output gain of the clean path
        LinearRamp curveWeight[numCurves]; ///< share of each curve's output
        LinearRamp mixAmount;              ///< 0 dry .. 1 processed
        LinearRamp dryGain;                ///< output gain of the dry path

        /** True while any of the 27 glides is in progress. */
        bool anyActive() const noexcept;
        /** Steps all 27 glides once. */
        void stepAll() noexcept;
    };

    /** With crossfadeEdges false every change applies at once (no glides, no cross-fades). */
    explicit BandEngine (bool crossfadeEdges) noexcept;

    /**
        Forgets the settings and that audio was processed, then re-applies the settings in
        force: all filters are designed afresh at sampleRate with cleared state, every
        cross-fade ends and every glide snaps to its target.
    */
    void reset() noexcept;

    /**
        Takes new settings. An unchanged record costs one comparison. Otherwise the record is
        sanitised and clamped, and the glides are retargeted; before the first processed block
        (after construction or reset) everything, edges included, applies at once instead.
    */
    void setParameters (const EngineSettings& settings) noexcept;

    /**
        Processes a block of one or two channels in place; anything else, a block of no
        samples or a call before any settings leaves the buffer untouched. A null channel
        pointer is skipped. Starts a cross-fade for every band whose edges moved.
    */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /**
        The per-sample path with glides, curve morphs, solo fades and cross-fades. Runs its
        filters and band outputs as vector lanes at simdLevel, or processRampingScalar at scalar.
    */
    void processRamping (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The ramping path one chain at a time (without the after-block flush processRamping adds):
        the reference the lane kernels must match. */
    void processRampingScalar (float* const* channels, int numChannels, int numSamples) noexcept;

    /**
        The path for settled state: same output as processRamping, without its bookkeeping.
        Runs the eight chains as vector lanes at simdLevel, or processSteadyScalar at scalar.
    */
    void processSteady (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The steady path one chain at a time: the reference the lane kernels must match. */
    void processSteadyScalar (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The steady path through the lane kernel of simdLevel (not scalar). */
    void processSteadyLanes (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Glide length in samples at the present sample rate (10 ms). */
    int glideLength() const noexcept;
    /** Cross-fade length in samples at the present sample rate (30 ms). */
    int crossfadeLength() const noexcept;

    /**
        Hz. The owner writes a finite rate in 8000..768000 and then calls reset(). A rate
        that is not finite and positive cannot be designed for: bands then stay silent.
    */
    double sampleRate = 44100.0;
    bool hasSettings = false;
    bool hasProcessed = false;
    bool crossfadeEdges;
    /** The clamped settings in force. */
    EngineSettings current;
    /** The record last given to setParameters, before clamping, for change detection. */
    EngineSettings lastRaw;
    EdgeCrossfade crossfades[numBands];
    Ramps ramps;
    /** By channel, then band: the incoming filters of running cross-fades. */
    BandFilter bankA[maxChannels][numBands];
    /** By channel, then band: the live filters. */
    BandFilter bankB[maxChannels][numBands];
    /**
        The instruction set both paths run with: the widest the machine has unless the owner
        sets another available one (tests and benchmarks compare them, scalar being the
        reference). Set it between blocks only.
    */
    SimdLevel simdLevel = bestSimdLevel();
    /** Work space of the lane kernels: the live filters (and the steady path's shaping)... */
    LaneBlock lanes;
    /** ...the incoming filters of running cross-fades... */
    LaneBlock fadeLanes;
    /** ...and the ramping path's per-sample values and band outputs. */
    RampLanes rampLanes;

private:
    void processRampingLanes (float* const* channels, int numChannels, int numSamples) noexcept;
    void flushRampingFilters (int numChannels) noexcept;
    EngineSettings clamped (const EngineSettings& s) const noexcept;
    void retarget (const EngineSettings& c, bool glide) noexcept;
    void startCrossfades() noexcept;
    /** One frame of every running cross-fade; a finished one hands its new design over. */
    void stepCrossfades() noexcept;
    void design (BandFilter (&bank)[maxChannels][numBands], int band, double low, double high) noexcept;
    int samplesFor (double seconds) const noexcept;
};

} // namespace selvarin
