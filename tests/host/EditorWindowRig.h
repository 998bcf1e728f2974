#pragma once

// What the real-window tests share: the hosted editor shown on the X display,
// the message loop, and captures of the screen that wait for a condition.
#include "DisplayRequired.h"
#include "HostTestGlobals.h"
#include "HostedPlugin.h"
#include "ScreenCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace kestrin::hosting
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The theme's background, panel and input colours, as the X server shows them.
inline const juce::Colour background { 0xff202223 };
inline const juce::Colour panel { 0xff292c2d };
inline const juce::Colour inputColour { 0xff78bacc };

inline void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** The hosted editor, on the desktop at the screen's top-left corner, without decorations. */
struct ShownEditor
{
    explicit ShownEditor (juce::AudioPluginInstance& p) : editor (p.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
    }

    // Deleted directly: the hosting window detaches the plug-in's view itself.
    // The framework's window embedding posts callbacks that keep a plain pointer
    // to the embedding component; let pending ones run while it still exists.
    ~ShownEditor()
    {
        pump (100);
        delete editor;
    }

    juce::Image capture() const { return captureScreen (editor->getScreenBounds()); }

    juce::AudioProcessorEditor* editor;
};

/** Keeps a capture for a reviewer's eyes under KESTRIN_WINDOW_ARTEFACT_DIR. */
inline void save (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (KESTRIN_WINDOW_ARTEFACT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/**
    Pumps messages and reads the window back until the capture passes the check
    or the time is up; returns the last capture. A loaded machine may take a few
    seconds to paint, so every wait is for a condition, never for a fixed time.
*/
template <typename Check>
juce::Image captureWhen (const ShownEditor& shown, Check check, int timeoutMs = 15000)
{
    juce::Image now;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    do
    {
        pump (100);
        now = shown.capture();
        if (now.isValid() && check (now))
            break;
    } while (juce::Time::getMillisecondCounter() < end);
    return now;
}
/** The panel's own drawing at a size: the output column stands 20 px from the
    right edge and reaches down to 34 px above the bottom. */
inline bool panelDrawnAt (const juce::Image& image, int w, int h)
{
    return image.getWidth() == w && image.getHeight() == h && image.getPixelAt (w - 145, 125) == panel
           && image.getPixelAt (w - 145, h - 40) == panel && image.getPixelAt (w - 10, 125) == background
           && image.getPixelAt (w - 145, h - 30) == background;
}

/**
    The built bundle, loaded and prepared as a host does it, for tests that show
    its editor. Skips without an X display, or fails when KESTRIN_REQUIRE_DISPLAY=1.
*/
struct HostedEditorTest : ::testing::Test
{
    HostedPlugin plugin;

    void SetUp() override
    {
        KESTRIN_SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE (hostTestBundlePath.isNotEmpty()) << "pass --bundle=<path to Kestrin.vst3>";
        juce::String error;
        plugin = loadVst3Bundle (hostTestBundlePath, sampleRate, blockSize, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
        ASSERT_TRUE (plugin.instance->hasEditor());
        plugin.instance->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin.instance != nullptr)
            plugin.instance->releaseResources();
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name)
    {
        for (auto* p : instance().getParameters())
            if (p->getName (1024) == name)
                return p;
        return nullptr;
    }
};
} // namespace kestrin::hosting
