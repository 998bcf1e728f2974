// The panel's integer layout and its children's bounds at the default size, the
// limits and one size that makes the truncating divisions uneven.
#include "PanelRig.h"

#include "../support/UiArtefacts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Content = SelvarinAudioProcessorEditor::Content;
using Rect = juce::Rectangle<int>;
using kestrin::testing::PanelRig;

TEST (PanelLayout, RegionsAtKnownSizes)
{
    struct Row
    {
        int w, h;
        int shapeWidth;
        Rect soloBox;
        int mixX;
        Rect spectrumArea;
        int bandY;
        std::array<int, 4> bandX, bandWidth;
    };
    const Row rows[] = {
        { 1280, 820, 422, { 606, 114, 346, 86 }, 972, { 164, 234, 952, 326 }, 626,
          { 164, 402, 640, 878 }, { 230, 230, 230, 230 } },
        { 1100, 760, 323, { 507, 114, 265, 86 }, 792, { 164, 234, 772, 266 }, 566,
          { 164, 357, 550, 743 }, { 185, 185, 185, 185 } },
        { 1101, 761, 323, { 507, 114, 266, 86 }, 793, { 164, 234, 773, 267 }, 567,
          { 164, 357, 550, 743 }, { 185, 185, 185, 186 } },
        { 1600, 1100, 598, { 782, 114, 490, 86 }, 1292, { 164, 234, 1272, 606 }, 906,
          { 164, 482, 800, 1118 }, { 310, 310, 310, 310 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.w) + " x " + juce::String (r.h));
        // computeLayout is called without building any component, so these rows check the integer
        // arithmetic alone, at the default size, both limits, and 1101 x 761, where truncating
        // divisions leave a remainder.
        const auto l = Content::computeLayout (r.w, r.h);
        // The side columns and centre keep fixed margins, so only width and height vary: at 820
        // high the column height is 820 - 148 = 672, ending at y 786.
        EXPECT_EQ (l.inputColumn, Rect (20, 114, 132, r.h - 148));
        EXPECT_EQ (l.outputColumn, Rect (r.w - 152, 114, 132, r.h - 148));
        EXPECT_EQ (l.centre, Rect (164, 114, r.w - 328, r.h - 148));
        EXPECT_EQ (l.shapeBox, Rect (164, 114, r.shapeWidth, 86));
        // The centre width less the 144 px mix box and two 20 px gaps is split between shape and
        // solo. At 1280 that leaves 768 = 422 + 346, so solo starts at 164 + 422 + 20 = 606 and
        // mix at 972. At 1101 the extra pixel goes to solo (266), not shape (323).
        EXPECT_EQ (l.soloBox, r.soloBox);
        EXPECT_EQ (l.mixBox, Rect (r.mixX, 114, 144, 86));
        EXPECT_EQ (l.spectrumHeader, Rect (164, 210, r.w - 328, 24));
        // In every row the spectrum area is h - 494 high (326 at 820), starting at 234, right
        // under the 24 px header at 210.
        EXPECT_EQ (l.spectrumArea, r.spectrumArea);
        // Band width is the centre width less four 8 px gaps, divided by four. The last band takes
        // the remainder: at 1101, 773 - 32 = 741 gives 185, 185, 185, 186. Each band ends 2 px
        // above the centre's bottom (626 + 158 = 784 against 786).
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ (l.bands[j], Rect (r.bandX[j], r.bandY, r.bandWidth[j], 158)) << "band " << j;
        // The mix box ends where the centre does; the last band too, 8 px short.
        EXPECT_EQ (l.mixBox.getRight(), l.centre.getRight());
        EXPECT_EQ (l.bands[3].getRight() + 8, l.centre.getRight());
    }
}

TEST (PanelLayout, EveryRegionIsNonEmptyWithinTheLimits)
{
    // Stepping by 7 the widths run 1100, 1107 … 1597. The heights mix odd and even values, so
    // remainders of both parities reach every region.
    for (int w = 1100; w <= 1600; w += 7)
        for (int h : { 760, 761, 899, 1100 })
        {
            const auto l = Content::computeLayout (w, h);
            for (const auto& r : { l.inputColumn, l.outputColumn, l.centre, l.shapeBox, l.soloBox, l.mixBox,
                                   l.spectrumHeader, l.spectrumArea, l.bands[0], l.bands[1], l.bands[2], l.bands[3] })
                EXPECT_FALSE (r.isEmpty()) << w << " x " << h;
            // Solo box starts 20 px after the shape box and ends 20 px before the mix box.
            EXPECT_EQ (l.soloBox.getX(), l.shapeBox.getRight() + 20);
            EXPECT_EQ (l.soloBox.getRight() + 20, l.mixBox.getX());
        }
}

