// The drag handles: where they are placed for given settings (positions worked
// out by hand for the 952 x 326 display), and that a drag, an arrow key or a
// double-click stores the right value inside exactly one change gesture.
#include "SpectrumFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace spectrumtest;

namespace
{
using Handle = SpectrumComponent::Handle;

// The edge frequencies each edit row is reset to before it runs; the "E3 double-click" row expects
// defaultEdges[2] back, and the layout rows use the whole set as their starting point.
constexpr std::array<float, 5> defaultEdges { 25.0f, 136.24078369140625f, 742.4620361328125f,
                                              4046.14453125f, 22049.998046875f };

/** Counts the change gestures that begin and end on every parameter. */
struct GestureCounter final : juce::AudioProcessorParameter::Listener
{
    // Registers on every parameter in params.params, so a gesture opened on any of them is seen.
    // The destructor removes the same listeners, so a counter made inside one loop pass leaves
    // nothing behind for the next.
    explicit GestureCounter (selvarin::Parameters& p) : params (p)
    {
        for (auto* param : params.params)
            param->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* param : params.params)
            param->removeListener (this);
    }

    // Value changes are ignored; only the begin and end of change gestures are tallied.
    void parameterValueChanged (int, float) override {}

    // The callback's index goes straight into the arrays, so parameter indices are taken to lie in
    // 0 to numParameters - 1. For example, one drag on D1 leaves begun and ended both at 1 for the
    // index of "pre0".
    void parameterGestureChanged (int index, bool starting) override
    {
        (starting ? begun : ended)[(size_t) index]++;
    }

    // Sums one of the two tallies over all parameters. The edit tests compare this total with the
    // expected gesture count to show that no other parameter opened a gesture.
    int total (const std::array<int, selvarin::numParameters>& counts) const
    {
        int n = 0;
        for (auto c : counts)
            n += c;
        return n;
    }

    selvarin::Parameters& params;
    std::array<int, selvarin::numParameters> begun {}, ended {};
};

// Calls the base SetUp first, so the feed is prepared and an editor is counted as open before the
// display is built.
struct HandleTest : SpectrumTest
{
    void SetUp() override
    {
        SpectrumTest::SetUp();
        makeSpectrum();
    }

    selvarin::PhysicalParameter& param (const juce::String& id) { return processor.params.getParameter (id); }

    /** Writes raw values, bypassing the edge rule, so layouts can be set up exactly. */
    void setRaw (const juce::String& id, float v) { param (id).setPhysicalValue (v); }

    void setEdges (const std::array<float, 5>& edges)
    {
        for (int e = 0; e < 5; ++e)
            setRaw ("edge" + juce::String (e), edges[(size_t) e]);
    }

    // The tests treat child 0 to 4 as the edge handles E1 to E5, and child 5 to 12 as band handles
    // in the order D1 L1 D2 L2 D3 L3 D4 L4. The reference dynamic_cast throws std::bad_cast if a
    // child there is not a Handle.
    Handle& handle (int index) { return dynamic_cast<Handle&> (*spectrum->getChildComponent (index)); }

    // Reads the centre in the display's own coordinates, the same frame as the hand-worked
    // positions. The mouse helpers work in screen coordinates instead.
    juce::Point<int> centre (int index) { return handle (index).getBounds().getCentre(); }

    /** A mouse event on h whose screen position is the given one. */
    static juce::MouseEvent mouseAt (Handle& h, juce::Point<int> screen, int clicks = 1)
    {
        // Converts the screen point into h's local frame. The same point is also passed as the
        // mouse-down position, with no modifiers and mouseWasDragged left false.
        const auto local = (screen - h.getScreenPosition()).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &h, &h, juce::Time(), local, juce::Time(),
                                 clicks, false);
    }

    /** Presses on h's centre, moves through each offset in turn and (unless held) releases. */
    void drag (int index, std::initializer_list<juce::Point<int>> offsets, bool release = true)
    {
        // Every offset is measured from the press point, not from the previous move: { 200, 0 }
        // then { 0, 0 } goes out and comes back to the start. When releasing, the list must not be
        // empty, because the release reuses its last offset.
        auto& h = handle (index);
        const auto start = h.getScreenBounds().getCentre();
        h.mouseDown (mouseAt (h, start));

        for (auto offset : offsets)
            h.mouseDrag (mouseAt (h, start + offset));

        if (release)
            h.mouseUp (mouseAt (h, start + *(offsets.end() - 1)));
    }

    // Follows the event order of a real double-click: a full single click, then a second press
    // with a click count of 2, mouseDoubleClick, and the release. This gives two press/release
    // pairs, which is why double-click rows expect two gestures.
    void doubleClick (int index)
    {
        auto& h = handle (index);
        const auto at = h.getScreenBounds().getCentre();
        h.mouseDown (mouseAt (h, at));
        h.mouseUp (mouseAt (h, at));
        h.mouseDown (mouseAt (h, at, 2));
        h.mouseDoubleClick (mouseAt (h, at, 2));
        h.mouseUp (mouseAt (h, at, 2));
    }
};

