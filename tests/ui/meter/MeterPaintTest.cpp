// The meter's drawing rules read back from painted pixels: zone colours at the
// heights a level gives them, the bar positions of each layout, the clip red,
// and PNGs of the main states for a reviewer.
#include "meter/Meter.h"
#include "theme/Theme.h"

#include "../support/UiArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using selvarin::ui::Meter;
using selvarin::ui::Theme;

const juce::Colour clipRed { 0xffe47570 };

/** Meter size of these tests: 56 wide as in the panel, a bar 293 px high. */
constexpr int meterWidth = 56;
constexpr int meterHeight = 400;
constexpr float barHeight = (float) (meterHeight - 107);

/** Paints the meter over the panel colour it sits on in the editor. */
juce::Image paintMeter (Meter& meter)
{
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (Theme::panel);
    meter.paintEntireComponent (g, false);
    return image;
}

/** A meter that has taken one fresh block. */
void show (Meter& meter, float peak0, float peak1, int channels, float rms0 = 0.1f, float rms1 = 0.1f)
{
    const float peaks[2] { peak0, peak1 };
    const float rms[2] { rms0, rms1 };
    meter.update (peaks, rms, channels, true, 1.0 / 30.0);
}

/** The pixel row whose centre lies at the given dBFS on the bar's scale. */
int rowAt (float db)
{
    return (int) std::floor (42.0f + (1.0f - (db + 60.0f) / 60.0f) * barHeight);
}

// Bar centre columns for a 56 px wide meter (cx = 28).
constexpr int leftColumn = 21;   // stereo channel 0: x = 17 .. 26
constexpr int rightColumn = 34;  // stereo channel 1: x = 30 .. 39
constexpr int monoColumn = 27;   // mono: x = 23 .. 32

TEST (MeterPaint, ZoneColoursAtTheirHeights)
{
    // Each level against probe heights that stand at least 0.7 dB (3.4 px)
    // clear of the level and of the zone borders at -12 and -3 dBFS.
    const juce::Colour low = Theme::bandColours[2], middle = Theme::bandColours[0];
    const juce::Colour empty = Theme::line;
    const struct { float level; std::vector<std::pair<float, juce::Colour>> probes; } rows[] = {
        { 0.5f, { { -59.0f, low }, { -30.0f, low }, { -13.0f, low }, { -11.0f, middle },
                  { -7.0f, middle }, { -5.0f, empty }, { -2.0f, empty }, { -0.5f, empty } } },
        { 2.0f, { { -59.0f, low }, { -13.0f, low }, { -11.0f, middle }, { -4.0f, middle },
                  { -2.0f, clipRed }, { -0.4f, clipRed } } },
        { 0.8913f, { { -13.0f, low }, { -4.0f, middle }, { -2.0f, clipRed }, { -0.3f, empty } } },
        { 0.1f, { { -59.0f, low }, { -21.0f, low }, { -19.0f, empty }, { -11.0f, empty } } },
        { 0.0005f, { { -59.5f, empty }, { -40.0f, empty } } },   // below -60 dBFS: nothing lit
        { 0.0f, { { -59.5f, empty }, { -1.0f, empty } } },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        meter.setSize (meterWidth, meterHeight);
        show (meter, row.level, row.level, 2);
        const auto image = paintMeter (meter);
        for (const auto& [db, colour] : row.probes)
            for (int column : { leftColumn, rightColumn })
                EXPECT_EQ (image.getPixelAt (column, rowAt (db)), colour)
                    << "level " << row.level << " at " << db << " dB, column " << column;
    }
}

TEST (MeterPaint, BarsFromTopToBottomOfTheScale)
{
    Meter meter;
    meter.setSize (meterWidth, meterHeight);
    show (meter, 4.0f, 4.0f, 2);
    const auto image = paintMeter (meter);
    EXPECT_EQ (image.getPixelAt (leftColumn, 41), Theme::panel);   // above the bar
    EXPECT_EQ (image.getPixelAt (leftColumn, 42), clipRed);        // 0 dBFS: top row
    EXPECT_EQ (image.getPixelAt (leftColumn, 42 + (int) barHeight - 1), Theme::bandColours[2]);
    EXPECT_EQ (image.getPixelAt (leftColumn, 42 + (int) barHeight), Theme::panel); // below the bar
}

TEST (MeterPaint, LayoutsPlaceTheirBars)
{
    // A row in the lowest zone of a -6 dBFS bar, read across the meter.
    const struct { int channels; std::vector<std::pair<int, bool>> columns; } rows[] = {
        { 2, { { 16, false }, { 17, true }, { leftColumn, true }, { 25, true }, { 26, false }, { 29, false },
               { 30, true }, { rightColumn, true }, { 38, true }, { 39, false } } },
        { 1, { { 16, false }, { 21, false }, { 22, false }, { 23, true }, { monoColumn, true }, { 31, true },
               { 32, false }, { 34, false }, { 38, false } } },
        { 0, { { leftColumn, false }, { monoColumn, false }, { rightColumn, false } } },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        meter.setSize (meterWidth, meterHeight);
        show (meter, 0.5f, 0.5f, row.channels);
        const auto image = paintMeter (meter);
        for (const auto& [column, lit] : row.columns)
            EXPECT_EQ (image.getPixelAt (column, rowAt (-30.0f)), lit ? Theme::bandColours[2] : Theme::panel)
                << row.channels << " channels, column " << column;
    }
}

