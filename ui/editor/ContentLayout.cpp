// The panel's geometry: one integer layout from its size, the children's
// bounds within it, and the fixed captions, panels and footer it paints.
#include "editor/EditorContent.h"

using selvarin::ui::Theme;
using selvarin::ui::useFont;

// The 132 px columns sit 20 px in from each side, and the centre runs from x 164 to w - 164. At
// the default 1280 x 820, d = 952 and s = (768 * 55) / 100 = 422, so shape spans 164..586, solo
// 606..952 and mix 972..1116, the centre's right edge.
SelvarinAudioProcessorEditor::Content::Layout SelvarinAudioProcessorEditor::Content::computeLayout (int w, int h)
{
    const int d = w - 328;                    // centre width between the two columns
    const int s = ((w - 512) * 55) / 100;     // shape box: 55 % of what the mix box and gaps leave

    Layout l;
    // Both columns and the centre end 34 px above the bottom.
    l.inputColumn = { 20, 114, 132, h - 148 };
    l.outputColumn = { w - 152, 114, 132, h - 148 };
    l.centre = { 164, 114, d, h - 148 };
    l.shapeBox = { 164, 114, s, 86 };
    // Solo starts 20 px after shape and takes what shape leaves of w - 512, so the three top boxes
    // always end together at the centre's right edge.
    l.soloBox = { s + 184, 114, w - 512 - s, 86 };
    l.mixBox = { w - 308, 114, 144, 86 };
    l.spectrumHeader = { 164, 210, d, 24 };
    // The spectrum ends at h - 260 (326 px tall at h = 820); the 66 px down to the bands at h -
    // 194 hold the edge fields.
    l.spectrumArea = { 164, 234, d, h - 494 };
    // Quarters by truncated division, so the last band takes the remainder.
    for (int j = 0; j < 4; ++j)
        l.bands[static_cast<size_t> (j)] = { 164 + (j * d) / 4, h - 194, ((j + 1) * d) / 4 - (j * d) / 4 - 8, 158 };
    // Bands tile the centre with 8 px gaps: d = 950 gives starts 0, 237, 475, 712 and widths 229,
    // 230, 229, 230.
    return l;
}

// Recomputes the layout from the current size instead of storing it, so paint() works from the
// same regions.
void SelvarinAudioProcessorEditor::Content::resized()
{
    const int w = getWidth();
    const auto l = computeLayout (w, getHeight());
    const auto& in = l.inputColumn;
    const auto& out = l.outputColumn;

    // Slider and meter share the 132 px column. The slider ends at the column's bottom - 48, which
    // leaves room for the GAIN caption painted below it.
    inputGainSlider.setBounds (in.getX() + 2, in.getY() + 68, 68, in.getHeight() - 116);
    inputMeter.setBounds (in.getX() + 74, in.getY() + 42, 56, in.getHeight() - 52);
    outputGainSlider.setBounds (out.getX() + 2, out.getY() + 68, 68, out.getHeight() - 116);
    outputMeter.setBounds (out.getX() + 74, out.getY() + 42, 56, out.getHeight() - 52);

    // Knob and label are both centred on y 171: 142 + 58 / 2 and 159 + 24 / 2.
    mixSlider.setBounds (l.mixBox.getX(), 142, 58, 58);
    mixLabel.setBounds (l.mixBox.getX() + 64, 159, 58, 24);
    // Undo, Redo and the box run left to right with 8 px gaps: undo ends at w - 390, redo at w -
    // 318, and the box spans w - 310 to w - 20.
    presetBox.setBounds (w - 310, 37, 290, 30);
    undoButton.setBounds (w - 454, 37, 64, 30);
    redoButton.setBounds (w - 382, 37, 64, 30);

    // Five buttons with four 4 px gaps, hence the 16. At the default, the shape box's 422 px gives
    // 81 px per button.
    const int curveWidth = (l.shapeBox.getWidth() - 16) / 5;
    const int soloWidth = (l.soloBox.getWidth() - 16) / 5;
    const auto& centre = l.centre;
    for (size_t i = 0; i < 5; ++i)
    {
        const int n = static_cast<int> (i);
        curveButtons[i]->setBounds (l.shapeBox.getX() + n * (curveWidth + 4), 143, curveWidth, 57);
        soloButtons[i]->setBounds (l.soloBox.getX() + n * (soloWidth + 4), 153, soloWidth, 38);
        // Each field starts 32 px into its fifth of the centre, past the E caption that paint()
        // draws there. It is 40 px shorter than the fifth, which leaves 8 px before the next
        // caption. Field and caption are both centred on the spectrum's bottom + 34.
        edgeFields[i]->setBounds (centre.getX() + (n * centre.getWidth()) / 5 + 32, l.spectrumArea.getBottom() + 19,
                                  centre.getWidth() / 5 - 40, 30);
    }

    spectrum.setBounds (l.spectrumArea);
    const auto& header = l.spectrumHeader;
    // Input spans right - 174 to right - 99 and Output right - 94 to right - 10, so they sit 5 px
    // apart.
    inputTraceButton.setBounds (header.getRight() - 174, header.getY() + 2, 75, 20);
    outputTraceButton.setBounds (header.getRight() - 94, header.getY() + 2, 84, 20);

    for (size_t j = 0; j < 4; ++j)
    {
        const auto& b = l.bands[j];
        // Drive takes the left half and Level the right, each inset 6 px on its outer side, and
        // both end 4 px above the band's bottom.
        driveSliders[j].setBounds (b.getX() + 6, b.getY() + 50, b.getWidth() / 2 - 6, 104);
        levelSliders[j].setBounds (b.getX() + b.getWidth() / 2, b.getY() + 50, b.getWidth() / 2 - 6, 104);
        bypassButtons[j].setBounds (b.getRight() - 76, b.getY() + 10, 66, 24);
    }
}

