// What the panel's 30 Hz tick repaints. Every pixel a tick changes must lie in
// an area the tick asked to repaint, and a tick that changes no pixel (traces at
// the plot's floor, meters fallen below what they show) must ask for nothing,
// while playing, after the audio stops, and while the host processes silence.
// The editor stands in a headless window whose peer records repaint requests;
// full paints before and after each tick show which pixels changed.
#include "PanelRig.h"

#include "../meter/MeterProbe.h"
#include "../spectrum/SpectrumFixture.h"
#include "../support/UiArtefacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using kestrin::testing::PanelRig;
using P = ContentProbe;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The pixels that differ between two images of one size, as one rectangle per run in a row. */
juce::RectangleList<int> changedPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData before (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData after (b, juce::Image::BitmapData::readOnly);
    juce::RectangleList<int> changed;
    const auto rowBytes = static_cast<size_t> (a.getWidth() * before.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (before.getLinePointer (y), after.getLinePointer (y), rowBytes) == 0)
            continue;
        for (int x = 0; x < a.getWidth();)
        {
            if (before.getPixelColour (x, y) == after.getPixelColour (x, y))
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < a.getWidth() && before.getPixelColour (x, y) != after.getPixelColour (x, y))
                ++x;
            changed.addWithoutMerging ({ start, y, x - start, 1 });
        }
    }
    return changed;
}

/** The editor with audio it can be fed, ticked as if a given time had passed each time. */
struct TickRig
{
    PanelRig rig;
    juce::Image shown;
    double phase = 0.0;

    struct Tick
    {
        juce::RectangleList<int> repainted, changed;

        /** The changed pixels that no repaint request covers. */
        juce::RectangleList<int> uncovered() const
        {
            auto rest = changed;
            rest.subtract (repainted);
            return rest;
        }
    };

    TickRig()
    {
        rig.processor.prepareToPlay (sampleRate, blockSize);
        shown = paint();
        rig.window.takeRepaints();
    }

    ~TickRig() { rig.processor.releaseResources(); }

    juce::Image paint() { return rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f); }

    /** Blocks for the given time, of a wobbling tone with noise, or of silence. */
    void process (double seconds, float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random noise (3);
        for (int b = 0; b < static_cast<int> (std::ceil (seconds * sampleRate / blockSize)); ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = amplitude * static_cast<float> ((0.6 + 0.4 * std::sin (phase * 0.003)) * std::sin (phase)
                                                               + 0.05 * (noise.nextDouble() - 0.5));
                phase += 0.07;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            rig.processor.processBlock (buffer, midi);
        }
    }

    Tick tick (double seconds)
    {
        ContentProbe::setLastTimerMs (rig.content(), juce::Time::getMillisecondCounterHiRes() - seconds * 1000.0);
        rig.tick();
        Tick t;
        t.repainted = rig.window.takeRepaints();
        auto now = paint();
        t.changed = changedPixels (shown, now);
        shown = now;
        return t;
    }
};

juce::String describe (const juce::RectangleList<int>& list)
{
    return list.isEmpty() ? juce::String ("nothing") : list.getBounds().toString() + " in " + juce::String (list.getNumRectangles()) + " rectangles";
}

