/*
 * Builds the plug-in's parameters from a fixed index table and applies edge edits and whole
 * programs to the shared ParameterStateStore. The constructor walks rowFor for each index, creates
 * a PhysicalParameter bound to that store slot, hands ownership to the processor and keeps a raw
 * pointer in params. setEdge and applyProgram change values only through store->update, then
 * notify the framework listeners from the stored values. clampEdge is static and works on a
 * snapshot alone, so it can run inside the store's update.
 */
#include "params/Parameters.h"

#include "dsp/NearestFloat.h"

#include <cmath>
#include <limits>

namespace selvarin
{

namespace
{
    // Range ends a few float steps beyond the nominal limits, so that the nominal
    // limit itself lies strictly inside the range.
    constexpr float gainEnd = 20.000003814697266f;
    constexpr float levelEnd = 12.00000286102295f;
    constexpr float edgeStart = 24.999990463256836f;
    constexpr float edgeEnd = 22050.009765625f;
    constexpr float edgeCentre = 742.4620361328125f;

    // Defaults for edges 0..4, rising in index order; edgeCentre equals the default of edge 2.
    constexpr float edgeDefaults[5] { 25.0f, 136.24078369140625f, 742.4620361328125f, 4046.14453125f, 22049.998046875f };

    constexpr double sqrtTwo = 1.4142135623730951;

    // One table entry: the parameter's ID, display name, range, physical default, unit label and,
    // for discrete parameters, the choice texts.
    struct Row
    {
        juce::String id, name;
        juce::NormalisableRange<float> range;
        float defaultValue;
        juce::String label;
        juce::StringArray choices;
    };

    juce::NormalisableRange<float> linear (float start, float end, float interval = 0.0f)
    {
        return { start, end, interval, 1.0f, false };
    }

    // The skew puts edgeCentre at normalised 0.5, so the lower edges get more of the control's
    // travel than a linear range would give them.
    juce::NormalisableRange<float> edgeRange()
    {
        juce::NormalisableRange<float> r { edgeStart, edgeEnd, 0.0f, 1.0f, false };
        r.setSkewForCentre (edgeCentre);
        return r;
    }

    // Index layout: 0..3 gains, curve and solo; 4..11 per-band drive/level pairs; 12..16 the
    // filter edges; 17 the mix; 18 onward the band bypasses. Any index past 17 falls through to a
    // bypass row.
    Row rowFor (std::size_t index)
    {
        const juce::StringArray curves { "Curve 1", "Curve 2", "Curve 3", "Curve 4", "Curve 5" };
        const juce::StringArray soloChoices { "All bands", "Band 1", "Band 2", "Band 3", "Band 4" };

        if (index == 0) return { "input", "Input", linear (-gainEnd, gainEnd), 0.0f, "dB", {} };
        if (index == 1) return { "output", "Output", linear (-gainEnd, gainEnd), 0.0f, "dB", {} };
        if (index == 2) return { "shape", "Distortion curve", linear (0.0f, 4.0f, 1.0f), 0.0f, {}, curves };
        if (index == 3) return { "solo", "Solo band", linear (0.0f, 4.0f, 1.0f), 0.0f, {}, soloChoices };

        if (index < 12)
        {
            // Even offsets are drives, odd ones levels; for example, index 7 gives band 1 and an
            // odd offset, so the ID is "post1" and the name is "Band 2 level".
            const auto band = static_cast<int> ((index - 4) / 2);
            const auto bandText = juce::String (band);
            const auto bandName = "Band " + juce::String (band + 1);

            if ((index - 4) % 2 == 0)
                return { "pre" + bandText, bandName + " drive", linear (-24.0f, 24.0f), 0.0f, "dB", {} };
            return { "post" + bandText, bandName + " level", linear (-levelEnd, levelEnd), 0.0f, "dB", {} };
        }

        if (index < 17)
        {
            const auto e = static_cast<int> (index - 12);
            return { "edge" + juce::String (e), "Filter edge " + juce::String (e + 1), edgeRange(),
                     edgeDefaults[e], "Hz", {} };
        }

        if (index == 17) return { "mix", "Global Wet / Dry", linear (0.0f, 1.0f), 1.0f, "%", {} };

        const auto band = static_cast<int> (index - 18);
        return { "bypass" + juce::String (band), "Band " + juce::String (band + 1) + " bypass",
                 linear (0.0f, 1.0f, 1.0f), 0.0f, {}, { "Off", "On" } };
    }
} // namespace

Parameters::Parameters (juce::AudioProcessor& processor)
    : store (std::make_shared<ParameterStateStore>())
{
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        auto row = rowFor (i);
        auto parameter = std::make_unique<PhysicalParameter> (row.id, row.name, row.range, row.defaultValue,
                                                              row.label, store, i, row.choices);
        // The processor owns every parameter after release(); params keeps non-owning pointers in
        // table order, so params[i] matches snapshot slot i.
        params[i] = parameter.get();
        processor.addParameter (parameter.release());
    }
}

