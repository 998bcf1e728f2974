// The display painted at the default editor's plot size (952 x 326): pixels that
// prove the drawing rules, and images of live material for a reviewer's eyes.
#include "SpectrumFixture.h"

#include "theme/Theme.h"

#include "../support/UiArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace spectrumtest;
using selvarin::ui::Theme;

namespace
{
constexpr int outputBin = 171;  // 1001.95 Hz at 48 kHz
constexpr int inputBin = 1024;  // 6 kHz

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
         + std::abs (a.getBlue() - b.getBlue());
}

/**
    The topmost row, from y0 down, where a pixel in columns x - 1 .. x + 1 has moved
    at least halfway from its row's background (taken 6 px to the right) towards
    colour; -1 when none. A thin trace only partly covers its pixels.
*/
int topRowTowards (const juce::Image& image, int x, int y0, int y1, juce::Colour colour)
{
    for (int y = y0; y <= y1; ++y)
    {
        const auto bg = image.getPixelAt (x + 6, y);
        const float target[] = { (float) colour.getRed() - bg.getRed(), (float) colour.getGreen() - bg.getGreen(),
                                 (float) colour.getBlue() - bg.getBlue() };
        const float norm = target[0] * target[0] + target[1] * target[1] + target[2] * target[2];

        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto p = image.getPixelAt (x + dx, y);
            const float moved = (p.getRed() - bg.getRed()) * target[0] + (p.getGreen() - bg.getGreen()) * target[1]
                              + (p.getBlue() - bg.getBlue()) * target[2];
            if (norm > 0.0f && moved / norm >= 0.5f)
                return y;
        }
    }
    return -1;
}

/** The row in column x, between y0 and y1, whose pixel is nearest to colour. */
int nearestRow (const juce::Image& image, int x, int y0, int y1, juce::Colour colour)
{
    int best = -1, bestDistance = 1 << 30;
    for (int y = y0; y <= y1; ++y)
    {
        const int d = colourDistance (image.getPixelAt (x, y), colour);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = y;
        }
    }
    return best;
}

struct SpectrumPaint : SpectrumTest
{
    void SetUp() override
    {
        SpectrumTest::SetUp();
        makeSpectrum();

        // Full-scale output sine, input sine at -20 dB.
        writer.signal = [] (int ring, std::uint64_t n)
        {
            const int bin = ring < 2 ? inputBin : outputBin;
            const double amplitude = ring < 2 ? 0.1 : 1.0;
            return (float) (amplitude * std::sin (twoPi * (double) ((n * (std::uint64_t) bin) % 8192) / 8192.0));
        };
        writer.pushSamples (8192);

        processor.params.getParameter ("bypass1").setPhysicalValue (1.0f);
        processor.params.getParameter ("post2").setPhysicalValue (6.0f);
        spectrum->update (0.0f);
    }
};