TEST (PanelRepaint, TicksRepaintWhatChangedAndNothingOnceSettled)
{
    // After the audio, a host either stops processing or goes on with silence.
    for (const bool silentBlocks : { false, true })
    {
        SCOPED_TRACE (silentBlocks ? "silent blocks after the audio" : "no blocks after the audio");
        TickRig r;
        const auto spectrumArea = P::spectrum (r.rig.content()).getBounds();
        const auto inputMeter = P::inputMeter (r.rig.content()).getBounds();

        // Playing: meters and traces move, and every moved pixel was asked for.
        bool spectrumRepainted = false, meterRepainted = false;
        for (int n = 0; n < 15; ++n)
        {
            r.process (1.0 / 30.0, 0.8f);
            const auto t = r.tick (1.0 / 30.0);
            EXPECT_TRUE (t.uncovered().isEmpty()) << "playing, tick " << n << ": " << describe (t.uncovered());
            spectrumRepainted = spectrumRepainted || t.repainted.containsRectangle (spectrumArea);
            meterRepainted = meterRepainted || t.repainted.containsRectangle (inputMeter);
        }
        EXPECT_TRUE (spectrumRepainted);
        EXPECT_TRUE (meterRepainted);

        // Stopped: the display falls for seconds, then settles. Quarter-second
        // ticks keep the test short; the rule is the same for every tick.
        int ticksToSettle = 0;
        for (int n = 1; n <= 80 && ticksToSettle == 0; ++n)
        {
            if (silentBlocks)
                r.process (0.25, 0.0f);
            const auto t = r.tick (0.25);
            EXPECT_TRUE (t.uncovered().isEmpty()) << "stopped, tick " << n << ": " << describe (t.uncovered());
            if (t.repainted.isEmpty())
                ticksToSettle = n;
        }
        ASSERT_NE (ticksToSettle, 0) << "never settled";
        ASSERT_GT (ticksToSettle, 4) << "the display falls for a while after the audio stops";
        const auto settled = r.shown;
        for (int n = 0; n < 4; ++n)
        {
            if (silentBlocks)
                r.process (0.25, 0.0f);
            const auto t = r.tick (0.25);
            EXPECT_TRUE (t.repainted.isEmpty()) << "settled, tick " << n << ": " << describe (t.repainted);
            EXPECT_TRUE (t.changed.isEmpty()) << "settled, tick " << n << ": " << describe (t.changed);
        }
        EXPECT_EQ (selvarin::ui::MeterProbe::peakText (P::inputMeter (r.rig.content())), "-inf");
        selvarin::ui::testing::saveArtefact (settled, silentBlocks ? "editor-settled-silence" : "editor-settled");

        // A changed value still repaints what shows it: one loud block, then a
        // band gain the spectrum draws.
        r.process (1.0 / 30.0, 0.8f);
        auto t = r.tick (1.0 / 30.0);
        EXPECT_TRUE (t.repainted.containsRectangle (inputMeter));
        EXPECT_TRUE (t.repainted.containsRectangle (spectrumArea));
        EXPECT_FALSE (t.changed.isEmpty());
        EXPECT_TRUE (t.uncovered().isEmpty()) << describe (t.uncovered());

        for (int n = 0; n < 80 && ! t.repainted.isEmpty(); ++n)
            t = r.tick (0.25);
        ASSERT_TRUE (t.repainted.isEmpty()) << "settles again";
        r.rig.edit ("pre1", 0.8f);
        t = r.tick (1.0 / 30.0);
        EXPECT_FALSE (t.changed.isEmpty());
        EXPECT_TRUE (t.uncovered().isEmpty()) << describe (t.uncovered());
    }
}

TEST (PanelRepaint, FocusRingOfAHandleRepaintsWithoutATick)
{
    TickRig r;
    auto& spectrum = P::spectrum (r.rig.content());
    auto& handle = *spectrum.getChildComponent (6); // L1
    handle.grabKeyboardFocus();
    selvarin::ui::testing::dispatchPendingMessages();
    ASSERT_TRUE (handle.hasKeyboardFocus (false));
    const auto area = handle.getBoundsInParent() + spectrum.getPosition();
    const auto focused = r.rig.window.takeRepaints();
    EXPECT_TRUE (focused.containsRectangle (area)) << describe (focused);

    r.rig.window.clickElsewhere();
    const auto unfocused = r.rig.window.takeRepaints();
    EXPECT_TRUE (unfocused.containsRectangle (area)) << describe (unfocused);
}

TEST (PanelRepaint, NothingIsAnalysedOrPaintedWhileTheEditorIsHidden)
{
    TickRig r;
    auto& content = r.rig.content();
    auto& meter = P::inputMeter (content);
    auto& spectrum = P::spectrum (content);
    using selvarin::ui::MeterProbe;
    using selvarin::ui::SpectrumComponentProbe;
    constexpr int bin = 91; // 533 Hz, the tone's bin

    r.process (0.2, 0.8f);
    r.tick (1.0 / 30.0);
    const float shownPeak = MeterProbe::peak (meter, 0);
    const float shownLevel = SpectrumComponentProbe::level (spectrum, 0, bin);
    ASSERT_GT (shownPeak, 0.1f);
    ASSERT_GT (shownLevel, -60.0f);

    // Hidden by the host a second after the last tick: new audio, ticks come,
    // nothing moves and nothing is painted.
    ContentProbe::setLastTimerMs (content, juce::Time::getMillisecondCounterHiRes() - 1000.0);
    r.rig.editor->setVisible (false);
    r.rig.window.takeRepaints();
    for (int n = 0; n < 10; ++n)
    {
        r.process (0.1, 0.1f);
        r.rig.tick();
    }
    EXPECT_EQ (MeterProbe::peak (meter, 0), shownPeak);
    EXPECT_EQ (SpectrumComponentProbe::level (spectrum, 0, bin), shownLevel);
    EXPECT_TRUE (r.rig.window.takeRepaints().isEmpty());

    // Shown again: the first tick takes the newest block and lets the spectrum
    // fall for the whole time since the last tick on screen, over a second.
    r.rig.editor->setVisible (true);
    r.process (0.2, 0.0f);
    r.rig.tick();
    EXPECT_EQ (MeterProbe::peak (meter, 0), r.rig.processor.meters.readPublished().inPeak[0]);
    EXPECT_LE (SpectrumComponentProbe::level (spectrum, 0, bin), std::max (shownLevel - 35.0f, -100.0f));
}
} // namespace
