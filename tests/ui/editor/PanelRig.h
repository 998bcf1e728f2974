#pragma once

// A processor with an editor on it, and a probe into the main panel's children
// and commands, for tests that drive the panel without a display.
#include "editor/EditorContent.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include "../support/HeadlessWindow.h"

#include <memory>

struct EditorProbe
{
    static SelvarinAudioProcessorEditor::Content& content (SelvarinAudioProcessorEditor& editor) { return *editor.content; }
};

struct ContentProbe
{
    using Content = SelvarinAudioProcessorEditor::Content;

    static void tick (Content& c) { c.timerCallback(); }
    static bool undo (Content& c) { return c.undo(); }
    static bool redo (Content& c) { return c.redo(); }
    static void setLastTimerMs (Content& c, double ms) { c.lastTimerMs = ms; }
    static bool timerRunning (Content& c) { return c.isTimerRunning(); }
    static int timerInterval (Content& c) { return c.getTimerInterval(); }

    static juce::Slider& inputGain (Content& c) { return c.inputGainSlider; }
    static juce::Slider& outputGain (Content& c) { return c.outputGainSlider; }
    static juce::Slider& mix (Content& c) { return c.mixSlider; }
    static juce::Slider& drive (Content& c, size_t j) { return c.driveSliders[j]; }
    static juce::Slider& level (Content& c, size_t j) { return c.levelSliders[j]; }
    static juce::Label& mixLabel (Content& c) { return c.mixLabel; }
    static selvarin::ui::Meter& inputMeter (Content& c) { return c.inputMeter; }
    static selvarin::ui::Meter& outputMeter (Content& c) { return c.outputMeter; }
    static juce::ComboBox& presetBox (Content& c) { return c.presetBox; }
    static selvarin::ui::ChoiceButton& curve (Content& c, size_t i) { return *c.curveButtons[i]; }
    static selvarin::ui::ChoiceButton& solo (Content& c, size_t i) { return *c.soloButtons[i]; }
    static selvarin::ui::EdgeField& edge (Content& c, size_t i) { return *c.edgeFields[i]; }
    static selvarin::ui::SpectrumComponent& spectrum (Content& c) { return c.spectrum; }
    static juce::TextButton& inputTrace (Content& c) { return c.inputTraceButton; }
    static juce::TextButton& outputTrace (Content& c) { return c.outputTraceButton; }
    static juce::TextButton& undoButton (Content& c) { return c.undoButton; }
    static juce::TextButton& redoButton (Content& c) { return c.redoButton; }
    static juce::TextButton& bypass (Content& c, size_t j) { return c.bypassButtons[j]; }
    static size_t numSliderAttachments (Content& c) { return c.sliderAttachments.size(); }
    static size_t numButtonAttachments (Content& c) { return c.buttonAttachments.size(); }
};

namespace kestrin::testing
{
/**
    One processor and one editor on it, as a host would make them, shown in a
    window without a display (the panel refreshes only while it is on screen).
*/
struct PanelRig
{
    SelvarinAudioProcessor processor;
    selvarin::ui::testing::HeadlessWindow window;
    std::unique_ptr<SelvarinAudioProcessorEditor> editor;

    PanelRig()
    {
        editor.reset (dynamic_cast<SelvarinAudioProcessorEditor*> (processor.createEditor()));
        window.setSize (editor->getWidth(), editor->getHeight());
        window.hold (*editor, editor->getBounds());
    }

    ~PanelRig()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    SelvarinAudioProcessorEditor::Content& content() { return EditorProbe::content (*editor); }
    void tick() { ContentProbe::tick (content()); }

    selvarin::PhysicalParameter& parameter (const juce::String& id) { return processor.params.getParameter (id); }

    /** One complete edit through the host-facing path, as a slider drag makes it. */
    void edit (const juce::String& id, float normalised)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }
};
} // namespace kestrin::testing
