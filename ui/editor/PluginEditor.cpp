#include "editor/PluginEditor.h"

#include "editor/EditorContent.h"

SelvarinAudioProcessorEditor::SelvarinAudioProcessorEditor (SelvarinAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    content = std::make_unique<Content> (p);
    addAndMakeVisible (*content);

    setResizable (true, true);
    // Only limits: the panel's layout adapts to any shape in between.
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    setSize (defaultWidth, defaultHeight);
}

SelvarinAudioProcessorEditor::~SelvarinAudioProcessorEditor()
{
    // The panel goes before the framework base, while the window still stands.
    content.reset();
}

void SelvarinAudioProcessorEditor::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}
