#pragma once

#include "meter/LevelText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace selvarin::ui
{
/**
    One level meter: up to two channel bars with three colour zones, a peak
    readout, an RMS readout and a clip indicator.

    The panel's timer hands it the newest published levels on every tick and
    says whether they are new; without new values the shown levels fall by
    themselves (peak 20 dB per second, RMS with a 0.6 s time constant). A fresh
    full-scale peak on a shown channel lights the clip indicator for one second.
    Message thread only.
*/
class Meter final : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    Meter();
    ~Meter() override;

    /**
        Takes one tick. peaks and rmsValues each point at two linear levels
        (channel 0, channel 1); channelCount is clamped to 0..2; fresh says the
        values were published since the last tick; dtSeconds is the time since the
        last tick (a negative or NaN time counts as 0). Repaints when the drawing
        changed: a settled meter (levels fallen below what the bars and readouts
        show) costs no painting.
    */
    void update (const float* peaks, const float* rmsValues, int channelCount,
                 bool fresh, double dtSeconds);

    void paint (juce::Graphics& g) override;

private:
    friend struct MeterProbe;

    /** Everything paint() draws from, besides the size: equal values draw equal pixels. */
    struct Drawn
    {
        juce::String peakText, rmsText;
        std::int32_t numChannels = 0;
        bool clipping = false;
        float barFill[2] {};    ///< filled share of each shown bar, 0 for a channel not shown

        bool operator== (const Drawn& other) const;
        bool operator!= (const Drawn& other) const { return ! operator== (other); }
    };

    /** Rebuilds the readout texts whose level changed, so painting formats nothing. */
    void refreshReadouts();
    Drawn currentDrawing() const;
    void paintBar (juce::Graphics& g, int channel, float barHeight) const;

    float peak[2] { 0.0f, 0.0f };   ///< shown peak per channel, linear
    float rms[2] { 0.0f, 0.0f };    ///< shown RMS per channel, linear
    std::int32_t numChannels = 2;   ///< channels shown, 0..2
    double clipHoldSeconds = 0.0;   ///< clip indicator time left; on while above 0

    // Readout texts and the levels they were made from.
    juce::String peakText, rmsText;
    float peakTextLevel = 0.0f, rmsTextLevel = 0.0f;

    /** What the last repaint request will draw; a tick that changes none of it repaints nothing. */
    Drawn drawn;

    JUCE_DECLARE_NON_COPYABLE (Meter)
};

} // namespace selvarin::ui