TEST (PanelLayout, ChildBoundsAtTheDefaultSize)
{
    PanelRig rig;
    // A fresh rig must already sit at the default size, or every bound below would be off.
    ASSERT_EQ (rig.editor->getWidth(), 1280);
    ASSERT_EQ (rig.editor->getHeight(), 820);
    auto& c = rig.content();
    EXPECT_EQ (c.getBounds(), Rect (0, 0, 1280, 820));

    using P = ContentProbe;
    // For per-band controls, only bands 0 and 3 are listed: the first and last bound the row.
    const struct { const char* name; juce::Component& child; Rect bounds; } rows[] = {
        { "input gain", P::inputGain (c), { 22, 182, 68, 556 } },
        { "input meter", P::inputMeter (c), { 94, 156, 56, 620 } },
        { "output gain", P::outputGain (c), { 1130, 182, 68, 556 } },
        { "output meter", P::outputMeter (c), { 1202, 156, 56, 620 } },
        { "mix", P::mix (c), { 972, 142, 58, 58 } },
        { "mix label", P::mixLabel (c), { 1036, 159, 58, 24 } },
        { "preset box", P::presetBox (c), { 970, 37, 290, 30 } },
        { "undo", P::undoButton (c), { 826, 37, 64, 30 } },
        { "redo", P::redoButton (c), { 898, 37, 64, 30 } },
        { "spectrum", P::spectrum (c), { 164, 234, 952, 326 } },
        { "input trace", P::inputTrace (c), { 942, 212, 75, 20 } },
        { "output trace", P::outputTrace (c), { 1022, 212, 84, 20 } },
        { "drive 0", P::drive (c, 0), { 170, 676, 109, 104 } },
        { "level 0", P::level (c, 0), { 279, 676, 109, 104 } },
        { "bypass 0", P::bypass (c, 0), { 318, 636, 66, 24 } },
        { "drive 3", P::drive (c, 3), { 884, 676, 109, 104 } },
        { "level 3", P::level (c, 3), { 993, 676, 109, 104 } },
        { "bypass 3", P::bypass (c, 3), { 1032, 636, 66, 24 } },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.child.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (row.child.getParentComponent(), &c) << row.name;
        EXPECT_TRUE (row.child.isVisible()) << row.name;
    }

    // Edge fields step 190 px except once, 576 to 767, where truncation leaves the extra pixel.
    const int edgeX[] = { 196, 386, 576, 767, 957 };
    for (size_t i = 0; i < 5; ++i)
    {
        const int n = static_cast<int> (i);
        // Curve buttons step 85 px at width 81 from the shape box's left. Solo buttons step 70 px
        // from the solo box's x of 606.
        EXPECT_EQ (P::curve (c, i).getBounds(), Rect (164 + 85 * n, 143, 81, 57)) << i;
        EXPECT_EQ (P::solo (c, i).getBounds(), Rect (606 + 70 * n, 153, 66, 38)) << i;
        EXPECT_EQ (P::edge (c, i).getBounds(), Rect (edgeX[i], 579, 150, 30)) << i;
    }
}

