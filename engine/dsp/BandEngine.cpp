/*
 * Splits each of one or two channels into four bands with band-pass filters whose edges come from
 * the settings, shapes each band with the chosen curve and its gains, and sums all four bands (or
 * the soloed one) before blending with the dry input. setParameters clamps the settings; before
 * any audio, or without cross-fades, it redesigns changed bands in place and snaps the gain ramps,
 * and otherwise it sets them to glide. process takes a ramping path while any ramp or edge
 * cross-fade is active and a steady path otherwise; each path has a scalar form and a lane form
 * that loads four lanes per channel into a LaneBlock for the SIMD kernels. Bank B holds the
 * filters being heard, and bank A holds the new design during a cross-fade until it is copied into
 * B. Non-finite input samples are read as 0, and non-finite output samples are written as 0.
 */
#include "dsp/BandEngine.h"

#include "dsp/LaneKernels.h"
#include "dsp/NearestFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace selvarin
{

namespace
{
    // Gain ramps take 10 ms, which samplesFor turns into 480 samples at 48 kHz.
    constexpr double glideSeconds = 0.01;
    // Edge cross-fades take 30 ms, which is 1440 samples at 48 kHz.
    constexpr double crossfadeSeconds = 0.03;
    constexpr double lowestEdge = 24.99999;
    // Every dB gain is held to ±24 dB, which is linear 0.063 to 15.85.
    constexpr float gainLimitDb = 24.0f;

    float gainOf (float db) noexcept
    {
        // The gain is 10^(dB/20), computed in double precision; for example, 6 dB gives about
        // 1.995.
        return static_cast<float> (std::pow (10.0, static_cast<double> (db) * 0.05));
    }

    /** Unordered counts as different, so a NaN never passes for an unchanged edge. */
    bool differs (double a, double b) noexcept { return ! (a == b); }

    float sanitisedGainDb (float db) noexcept
    {
        // NaN or infinity becomes 0 dB (unity gain), and 30 dB becomes 24 dB.
        return std::isfinite (db) ? std::clamp (db, -gainLimitDb, gainLimitDb) : 0.0f;
    }

    // Visits every ramp of the set in a fixed order; anyActive and stepAll act only on the ramps
    // listed here.
    template <typename RampSet, typename Fn>
    void forEachRamp (RampSet& r, Fn&& fn)
    {
        for (auto& x : r.driveGain)    fn (x);
        for (auto& x : r.levelGain)    fn (x);
        for (auto& x : r.soloGain)     fn (x);
        for (auto& x : r.bypassFade)   fn (x);
        for (auto& x : r.bypassedGain) fn (x);
        for (auto& x : r.curveWeight)  fn (x);
        fn (r.mixAmount);
        fn (r.dryGain);
    }

    /**
        One band's output from its filtered sample y. Both paths go through here so they
        round identically. fade 0 is the shaped path, 1 the clean one (level and output gain
        only); `shape` runs only when the shaped path is heard.
    */
    template <typename Shape>
    inline float bandOutput (float y, float fade, float cleanGain, Shape&& shape) noexcept
    {
        // The comparisons are exact, so the clean product is computed only when some of the
        // bypassed path is heard.
        if (fade == 0.0f)
            return shape();

        // A huge finite input times a gain above 1 can leave the float range: saturate to
        // infinity (the output stage writes it as 0) rather than convert out of range.
        const auto clean = nearestFloat (static_cast<double> (cleanGain) * static_cast<double> (y));
        if (fade == 1.0f)
            return clean;

        const auto f = static_cast<double> (fade);
        // Blends the two paths in double precision; for example, a fade of 0.25 gives 0.75 ×
        // shaped + 0.25 × clean.
        return nearestFloat (static_cast<double> (shape()) * (1.0 - f) + static_cast<double> (clean) * f);
    }

    /** Blends the wet sum with the dry input; a non-finite result is written as 0. */
    inline float mixOutput (float x, float wet, float mix, float dryGain) noexcept
    {
        float out = wet;

        // With mix at 0 only the dry sample is used, so a non-finite wet sum (where 0 × inf would
        // give NaN) cannot reach the output.
        if (mix != 1.0f)
        {
            const float dry = dryGain == 1.0f ? x : dryGain * x;
            out = mix == 0.0f ? dry : (1.0f - mix) * dry + mix * wet;
        }

        return std::isfinite (out) ? out : 0.0f;
    }

    // Every path converts its input through here, so a NaN or infinity never enters a filter.
    inline float sanitisedInput (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    //==============================================================================
    // The lane kernels' side of the engine: which channel runs in which lanes, and moving
    // filters, inputs and the biquad fallback in and out of a LaneBlock.

    using Bank = BandFilter[BandEngine::maxChannels][BandEngine::numBands];
    constexpr int lanesPerSlot = BandEngine::numBands;

    /** Each channel with a pointer takes four lanes, one per band, in channel order. */
    struct LaneMap
    {
        // Maps slot to channel index; null channel pointers get no slot, so there can be fewer
        // slots than channels.
        int channelOfSlot[BandEngine::maxChannels] {};
        int slots = 0;

        static LaneMap of (float* const* channels, int numChannels) noexcept
        {
            LaneMap map;
            // Example: channels {p, nullptr} give 1 slot mapped to channel 0; channels {nullptr,
            // q} give 1 slot mapped to channel 1, which then uses lanes 0–3.
            for (int c = 0; c < numChannels; ++c)
                if (channels[c] != nullptr)
                    map.channelOfSlot[map.slots++] = c;
            return map;
        }

        /** Four lanes fill an AVX2 vector exactly, where an AVX-512 one would carry four idle. */
        SimdLevel levelFor (SimdLevel level) const noexcept
        {
            // A single slot fills only lanes 0–3.
            return slots == 1 && level == SimdLevel::avx512 && simdLevelAvailable (SimdLevel::avx2)
                       ? SimdLevel::avx2
                       : level;
        }

        BandFilter& filter (Bank& bank, int lane) const noexcept
        {
            // Example: lane 6 is slot 1, band 2, which is bank[channelOfSlot[1]][2].
            return bank[channelOfSlot[lane / lanesPerSlot]][lane % lanesPerSlot];
        }
    };

    /** Puts the designs and states of the bands in `use` into their lanes; other lanes output 0. */
    void loadFilters (LaneBlock& block, Bank& bank, const LaneMap& map, const bool (&use)[BandEngine::numBands]) noexcept
    {
        // Lanes at or past numLanes, and the lanes of bands not in `use`, get zero coefficients
        // and states.
        block.numLanes = map.slots * lanesPerSlot;
        block.anyExternal = false;

        for (int lane = 0; lane < LaneBlock::lanes; ++lane)
        {
            const auto* f = lane < block.numLanes && use[lane % lanesPerSlot] ? &map.filter (bank, lane) : nullptr;
            const bool sections = f != nullptr && f->design.kind == BandPassDesign::Kind::sections;
            const bool external = f != nullptr && f->design.kind == BandPassDesign::Kind::biquads;

            // Per-lane flags are stored as 1.0 or 0.0; storeFilters and runExternal test them
            // against 0.0.
            block.sectionLane[lane] = sections ? 1.0 : 0.0;
            block.externalLane[lane] = external ? 1.0 : 0.0;
            block.anyExternal = block.anyExternal || external;

            for (int sec = 0; sec < 2; ++sec)
            {
                if (sections)
                    block.setSection (sec, lane, f->design.coefficients.sections.sections[(std::size_t) sec]);
                else
                    for (int j = 0; j < LaneBlock::numCoefficients; ++j)
                        block.coefficients[sec][j][lane] = 0.0;

                // Only section lanes take their filter's state; biquad-fallback lanes keep their
                // state inside the BandFilter, which runExternal advances itself.
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    block.state[sec][j][lane] = sections ? f->sectionState[sec][j] : 0.0;
            }
        }
    }

    /** Writes the section lanes' states back into their filters. */
    void storeFilters (const LaneBlock& block, Bank& bank, const LaneMap& map) noexcept
    {
        for (int lane = 0; lane < block.numLanes; ++lane)
        {
            // Only section lanes are copied back: unused lanes hold nothing of a filter, and
            // external lanes already updated their own filter.
            if (block.sectionLane[lane] == 0.0)
                continue;

            auto& f = map.filter (bank, lane);
            for (int sec = 0; sec < 2; ++sec)
                for (int j = 0; j < LaneBlock::numSlots; ++j)
                    f.sectionState[sec][j] = block.state[sec][j][lane];
        }
    }

    /** Samples [start, start + n) of each mapped channel, sanitised, into every lane of its slot. */
    void loadInputs (LaneBlock& block, const LaneMap& map, float* const* channels, int start, int n) noexcept
    {
        block.numSamples = n;
        for (int slot = 0; slot < map.slots; ++slot)
        {
            const float* data = channels[map.channelOfSlot[slot]] + start;
            for (int i = 0; i < n; ++i)
            {
                // Each sanitised sample is written into all four lanes of its slot, since every
                // band filters the same input.
                const double x = sanitisedInput (data[i]);
                for (int b = 0; b < lanesPerSlot; ++b)
                    block.input[i][slot * lanesPerSlot + b] = x;
            }
        }
    }

    /** Filters the kernel does not run (the biquad fallback) go through their own code. */
    void runExternal (LaneBlock& block, Bank& bank, const LaneMap& map) noexcept
    {
        if (! block.anyExternal)
            return;

        for (int lane = 0; lane < block.numLanes; ++lane)
        {
            if (block.externalLane[lane] == 0.0)
                continue;

            auto& f = map.filter (bank, lane);
            for (int i = 0; i < block.numSamples; ++i)
                block.external[i][lane] = f.processSample ((float) block.input[i][lane]);
        }
    }

    /** The bands in `use` of `bank` over samples [start, start + n): into block.filtered, states kept. */
    void filterLanes (LaneBlock& block, Bank& bank, const LaneMap& map, const bool (&use)[BandEngine::numBands],
                      float* const* channels, int start, int n, SimdLevel level) noexcept
    {
        // The order matters: runExternal reads the inputs just loaded, and storeFilters must come
        // after the kernel so it saves the states advanced by n samples.
        loadFilters (block, bank, map, use);
        loadInputs (block, map, channels, start, n);
        runExternal (block, bank, map);
        runLaneKernel (level, block, LaneWork::filtersOnly);
        storeFilters (block, bank, map);
    }
}

//==============================================================================
bool BandEngine::Ramps::anyActive() const noexcept
{
    bool active = false;
    // The result is true if at least one ramp of the set is active.
    forEachRamp (*this, [&] (const LinearRamp& r) { active = active || r.isActive(); });
    return active;
}

void BandEngine::Ramps::stepAll() noexcept
{
    forEachRamp (*this, [] (LinearRamp& r) { r.step(); });
}

//==============================================================================
BandEngine::BandEngine (bool crossfadeEdgesToUse) noexcept
    : crossfadeEdges (crossfadeEdgesToUse)
{
}

// Rounds down, never goes below 1 and is capped at INT_MAX; for example, 44100 × 0.01 gives 441,
// and a rate of 0 gives 1.
int BandEngine::samplesFor (double seconds) const noexcept
{
    const double length = sampleRate * seconds;

    // The negated test is also true for NaN, which fails every comparison.
    if (! (length >= 1.0)) // also a NaN rate
        return 1;

    // Caps the length before the cast, because converting a double beyond the int range is
    // undefined.
    if (length >= 2147483647.0)
        return 2147483647;

    return static_cast<int> (length);
}

int BandEngine::glideLength() const noexcept     { return samplesFor (glideSeconds); }
int BandEngine::crossfadeLength() const noexcept { return samplesFor (crossfadeSeconds); }

void BandEngine::design (BandFilter (&bank)[maxChannels][numBands], int band, double low, double high) noexcept
{
    // Edges are finite by the time they get here; the rate is the owner's, so a rate the
    // designer would refuse leaves the band silent instead of throwing on the audio thread.
    const bool usableRate = std::isfinite (sampleRate) && sampleRate > 0.0;

    // Every channel's filter for the band gets the same edges, so channels 0 and 1 always share a
    // design.
    for (auto& channel : bank)
    {
        if (usableRate)
            channel[band].configure (sampleRate, low, high, true);
        else
            channel[band] = BandFilter {};
    }
}

//==============================================================================
void BandEngine::reset() noexcept
{
    // With both flags cleared, the setParameters call below cannot return early, designs every
    // band straight into bank B and snaps the ramps instead of gliding them.
    hasSettings = false;
    hasProcessed = false;

    // Passing a copy keeps the argument from aliasing current, which setParameters reads and then
    // overwrites; the settings reapplied are the clamped ones.
    const auto settings = current;
    setParameters (settings);
}

EngineSettings BandEngine::clamped (const EngineSettings& s) const noexcept
{
    // Fields not clamped below, such as bypass, pass through unchanged.
    auto c = s;

    c.inputGain = sanitisedGainDb (s.inputGain);
    c.outputGain = sanitisedGainDb (s.outputGain);

    for (int b = 0; b < numBands; ++b)
    {
        c.drive[b] = sanitisedGainDb (s.drive[b]);
        c.level[b] = sanitisedGainDb (s.level[b]);
    }

    // A non-finite mix becomes 1 (fully wet).
    c.mix = std::isfinite (s.mix) ? std::clamp (s.mix, 0.0f, 1.0f) : 1.0f;
    // An out-of-range curve becomes 0, and an out-of-range solo becomes -1 (no solo).
    c.curve = (s.curve >= 0 && s.curve < numCurves) ? s.curve : 0;
    c.soloBand = (s.soloBand >= 0 && s.soloBand < numBands) ? s.soloBand : -1;

    // At 48 kHz, 0.49 of the rate is 23520 Hz.
    const double highestEdge = 0.49 * sampleRate;

    // There are numBands + 1 edges, and band b spans edge[b] to edge[b + 1].
    for (int e = 0; e <= numBands; ++e)
    {
        // A non-finite edge keeps the value currently in force at that position.
        auto edge = std::isfinite (s.edge[e]) ? s.edge[e] : current.edge[e];

        // Example at 48 kHz: 30000 Hz becomes 23520 Hz, and 10 Hz becomes 24.99999 Hz.
        if (edge > highestEdge)
            edge = highestEdge;
        else if (edge < lowestEdge)
            edge = lowestEdge;

        c.edge[e] = edge;
    }

    return c;
}

void BandEngine::retarget (const EngineSettings& c, bool glide) noexcept
{
    const auto length = glideLength();
    const auto set = [&] (LinearRamp& ramp, float target)
    {
        if (glide)
            ramp.glideTo (target, length);
        else
            ramp.snapTo (target);
    };

    const auto inGain = gainOf (c.inputGain);
    const auto outGain = gainOf (c.outputGain);
    // The shaped path removes the curve's make-up gain and applies the output gain; the curve is
    // already clamped, so the index is in range.
    const auto shapedPost = gainOf (-curveMakeupDb[c.curve]) * outGain;

    for (int b = 0; b < numBands; ++b)
    {
        const auto level = gainOf (c.level[b]);
        // The drive ramp carries the input gain too; for example, a drive of 6 dB with an input
        // gain of -6 dB is about 1.0.
        set (ramps.driveGain[b], gainOf (c.drive[b]) * inGain);
        set (ramps.levelGain[b], level * shapedPost);
        // With no solo every band gets 1; a solo of band 2 gives band 2 a 1 and the others 0.
        set (ramps.soloGain[b], (c.soloBand < 0 || c.soloBand == b) ? 1.0f : 0.0f);
        set (ramps.bypassFade[b], c.bypass[b] ? 1.0f : 0.0f);
        // The clean path's gain leaves out the curve's make-up gain, which only the shaped path
        // carries.
        set (ramps.bypassedGain[b], level * outGain);
    }

    // Exactly one curve weight is 1; while they glide, the ramping paths sum each curve's output
    // weighted by its ramp.
    for (int k = 0; k < numCurves; ++k)
        set (ramps.curveWeight[k], c.curve == k ? 1.0f : 0.0f);

    set (ramps.mixAmount, c.mix);
    // The dry signal also takes the output gain.
    set (ramps.dryGain, outGain);
}

void BandEngine::setParameters (const EngineSettings& settings) noexcept
{
    // Unchanged raw settings after the first call return at once and leave all ramps and fades as
    // they are.
    if (hasSettings && settings == lastRaw)
        return;

    lastRaw = settings;
    const auto c = clamped (settings);
    // Gliding needs cross-fades enabled and at least one processed block.
    const bool glide = crossfadeEdges && hasProcessed;

    // Before audio has run (or without cross-fades) a new design replaces the live filter
    // outright; otherwise process() fades to it.
    if (! glide)
    {
        for (int b = 0; b < numBands; ++b)
        {
            // The first call designs every band; later calls redesign only bands whose low or high
            // edge changed.
            if (! hasSettings || differs (c.edge[b], current.edge[b]) || differs (c.edge[b + 1], current.edge[b + 1]))
            {
                design (bankB, b, c.edge[b], c.edge[b + 1]);
                // Resets the band's fade record to the edges just designed, so startCrossfades
                // finds nothing to fade for this band.
                crossfades[b] = { false, 0, 1, c.edge[b], c.edge[b + 1] };
            }
        }
    }

    retarget (c, glide);
    current = c;
    hasSettings = true;
}

//==============================================================================
void BandEngine::stepCrossfades() noexcept
{
    // A band's fade ends when remaining reaches 0 after a decrement; the next sample then hears
    // bank A's design from bank B.
    for (int b = 0; b < numBands; ++b)
    {
        auto& fade = crossfades[b];
        if (fade.active && --fade.remaining == 0)
        {
            // Both channels hand over whatever the block's channel count, so a later
            // stereo block finds channel 1 on the same design as channel 0.
            for (int ch = 0; ch < maxChannels; ++ch)
                bankB[ch][b] = bankA[ch][b];

            fade.active = false;
        }
    }
}

void BandEngine::startCrossfades() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& fade = crossfades[b];

        // A band already fading finishes first; a later block picks up where its edges went.
        if (fade.active)
            continue;

        const auto low = current.edge[b];
        const auto high = current.edge[b + 1];

        // differs also catches NaN, so a NaN edge pair always starts a fade.
        if (differs (fade.low, low) || differs (fade.high, high))
        {
            fade.low = low;
            fade.high = high;
            // Bank B keeps playing the old design while bank A gets the new one; the processing
            // paths blend from B to A.
            design (bankA, b, low, high);
            // remaining starts at total, which is at least 1, so the weight divisions never divide
            // by zero.
            fade.remaining = fade.total = crossfadeLength();
            fade.active = true;
        }
    }
}