PhysicalParameter& Parameters::getParameter (const juce::String& id) const
{
    for (auto* p : params)
        if (p->getParameterID() == id)
            return *p;
    // An unknown ID returns the "input" parameter rather than failing.
    return *params[0];
}

void Parameters::clampEdge (ParameterSnapshot& snapshot, std::size_t n, float h, float s) noexcept
{
    // The edges sit in snapshot slots 12..16, so e[n] is edge n.
    auto* e = snapshot.value + 12;

    if (! std::isfinite (h))
        return;

    // A non-finite or non-positive rate falls back to 44100, which gives an upper bound of 22050.
    const double r = (std::isfinite (s) && s > 0.0f) ? static_cast<double> (s) : 44100.0;
    double hi = 22050.0 > r * 0.5 ? r * 0.5 : 22050.0;
    double lo = 25.0;

    // The lower neighbour pushes lo up by half an octave. With the defaults, edge 2 gets lo of
    // about 192.7 (136.24 × √2) and hi of about 2861.1 (4046.14 / √2).
    if (n > 0)
    {
        const double p = static_cast<double> (e[n - 1]) * sqrtTwo;
        lo = p > 25.0 ? p : 25.0;
    }
    if (n < 4)
    {
        const double q = static_cast<double> (e[n + 1]) / sqrtTwo;
        hi = hi > q ? q : hi;
    }

    // The float bounds must never lie outside the exact double bounds.
    auto loF = nearestFloat (lo);
    auto hiF = nearestFloat (hi);
    // Each bound moves one float step inward when rounding put it outside the exact interval.
    if (lo > static_cast<double> (loF))
        loF = std::nextafter (loF, std::numeric_limits<float>::infinity());
    if (static_cast<double> (hiF) > hi)
        hiF = std::nextafter (hiF, -std::numeric_limits<float>::infinity());

    if (! std::isfinite (loF) || ! std::isfinite (hiF) || loF > hiF)
        return; // no room between the neighbours: the edge stays

    // In-range values are stored as given and are not snapped.
    e[n] = h < loF ? loF : (h > hiF ? hiF : h);
}

void Parameters::setEdge (std::size_t index, float hz)
{
    // Index 4 is the last edge; a non-finite target leaves the store untouched.
    if (index > 4 || ! std::isfinite (hz))
        return;

    const auto rate = sampleRate.load (std::memory_order_relaxed);
    store->update ([index, hz, rate] (ParameterSnapshot& s) { clampEdge (s, index, hz, rate); });

    auto* p = params[12 + index];
    // Listeners receive the clamped stored value, which can differ from hz.
    p->sendValueChangedMessageToListeners (p->convertTo0to1 (p->getPhysicalValue()));
}

EngineSettings Parameters::getCurrentSettings() const
{
    return toEngineSettings (store->read());
}

void Parameters::applyProgram (const EngineSettings& program, bool withGestures, std::int32_t programIndex)
{
    float raw[numParameters];
    // A program may hold non-finite values; those slots keep their current values.
    toRawParameterValues (program, raw);

    // Snapping depends only on the program, so it is done once, outside the retry loop.
    float snapped[numParameters];
    bool finite[numParameters];
    for (std::size_t i = 0; i < numParameters; ++i)
    {
        finite[i] = std::isfinite (raw[i]);
        snapped[i] = finite[i] ? params[i]->getNormalisableRange().snapToLegalValue (raw[i]) : 0.0f;
    }

    // Every gesture opens before the store changes and closes only after all listeners have been
    // told.
    if (withGestures)
        for (auto* p : params)
            p->beginChangeGesture();

    store->update ([&snapped, &finite, programIndex] (ParameterSnapshot& s) {
        for (std::size_t i = 0; i < numParameters; ++i)
            if (finite[i])
                s.value[i] = snapped[i];
        // Only a non-negative index replaces the stored program index.
        if (programIndex >= 0)
            s.programIndex = programIndex;
    });

    for (auto* p : params)
        p->sendValueChangedMessageToListeners (p->convertTo0to1 (p->getPhysicalValue()));

    if (withGestures)
        for (auto* p : params)
            p->endChangeGesture();
}

} // namespace selvarin