// Each row writes all five edges and all eight gains, so no value carries over from the row
// before. Rows that give drive or level as {} set those gains to 0.
TEST_F (HandleTest, LayoutMatchesHandWorkedPositions)
{
    using P = juce::Point<int>;
    const struct
    {
        const char* name;
        std::array<float, 5> edges;
        std::array<float, 4> drive, level;
        std::array<P, 5> edgeCentres;
        // Index j here is checked against child 5 + j.
        std::array<P, 8> bandCentres; // D1 L1 D2 L2 D3 L3 D4 L4
    } rows[] = {
        { "defaults: E5 held 16 px inside, band handles on their ideal points",
          defaultEdges, {}, {},
          {{ { 71, 27 }, { 278, 27 }, { 484, 27 }, { 691, 27 }, { 892, 27 } }},
          {{ { 137, 178 }, { 212, 178 }, { 344, 178 }, { 418, 178 },
             { 551, 178 }, { 625, 178 }, { 757, 178 }, { 832, 178 } }} },
        { "equal edges: 34 px apart, lower index left; L2 dodges D3 leftwards",
          { 25.0f, 742.4620361328125f, 742.4620361328125f, 4046.14453125f, 22049.998046875f }, {}, {},
          {{ { 71, 27 }, { 484, 27 }, { 518, 27 }, { 691, 27 }, { 892, 27 } }},
          {{ { 203, 178 }, { 352, 178 }, { 484, 178 }, { 436, 177 },
             { 551, 178 }, { 625, 178 }, { 757, 178 }, { 832, 178 } }} },
        { "all edges at the top: piled up leftwards; band handles spread over the grid",
          { 22049.998f, 22049.998f, 22049.998f, 22049.998f, 22049.998f }, {}, {},
          {{ { 756, 27 }, { 790, 27 }, { 824, 27 }, { 858, 27 }, { 892, 27 } }},
          {{ { 890, 178 }, { 878, 211 }, { 878, 143 }, { 844, 177 },
             { 844, 211 }, { 844, 143 }, { 810, 177 }, { 878, 245 } }} },
        { "gains at the axis ends: clamped 18 px inside the plot",
          defaultEdges, { 24.0f, 0.0f, 0.0f, -24.0f }, { 0.0f, 12.0f, 0.0f, 0.0f },
          {{ { 71, 27 }, { 278, 27 }, { 484, 27 }, { 691, 27 }, { 892, 27 } }},
          {{ { 137, 75 }, { 212, 178 }, { 344, 178 }, { 418, 117 },
             { 551, 178 }, { 625, 178 }, { 757, 280 }, { 832, 178 } }} },
        { "narrow band at equal gains: L1 takes the cheapest free grid point",
          { 100.0f, 120.0f, 742.4620361328125f, 4046.14453125f, 22049.998046875f }, {}, {},
          {{ { 240, 27 }, { 274, 27 }, { 484, 27 }, { 691, 27 }, { 892, 27 } }},
          {{ { 247, 178 }, { 300, 177 }, { 333, 178 }, { 413, 178 },
             { 551, 178 }, { 625, 178 }, { 757, 178 }, { 832, 178 } }} },
        { "three narrow bands: a vertical step costs twice a horizontal one",
          { 1000.0f, 1100.0f, 1210.0f, 4046.14453125f, 22049.998046875f },
          { 6.0f, 6.0f, 0.0f, 0.0f }, { 6.0f, 6.0f, 0.0f, 0.0f },
          {{ { 521, 27 }, { 555, 27 }, { 589, 27 }, { 691, 27 }, { 892, 27 } }},
          {{ { 524, 147 }, { 572, 143 }, { 504, 177 }, { 572, 177 },
             { 606, 177 }, { 644, 178 }, { 757, 178 }, { 832, 178 } }} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setEdges (row.edges);
        for (int b = 0; b < 4; ++b)
        {
            setRaw ("pre" + juce::String (b), row.drive[(size_t) b]);
            setRaw ("post" + juce::String (b), row.level[(size_t) b]);
        }

        spectrum->layoutHandles();

        for (int e = 0; e < 5; ++e)
            EXPECT_EQ (centre (e), row.edgeCentres[(size_t) e]) << "E" << e + 1;
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ (centre (5 + j), row.bandCentres[(size_t) j]) << "band handle " << j;
    }

    // The last row's anchors are the ideal points; the clamped row's show the true gain.
    setRaw ("pre0", 24.0f);
    setRaw ("pre3", -24.0f);
    spectrum->layoutHandles();
    // Anchor 0 belongs to D1 and anchor 6 to D4. The anchors sit at y 57 and 298, beyond the 18 px
    // inset, while D1's disc stays clamped at y 75.
    EXPECT_NEAR (Probe::anchor (*spectrum, 0).y, 57.0f, 1e-4f);
    EXPECT_NEAR (Probe::anchor (*spectrum, 6).y, 298.0f, 1e-4f);
    EXPECT_EQ (centre (5).y, 75);
}

// Records all 13 centres at the full size, then changes a gain, an edge and a bypass through
// setRaw. At both small sizes the centres must stay exactly where they were.
TEST_F (HandleTest, SmallPlotKeepsPositionsAndBypassDimsOnlyDrive)
{
    spectrum->layoutHandles();
    std::array<juce::Point<int>, 13> before;
    for (int i = 0; i < 13; ++i)
        before[(size_t) i] = centre (i);

    setRaw ("pre1", 12.0f);
    setRaw ("edge2", 1000.0f);
    setRaw ("bypass1", 1.0f);

    for (auto size : { juce::Point<int> (257, 400), juce::Point<int> (952, 164) }) // plot 169 wide, 79 high
    {
        spectrum->setSize (size.x, size.y);
        spectrum->update (0.0f);
        for (int i = 0; i < 13; ++i)
            EXPECT_EQ (centre (i), before[(size_t) i]) << size.x << " x " << size.y << ", handle " << i;
    }

    // Handle 7 is D2, the drive of band 1. Bypassing that band dims only D2 to 0.4; L2 at index 8
    // stays fully opaque.
    for (int i = 0; i < 13; ++i)
        EXPECT_FLOAT_EQ (handle (i).getAlpha(), i == 7 ? 0.4f : 1.0f) << i;

    spectrum->setSize (952, 326);
    // Back at full size the layout is redone, so D2 moves to reflect pre1 = 12. Its alpha returns
    // to 1 only after update() has seen the bypass cleared.
    EXPECT_NE (centre (7), before[7]);
    setRaw ("bypass1", 0.0f);
    spectrum->update (0.0f);
    EXPECT_FLOAT_EQ (handle (7).getAlpha(), 1.0f);
}

// The rows' expected values show the scales involved. A vertical drag moves a gain by 48 dB per
// 241 px, so 120 px up gives 120 * 48 / 241 = 23.9004 dB. An arrow key moves an edge by a factor
// of 1.01 (742.462 * 1.01 = 749.887) and a gain by 0.1 dB.
TEST_F (HandleTest, EachEditStoresItsValueInOneGesture)
{
    enum class Action { drag, key, doubleClick };
    const auto up = juce::KeyPress (juce::KeyPress::upKey);
    const auto down = juce::KeyPress (juce::KeyPress::downKey);
    const auto left = juce::KeyPress (juce::KeyPress::leftKey);
    const auto right = juce::KeyPress (juce::KeyPress::rightKey);

    const struct
    {
        const char* name;
        int handle;
        const char* id;
        float before;
        Action action;
        std::initializer_list<juce::Point<int>> path; // drag offsets
        juce::KeyPress key;
        float expected;
        // One gesture for a drag or a key press, two for a double-click (see doubleClick).
        int gestures;
    } rows[] = {
        { "E3 right 100 px (via 30 px)", 2, "edge2", 742.4620361328125f, Action::drag,
          { { 30, 5 }, { 100, -7 } }, {}, 1686.7898f, 1 },
        { "E3 right by the plot width: x1200, held half an octave below E4", 2, "edge2",
          742.4620361328125f, Action::drag, { { 864, 0 } }, {}, 2861.0562f, 1 },
        { "E3 back to where it started", 2, "edge2", 742.4620361328125f, Action::drag,
          { { 200, 0 }, { 0, 0 } }, {}, 742.4620361328125f, 1 },
        { "D1 up 120 px", 5, "pre0", 0.0f, Action::drag, { { 3, -120 } }, {}, 23.900415f, 1 },
        { "D1 up by the plot height: snapped to +24", 5, "pre0", 0.0f, Action::drag,
          { { 0, -241 } }, {}, 24.0f, 1 },
        { "L2 down by the plot height: snapped to -12", 8, "post1", 0.0f, Action::drag,
          { { 0, 241 } }, {}, -12.0f, 1 },
        { "D2 sideways only", 7, "pre1", 3.0f, Action::drag, { { 60, 0 } }, {}, 3.0f, 1 },
        { "E3 up arrow", 2, "edge2", 742.4620361328125f, Action::key, {}, up, 749.88666f, 1 },
        { "E3 right arrow", 2, "edge2", 742.4620361328125f, Action::key, {}, right, 749.88666f, 1 },
        { "E3 left arrow", 2, "edge2", 742.4620361328125f, Action::key, {}, left, 735.1109f, 1 },
        { "L1 up arrow", 6, "post0", 0.0f, Action::key, {}, up, 0.1f, 1 },
        { "D4 down arrow", 11, "pre3", -3.0f, Action::key, {}, down, -3.1f, 1 },
        { "D1 double-click: 0 dB (press, release, press, release)", 5, "pre0", 5.0f,
          Action::doubleClick, {}, {}, 0.0f, 2 },
        { "E3 double-click: the default", 2, "edge2", 1000.0f, Action::doubleClick, {}, {},
          742.4620361328125f, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        setEdges (defaultEdges);
        setRaw (row.id, row.before);
        spectrum->layoutHandles();
        // Snapshot taken after the row's starting value is written, so the only expected
        // difference is the edit itself.
        const auto others = processor.params.getCurrentSettings();

        // A new counter for each row, so every tally starts at zero.
        GestureCounter gestures (processor.params);
        const auto index = (int) param (row.id).getIndex();

        if (row.action == Action::drag)
            drag (row.handle, row.path);
        else if (row.action == Action::key)
            EXPECT_TRUE (handle (row.handle).keyPressed (row.key));
        else
            doubleClick (row.handle);

        // The tolerance is relative with an absolute floor of 1e-6, so rows that expect exactly 0
        // dB still get a nonzero margin.
        EXPECT_NEAR (param (row.id).getPhysicalValue(), row.expected, std::abs (row.expected) * 1e-6f + 1e-6f);
        EXPECT_EQ (gestures.begun[(size_t) index], row.gestures);
        EXPECT_EQ (gestures.ended[(size_t) index], row.gestures);
        // Compares the total over all parameters, not just this one, so a gesture opened on any
        // other parameter fails the row.
        EXPECT_EQ (gestures.total (gestures.begun), row.gestures) << "other parameters touched";

        // Only the edited value moved.
        auto after = processor.params.getCurrentSettings();
        auto expectedSettings = others;
        const auto raw = param (row.id).getPhysicalValue();
        // Maps the handle to its settings field. For example, handle 8 has offset 3, which is odd,
        // so it is level[3 / 2] = level[1] (L2, "post1"). The stored value is copied in so the
        // comparison can be exact.
        if (row.handle < 5)
            expectedSettings.edge[row.handle] = raw;
        else if ((row.handle - 5) % 2 == 0)
            expectedSettings.drive[(row.handle - 5) / 2] = raw;
        else
            expectedSettings.level[(row.handle - 5) / 2] = raw;
        EXPECT_TRUE (after == expectedSettings);
    }
}

// Arrows with Shift, Command or Alt, a letter, and Page Up must all return false, so the key
// passes on to the parents. Neither E3 nor D1 may change a value or open a gesture.
TEST_F (HandleTest, ModifiedArrowsAndOtherKeysPassOn)
{
    spectrum->layoutHandles();
    GestureCounter gestures (processor.params);

    const juce::KeyPress keys[] = {
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0 },
        { juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0 },
        { juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0 },
        { 'a', 0, 'a' },
        juce::KeyPress (juce::KeyPress::pageUpKey),
    };

    for (int h : { 2, 5 })
        for (const auto& key : keys)
            EXPECT_FALSE (handle (h).keyPressed (key)) << h << " " << key.getTextDescription();

    EXPECT_FLOAT_EQ (param ("edge2").getPhysicalValue(), defaultEdges[2]);
    EXPECT_FLOAT_EQ (param ("pre0").getPhysicalValue(), 0.0f);
    EXPECT_EQ (gestures.total (gestures.begun), 0);
}

// The arrow key and the double-click come while the mouse is still held. Both must fold into the
// open drag gesture rather than start their own.
TEST_F (HandleTest, KeysAndDoubleClickDuringADragJoinItsGesture)
{
    spectrum->layoutHandles();
    GestureCounter gestures (processor.params);

    auto& h = handle (5);
    const auto at = h.getScreenBounds().getCentre();
    h.mouseDown (mouseAt (h, at));
    h.mouseDrag (mouseAt (h, at + juce::Point<int> (0, -50)));
    EXPECT_TRUE (h.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    h.mouseDoubleClick (mouseAt (h, at, 2));
    const auto drive0 = param ("pre0").getIndex();
    // Checked before mouseUp: the gesture is still open here, and it ends only with the release.
    EXPECT_EQ (gestures.ended[drive0], 0);
    h.mouseUp (mouseAt (h, at));

    // The double-click's reset of D1 to 0 dB wins over the drag and the arrow step.
    EXPECT_FLOAT_EQ (param ("pre0").getPhysicalValue(), 0.0f);
    EXPECT_EQ (gestures.begun[drive0], 1);
    EXPECT_EQ (gestures.ended[drive0], 1);
}

// Destroying the display while L2 is held must close the open gesture, keep the dragged value, and
// leave exactly one undo entry.
TEST_F (HandleTest, ClosingDuringADragEndsTheGesture)
{
    spectrum->layoutHandles();
    GestureCounter gestures (processor.params);

    const auto level1 = param ("post1").getIndex();
    drag (8, { { 0, -40 } }, false);
    const auto held = param ("post1").getPhysicalValue();
    // 40 px up at 48 dB per 241 px gives 40 * 48 / 241, about 7.97 dB.
    EXPECT_NEAR (held, 40.0f * 48.0f / 241.0f, 1e-5f);
    EXPECT_EQ (gestures.begun[level1], 1);
    EXPECT_EQ (gestures.ended[level1], 0);

    spectrum.reset();

    EXPECT_EQ (gestures.ended[level1], 1);
    EXPECT_FLOAT_EQ (param ("post1").getPhysicalValue(), held);
    EXPECT_EQ (processor.history.undo.size(), 1u);
}

// Local points on D1. The rows fit a disc of radius 16 about (16, 16): (16, 0) and (32, 16) lie
// exactly at 16 and hit, (27, 27) lies at 15.56 and hits, while (28, 28) at 16.97 and (4, 5) at
// 16.28 miss.
TEST_F (HandleTest, ClickTargetIsTheDisc)
{
    const struct { int x, y; bool hit; } rows[] = {
        { 16, 16, true }, { 16, 0, true }, { 0, 16, true }, { 32, 16, true },
        { 27, 27, true }, { 28, 28, false }, { 0, 0, false }, { 31, 31, false }, { 4, 5, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (handle (5).hitTest (row.x, row.y), row.hit) << row.x << ", " << row.y;
}
} // namespace
