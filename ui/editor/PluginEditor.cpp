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
    // Hosts that ignore the resize limits may make the window any size. The
    // panel keeps to the limits: in a larger window it stands in the top-left
    // corner on the background, in a smaller one the window shows its top-left
    // part; it is never laid out at a size it was not made for.
    if (content != nullptr)
        content->setBounds (0, 0, juce::jlimit (minWidth, maxWidth, getWidth()),
                            juce::jlimit (minHeight, maxHeight, getHeight()));
}

void SelvarinAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only what the panel leaves uncovered in a window beyond the limits.
    g.fillAll (selvarin::ui::Theme::background);
}