TEST_F (SpectrumPaint, TraceRegionsAndGainLinesWhereTheRulesPutThem)
{
    const auto image = selvarin::ui::testing::paintComponent (*spectrum);
    selvarin::ui::testing::saveArtefact (image, "spectrum-sines-952x326");

    // The output trace peaks at 0 dB (y = 72.06) in the sine's column.
    const int peakX = juce::roundToInt (spectrum->frequencyToX (outputBin * 48000.0 / 8192.0));
    EXPECT_NEAR (topRowTowards (image, peakX, 58, 120, Theme::output), 72, 2);

    // Band regions: tinted by band, the bypassed band muted, nothing left of the first edge.
    const struct { int x; juce::Colour expected; } regions[] = {
        { 50, Theme::graph },
        { 160, Theme::graph.overlaidWith (Theme::bandColours[0].withAlpha (0.12f)) },
        { 330, Theme::graph.overlaidWith (Theme::muted.withAlpha (0.05f)) },
        { 600, Theme::graph.overlaidWith (Theme::bandColours[2].withAlpha (0.12f)) },
        { 800, Theme::graph.overlaidWith (Theme::bandColours[3].withAlpha (0.12f)) },
    };
    for (const auto& r : regions)
        EXPECT_LE (colourDistance (image.getPixelAt (r.x, 230), r.expected), 3)
            << r.x << ": " << image.getPixelAt (r.x, 230).toDisplayString (false)
            << " expected " << r.expected.toDisplayString (false);

    // Band 3's level line at +6 dB: y = 57 + 120.5 - 6 / 48 x 241 = 147.4.
    EXPECT_EQ (nearestRow (image, 587, 100, 170, Theme::bandColours[2]), 147);
    EXPECT_LT (colourDistance (image.getPixelAt (587, 147),
                               Theme::graph.overlaidWith (Theme::bandColours[2].withAlpha (0.12f))
                                   .overlaidWith (Theme::bandColours[2].withAlpha (0.85f))), 40);

    // The bypassed band's drive line (0 dB, y = 177.5) is fainter than an active band's.
    const auto driveLine = [&] (int x)
    {
        int strongest = 1 << 30;
        for (int dx = 0; dx < 9; ++dx)
            for (int y = 176; y <= 179; ++y)
                strongest = std::min (strongest, colourDistance (image.getPixelAt (x + dx, y), Theme::graph));
        return strongest;
    };
    EXPECT_LT (driveLine (300), driveLine (100));

    // The plot's border.
    EXPECT_EQ (image.getPixelAt (600, 57), Theme::line);
    EXPECT_EQ (image.getPixelAt (44, 200), Theme::line);
}

TEST_F (SpectrumPaint, TraceFlagsHideOnlyTheTraces)
{
    const auto both = selvarin::ui::testing::paintComponent (*spectrum);
    spectrum->showInput = false;
    spectrum->showOutput = false;
    const auto none = selvarin::ui::testing::paintComponent (*spectrum);
    selvarin::ui::testing::saveArtefact (none, "spectrum-traces-off-952x326");

    const int peakX = juce::roundToInt (spectrum->frequencyToX (outputBin * 48000.0 / 8192.0));
    EXPECT_NEAR (topRowTowards (both, peakX, 58, 120, Theme::output), 72, 2);
    EXPECT_EQ (topRowTowards (none, peakX, 58, 140, Theme::output), -1);

    // The dashed input trace reaches -20 dB (y = 121.8) at its sine, give or take a gap.
    const int inputX = juce::roundToInt (spectrum->frequencyToX (inputBin * 48000.0 / 8192.0));
    const int inputY = topRowTowards (both, inputX, 58, 150, Theme::input);
    EXPECT_GE (inputY, 120);
    EXPECT_LE (inputY, 126);
    EXPECT_EQ (topRowTowards (none, inputX, 58, 150, Theme::input), -1);

    // Everything else stays: the level line and a region.
    EXPECT_EQ (none.getPixelAt (587, 147), both.getPixelAt (587, 147));
    EXPECT_EQ (none.getPixelAt (160, 230), both.getPixelAt (160, 230));
}

