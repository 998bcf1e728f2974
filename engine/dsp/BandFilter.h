#pragma once

#include "dsp/BandPassDesign.h"

namespace selvarin
{

/**
    One channel's band-pass filter for one band: an installed design and its state.

    Copying a BandFilter copies design and state together, which is how a faded-in
    filter takes over from the old one. Processing allocates nothing and never throws.
    A default-constructed filter has no design and outputs 0.
*/
struct BandFilter
{
    BandPassDesign design;
    /** Per section: x1..x4 (last inputs, newest first), then y1..y4 (last outputs). */
    double sectionState[2][8] {};
    /** Per biquad: x1, x2 (last inputs, newest first), y1, y2 (last outputs). */
    double biquadState[4][4] {};

    /**
        Designs with designBandPass and installs the result with cleared state.
        @throws std::invalid_argument  as designBandPass does; the filter is then unchanged.
    */
    void configure (double sampleRate, double low, double high, bool clampEdges);

    /** Clears both state arrays; the design stays. */
    void reset() noexcept;

    /**
        Filters one sample. A value that is not finite or leaves the float range resets
        the state and yields 0 for this sample, so a blown-up filter recovers by itself.
    */
    float processSample (float x) noexcept;

    /**
        Zeroes the output history of each section or biquad whose latest output is below
        1e-15 in magnitude, so a decaying tail reaches exact zero instead of lingering in
        subnormals, whatever the floating-point mode. Input history is kept. Call after
        each block.
    */
    void flushTinyOutputs() noexcept;
};

} // namespace selvarin
