#include "meter/Meter.h"

#include "theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace selvarin::ui
{
namespace
{
constexpr float barTop = 42.0f;
constexpr float barWidth = 9.0f;

/** The clip indicator's and the top zone's red: this widget's own colour. */
const juce::Colour clipRed { 0xffe47570 };

// The texts painted on every tick, made once rather than per paint.
struct Captions
{
    const juce::String peak { "PEAK dBFS" };
    const juce::String rms { "RMS dBFS" };
    const juce::String clip { "CLIP" };
    const juce::String mono { "M" };
    const juce::String left { "L" };
    const juce::String right { "R" };
};

const Captions& captions()
{
    static const Captions texts;
    return texts;
}

/** Level in dBFS for the bars: 20 log10 in single precision, floored at -100. */
float barDecibels (float level)
{
    if (! (level > 0.0f))
        return -100.0f;
    return std::max (20.0f * std::log10 (level), -100.0f);
}

/** The filled share of a bar for a level in dBFS: -60 dBFS and below empty, 0 dBFS and above full. */
float barFill (float db)
{
    return std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}
} // namespace

bool Meter::Drawn::operator== (const Drawn& other) const
{
    return peakText == other.peakText && rmsText == other.rmsText && numChannels == other.numChannels
           && clipping == other.clipping && barFill[0] == other.barFill[0] && barFill[1] == other.barFill[1];
}

Meter::Meter()
    : peakText (formatLevelText (0.0f)),
      rmsText (peakText)
{
    drawn = currentDrawing();
}

Meter::~Meter() = default;

void Meter::update (const float* peaks, const float* rmsValues, int channelCount,
                    bool fresh, double dtSeconds)
{
    const double dt = dtSeconds > 0.0 ? dtSeconds : 0.0;

    numChannels = std::clamp (channelCount, 0, 2);
    clipHoldSeconds = std::max (clipHoldSeconds - dt, 0.0);

    // Only needed without fresh values: the peak falls 20 dB per second, the
    // RMS with a 0.6 s time constant.
    const float peakFall = fresh ? 1.0f : (float) std::exp (-std::numbers::ln10 * dt);
    const double rmsFall = fresh ? 1.0 : std::exp (-dt / 0.6);

    for (int c = 0; c < 2; ++c)
    {
        if (fresh)
        {
            peak[c] = peaks[c];
            rms[c] = rmsValues[c];
        }
        else
        {
            peak[c] = peak[c] * peakFall;
            rms[c] = (float) (rms[c] * rmsFall);
        }

        if (c >= numChannels)
        {
            peak[c] = 0.0f;
            rms[c] = 0.0f;
        }

        if (fresh && peak[c] >= 1.0f)
            clipHoldSeconds = 1.0;
    }

    refreshReadouts();

    // Levels keep falling long after the bars are empty and the readouts say
    // "-inf"; only a change that shows is worth a repaint.
    auto now = currentDrawing();
    if (now != drawn)
    {
        drawn = std::move (now);
        repaint();
    }
}

Meter::Drawn Meter::currentDrawing() const
{
    Drawn d;
    d.peakText = peakText;
    d.rmsText = rmsText;
    d.numChannels = numChannels;
    d.clipping = clipHoldSeconds > 0.0;
    for (int c = 0; c < numChannels; ++c)
        d.barFill[c] = barFill (barDecibels (peak[c]));
    return d;
}

void Meter::refreshReadouts()
{
    const float shownPeak = std::max (peak[0], peak[1]);
    const double meanSquare = numChannels > 0
        ? ((double) rms[0] * rms[0] + (double) rms[1] * rms[1]) / numChannels
        : 0.0;
    const float shownRms = (float) std::sqrt (meanSquare);

    // Compared as bits so that a NaN, which equals nothing, is still cached.
    if (std::memcmp (&shownPeak, &peakTextLevel, sizeof (float)) != 0)
    {
        peakText = formatLevelText (shownPeak);
        peakTextLevel = shownPeak;
    }
    if (std::memcmp (&shownRms, &rmsTextLevel, sizeof (float)) != 0)
    {
        rmsText = formatLevelText (shownRms);
        rmsTextLevel = shownRms;
    }
}

void Meter::paintBar (juce::Graphics& g, int channel, float barHeight) const
{
    const float cx = (float) getWidth() * 0.5f;
    const float x = numChannels == 1 ? cx - 5.0f : cx - 11.0f + 13.0f * (float) channel;

    g.setColour (Theme::line);
    g.fillRect (x, barTop, barWidth, barHeight);

    const auto yOf = [barHeight] (float db) { return barTop + (1.0f - barFill (db)) * barHeight; };
    const float yLevel = yOf (barDecibels (peak[channel]));
    const float yBottom = yOf (-60.0f);
    const float y12 = yOf (-12.0f);
    const float y3 = yOf (-3.0f);

    const auto zone = [&] (float bottom, float top, juce::Colour colour)
    {
        if (bottom - top > 0.0f)
        {
            g.setColour (colour);
            g.fillRect (x, top, barWidth, bottom - top);
        }
    };
    zone (yBottom, std::max (y12, yLevel), Theme::bandColours[2]);
    zone (y12, std::max (y3, yLevel), Theme::bandColours[0]);
    zone (y3, std::max (barTop, yLevel), clipRed);

    const auto& texts = captions();
    useFont (g, 9.0f, false);
    g.setColour (Theme::muted);
    g.drawText (numChannels == 1 ? texts.mono : channel == 0 ? texts.left : texts.right,
                juce::Rectangle<float> (x - 2.0f, (float) getHeight() - 61.0f, 13.0f, 12.0f),
                juce::Justification::centred, true);
}

void Meter::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float barHeight = (float) std::max (h - 107, 1);
    const bool clipping = clipHoldSeconds > 0.0;
    const auto& texts = captions();

    useFont (g, 12.0f, true);
    g.setColour (clipping ? clipRed : Theme::ink);
    g.drawText (peakText, 0, 0, w, 18, juce::Justification::centred, true);

    useFont (g, 9.0f, false);
    g.setColour (Theme::muted);
    g.drawText (texts.peak, 0, 19, w, 14, juce::Justification::centred, true);

    for (int i = 0; i < numChannels; ++i)
        paintBar (g, i, barHeight);

    useFont (g, 12.0f, true);
    g.setColour (Theme::ink);
    g.drawText (rmsText, 0, h - 40, w, 18, juce::Justification::centred, true);

    useFont (g, 9.0f, false);
    g.setColour (Theme::muted);
    g.drawText (texts.rms, 0, h - 21, w, 13, juce::Justification::centred, true);

    if (clipping)
    {
        useFont (g, 9.0f, true);
        g.setColour (clipRed);
        g.drawText (texts.clip, 0, 32, w, 10, juce::Justification::centred, true);
    }
}

} // namespace selvarin::ui