void BandEngine::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Without settings, or with bad arguments, the buffer is left untouched.
    if (! hasSettings || channels == nullptr || (numChannels != 1 && numChannels != 2) || numSamples <= 0)
        return;

    // Cross-fades start only at block boundaries, using the edges in force at that moment.
    if (crossfadeEdges)
        startCrossfades();

    const bool anyFading = std::any_of (std::begin (crossfades), std::end (crossfades),
                                        [] (const EdgeCrossfade& f) { return f.active; });

    if (anyFading || ramps.anyActive())
        processRamping (channels, numChannels, numSamples);
    else
        processSteady (channels, numChannels, numSamples);

    // From now on setParameters glides instead of snapping.
    hasProcessed = true;
}

void BandEngine::processRampingScalar (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto curve = current.curve;
    const auto solo = current.soloBand;

    for (int i = 0; i < numSamples; ++i)
    {
        // Both flags are worked out again at each sample, since the ramps step after every sample.
        bool morphing = false;
        for (const auto& r : ramps.curveWeight)
            morphing = morphing || r.isActive();

        bool soloFading = false;
        for (const auto& r : ramps.soloGain)
            soloFading = soloFading || r.isActive();

        double fadeWeight[numBands] {};
        for (int b = 0; b < numBands; ++b)
        {
            const auto& fade = crossfades[b];
            if (fade.active)
            {
                // The weight is 3p² − 2p³. Example with total 4: remaining 4 gives p = 0 and
                // weight 0, remaining 2 gives 0.5, and remaining 1 gives p = 0.75 and weight
                // 0.84375; when the count reaches 0, B takes A's design.
                const double p = static_cast<double> (fade.total - fade.remaining) / static_cast<double> (fade.total);
                fadeWeight[b] = (3.0 - 2.0 * p) * (p * p);
            }
        }

        for (int c = 0; c < numChannels; ++c)
        {
            auto* data = channels[c];
            if (data == nullptr)
                continue;

            const float x = sanitisedInput (data[i]);
            float o[numBands];

            for (int b = 0; b < numBands; ++b)
            {
                // Bank B always runs, so its state stays continuous across fades.
                float y = bankB[c][b].processSample (x);

                if (crossfades[b].active)
                {
                    // Bank A runs only while its band fades, so the new design's state is built up
                    // from the start of the fade.
                    const float z = bankA[c][b].processSample (x);
                    y = static_cast<float> (static_cast<double> (y)
                                            + (static_cast<double> (z) - static_cast<double> (y)) * fadeWeight[b]);
                }

                const float drive = ramps.driveGain[b].current;
                const float level = ramps.levelGain[b].current;

                o[b] = bandOutput (y, ramps.bypassFade[b].current, ramps.bypassedGain[b].current, [&]
                {
                    if (! morphing)
                        return shapeSample (curve, y, drive, level);

                    // -0 is the identity of addition: the result is the sum of the heard
                    // terms alone, so an all-negative-zero blend stays -0 (0 + -0 is +0).
                    double sum = -0.0;
                    for (int k = 0; k < numCurves; ++k)
                    {
                        const float w = ramps.curveWeight[k].current;
                        if (w != 0.0f)
                            sum += static_cast<double> (w) * static_cast<double> (shapeSample (k, y, drive, level));
                    }
                    return static_cast<float> (sum);
                });
            }

            float wet;
            // A fading solo weights all four bands; the sum is grouped the same way as the other
            // paths, so their results agree.
            if (soloFading)
                wet = ((ramps.soloGain[0].current * o[0] + ramps.soloGain[1].current * o[1])
                       + ramps.soloGain[2].current * o[2]) + ramps.soloGain[3].current * o[3];
            else
                wet = solo < 0 ? ((o[0] + o[1]) + o[2]) + o[3] : o[solo];

            data[i] = mixOutput (x, wet, ramps.mixAmount.current, ramps.dryGain.current);
        }

        // The ramps step once per sample after both channels, so both channels see the same
        // values.
        ramps.stepAll();

        // Stepping after each sample lets a hand-over fall between two samples.
        stepCrossfades();
    }
}