TEST (MeterPaint, ChannelsDrawTheirOwnLevels)
{
    Meter meter;
    meter.setSize (meterWidth, meterHeight);
    show (meter, 0.5f, 0.05f, 2);   // -6 and -26 dBFS
    const auto image = paintMeter (meter);
    EXPECT_EQ (image.getPixelAt (leftColumn, rowAt (-15.0f)), Theme::bandColours[2]);
    EXPECT_EQ (image.getPixelAt (rightColumn, rowAt (-15.0f)), Theme::line);
    EXPECT_EQ (image.getPixelAt (leftColumn, rowAt (-8.0f)), Theme::bandColours[0]);
    EXPECT_EQ (image.getPixelAt (rightColumn, rowAt (-28.0f)), Theme::bandColours[2]);
}

TEST (MeterPaint, ShortMeterKeepsAOnePixelBar)
{
    // Rows next to the bar that no text box of that height reaches.
    const struct { int height; std::vector<int> clearRows; } rows[] = {
        { 107, { 41, 43 } },
        { 90, { 43, 44 } },
    };
    for (const auto& row : rows)
    {
        Meter meter;
        meter.setSize (meterWidth, row.height);
        show (meter, 0.5f, 0.5f, 2);
        const auto image = paintMeter (meter);
        EXPECT_NE (image.getPixelAt (leftColumn, 42), Theme::panel) << row.height;
        for (int y : row.clearRows)
            EXPECT_EQ (image.getPixelAt (leftColumn, y), Theme::panel) << row.height << ", row " << y;
    }
}

/** Pixels in a box that are clearly red, and those that are clearly light grey. */
struct Inks
{
    int red = 0, grey = 0, exactRed = 0;
};

Inks inksIn (const juce::Image& image, juce::Rectangle<int> box)
{
    Inks inks;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
            if (r - g > 40 && r - b > 40)
                ++inks.red;
            if (r > 120 && std::abs (r - g) < 12 && std::abs (g - b) < 12)
                ++inks.grey;
            if (p == clipRed)
                ++inks.exactRed;
        }
    return inks;
}

TEST (MeterPaint, ClipTurnsThePeakReadoutRedAndShowsClip)
{
    const juce::Rectangle<int> peakBox { 0, 0, meterWidth, 18 };
    const juce::Rectangle<int> clipBox { 0, 32, meterWidth, 10 };
    const juce::Rectangle<int> rmsBox { 0, meterHeight - 40, meterWidth, 18 };

    Meter meter;
    meter.setSize (meterWidth, meterHeight);
    show (meter, 1.0f, 0.2f, 2, 0.3f, 0.3f);
    auto image = paintMeter (meter);
    EXPECT_GT (inksIn (image, peakBox).red, 10);
    EXPECT_EQ (inksIn (image, peakBox).grey, 0);
    EXPECT_GT (inksIn (image, clipBox).red, 5);
    EXPECT_GT (inksIn (image, clipBox).exactRed + inksIn (image, peakBox).exactRed, 0);
    EXPECT_EQ (inksIn (image, rmsBox).red, 0);   // the RMS readout stays ink
    EXPECT_GT (inksIn (image, rmsBox).grey, 10);

    // One second later, with lower fresh values, it is all ink again.
    const float peaks[2] { 0.9f, 0.2f }, rms[2] { 0.3f, 0.3f };
    meter.update (peaks, rms, 2, true, 1.0);
    image = paintMeter (meter);
    EXPECT_EQ (inksIn (image, peakBox).red, 0);
    EXPECT_GT (inksIn (image, peakBox).grey, 10);
    EXPECT_EQ (inksIn (image, clipBox).red, 0);
    EXPECT_EQ (inksIn (image, clipBox).grey, 0);
}

TEST (MeterPaint, OddSizesPaintWithoutComplaint)
{
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (9, 40),
                       juce::Point<int> (57, 108) })
    {
        Meter meter;
        meter.setSize (size.x, size.y);
        show (meter, 1.5f, 0.3f, 2);
        juce::Image image (juce::Image::ARGB, 60, 120, true);
        juce::Graphics g (image);
        meter.paintEntireComponent (g, false);
    }
}

TEST (MeterPaint, SavesTheMainStates)
{
    // The panel's default size gives a meter of 56 x 620.
    struct State
    {
        const char* name; // left to right on the sheet
        float peak0, peak1, rms0, rms1;
        int channels;
    };
    const State states[] = {
        { "silent", 0.0f, 0.0f, 0.0f, 0.0f, 2 },
        { "mid", 0.5f, 0.35f, 0.2f, 0.15f, 2 },
        { "hot", 0.89f, 0.8f, 0.5f, 0.45f, 2 },
        { "clipped", 1.0f, 0.95f, 0.7f, 0.6f, 2 },
        { "mono", 0.4f, 0.0f, 0.2f, 0.0f, 1 },
        { "stereo", 0.6f, 0.1f, 0.3f, 0.04f, 2 },
    };
    const int w = 56, h = 620, gap = 12;
    juce::Image sheet (juce::Image::ARGB, (int) std::size (states) * (w + gap) + gap, h + 2 * gap, true);
    juce::Graphics g (sheet);
    g.fillAll (Theme::panel);
    int x = gap;
    for (const auto& s : states)
    {
        Meter meter;
        meter.setSize (w, h);
        show (meter, s.peak0, s.peak1, s.channels, s.rms0, s.rms1);
        g.drawImageAt (paintMeter (meter), x, gap);
        x += w + gap;
    }
    selvarin::ui::testing::saveArtefact (sheet, "meter-states");
}
} // namespace