TEST_F (SpectrumPaint, MappingsPinFrequencyAndLevelButNotGain)
{
    // Plot (44, 57, 864, 241): left 44, right 908, top 57, bottom 298, centre 177.5.
    const struct { const char* what; float got, expected; } rows[] = {
        { "10 Hz", spectrum->frequencyToX (10.0), 44.0f },
        { "20 Hz", spectrum->frequencyToX (20.0), 44.0f },
        { "1 kHz", spectrum->frequencyToX (1000.0), 520.7209f },
        { "24 kHz", spectrum->frequencyToX (24000.0), 908.0f },
        { "30 kHz", spectrum->frequencyToX (30000.0), 908.0f },
        { "+10 dBFS", spectrum->levelToY (10.0f), 57.0f },
        { "+6 dBFS", spectrum->levelToY (6.0f), 57.0f },
        { "0 dBFS", spectrum->levelToY (0.0f), 72.0625f },
        { "-90 dBFS", spectrum->levelToY (-90.0f), 298.0f },
        { "-100 dBFS", spectrum->levelToY (-100.0f), 298.0f },
        { "+24 dB", spectrum->gainToY (24.0f), 57.0f },
        { "0 dB", spectrum->gainToY (0.0f), 177.5f },
        { "-24 dB", spectrum->gainToY (-24.0f), 298.0f },
        { "+36 dB", spectrum->gainToY (36.0f), -3.25f },
    };
    for (const auto& row : rows)
        EXPECT_NEAR (row.got, row.expected, 1e-3f) << row.what;

    const struct { int w, h; juce::Rectangle<float> plot; } sizes[] = {
        { 952, 326, { 44.0f, 57.0f, 864.0f, 241.0f } },
        { 1272, 606, { 44.0f, 57.0f, 1184.0f, 521.0f } },
        { 88, 85, { 44.0f, 57.0f, 0.0f, 0.0f } },
        { 30, 20, { 44.0f, 57.0f, 0.0f, 0.0f } },
    };
    for (const auto& size : sizes)
    {
        spectrum->setSize (size.w, size.h);
        EXPECT_EQ (spectrum->getPlotArea(), size.plot) << size.w << " x " << size.h;
    }
}

TEST_F (SpectrumPaint, EmptyPlotPaintsOnlyTheBackground)
{
    for (auto size : { juce::Point<int> (88, 300), juce::Point<int> (600, 85) })
    {
        spectrum->setSize (size.x, size.y);
        // The display's own painting, without the handles (which keep their last places).
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        spectrum->paint (g);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), Theme::graph) << x << ", " << y;
    }
}

TEST (SpectrumLive, NoiseAndSinesThroughTheProcessor)
{
    SelvarinAudioProcessor processor;
    auto& params = processor.params;
    processor.prepareToPlay (48000.0, 512);

    SpectrumComponent spectrum (params, processor.spectrumFeed);
    processor.spectrumFeed.openEditors = 1;

    params.getParameter ("pre1").setPhysicalValue (14.0f);
    params.getParameter ("post1").setPhysicalValue (-4.0f);
    params.getParameter ("pre3").setPhysicalValue (24.0f);
    params.getParameter ("bypass2").setPhysicalValue (1.0f);
    params.getParameter ("shape").setPhysicalValue (2.0f);

    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.03f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::uint64_t n = 0;

    const auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 512; ++i, ++n)
            {
                const double t = (double) n / 48000.0;
                const auto tones = 0.3 * std::sin (twoPi * 110.0 * t) + 0.1 * std::sin (twoPi * 1250.0 * t)
                                 + 0.03 * std::sin (twoPi * 7300.0 * t);
                buffer.setSample (0, i, (float) tones + noise (rng));
                buffer.setSample (1, i, (float) tones + noise (rng));
            }
            processor.processBlock (buffer, midi);
        }
    };

    for (auto size : { juce::Point<int> (952, 326), juce::Point<int> (1272, 606) })
    {
        spectrum.setSize (size.x, size.y);

        for (int tick = 0; tick < 12; ++tick)
        {
            run (3);
            spectrum.update (1.0f / 30.0f);
        }

        const auto image = selvarin::ui::testing::paintComponent (spectrum);
        selvarin::ui::testing::saveArtefact (image, "spectrum-live-" + juce::String (size.x) + "x"
                                                        + juce::String (size.y));

        // The 110 Hz tone is on the output trace, well above the noise.
        const int x = juce::roundToInt (spectrum.frequencyToX (110.0));
        const int y = nearestRow (image, x, 58, size.y - 30, Theme::output);
        EXPECT_LT (colourDistance (image.getPixelAt (x, y), Theme::output), 80);
        EXPECT_LT (y, juce::roundToInt (spectrum.levelToY (-30.0f)));
    }
}
} // namespace
