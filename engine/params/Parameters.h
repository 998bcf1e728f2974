#pragma once

#include "params/EngineSettings.h"
#include "params/ParameterStateStore.h"
#include "params/PhysicalParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace selvarin
{

/**
    The plug-in's 22 parameters and the store that holds their values.

    Builds the parameters in table order and hands each to the processor, which
    owns them; keeps non-owning pointers for lookups, edge edits, programs and
    the saved state.
*/
class Parameters
{
public:
    explicit Parameters (juce::AudioProcessor& processor);

    /** The rate the edge rule works with; written by prepareToPlay, read by setEdge on another thread. */
    std::atomic<float> sampleRate { 44100.0f };

    std::shared_ptr<ParameterStateStore> store;
    std::array<PhysicalParameter*, numParameters> params {};

    /** The first parameter whose ID equals id exactly; the "input" parameter when none does. */
    PhysicalParameter& getParameter (const juce::String& id) const;

    /**
        Moves edge index (0..4) towards hz, kept at least half an octave from its
        neighbours and within 25 Hz .. min (22050 Hz, half the sample rate), then tells
        the framework's listeners the stored value. Callers wrap it in a change gesture.
    */
    void setEdge (std::size_t index, float hz);

    /** The store modifier behind setEdge: clamps edge n of the snapshot towards h at sample rate s. */
    static void clampEdge (ParameterSnapshot& snapshot, std::size_t n, float h, float s) noexcept;

    /** The current values as engine settings; callable from any thread. */
    EngineSettings getCurrentSettings() const;

    /**
        Writes a program record into all parameters with one store update and tells
        the listeners. With gestures, all parameters' gestures span the whole change,
        so an undo recorder sees it as one step. A negative index keeps the current one.
    */
    void applyProgram (const EngineSettings& program, bool withGestures, std::int32_t programIndex);

    /** The saved state: a "SelvarinState" tree of version 4 with the program index and one "PARAM" child per parameter. */
    juce::ValueTree toValueTree() const;

    /**
        Reads a saved state of version 1 to 4 strictly and applies it with one store
        update, then tells the listeners (no gestures). Returns false and changes
        nothing when anything in the tree is malformed or out of range.
    */
    bool loadFromValueTree (const juce::ValueTree& tree);

private:
    JUCE_DECLARE_NON_COPYABLE (Parameters)
};

} // namespace selvarin
