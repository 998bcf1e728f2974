// The panel's construction and destruction: children, bindings, tooltips and
// colours, and the open-editor count around the refresh timer.
#include "editor/EditorContent.h"

using selvarin::ui::Theme;

SelvarinAudioProcessorEditor::Content::Content (SelvarinAudioProcessor& p)
    : processor (p)
{
    setLookAndFeel (&theme);
    // The panel holds the keyboard whenever no control does (after a click on its
    // background or Escape in an edge field), so the undo shortcuts keep working;
    // it uses no other key.
    setWantsKeyboardFocus (true);
    // paint() fills every pixel first, so nothing behind the panel needs painting.
    setOpaque (true);

    setupKnob (inputGainSlider, "input", false, Theme::input);
    setupKnob (outputGainSlider, "output", false, Theme::output);
    inputGainSlider.setTooltip ("Input gain for the processed signal. Double-click resets to 0 dB.");
    outputGainSlider.setTooltip ("Output gain for the final wet/dry mix. Double-click resets to 0 dB.");

    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    inputMeter.setTooltip ("Incoming sample peaks before input gain; RMS uses a 300 ms mean-square average.");
    outputMeter.setTooltip ("Final output sample peaks and 300 ms RMS after wet/dry and output gain.");

    setupKnob (mixSlider, "mix", true, Theme::ink);
    // The label beside the knob shows its value; the attachment set the double-click
    // value to the parameter's default, so 100 % wet is set after it.
    mixSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    mixSlider.setDoubleClickReturnValue (true, 1.0);
    mixSlider.setTooltip ("Global Wet / Dry. Linear blend of processed audio and dry input; "
                          "output gain affects both. Double-click = 100% wet.");

    mixLabel.setJustificationType (juce::Justification::centredRight);
    mixLabel.setColour (juce::Label::textColourId, Theme::ink);
    addAndMakeVisible (mixLabel);
    addAndMakeVisible (presetBox);

    presetBox.setName ("Factory preset");
    // Arrow keys on a focused box would load the neighbouring programs at once and
    // Return would open its menu; a click on it hands the keyboard to the panel.
    presetBox.setWantsKeyboardFocus (false);
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        presetBox.addItem (processor.getProgramName (i), i + 1);
    showCurrentProgram();
    presetBox.onChange = [this] { handlePresetChange(); };

    setupCommandButton (undoButton, "Undo", [this] { undo(); });
    setupCommandButton (redoButton, "Redo", [this] { redo(); });
    updateUndoRedoButtons();

    auto& shape = processor.params.getParameter ("shape");
    auto& solo = processor.params.getParameter ("solo");
    for (size_t j = 0; j < 5; ++j)
    {
        const auto index = static_cast<int> (j);
        curveButtons[j] = std::make_unique<selvarin::ui::ChoiceButton> (shape, index, true);
        soloButtons[j] = std::make_unique<selvarin::ui::ChoiceButton> (solo, index, false);
        edgeFields[j] = std::make_unique<selvarin::ui::EdgeField> (processor.params, j);
        addAndMakeVisible (*curveButtons[j]);
        addAndMakeVisible (*soloButtons[j]);
        addAndMakeVisible (*edgeFields[j]);
    }

    for (size_t j = 0; j < 4; ++j)
    {
        const auto digit = juce::String (static_cast<int> (j));
        setupKnob (driveSliders[j], "pre" + digit, true, Theme::bandColours[j]);
        setupKnob (levelSliders[j], "post" + digit, true, Theme::bandColours[j]);
        setupBypass (j);
    }

    addAndMakeVisible (spectrum);

    setupTrace (inputTraceButton, "Input", Theme::input);
    setupTrace (outputTraceButton, "Output", Theme::output);

    // The sliders made their text boxes before they joined the panel, from the
    // framework's default look; hand every child the theme once they all stand.
    sendLookAndFeelChange();

    lastMeterCount = processor.meters.readPublished().publishedCount;
    lastChangeCount = processor.changeCounter.load();
    lastTimerMs = juce::Time::getMillisecondCounterHiRes();

    updateMixLabel();

    // Last before the timer: the audio thread starts feeding the spectrum only
    // once the panel is complete.
    processor.spectrumFeed.openEditors.fetch_add (1);
    startTimerHz (30);
}

