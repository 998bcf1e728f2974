// The handle set and its placement: edge handles spaced in a strip above the
// plot, band handles at their ideal points or the cheapest free grid point.
#include "spectrum/SpectrumComponent.h"

#include "controls/PanelFocus.h"
#include "theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace selvarin::ui
{
namespace
{
constexpr float edgeSpacing = 34.0f;
constexpr float edgeInset = 16.0f;
constexpr int edgeStripCentreY = 27;
constexpr float bandInset = 18.0f;
constexpr float gridStep = 34.0f;
// Just under gridStep, so two neighbouring grid points 34 px apart still count as free of each
// other, while a point closer than 33 px to a placed handle is refused.
constexpr float freeDistance = 33.0f;
// Below either size layoutHandles returns at once, leaving every handle and anchor where the last
// layout put it.
constexpr float minPlotWidth = 170.0f;
constexpr float minPlotHeight = 80.0f;

// Integer halves of the size: a 25 px wide component at x = 10 gives a centre x of 22, not 22.5.
juce::Point<float> centreOf (const juce::Component& c)
{
    const auto b = c.getBounds();
    return { (float) (b.getX() + b.getWidth() / 2), (float) (b.getY() + b.getHeight() / 2) };
}
} // namespace

void SpectrumComponent::createHandles()
{
    // Index order is the five edges, then drive and level alternating per band: j = 5 is "pre0"
    // (D1), j = 6 is "post0" (L1), j = 7 is "pre1" (D2).
    for (int j = 0; j < numHandles; ++j)
    {
        juce::String id, label;
        juce::Colour colour = Theme::muted;
        const bool edge = j < numEdgeHandles;

        if (edge)
        {
            id = "edge" + juce::String (j);
            label = "E" + juce::String (j + 1);
        }
        else
        {
            const int b = (j - numEdgeHandles) / 2;
            const bool drive = (j - numEdgeHandles) % 2 == 0;
            id = (drive ? "pre" : "post") + juce::String (b);
            label = (drive ? "D" : "L") + juce::String (b + 1);
            colour = Theme::bandColours[(size_t) b];
        }

        handles[(size_t) j] = std::make_unique<Handle> (*this, params.getParameter (id), label,
                                                        edge, (std::size_t) j, colour);
        addAndMakeVisible (*handles[(size_t) j]);
    }

    // The framework would hand a click on the plot to the first handle, whose arrow
    // keys move a value the user never picked; mouseDown gives it to the panel.
    setMouseClickGrabsKeyboardFocus (false);
}

void SpectrumComponent::mouseDown (const juce::MouseEvent&)
{
    giveFocusToPanel (*this);
}

void SpectrumComponent::resized()
{
    layoutHandles();
}

void SpectrumComponent::updateHandles()
{
    const auto settings = params.getCurrentSettings();

    // Only the even offsets, the drive handles at 5, 7, 9 and 11, take the 0.4 alpha of a bypassed
    // band.
    for (int b = 0; b < 4; ++b)
        handles[(size_t) (numEdgeHandles + 2 * b)]->setAlpha (settings.bypass[b] ? 0.4f : 1.0f);

    // The settings may have moved edges or gains since the last tick, so the placement is redone
    // every tick.
    layoutHandles();
}

void SpectrumComponent::layoutHandles()
{
    const auto plot = getPlotArea();
    if (plot.getWidth() < minPlotWidth || plot.getHeight() < minPlotHeight)
        return;

    const auto settings = params.getCurrentSettings();

    // Edge handles keep the order of their values, spaced at least 34 px apart
    // and pushed back leftwards from the right end when crowded there.
    struct EdgeSlot { float x; int edge; };
    std::array<EdgeSlot, numEdgeHandles> slots;

    for (int e = 0; e < numEdgeHandles; ++e)
        slots[(size_t) e] = { frequencyToX (settings.edge[e]), e };

    // Ties go to the lower edge index, so equal frequencies always give the same order.
    std::sort (slots.begin(), slots.end(), [] (const EdgeSlot& a, const EdgeSlot& b)
               { return a.x < b.x || (a.x == b.x && a.edge < b.edge); });

    std::array<float, numEdgeHandles> p;
    // Each position is its value's x pushed right to keep the spacing: with the plot at x = 44 and
    // edges at 100, 110 and 300, the first three land at 100, 134 and 300.
    p[0] = std::max (plot.getX() + edgeInset, slots[0].x);

    for (size_t k = 1; k < p.size(); ++k)
        p[k] = std::max (p[k - 1] + edgeSpacing, slots[k].x);

    // Pulling back from the right end keeps the spacing; because minPlotWidth exceeds 4 × 34 + 2 ×
    // 16 = 168, the first handle never ends up left of the inset.
    if (p[4] > plot.getRight() - edgeInset)
    {
        p[4] = plot.getRight() - edgeInset;

        for (int k = 3; k >= 0; --k)
            p[(size_t) k] = std::min (p[(size_t) k], p[(size_t) k + 1] - edgeSpacing);
    }

    // slots[k].edge maps the sorted rank back to the handle of that edge.
    for (size_t k = 0; k < p.size(); ++k)
        handles[(size_t) slots[k].edge]->setCentrePosition (juce::roundToInt (p[k]), edgeStripCentreY);

    // Band handles: each later one avoids every earlier one.
    std::array<juce::Point<float>, numBandHandles> placed;
    size_t numPlaced = 0;

    // Only band handles placed earlier in this layout are checked; the edge handles sit in their
    // own strip above the plot.
    const auto isFree = [&] (juce::Point<float> pt)
    {
        for (size_t i = 0; i < numPlaced; ++i)
            if (std::hypot (pt.x - placed[i].x, pt.y - placed[i].y) < freeDistance)
                return false;
        return true;
    };

    const float left = plot.getX() + bandInset, right = plot.getRight() - bandInset;
    const float top = plot.getY() + bandInset, bottom = plot.getBottom() - bandInset;

    for (int j = 0; j < numBandHandles; ++j)
    {
        const int b = j / 2;
        const bool drive = j % 2 == 0;

        const auto x0 = frequencyToX (settings.edge[b]);
        const auto x1 = frequencyToX (settings.edge[b + 1]);
        // The band's edges may be in either order; lo and hi make the span positive.
        const auto lo = std::min (x0, x1), hi = std::max (x0, x1);

        // Drive sits at 32 % and level at 68 % of the band's span: a band from x 100 to 200 puts
        // them at 132 and 168.
        const juce::Point<float> ideal (lo + (hi - lo) * (drive ? 0.32f : 0.68f),
                                        gainToY (drive ? settings.drive[b] : settings.level[b]));
        // The anchor keeps the unclamped ideal point, which drawHandleMarkers joins to the handle
        // when the two differ.
        anchors[(size_t) j] = ideal;

        const auto clampTo = [] (float v, float lower, float upper) { return v < lower ? lower : std::min (v, upper); };
        juce::Point<float> c (clampTo (ideal.x, left, right), clampTo (ideal.y, top, bottom));

        // A vertical displacement costs twice a horizontal one.
        const auto cost = [&] (juce::Point<float> pt)
        {
            const double dx = (double) (pt.x - ideal.x);
            const double dy = (double) (pt.y - ideal.y);
            return dx * dx + 2.0 * dy * dy;
        };

        // A taken clamped ideal starts at the largest cost, so any free grid point beats it; with
        // none free, the handle stays on the clamped ideal. For dx = 10 and dy = 10 the cost is
        // 100 + 200 = 300.
        double best = isFree (c) ? cost (c) : std::numeric_limits<double>::max();

        for (float y = top; y <= bottom; y += gridStep)
            for (float x = left; x <= right; x += gridStep)
            {
                const juce::Point<float> candidate (x, y);

                if (isFree (candidate))
                {
                    const auto candidateCost = cost (candidate);

                    if (candidateCost < best)
                    {
                        best = candidateCost;
                        c = candidate;
                    }
                }
            }

        // Placed in order of j, so every later band handle steers around the earlier ones.
        placed[numPlaced++] = c;
        handles[(size_t) (numEdgeHandles + j)]->setCentrePosition (juce::roundToInt (c.x), juce::roundToInt (c.y));
    }
}

void SpectrumComponent::drawHandleMarkers (juce::Graphics& g, juce::Rectangle<float> plot,
                                           const EngineSettings& settings) const
{
    g.setColour (Theme::muted.withAlpha (0.5f));

    for (int e = 0; e < numEdgeHandles; ++e)
    {
        const auto x = frequencyToX (settings.edge[e]);
        g.drawVerticalLine (juce::roundToInt (x), plot.getY(), plot.getBottom());

        const auto c = centreOf (*handles[(size_t) e]);
        // Joins the strip handle, from 16 px below its centre, to the top of its edge's vertical
        // line.
        g.drawLine (c.x, c.y + 16.0f, x, plot.getY(), 1.0f);
    }

    for (int j = 0; j < numBandHandles; ++j)
    {
        const auto anchor = anchors[(size_t) j];
        const auto c = centreOf (*handles[(size_t) (numEdgeHandles + j)]);

        // A handle within 3 px of its anchor draws no leader line or dot.
        if (std::hypot (anchor.x - c.x, anchor.y - c.y) > 3.0f)
        {
            g.setColour (Theme::bandColours[(size_t) (j / 2)].withAlpha (0.7f));
            g.drawLine (anchor.x, anchor.y, c.x, c.y, 1.0f);
            g.fillEllipse (anchor.x - 2.0f, anchor.y - 2.0f, 4.0f, 4.0f);
        }
    }
}

} // namespace selvarin::ui