void BandEngine::flushRampingFilters (int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        for (int b = 0; b < numBands; ++b)
        {
            bankB[c][b].flushTinyOutputs();
            // Bank A filters are flushed only while their band fades, since only then do they run.
            if (crossfades[b].active)
                bankA[c][b].flushTinyOutputs();
        }
    }
}

void BandEngine::processRamping (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (simdLevel == SimdLevel::scalar)
        processRampingScalar (channels, numChannels, numSamples);
    else
        processRampingLanes (channels, numChannels, numSamples);

    flushRampingFilters (numChannels);
}

void BandEngine::processRampingLanes (float* const* channels, int numChannels, int numSamples) noexcept
{
    static_assert (RampLanes::curves == numCurves);

    const auto map = LaneMap::of (channels, numChannels);
    const auto level = map.levelFor (simdLevel);
    // Every band of bank B is filtered; bank A is filtered only for the bands that are fading.
    const bool allBands[numBands] { true, true, true, true };
    const auto solo = current.soloBand;
    auto& ramp = rampLanes;
    ramp.curve = current.curve;

    // Per sample of the scalar path, what goes into the mix besides the band outputs.
    struct Mix
    {
        float soloGain[numBands];
        float amount, dryGain;
        bool soloFading;
    };
    Mix mixes[LaneBlock::chunk];

    // Segments end where a cross-fade hands over, so within one the filters in use stay put.
    for (int start = 0; start < numSamples;)
    {
        // A segment is cut to the smallest remaining count of any fading band; with 10 remaining,
        // n is 10, the hand-over happens after the last sample, and the next segment loads the new
        // bank B.
        int n = std::min (LaneBlock::chunk, numSamples - start);
        bool fading[numBands] {};
        ramp.anyFading = false;
        for (int b = 0; b < numBands; ++b)
        {
            fading[b] = crossfades[b].active;
            ramp.anyFading = ramp.anyFading || fading[b];
            if (fading[b])
                n = std::min (n, (int) crossfades[b].remaining);
        }

        if (map.slots > 0)
        {
            filterLanes (lanes, bankB, map, allBands, channels, start, n, level);
            if (ramp.anyFading)
                filterLanes (fadeLanes, bankA, map, fading, channels, start, n, level);
        }

        // The glides and fades do not depend on the audio: record where they stand for each
        // sample, stepping them as the scalar path does (a hand-over can only come last).
        ramp.numSamples = n;
        for (int lane = 0; lane < RampLanes::lanes; ++lane)
            ramp.fadingLane[lane] = fading[lane % numBands] ? 1.0 : 0.0;

        // Each sample records the ramp values before stepping, the same order the scalar path
        // uses.
        for (int i = 0; i < n; ++i)
        {
            bool morphing = false;
            for (int k = 0; k < numCurves; ++k)
            {
                ramp.curveWeight[i][k] = ramps.curveWeight[k].current;
                morphing = morphing || ramps.curveWeight[k].isActive();
            }
            ramp.morphing[i] = morphing;

            auto& m = mixes[i];
            m.soloFading = false;
            for (int b = 0; b < numBands; ++b)
            {
                m.soloGain[b] = ramps.soloGain[b].current;
                m.soloFading = m.soloFading || ramps.soloGain[b].isActive();
            }
            m.amount = ramps.mixAmount.current;
            m.dryGain = ramps.dryGain.current;

            for (int lane = 0; lane < RampLanes::lanes; ++lane)
            {
                const int b = lane % numBands;
                ramp.drive[i][lane] = ramps.driveGain[b].current;
                ramp.level[i][lane] = ramps.levelGain[b].current;
                ramp.fade[i][lane] = ramps.bypassFade[b].current;
                ramp.cleanGain[i][lane] = ramps.bypassedGain[b].current;

                const auto& fade = crossfades[b];
                double weight = 0.0;
                if (fade.active)
                {
                    const double p = static_cast<double> (fade.total - fade.remaining) / static_cast<double> (fade.total);
                    // The weight uses the same smoothstep as the scalar path, so both paths fade
                    // alike.
                    weight = (3.0 - 2.0 * p) * (p * p);
                }
                ramp.crossWeight[i][lane] = weight;
            }

            ramps.stepAll();

            stepCrossfades();
        }

        if (map.slots > 0)
        {
            // The kernel combines the filtered lanes of both blocks with the recorded ramps into
            // ramp.output.
            runRampKernel (level, ramp, lanes, fadeLanes);

            for (int slot = 0; slot < map.slots; ++slot)
            {
                float* data = channels[map.channelOfSlot[slot]] + start;
                const int first = slot * numBands;
                for (int i = 0; i < n; ++i)
                {
                    const auto* o = &ramp.output[i][first];
                    const auto& m = mixes[i];
                    float wet;
                    if (m.soloFading)
                        wet = ((m.soloGain[0] * o[0] + m.soloGain[1] * o[1]) + m.soloGain[2] * o[2]) + m.soloGain[3] * o[3];
                    else
                        wet = solo < 0 ? ((o[0] + o[1]) + o[2]) + o[3] : o[solo];

                    // The dry sample comes from the lane input, which was already sanitised,
                    // matching x in the scalar path.
                    data[i] = mixOutput ((float) lanes.input[i][first], wet, m.amount, m.dryGain);
                }
            }
        }

        start += n;
    }
}

