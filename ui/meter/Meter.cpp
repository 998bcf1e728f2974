#include "meter/Meter.h"

namespace selvarin::ui
{
Meter::Meter() = default;

Meter::~Meter() = default;

void Meter::update (const float* peaks, const float* rmsValues, int channelCount,
                    bool fresh, double dtSeconds)
{
    juce::ignoreUnused (peaks, rmsValues, channelCount, fresh, dtSeconds);
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    juce::ignoreUnused (g);
}

} // namespace selvarin::ui
