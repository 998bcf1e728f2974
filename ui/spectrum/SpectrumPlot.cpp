// The plot rectangle, its three coordinate mappings and the painting of the
// grid, labels, band regions, traces and gain lines.
#include "spectrum/SpectrumComponent.h"

#include "theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace selvarin::ui
{
namespace
{
// Applied to the level and frequency grid lines; the gain scale has labels only.
constexpr float gridAlpha = 0.45f;

// Axis labels never change; they are made once rather than on every paint.
struct AxisLabels
{
    struct Mark { float value; juce::String text; };

    // The levels are 18 dB apart inside levelToY's range, and the gains 12 dB apart within ±24,
    // which gainToY maps to the full plot height.
    std::array<Mark, 6> levels {{ { 0.0f, "0" }, { -18.0f, "-18" }, { -36.0f, "-36" },
                                  { -54.0f, "-54" }, { -72.0f, "-72" }, { -90.0f, "-90" } }};
    std::array<Mark, 5> gains {{ { 24.0f, "+24" }, { 12.0f, "+12" }, { 0.0f, "0" },
                                 { -12.0f, "-12" }, { -24.0f, "-24" } }};
    std::array<Mark, 7> frequencies {{ { 30.0f, "30" }, { 100.0f, "100" }, { 300.0f, "300" },
                                       { 1000.0f, "1k" }, { 3000.0f, "3k" }, { 10000.0f, "10k" },
                                       { 20000.0f, "20k" } }};
};

// A function-local static, built on the first call and shared by every later paint.
const AxisLabels& axisLabels()
{
    static const AxisLabels labels;
    return labels;
}

void drawLabel (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h,
                juce::Justification justification)
{
    g.drawText (text, x, y, w, h, justification, true);
}
} // namespace

juce::Rectangle<float> SpectrumComponent::getPlotArea() const
{
    // The margins make room for the text: 44 px on the left for level labels, 44 px on the right
    // for gain labels, 57 px at the top for the unit headings at y 38 to 52, and 28 px at the
    // bottom for frequency labels.
    return getLocalBounds().toFloat()
               .withTrimmedLeft (44.0f)
               .withTrimmedTop (57.0f)
               .withTrimmedRight (44.0f)
               .withTrimmedBottom (28.0f);
}

float SpectrumComponent::frequencyToX (double hz) const
{
    const auto plot = getPlotArea();
    // Log scale with 20 Hz at the left edge and 24 kHz (20 × 1200) at the right edge. For example,
    // 1 kHz gives ln 50 / ln 1200 ≈ 0.55 of the width. Out-of-range values are clamped to the
    // edges.
    const auto ratio = (float) (std::log (std::clamp (hz, 20.0, 24000.0) / 20.0) / std::log (1200.0));
    return plot.getX() + plot.getWidth() * ratio;
}

float SpectrumComponent::levelToY (float db) const
{
    const auto plot = getPlotArea();
    // 96 dB from -90 at the bottom to +6 at the top, so 0 dBFS sits 90/96 of the height up.
    return plot.getBottom() - (std::clamp (db, -90.0f, 6.0f) + 90.0f) / 96.0f * plot.getHeight();
}

float SpectrumComponent::gainToY (float gainDb) const
{
    const auto plot = getPlotArea();
    // 0 dB is at the vertical centre and ±24 dB at the top and bottom edges. The value is not
    // clamped, so lines beyond ±24 dB fall outside the plot and are cut by the clip in paint.
    return plot.getY() + plot.getHeight() / 2.0f - gainDb / 48.0f * plot.getHeight();
}

void SpectrumComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::graph);

    const auto plot = getPlotArea();
    // With an empty plot, only the background is drawn.
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;

    drawGrid (g, plot);

    const auto settings = params.getCurrentSettings();
    float left[4], right[4];

    // Band b spans edge[b] to edge[b + 1]. Taking min and max gives a positive width even if the
    // edges cross, and left and right are reused for the drive and level lines.
    for (int b = 0; b < 4; ++b)
    {
        const auto x0 = frequencyToX (settings.edge[b]);
        const auto x1 = frequencyToX (settings.edge[b + 1]);
        left[b] = std::min (x0, x1);
        right[b] = std::max (x0, x1);

        g.setColour (settings.bypass[b] ? Theme::muted.withAlpha (0.05f)
                                        : Theme::bandColours[(size_t) b].withAlpha (0.12f));
        g.fillRect (juce::Rectangle<float> (left[b], plot.getY(), std::abs (x1 - x0), plot.getHeight()));
    }

    {
        // The saved state restores the clip at the end of the block, so the handle markers and the
        // frame drawn afterwards are not clipped to the plot.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (juce::roundToInt (plot.getX()), juce::roundToInt (plot.getY()),
                            juce::roundToInt (plot.getWidth()), juce::roundToInt (plot.getHeight()));

        if (showInput)
            drawTrace (g, 0, Theme::input, true);
        if (showOutput)
            drawTrace (g, 1, Theme::output, false);

        const float driveDashes[] = { 5.0f, 4.0f };

        for (int b = 0; b < 4; ++b)
        {
            const auto colour = Theme::bandColours[(size_t) b];

            // Bypass dims only the drive line; the level line keeps the same alpha.
            const auto driveY = gainToY (settings.drive[b]);
            g.setColour (colour.withAlpha (settings.bypass[b] ? 0.25f : 0.85f));
            g.drawDashedLine ({ left[b], driveY, right[b], driveY }, driveDashes, 2, 1.2f);

            const auto levelY = gainToY (settings.level[b]);
            g.setColour (colour.withAlpha (0.85f));
            g.drawLine (left[b], levelY, right[b], levelY, 1.2f);
        }
    }

    drawHandleMarkers (g, plot, settings);

    g.setColour (Theme::line);
    g.drawRect (plot, 1.0f);
}