// Paints only what the children leave: background, title, footer, column and band panels and every
// caption, placed from the same layout as resized().
void SelvarinAudioProcessorEditor::Content::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto l = computeLayout (w, h);
    // Captions that do not fit their box are clipped with an ellipsis.
    const auto text = [&g] (const juce::String& s, int x, int y, int width, int height, juce::Justification j) {
        g.drawText (s, x, y, width, height, j, true);
    };
    const auto left = juce::Justification (juce::Justification::centredLeft);
    const auto centred = juce::Justification (juce::Justification::centred);

    g.fillAll (Theme::background);

    g.setColour (Theme::ink);
    useFont (g, 30.0f, true);
    text ("Kestrin", 20, 18, 170, 40, left);
    g.setColour (Theme::muted);
    useFont (g, 11.0f, false);
    text ("FOUR BANDS / FIVE CURVES", 22, 62, 320, 18, left);
    useFont (g, 10.0f, false);
    text ("FACTORY PRESET", w - 310, 16, 280, 16, left);

    g.setColour (Theme::line);
    // The rule at y 98 separates the title area from the row of boxes, which starts at y 114.
    g.drawHorizontalLine (98, 20.0f, static_cast<float> (w - 20));

    g.setColour (Theme::panel);
    g.fillRoundedRectangle (l.inputColumn.toFloat(), 5.0f);
    g.fillRoundedRectangle (l.outputColumn.toFloat(), 5.0f);

    g.setColour (Theme::ink);
    useFont (g, 12.0f, true);
    text ("INPUT", l.inputColumn.getX(), l.inputColumn.getY(), l.inputColumn.getWidth(), 36, centred);
    text ("OUTPUT", l.outputColumn.getX(), l.outputColumn.getY(), l.outputColumn.getWidth(), 36, centred);

    useFont (g, 10.0f, true);
    g.setColour (Theme::muted);
    // GAIN fills the gap between the slider's bottom and the column's bottom, at the slider's x
    // and width.
    for (const auto* column : { &l.inputColumn, &l.outputColumn })
        text ("GAIN", column->getX() + 2, column->getBottom() - 42, 68, 18, centred);

    text ("SHAPE", l.shapeBox.getX(), 117, 65, 18, left);
    useFont (g, 10.0f, false);
    text ("Input to output", l.shapeBox.getX() + 65, 117, 150, 18, left);
    useFont (g, 10.0f, true);
    text ("SOLO BAND", l.soloBox.getX(), 117, l.soloBox.getWidth(), 18, left);
    text ("Global Wet / Dry", l.mixBox.getX(), 117, l.mixBox.getWidth(), 18, left);

    const auto& header = l.spectrumHeader;
    g.setColour (Theme::graph);
    g.fillRect (header);
    g.setColour (Theme::muted);
    useFont (g, 10.0f, true);
    // jmax keeps the width from going negative in a header narrower than its 24 px of padding.
    text ("SPECTRUM", header.getX() + 12, header.getY(), juce::jmax (header.getWidth() - 24, 0),
          juce::jmax (header.getHeight(), 0), left);

    const auto& centre = l.centre;
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (Theme::muted);
        useFont (g, 11.0f, true);
        // Uses the same fifths that resized() gives the edge fields, in the 32 px each field
        // leaves free on its left.
        text ("E" + juce::String (i + 1), centre.getX() + (i * centre.getWidth()) / 5, l.spectrumArea.getBottom() + 24,
              32, 20, centred);
    }

    for (size_t j = 0; j < 4; ++j)
    {
        const auto& b = l.bands[j];
        const auto colour = Theme::bandColours[j];
        g.setColour (Theme::panel);
        g.fillRoundedRectangle (b.toFloat(), 4.0f);
        g.setColour (colour);
        // A 3 x 16 stripe in the band's colour marks the panel beside its title.
        g.fillRect (b.getX() + 12, b.getY() + 14, 3, 16);
        useFont (g, 12.0f, true);
        text ("BAND " + juce::String (static_cast<int> (j) + 1), b.getX() + 24, b.getY() + 12, b.getWidth() - 30, 20,
              left);
        useFont (g, 10.0f, false);
        g.setColour (Theme::muted);
        text ("DRIVE", b.getX(), b.getY() + 37, b.getWidth() / 2, 17, centred);
        text ("LEVEL", b.getX() + b.getWidth() / 2, b.getY() + 37, b.getWidth() / 2, 17, centred);
    }

    g.setColour (Theme::muted);
    useFont (g, 10.0f, false);
    text (juce::String ("Kestrin  /  ") + "0.3.0", 20, h - 25, 180, 16, left);
    // Right-aligned across the centre's span, from x 164 to w - 164.
    text ("Regions follow edges  /  Dashed: Drive  /  Solid: Level", 164, h - 25, w - 328, 16,
          juce::Justification (juce::Justification::centredRight));
}
