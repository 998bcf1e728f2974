#pragma once

#include "params/Parameters.h"
#include "params/PhysicalParameter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>

namespace selvarin::ui
{
/**
    The text field of one band edge, in Hz. Enter moves the edge through the
    half-octave rule in one change gesture and shows what was stored; Escape or
    leaving the field throws the typed text away. It follows every announced
    change of its edge, focused or not, except while it holds text the user has
    typed and not yet committed or abandoned: that text is never overwritten.
*/
class EdgeField final : public juce::TextEditor
{
public:
    EdgeField (selvarin::Parameters& parameters, std::size_t index);
    ~EdgeField() override;

    /** A frequency as the fields show it: one decimal place, fixed notation. */
    static juce::String formatFrequency (float hz);

    /** The attachment's callback: shows the stored value unless the user is typing. */
    void handleParameterChange (float);

    /**
        Enter: applies the text when it is one finite number, then shows the stored
        value. Text not edited since it was shown applies nothing: it may be stale
        or rounded, and re-applying it would undo what others changed meanwhile.
    */
    void commitText();

    /** Escape: shows the stored value and hands the focus to the enclosing panel. */
    void handleEscapeKey();

    /** Focus lost: shows the stored value; nothing typed is applied. */
    void handleFocusLost();

    /** Replaces the text with the stored value, without a text-change message. */
    void showStoredValue();

    /** Whether the text differs from the stored value it last showed: the user is editing it. */
    bool isEdited() const;

private:
    selvarin::Parameters& parameters;
    const std::size_t index;

public:
    /** The edge's parameter; the panel's refresh reads it too. */
    selvarin::PhysicalParameter& parameter;

private:
    juce::ParameterAttachment attachment;
    /** The text showStoredValue last put in; typing is any text that differs from it. */
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EdgeField)
};

} // namespace selvarin::ui
