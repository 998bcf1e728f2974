#pragma once

#include "editor/PluginEditor.h"

#include "controls/ChoiceButton.h"
#include "controls/EdgeField.h"
#include "meter/Meter.h"
#include "plugin/PluginProcessor.h"
#include "spectrum/SpectrumComponent.h"
#include "theme/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/**
    The main panel: gain sliders and meters, the shape, solo and mix row, the
    preset box with Undo and Redo, the spectrum with its trace toggles and edge
    fields, and the four band panels. It binds every control to its parameter,
    paints the fixed captions itself and refreshes from a 30 Hz timer.

    Everything here runs on the message thread. While the panel exists it counts
    as an open editor, which lets the audio thread feed the spectrum.
*/
class SelvarinAudioProcessorEditor::Content final : public juce::Component,
                                                     private juce::Timer
{
public:
    /** The panel's regions for one size; a value computed whenever needed. */
    struct Layout
    {
        juce::Rectangle<int> inputColumn, outputColumn, centre, shapeBox, soloBox, mixBox,
            spectrumHeader, spectrumArea;
        std::array<juce::Rectangle<int>, 4> bands;
    };

    explicit Content (SelvarinAudioProcessor& processor);
    ~Content() override;

    /** The regions at width x height: integer arithmetic, truncating division. */
    static Layout computeLayout (int width, int height);

    void paint (juce::Graphics& g) override;
    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; anything else goes to the parents. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    friend struct ContentProbe; // tests reach the children and the commands

    // Set-up, called only by the constructor.
    void setupKnob (juce::Slider& slider, const juce::String& parameterID, bool rotary, juce::Colour colour);
    void setupBypass (size_t band);
    void setupCommandButton (juce::TextButton& button, const juce::String& text, std::function<void()> onClick);
    void setupTrace (juce::TextButton& button, const juce::String& text, juce::Colour colour);

    void updateMixLabel();
    void handleTraceToggle();

    // Refresh and commands.
    void timerCallback() override;
    /** Sets every attached slider and button to its parameter's current value. */
    void resyncAttachedControls();
    void handlePresetChange();
    /** Selects the current program in the preset box, unless a pick waits for its handler. */
    void showCurrentProgram();
    /** Rewrites the five edge fields from the store, focused or not. */
    void refreshEdgeFields();
    /** True when an entry was applied; refused while a gesture is open. */
    bool undo();
    bool redo();
    void updateUndoRedoButtons();

    SelvarinAudioProcessor& processor;
    selvarin::ui::Theme theme;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Slider inputGainSlider, outputGainSlider, mixSlider;
    std::array<juce::Slider, 4> driveSliders;
    std::array<juce::Slider, 4> levelSliders;
    juce::Label mixLabel;
    selvarin::ui::Meter inputMeter, outputMeter;
    juce::ComboBox presetBox;
    std::array<std::unique_ptr<selvarin::ui::ChoiceButton>, 5> curveButtons, soloButtons;
    std::array<std::unique_ptr<selvarin::ui::EdgeField>, 5> edgeFields;
    selvarin::ui::SpectrumComponent spectrum { processor.params, processor.spectrumFeed };
    juce::TextButton inputTraceButton, outputTraceButton, undoButton, redoButton;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::array<juce::TextButton, 4> bypassButtons;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;

    // Baselines of the refresh timer.
    double lastTimerMs = 0.0;
    std::int32_t lastMeterCount = 0;
    std::uint64_t lastChangeCount = 0;
    /** The item ID the panel last put into the preset box, or the user's pick it last handled. */
    int shownPresetId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
};
