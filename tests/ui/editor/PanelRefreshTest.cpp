// The panel's construction and its 30 Hz tick: bindings, the preset box, the
// edge-field rewrite after program changes, dimming, the mix readout and the
// open-editor count.
#include "PanelRig.h"

#include "../meter/MeterProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using P = ContentProbe;
using kestrin::testing::PanelRig;

juce::String edgeText (PanelRig& rig, size_t i)
{
    return juce::String (rig.parameter ("edge" + juce::String (static_cast<int> (i))).getPhysicalValue(), 1);
}

TEST (PanelRefresh, EverySliderAndBypassIsBoundToItsParameter)
{
    PanelRig rig;
    auto& c = rig.content();
    ASSERT_EQ (P::numSliderAttachments (c), 11u);
    ASSERT_EQ (P::numButtonAttachments (c), 4u);

    struct Row { juce::Slider& slider; juce::String id; bool rotary; };
    std::vector<Row> rows {
        { P::inputGain (c), "input", false }, { P::outputGain (c), "output", false }, { P::mix (c), "mix", true },
    };
    for (size_t j = 0; j < 4; ++j)
    {
        rows.push_back ({ P::drive (c, j), "pre" + juce::String (static_cast<int> (j)), true });
        rows.push_back ({ P::level (c, j), "post" + juce::String (static_cast<int> (j)), true });
    }

    // Distinct values everywhere, so a slider bound to the wrong parameter shows.
    float normalised = 0.05f;
    for (auto& row : rows)
    {
        rig.parameter (row.id).setValueNotifyingHost (normalised);
        normalised += 0.08f;
    }
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = rig.parameter (row.id);
        EXPECT_NEAR (row.slider.getValue(), p.getPhysicalValue(), 1e-4);
        EXPECT_EQ (row.slider.getName(), p.name);
        EXPECT_EQ (row.slider.isRotary(), row.rotary);
        EXPECT_EQ (row.slider.getTextBoxWidth(), row.id == "mix" ? 0 : row.rotary ? 78 : 68);
        EXPECT_EQ (row.slider.getTextValueSuffix(), row.id == "mix" ? "" : " dB");
        EXPECT_EQ (row.slider.getDoubleClickReturnValue(), row.id == "mix" ? 1.0 : 0.0);
    }

    for (size_t j = 0; j < 4; ++j)
    {
        auto& p = rig.parameter ("bypass" + juce::String (static_cast<int> (j)));
        auto& button = P::bypass (c, j);
        EXPECT_FALSE (button.getToggleState());
        p.setValueNotifyingHost (1.0f);
        EXPECT_TRUE (button.getToggleState()) << j;
        EXPECT_EQ (button.getName(), p.name);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId),
                   selvarin::ui::Theme::bandColours[j].withAlpha (0.35f));
    }
}

TEST (PanelRefresh, BypassClickIsOneCompleteGesture)
{
    PanelRig rig;
    auto& button = P::bypass (rig.content(), 2);
    button.setToggleState (true, juce::sendNotificationSync); // what a click does
    EXPECT_GE (rig.parameter ("bypass2").getPhysicalValue(), 0.5f);
    EXPECT_EQ (rig.processor.history.gestureDepth, 0);
    ASSERT_EQ (rig.processor.history.undo.size(), 1u);
    EXPECT_EQ (rig.processor.history.describeEntry (rig.processor.history.undo.back()),
               rig.parameter ("bypass2").getName (64));
}

TEST (PanelRefresh, PresetBoxListsEveryProgramAndFollowsTheCurrentOne)
{
    for (int current : { 0, 12, 40 })
    {
        SCOPED_TRACE (current);
        SelvarinAudioProcessor processor;
        processor.setCurrentProgram (current);
        const auto changes = processor.changeCounter.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& box = P::presetBox (EditorProbe::content (*dynamic_cast<SelvarinAudioProcessorEditor*> (editor.get())));

        ASSERT_EQ (box.getNumItems(), 41);
        for (int i = 0; i < 41; ++i)
        {
            EXPECT_EQ (box.getItemId (i), i + 1);
            EXPECT_EQ (box.getItemText (i), processor.getProgramName (i));
        }
        EXPECT_EQ (box.getSelectedId(), current + 1);
        EXPECT_EQ (box.getName(), "Factory preset");
        // Selecting during construction loaded nothing.
        EXPECT_EQ (processor.changeCounter.load(), changes);
        EXPECT_TRUE (processor.history.undo.empty());
    }
}

