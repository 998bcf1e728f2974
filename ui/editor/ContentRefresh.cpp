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

    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    updateMixLabel();
    updateUndoRedoButtons();

    const auto settings = processor.params.getCurrentSettings();
    for (size_t j = 0; j < 4; ++j)
        driveSliders[j].setAlpha (settings.bypass[j] ? 0.4f : 1.0f);

    spectrum.update (static_cast<float> (dt));
}

void SelvarinAudioProcessorEditor::Content::handlePresetChange()
{
    refreshEdgeFields();
    // No selection gives ID 0, and the processor ignores index -1.
    processor.loadFactoryProgram (presetBox.getSelectedId() - 1);
}

void SelvarinAudioProcessorEditor::Content::refreshEdgeFields()
{
    for (auto& field : edgeFields)
        if (field != nullptr)
            field->setText (juce::String (field->parameter.getPhysicalValue(), 1), juce::dontSendNotification);
}
