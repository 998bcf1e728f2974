// The panel's 30 Hz tick and the preset box: the panel polls the processor,
// nothing in the engine calls into the editor.
#include "editor/EditorContent.h"

#include "editor/WindowVisibility.h"

void SelvarinAudioProcessorEditor::Content::timerCallback()
{
    // Nothing to show, nothing to analyse or paint. The time baseline stays, so
    // the first tick on screen lets the meters and the spectrum fall for the
    // whole time away, and takes whatever is new.
    if (! selvarin::ui::isOnScreen (*this))
        return;

    const double now = juce::Time::getMillisecondCounterHiRes();
    double dt = (now - lastTimerMs) * 0.001;
    lastTimerMs = now;
    if (! (dt > 0.0)) // also catches NaN
        dt = 0.0;

    const auto block = processor.meters.readPublished();
    const bool fresh = block.publishedCount != lastMeterCount;
    inputMeter.update (block.inPeak, block.inRms, block.numChannels, fresh, dt);
    outputMeter.update (block.outPeak, block.outRms, block.numChannels, fresh, dt);
    lastMeterCount = block.publishedCount;

    // Only a program or a state load moves the counter; other edits reach the
    // fields through their own attachments.
    if (processor.changeCounter.load() != lastChangeCount)
    {
        lastChangeCount = processor.changeCounter.load();
        refreshEdgeFields();
    }

    resyncAttachedControls();
    showCurrentProgram();
    updateMixLabel();
    updateUndoRedoButtons();

    const auto settings = processor.params.getCurrentSettings();
    for (size_t j = 0; j < 4; ++j)
        driveSliders[j].setAlpha (settings.bypass[j] ? 0.4f : 1.0f);

    spectrum.update (static_cast<float> (dt));
}

void SelvarinAudioProcessorEditor::Content::resyncAttachedControls()
{
    // An attachment shows the value its last notice carried. A notice from the
    // message thread that was written before an audio thread's write but arrives
    // after it drops that write's pending update, and nothing tells the control
    // again while the value stays put. Reading the parameter itself puts it right;
    // a control that already shows the value is left untouched.
    for (auto& attachment : sliderAttachments)
        attachment->sendInitialUpdate();
    for (auto& attachment : buttonAttachments)
        attachment->sendInitialUpdate();
}

void SelvarinAudioProcessorEditor::Content::showCurrentProgram()
{
    // The box reports a pick with an asynchronous message. Until the handler has
    // read it the pick must stay selected: putting the current program back first
    // would make the handler load that one again instead.
    if (presetBox.getSelectedId() != shownPresetId)
        return;

    shownPresetId = processor.getCurrentProgram() + 1;
    presetBox.setSelectedId (shownPresetId, juce::dontSendNotification);
}

void SelvarinAudioProcessorEditor::Content::handlePresetChange()
{
    refreshEdgeFields();
    // The box shows the pick, which becomes the current program. No selection
    // gives ID 0, and the processor ignores index -1.
    shownPresetId = presetBox.getSelectedId();
    processor.loadFactoryProgram (shownPresetId - 1);
}

void SelvarinAudioProcessorEditor::Content::refreshEdgeFields()
{
    for (auto& field : edgeFields)
        if (field != nullptr)
            field->showStoredValue();
}
