#pragma once

// What the control tests share: a processor that owns the parameters (the
// framework's gesture calls need one), gesture counters on its parameters and a
// headless window for focus, keys and clicks.

#include "plugin/PluginProcessor.h"

#include "../support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace selvarin::ui::testing
{
/** Counts the begin and end gesture calls that reach one parameter. */
class GestureCounter final : public juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    void reset() { begins = ends = 0; }

    int begins = 0;
    int ends = 0;

private:
    juce::AudioProcessorParameter& parameter;
};

struct ControlsFixture : ::testing::Test
{
    SelvarinAudioProcessor processor;
    selvarin::Parameters& params = processor.params;
    HeadlessWindow window;
    std::vector<std::unique_ptr<GestureCounter>> gestures;

    ControlsFixture()
    {
        for (auto* p : params.params)
            gestures.push_back (std::make_unique<GestureCounter> (*p));
    }

    PhysicalParameter& parameter (const char* id) { return params.getParameter (id); }

    GestureCounter& gesturesOf (const PhysicalParameter& p) { return *gestures[p.getIndex()]; }

    void resetGestures()
    {
        for (auto& g : gestures)
            g->reset();
    }

    int totalBegins() const
    {
        int n = 0;
        for (auto& g : gestures)
            n += g->begins;
        return n;
    }

    /** A write that no control made: store, then the listeners, outside any gesture. */
    static void writeQuietly (PhysicalParameter& p, float value)
    {
        p.setPhysicalValue (value);
        p.sendValueChangedMessageToListeners (p.convertTo0to1 (p.getPhysicalValue()));
    }
};
} // namespace selvarin::ui::testing
