#include "controls/EdgeField.h"

#include "controls/PanelFocus.h"
#include "theme/JuceCompat.h"

#include <cmath>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

namespace selvarin::ui
{
namespace
{
/** The whole text as one finite number in the classic locale, or nothing. */
std::optional<double> parseNumber (const juce::String& text)
{
    std::istringstream in (text.trim().toStdString());
    in.imbue (std::locale::classic());

    double value = 0.0;
    in >> value;
    if (in.fail() || in.bad())
        return std::nullopt;

    in >> std::ws;
    if (! in.eof())
        return std::nullopt;

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace

EdgeField::EdgeField (selvarin::Parameters& params, std::size_t edgeIndex)
    : juce::TextEditor (juce::String(), 0),
      parameters (params),
      index (edgeIndex),
      parameter (params.getParameter ("edge" + juce::String (static_cast<int> (edgeIndex)))),
      attachment (parameter, [this] (float v) { handleParameterChange (v); }, nullptr)
{
    setName (parameter.name);
    setTitle (parameter.name);
    setJustification (juce::Justification::centred);
    setFont (compat::makeFont (13.0f));
    setSelectAllWhenFocused (true);
    onReturnKey = [this] { commitText(); };
    onEscapeKey = [this] { handleEscapeKey(); };
    onFocusLost = [this] { handleFocusLost(); };
    setTooltip ("Frequency in Hz. Enter applies; Escape or leaving this field cancels. "
                "Edges keep a half-octave gap; only this edge moves.");
    attachment.sendInitialUpdate();
}

EdgeField::~EdgeField() = default;

juce::String EdgeField::formatFrequency (float hz)
{
    return juce::String (hz, 1, false);
}

void EdgeField::showStoredValue()
{
    // A field that sits focused after Enter has its whole text selected, ready to
    // be typed over; following the store keeps it that way.
    const auto selected = getHighlightedRegion();
    const bool wholeTextSelected = ! selected.isEmpty() && selected.getLength() == getTotalNumChars();

    shownText = formatFrequency (parameter.getPhysicalValue());
    setText (shownText, false);

    if (wholeTextSelected)
        selectAll();
}

bool EdgeField::isEdited() const
{
    return getText() != shownText;
}

void EdgeField::handleParameterChange (float)
{
    // Host automation, a handle drag or an undo must not wipe out what the user is
    // typing; once that is committed or abandoned the field follows again, focus or not.
    if (hasKeyboardFocus (true) && isEdited())
        return;
    showStoredValue();
}

void EdgeField::commitText()
{
    const auto typed = isEdited() ? parseNumber (getText()) : std::nullopt;
    if (typed.has_value())
    {
        const auto& range = parameter.getNormalisableRange();
        double value = *typed;
        if (value > static_cast<double> (range.end))
            value = static_cast<double> (range.end);
        if (value < static_cast<double> (range.start))
            value = static_cast<double> (range.start);

        // The edge rule may move it less, or not at all; an unchanged value is
        // still one gesture, which the edit history drops.
        parameter.beginChangeGesture();
        parameters.setEdge (index, static_cast<float> (value));
        parameter.endChangeGesture();
    }

    // Accepted or not, the field shows what the store holds, ready to type over.
    showStoredValue();
    selectAll();
}

void EdgeField::handleEscapeKey()
{
    showStoredValue();
    // Editing ends, but the keyboard stays with the editor, so Ctrl+Z still undoes.
    giveFocusToPanel (*this);
}

void EdgeField::handleFocusLost()
{
    showStoredValue();
}

} // namespace selvarin::ui