TEST (PanelRefresh, PickingAPresetLoadsItAsOneUndoStep)
{
    PanelRig rig;
    auto& c = rig.content();
    auto& box = P::presetBox (c);
    const auto changes = rig.processor.changeCounter.load();

    box.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 7);
    EXPECT_EQ (rig.processor.changeCounter.load(), changes + 1);
    ASSERT_EQ (rig.processor.history.undo.size(), 1u);

    // Text typed into a field before the tick is replaced by the program's edges.
    P::edge (c, 2).setText ("typed", juce::dontSendNotification);
    rig.tick();
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (P::edge (c, i).getText(), edgeText (rig, i)) << i;
    EXPECT_EQ (box.getSelectedId(), 8);
    EXPECT_EQ (P::undoButton (c).getTooltip(), "Undo preset " + rig.processor.getProgramName (7) + " (Ctrl+Z)");

    // Undo restores the program index; the box follows at the next tick, while
    // the counter stays and the tick leaves the fields alone.
    ASSERT_TRUE (ContentProbe::undo (c));
    EXPECT_EQ (box.getSelectedId(), 8);
    P::edge (c, 1).setText ("typed", juce::dontSendNotification);
    rig.tick();
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (rig.processor.changeCounter.load(), changes + 1);
    EXPECT_EQ (P::edge (c, 1).getText(), "typed");
}

TEST (PanelRefresh, TickAfterAHostProgramChange)
{
    PanelRig rig;
    auto& c = rig.content();
    rig.edit ("pre0", 0.9f);
    rig.tick();
    ASSERT_TRUE (P::undoButton (c).isEnabled());

    const auto changes = rig.processor.changeCounter.load();
    rig.processor.setCurrentProgram (5);
    for (size_t i = 0; i < 5; ++i)
        P::edge (c, i).setText ("typed", juce::dontSendNotification);

    rig.tick();
    EXPECT_EQ (P::presetBox (c).getSelectedId(), 6);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (P::edge (c, i).getText(), edgeText (rig, i)) << i;
    // The host's change emptied the history; the tick loaded nothing again.
    EXPECT_FALSE (P::undoButton (c).isEnabled());
    EXPECT_FALSE (P::redoButton (c).isEnabled());
    EXPECT_EQ (rig.processor.changeCounter.load(), changes + 1);
    EXPECT_TRUE (rig.processor.history.undo.empty());

    // With the counter still, later ticks leave the fields alone.
    P::edge (c, 3).setText ("typed", juce::dontSendNotification);
    rig.tick();
    EXPECT_EQ (P::edge (c, 3).getText(), "typed");
}