void BandEngine::processSteady (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (simdLevel == SimdLevel::scalar)
        processSteadyScalar (channels, numChannels, numSamples);
    else
        processSteadyLanes (channels, numChannels, numSamples);
}

void BandEngine::processSteadyScalar (float* const* channels, int numChannels, int numSamples) noexcept
{
    struct Band
    {
        float drive, level, fade, cleanGain;
    };

    // No ramp is active on this path, so every gain is read once for the whole block.
    Band band[numBands];
    for (int b = 0; b < numBands; ++b)
        band[b] = { ramps.driveGain[b].current, ramps.levelGain[b].current,
                    ramps.bypassFade[b].current, ramps.bypassedGain[b].current };

    const auto curve = current.curve;
    const auto solo = current.soloBand;
    const auto mix = ramps.mixAmount.current;
    const auto dryGain = ramps.dryGain.current;

    // Channels are independent here (nothing is stepped), so each runs through the block
    // on its own; the samples of one channel still go in order.
    for (int c = 0; c < numChannels; ++c)
    {
        auto* data = channels[c];
        if (data == nullptr)
            continue;

        auto& filters = bankB[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = sanitisedInput (data[i]);
            float o[numBands] {};

            for (int b = 0; b < numBands; ++b)
            {
                const float y = filters[b].processSample (x);

                // A band muted by the solo still filters, to keep its state, but is not heard.
                if (solo >= 0 && b != solo)
                    continue;

                const auto& k = band[b];
                o[b] = bandOutput (y, k.fade, k.cleanGain, [&] { return shapeSample (curve, y, k.drive, k.level); });
            }

            // The bands are summed in the same grouping as the ramping paths.
            const float wet = solo < 0 ? ((o[0] + o[1]) + o[2]) + o[3] : o[solo];
            data[i] = mixOutput (x, wet, mix, dryGain);
        }
    }

    // Flushes bank B once per block, after every sample has run.
    for (int c = 0; c < numChannels; ++c)
        for (auto& filter : bankB[c])
            filter.flushTinyOutputs();
}