void SpectrumComponent::drawGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto& labels = axisLabels();
    // These are the component's sizes, not the plot's, because the labels are placed relative to
    // the outer edges.
    const int width = getWidth();
    const int height = getHeight();

    useFont (g, 10.0f, false);
    g.setColour (Theme::muted);
    drawLabel (g, "dBFS", 0, 38, 40, 14, juce::Justification::centredRight);
    drawLabel (g, "Gain dB", width - 44, 38, 44, 14, juce::Justification::centred);

    for (const auto& mark : labels.levels)
    {
        const int y = juce::roundToInt (levelToY (mark.value));
        g.setColour (Theme::line.withAlpha (gridAlpha));
        g.drawHorizontalLine (y, plot.getX(), plot.getRight());
        g.setColour (Theme::muted);
        drawLabel (g, mark.text, 0, y - 7, 36, 14, juce::Justification::centredRight);
    }

    for (const auto& mark : labels.gains)
    {
        g.setColour (Theme::muted);
        const int y = juce::roundToInt (gainToY (mark.value));
        drawLabel (g, mark.text, width - 38, y - 7, 36, 14, juce::Justification::centredLeft);
    }

    for (const auto& mark : labels.frequencies)
    {
        const int x = juce::roundToInt (frequencyToX ((double) mark.value));
        g.setColour (Theme::line.withAlpha (gridAlpha));
        g.drawVerticalLine (x, plot.getY(), plot.getBottom());
        g.setColour (Theme::muted);
        drawLabel (g, mark.text, x - 20, height - 22, 40, 14, juce::Justification::centred);
    }

    g.setColour (Theme::muted);
    drawLabel (g, "Hz", width - 36, height - 22, 28, 14, juce::Justification::centredLeft);
}

// Returns false when no bin falls in 20 Hz to 24 kHz, and drawTrace then draws nothing.
bool SpectrumComponent::buildTracePath (int trace)
{
    tracePath.clear();
    bool started = false;

    // Bin 0 is skipped. Bin k lies at k·sampleRate/fftSize Hz; at 48 kHz with size 2048, that is
    // about 23.4 Hz per bin, so bin 1 is kept.
    for (int k = 1; k < numBins; ++k)
    {
        const double f = (double) k * sampleRate / (double) fftSize;
        // Out-of-range bins are skipped, not clamped, so they do not pile up at the plot edges.
        if (f < 20.0 || f > 24000.0)
            continue;

        const juce::Point<float> point (frequencyToX (f), levelToY (levelDb[trace][k]));

        if (started)
            tracePath.lineTo (point);
        else
            tracePath.startNewSubPath (point);

        started = true;
    }

    return started;
}

void SpectrumComponent::drawTrace (juce::Graphics& g, int trace, juce::Colour colour, bool dashed)
{
    if (! buildTracePath (trace))
        return;

    g.setColour (colour.withAlpha (0.9f));

    if (dashed)
    {
        const float dashes[] = { 5.0f, 3.0f };
        dashedTrace.clear();
        // The dashed outline is built into the reused dashedTrace member and filled, instead of
        // stroking tracePath.
        juce::PathStrokeType (1.3f).createDashedStroke (dashedTrace, tracePath, dashes, 2, {}, 1.0f);
        g.fillPath (dashedTrace);
    }
    else
    {
        g.strokePath (tracePath, juce::PathStrokeType (1.5f), {});
    }
}

} // namespace selvarin::ui