TEST (PanelRefresh, TickShowsValuesWhoseNoticeWasOvertaken)
{
    // The message thread writes a value and tells the listeners of it a moment
    // later; an audio thread's write lands in between. The framework's attachment
    // then drops the audio thread's pending update for the stale notice, and no
    // later notice comes while the value stays put: only the tick can catch it.
    PanelRig rig;
    auto& c = rig.content();
    const struct { const char* id; float stale, fresh; } rows[] = {
        { "input", 0.25f, 1.0f },
        { "pre2", 0.75f, 0.0f },
        { "bypass1", 0.0f, 1.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = rig.parameter (row.id);
        p.setValueNotifyingHost (row.stale);
        std::thread audio ([&] { p.setValueNotifyingHost (row.fresh); });
        audio.join();
        p.sendValueChangedMessageToListeners (row.stale);
    }
    rig.tick();
    EXPECT_NEAR (P::inputGain (c).getValue(), rig.parameter ("input").getPhysicalValue(), 1e-4);
    EXPECT_NEAR (P::drive (c, 2).getValue(), rig.parameter ("pre2").getPhysicalValue(), 1e-4);
    EXPECT_TRUE (P::bypass (c, 1).getToggleState());
}

TEST (PanelRefresh, BypassedBandsDimOnlyTheirDriveSlider)
{
    PanelRig rig;
    auto& c = rig.content();
    for (size_t band = 0; band < 4; ++band)
    {
        SCOPED_TRACE (band);
        auto& bypass = rig.parameter ("bypass" + juce::String (static_cast<int> (band)));
        bypass.setValueNotifyingHost (1.0f);
        rig.tick();
        for (size_t j = 0; j < 4; ++j)
        {
            EXPECT_EQ (P::drive (c, j).getAlpha(), j == band ? 0.4f : 1.0f) << j;
            EXPECT_EQ (P::level (c, j).getAlpha(), 1.0f) << j;
            EXPECT_EQ (P::bypass (c, j).getAlpha(), 1.0f) << j;
        }
        bypass.setValueNotifyingHost (0.0f);
        rig.tick();
        EXPECT_EQ (P::drive (c, band).getAlpha(), 1.0f);
    }
}

TEST (PanelRefresh, MixReadoutRoundsHalvesToEven)
{
    PanelRig rig;
    auto& c = rig.content();
    EXPECT_EQ (P::mixLabel (c).getText(), "100%"); // shown from construction
    const struct { float mix; const char* text; } rows[] = {
        { 0.125f, "12%" }, { 0.375f, "38%" }, { 0.0f, "0%" }, { 0.5f, "50%" }, { 0.994f, "99%" }, { 1.0f, "100%" },
    };
    for (const auto& row : rows)
    {
        rig.parameter ("mix").setValueNotifyingHost (row.mix);
        rig.tick();
        EXPECT_EQ (P::mixLabel (c).getText(), row.text) << row.mix;
    }
}

TEST (PanelRefresh, TraceTogglesSwitchOnlyTheirOwnTrace)
{
    PanelRig rig;
    auto& c = rig.content();
    auto& spectrum = P::spectrum (c);
    ASSERT_TRUE (spectrum.showInput);
    ASSERT_TRUE (spectrum.showOutput);

    // What a click on a toggling button does: flip the state, then call onClick.
    const auto click = [] (juce::TextButton& b) {
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    };
    click (P::inputTrace (c));
    EXPECT_FALSE (spectrum.showInput);
    EXPECT_TRUE (spectrum.showOutput);
    click (P::outputTrace (c));
    EXPECT_FALSE (spectrum.showInput);
    EXPECT_FALSE (spectrum.showOutput);
    click (P::inputTrace (c));
    EXPECT_TRUE (spectrum.showInput);
    EXPECT_FALSE (spectrum.showOutput);
}

TEST (PanelRefresh, MetersTakeOnlyFreshBlocksAndFallOverTheTickTime)
{
    PanelRig rig;
    auto& c = rig.content();
    using selvarin::ui::MeterProbe;
    rig.processor.prepareToPlay (48000.0, 64);

    const auto process = [&] (float level) {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, 64);
        juce::MidiBuffer midi;
        rig.processor.processBlock (buffer, midi);
    };

    // A block published since the last tick is fresh: both meters show it.
    process (0.5f);
    rig.tick();
    const auto block = rig.processor.meters.readPublished();
    EXPECT_EQ (MeterProbe::peak (P::inputMeter (c), 0), 0.5f);
    EXPECT_EQ (MeterProbe::peak (P::outputMeter (c), 1), block.outPeak[1]);
    EXPECT_EQ (MeterProbe::channels (P::outputMeter (c)), 2);

    // No new block and a tick 2 s after the last: the shown peak falls 20 dB per
    // second for the whole gap. The gap is bounded by clock readings around the
    // tick, since a loaded machine may stall the test anywhere in between.
    const double last = juce::Time::getMillisecondCounterHiRes() - 2000.0;
    ContentProbe::setLastTimerMs (c, last);
    const double before = juce::Time::getMillisecondCounterHiRes();
    rig.tick();
    const double after = juce::Time::getMillisecondCounterHiRes();
    const float fallen = MeterProbe::peak (P::inputMeter (c), 0);
    EXPECT_LE (fallen, 0.5 * std::pow (10.0, -(before - last) * 0.001) * 1.0001);
    EXPECT_GE (fallen, 0.5 * std::pow (10.0, -(after - last) * 0.001) * 0.9999);

    // Full scale lights the clip hold; a later gap of 2 s ends it.
    process (1.0f);
    rig.tick();
    EXPECT_EQ (MeterProbe::clipHold (P::inputMeter (c)), 1.0);
    ContentProbe::setLastTimerMs (c, juce::Time::getMillisecondCounterHiRes() - 2000.0);
    rig.tick();
    EXPECT_EQ (MeterProbe::clipHold (P::inputMeter (c)), 0.0);

    // A clock that went back counts as no time at all.
    process (0.25f);
    rig.tick();
    const float shown = MeterProbe::peak (P::inputMeter (c), 0);
    EXPECT_EQ (shown, rig.processor.meters.readPublished().inPeak[0]);
    ContentProbe::setLastTimerMs (c, juce::Time::getMillisecondCounterHiRes() + 5000.0);
    rig.tick();
    EXPECT_EQ (MeterProbe::peak (P::inputMeter (c), 0), shown);
    rig.processor.releaseResources();
}

TEST (PanelRefresh, OpenEditorCountFollowsEveryEditor)
{
    SelvarinAudioProcessor processor;
    auto& count = processor.spectrumFeed.openEditors;
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (count.load(), 0);
    {
        std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
        EXPECT_EQ (count.load(), 1);
        auto& c = EditorProbe::content (*dynamic_cast<SelvarinAudioProcessorEditor*> (first.get()));
        EXPECT_TRUE (P::timerRunning (c));
        EXPECT_EQ (P::timerInterval (c), 33);
        {
            std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
            EXPECT_EQ (count.load(), 2);
        }
        EXPECT_EQ (count.load(), 1);
    }
    EXPECT_EQ (count.load(), 0);
}
} // namespace
