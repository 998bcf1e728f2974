#pragma once

// Saves widget images where a reviewer can look at them (the build folder,
// never the repo). Tests call it after their pixel checks.

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvarin::ui::testing
{
inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (KESTRIN_UI_ARTEFACT_DIR);
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Paints a component (and its children) into an ARGB image of its size. */
inline juce::Image paintComponent (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace selvarin::ui::testing
