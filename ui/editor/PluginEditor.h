#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class SelvarinAudioProcessor;

/**
    The plug-in's editor window: a resizable frame whose only child is the main
    panel, which fills it within the resize limits.
*/
class SelvarinAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit SelvarinAudioProcessorEditor (SelvarinAudioProcessor& processor);
    ~SelvarinAudioProcessorEditor() override;

    /** Lays the panel out at the window's size, kept within the resize limits. */
    void resized() override;
    void paint (juce::Graphics& g) override;

    /** The main panel: every control, meter and the spectrum (EditorContent.h). */
    class Content;

    static constexpr int defaultWidth = 1280, defaultHeight = 820;
    static constexpr int minWidth = 1100, minHeight = 760;
    static constexpr int maxWidth = 1600, maxHeight = 1100;

private:
    friend struct EditorProbe; // tests reach the panel

    std::unique_ptr<Content> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelvarinAudioProcessorEditor)
};