TEST (PanelLayout, ChildrenFollowTheWindowSize)
{
    PanelRig rig;
    auto& c = rig.content();
    using P = ContentProbe;
    // The step of curve buttons follows the shape width: 323 gives 65, 422 gives 85, 598 gives
    // 120. The preset box keeps 290 px and sits at w - 310. The last row returns to 1280 x 820, so
    // the children must come back after shrinking and growing.
    const struct { int w, h; Rect spectrum, lastBand, lastCurve, lastEdge, preset; } rows[] = {
        // lastBand: drive slider of band 3; lastCurve: curve button 4; lastEdge: edge field 4.
        { 1100, 760, { 164, 234, 772, 266 }, { 749, 616, 86, 104 }, { 164 + 4 * 65, 143, 61, 57 },
          { 164 + 617 + 32, 519, 114, 30 }, { 790, 37, 290, 30 } },
        { 1101, 761, { 164, 234, 773, 267 }, { 749, 617, 87, 104 }, { 164 + 4 * 65, 143, 61, 57 },
          { 164 + 618 + 32, 520, 114, 30 }, { 791, 37, 290, 30 } },
        { 1600, 1100, { 164, 234, 1272, 606 }, { 1124, 956, 149, 104 }, { 164 + 4 * 120, 143, 116, 57 },
          { 164 + 1017 + 32, 859, 214, 30 }, { 1290, 37, 290, 30 } },
        { 1280, 820, { 164, 234, 952, 326 }, { 884, 676, 109, 104 }, { 164 + 4 * 85, 143, 81, 57 },
          { 957, 579, 150, 30 }, { 970, 37, 290, 30 } },
    };
    for (const auto& r : rows)
    {
        // One rig is resized in turn, so each row also checks that a resize from the previous size
        // relays every child.
        rig.editor->setSize (r.w, r.h);
        SCOPED_TRACE (juce::String (r.w) + " x " + juce::String (r.h));
        EXPECT_EQ (c.getBounds(), Rect (0, 0, r.w, r.h));
        EXPECT_EQ (P::spectrum (c).getBounds(), r.spectrum);
        EXPECT_EQ (P::drive (c, 3).getBounds(), r.lastBand);
        EXPECT_EQ (P::curve (c, 4).getBounds(), r.lastCurve);
        EXPECT_EQ (P::edge (c, 4).getBounds(), r.lastEdge);
        EXPECT_EQ (P::presetBox (c).getBounds(), r.preset);
    }
}

TEST (PanelLayout, WindowIsResizableWithinItsLimits)
{
    PanelRig rig;
    auto& e = *rig.editor;
    EXPECT_TRUE (e.isResizable());
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1100);
    EXPECT_EQ (constrainer->getMinimumHeight(), 760);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1100);
    // A ratio of 0.0 means no fixed aspect ratio, so width and height resize independently within
    // the limits.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 0.0);
}
TEST (PanelLayout, AWindowOutsideTheLimitsKeepsThePanelWithinThem)
{
    // Some hosts ignore the limits. The panel keeps to them, at the top-left:
    // beyond them the window shows background, below them its top-left part,
    // with every handle where the panel's own size puts it.
    using P = ContentProbe;
    // The spectrum's children are collected in child order, so two rigs compare position by
    // position.
    const auto handlePositions = [] (PanelRig& rig) {
        std::vector<juce::Point<int>> positions;
        auto& spectrum = P::spectrum (rig.content());
        for (int i = 0; i < spectrum.getNumChildComponents(); ++i)
            positions.push_back (spectrum.getChildComponent (i)->getPosition());
        return positions;
    };

    // Each dimension is clamped on its own: 1700 x 700 gives a panel 1600 wide but 760 high, and
    // 900 x 1150 gives 1100 x 1100.
    const struct { int w, h; Rect panel; } rows[] = {
        { 1900, 1200, { 0, 0, 1600, 1100 } },
        { 1000, 600, { 0, 0, 1100, 760 } },
        { 1700, 700, { 0, 0, 1600, 760 } },
        { 900, 1150, { 0, 0, 1100, 1100 } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.w) + " x " + juce::String (r.h));
        PanelRig rig;
        rig.editor->setSize (1600, 1100); // a larger layout first, as a user's drag would leave it
        rig.editor->setSize (r.w, r.h);
        EXPECT_EQ (rig.editor->getWidth(), r.w);
        EXPECT_EQ (rig.content().getBounds(), r.panel);

        // A second rig built at the clamped size gives the positions the panel's own size puts
        // handles at; a mismatch means the clamped layout kept something from the window size.
        PanelRig reference;
        reference.editor->setSize (r.panel.getWidth(), r.panel.getHeight());
        EXPECT_EQ (handlePositions (rig), handlePositions (reference));

        const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
        // Background is checked only where the window is wider than the panel: near the top right
        // and 5 px right of the panel at mid-height.
        if (r.w > r.panel.getWidth())
        {
            EXPECT_EQ (image.getPixelAt (r.w - 40, 20), selvarin::ui::Theme::background);
            EXPECT_EQ (image.getPixelAt (r.panel.getRight() + 5, r.h / 2), selvarin::ui::Theme::background);
        }
        // Only the widest row saves a snapshot, so one image shows the background beyond both
        // limits.
        if (r.w == 1900)
            selvarin::ui::testing::saveArtefact (image, "editor-beyond-limits");
    }
}
} // namespace