void BandEngine::processSteadyLanes (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto map = LaneMap::of (channels, numChannels);
    if (map.slots > 0)
    {
        auto& block = lanes;
        const bool allBands[numBands] { true, true, true, true };
        // Filters are loaded once per block, and their states are carried in the block across
        // chunks until storeFilters writes them back.
        loadFilters (block, bankB, map, allBands);
        block.curve = current.curve;

        bool allShaped = true;
        for (int lane = 0; lane < LaneBlock::lanes; ++lane)
        {
            const int b = lane % numBands;
            block.drive[lane] = ramps.driveGain[b].current;
            block.level[lane] = ramps.levelGain[b].current;
            block.fade[lane] = ramps.bypassFade[b].current;
            block.cleanGain[lane] = ramps.bypassedGain[b].current;
            // Choosing the shaped kernel needs every used lane to be fully shaped (fade exactly
            // 0); the idle lanes past numLanes do not count.
            allShaped = allShaped && (lane >= block.numLanes || block.fade[lane] == 0.0);
        }

        const auto work = allShaped ? LaneWork::shaped : LaneWork::full;
        const auto level = map.levelFor (simdLevel);
        const auto solo = current.soloBand;
        const auto mix = ramps.mixAmount.current;
        const auto dryGain = ramps.dryGain.current;

        for (int start = 0; start < numSamples; start += LaneBlock::chunk)
        {
            const int n = std::min (LaneBlock::chunk, numSamples - start);
            // Each chunk reloads only the inputs, so the filter states carry over from the
            // previous chunk.
            loadInputs (block, map, channels, start, n);
            runExternal (block, bankB, map);
            runLaneKernel (level, block, work);

            for (int slot = 0; slot < map.slots; ++slot)
            {
                float* data = channels[map.channelOfSlot[slot]] + start;
                const int first = slot * numBands;
                for (int i = 0; i < n; ++i)
                {
                    const auto* o = &block.output[i][first];
                    const float wet = solo < 0 ? ((o[0] + o[1]) + o[2]) + o[3] : o[solo];
                    data[i] = mixOutput ((float) block.input[i][first], wet, mix, dryGain);
                }
            }
        }

        storeFilters (block, bankB, map);
    }

    // Flushes every channel index below numChannels, including a channel whose pointer was null.
    for (int c = 0; c < numChannels; ++c)
        for (auto& filter : bankB[c])
            filter.flushTinyOutputs();
}

} // namespace selvarin