SelvarinAudioProcessorEditor::Content::~Content()
{
    stopTimer();
    // Right after the timer: the audio thread stops feeding before anything goes.
    processor.spectrumFeed.openEditors.fetch_sub (1);

    for (auto& attachment : sliderAttachments)
        attachment.reset();
    sliderAttachments.clear();

    setLookAndFeel (nullptr);
}

void SelvarinAudioProcessorEditor::Content::setupKnob (juce::Slider& slider, const juce::String& parameterID,
                                                       bool rotary, juce::Colour colour)
{
    auto& parameter = processor.params.getParameter (parameterID);
    slider.setName (parameter.name);
    slider.setTitle (parameter.name);
    slider.setSliderStyle (rotary ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, rotary ? 78 : 68, 24);
    slider.setTextValueSuffix (parameterID == "mix" ? "" : " dB");
    slider.setNumDecimalPlacesToDisplay (2);
    // The framework's default modifier: Alt-click resets as well.
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.setColour (juce::Slider::thumbColourId, colour);
    slider.setColour (juce::Slider::trackColourId, colour);
    addAndMakeVisible (slider);
    sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (parameter, slider, nullptr));
}

void SelvarinAudioProcessorEditor::Content::setupBypass (size_t band)
{
    const auto number = static_cast<int> (band);
    auto& parameter = processor.params.getParameter ("bypass" + juce::String (number));
    auto& button = bypassButtons[band];
    button.setButtonText ("Bypass");
    button.setName (parameter.name);
    button.setTitle (parameter.name);
    button.setClickingTogglesState (true);
    button.setTooltip ("Bypass band " + juce::String (number + 1)
                       + ": it passes clean, without Drive or the distortion curve. Level still applies.");
    button.setColour (juce::TextButton::buttonColourId, Theme::graph);
    button.setColour (juce::TextButton::buttonOnColourId, Theme::bandColours[band].withAlpha (0.35f));
    button.setColour (juce::TextButton::textColourOffId, Theme::muted);
    button.setColour (juce::TextButton::textColourOnId, Theme::ink);
    addAndMakeVisible (button);
    buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (parameter, button, nullptr));
}

void SelvarinAudioProcessorEditor::Content::setupCommandButton (juce::TextButton& button, const juce::String& text,
                                                                std::function<void()> onClick)
{
    button.setButtonText (text);
    button.setName (text);
    // Clicking leaves the keyboard focus where it was, so shortcuts keep working.
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.setColour (juce::TextButton::buttonColourId, Theme::panel);
    button.setColour (juce::TextButton::textColourOffId, Theme::ink);
    button.onClick = std::move (onClick);
    addAndMakeVisible (button);
}

void SelvarinAudioProcessorEditor::Content::setupTrace (juce::TextButton& button, const juce::String& text,
                                                        juce::Colour colour)
{
    button.setButtonText (text);
    button.setName (text + " spectrum visibility");
    button.setClickingTogglesState (true);
    button.setToggleState (true, juce::dontSendNotification);
    button.setColour (juce::TextButton::buttonColourId, Theme::graph);
    button.setColour (juce::TextButton::buttonOnColourId, Theme::panel);
    button.setColour (juce::TextButton::textColourOnId, colour);
    button.setColour (juce::TextButton::textColourOffId, Theme::muted);
    button.onClick = [this] { handleTraceToggle(); };
    addAndMakeVisible (button);
}

void SelvarinAudioProcessorEditor::Content::updateMixLabel()
{
    mixLabel.setText (juce::String (juce::roundToInt (mixSlider.getValue() * 100.0)) + "%",
                      juce::dontSendNotification);
}

void SelvarinAudioProcessorEditor::Content::handleTraceToggle()
{
    spectrum.showInput = inputTraceButton.getToggleState();
    spectrum.showOutput = outputTraceButton.getToggleState();
    spectrum.repaint();
}
