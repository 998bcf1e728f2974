#pragma once

#include "dsp/FourthOrderSection.h"

#include <array>
#include <cstdint>

namespace selvarin
{

/**
    One band-pass biquad: gain * (1 - z^-2) / (1 + a1 z^-1 + a2 z^-2).
    Trivial (no member initialisers) so it can live in a union.
*/
struct BandBiquad
{
    double gain;
    double a1;
    double a2;
};

/**
    An eighth-order Butterworth band-pass as designBandPass produced it: the design
    edges and one of three realisations, selected by `kind`. A plain value, copied
    with its bytes; it owns no memory.
*/
struct BandPassDesign
{
    enum class Kind : std::uint8_t
    {
        sections = 0, ///< two fourth-order direct-form sections
        biquads = 1,  ///< four biquads, used when the sections cannot be proven stable
        none = 2      ///< no filter: the band is silent
    };

    struct Sections
    {
        /** Section 0 from the prototype pole angle 5 pi/8, section 1 from 7 pi/8. */
        std::array<FourthOrderSection, 2> sections;
        /** True when the band had to be widened before a stable design was found. */
        bool widened;
    };

    struct Biquads
    {
        /** From pole angle 5 pi/8 the poles s+ and s-, then from 7 pi/8 the same pair. */
        std::array<BandBiquad, 4> biquads;
    };

    struct None
    {
        /** False when the two edges coincide, true when widening gave up. */
        bool exhausted;
    };

    union Coefficients
    {
        Sections sections;
        Biquads biquads;
        None none;
    };

    double requestedLow = 0.0;  ///< Hz, low design frequency after the edge rule
    double requestedHigh = 0.0; ///< Hz, high design frequency after the edge rule
    double actualLow = 0.0;     ///< Hz, what the coefficients were designed for (differs only when widened)
    double actualHigh = 0.0;    ///< Hz
    Coefficients coefficients { .none = { false } };
    Kind kind = Kind::none;
};

/**
    Designs the band-pass for the edges low and high (Hz) at sampleRate.

    With clampEdges the lower design frequency is 15 % above low and both are kept below
    the Nyquist frequency; the design frequencies are rounded to float. Then, in order:
    two fourth-order sections, four biquads, and up to 20 sections on a progressively
    widened band; the first realisation proven stable in exact arithmetic is returned,
    else kind none. Allocates nothing, so it may run on the audio thread.

    @throws std::invalid_argument  "finite frequencies and positive sample rate required"
                                   when sampleRate is not finite or not positive, or an
                                   edge is not finite.
*/
BandPassDesign designBandPass (double sampleRate, double low, double high, bool clampEdges);

} // namespace selvarin
