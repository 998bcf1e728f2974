#pragma once

// The one place where this code bridges the framework versions it builds with.
// The editor is written for the framework's newer font API (juce::FontOptions);
// the framework packaged here predates it, so these helpers build the same font
// from the older constructors. Nothing else in the editor depends on the version.

#include <juce_graphics/juce_graphics.h>

namespace selvarin::ui::compat
{
#if JUCE_MAJOR_VERSION >= 8

/** The default typeface at the given height, style unset. */
inline juce::Font makeFont (float height)
{
    return juce::Font (juce::FontOptions().withHeight (height));
}

/** The default typeface at the given height and named style ("Bold", "Regular"). */
inline juce::Font makeFont (float height, const juce::String& style)
{
    return juce::Font (juce::FontOptions().withHeight (height).withStyle (style));
}

#else

// Stands in for juce::FontOptions().withHeight (height): the default sans-serif
// typeface with no style set.
inline juce::Font makeFont (float height)
{
    return juce::Font (height);
}

// Stands in for juce::FontOptions().withHeight (height).withStyle (style): the
// default sans-serif typeface looked up by style name, as the newer API does.
inline juce::Font makeFont (float height, const juce::String& style)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), style, height);
}

#endif
} // namespace selvarin::ui::compat
