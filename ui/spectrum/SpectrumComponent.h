#pragma once

#include "metering/SpectrumFeed.h"
#include "params/Parameters.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>

namespace selvarin::ui
{
/**
    The editor's spectrum display: live input and output spectra of the
    processor's sample feed over a logarithmic frequency axis, the four bands as
    tinted regions, each band's drive and level gain as lines on a +-24 dB axis,
    and thirteen drag handles that edit the five edges and the eight band gains.

    Message thread only. The panel's refresh timer calls update() once per tick;
    every buffer is a member made at construction, so a tick allocates nothing.
*/
class SpectrumComponent : public juce::Component
{
public:
    /**
        One circular drag handle: an edge handle moves its edge horizontally, a band
        handle moves a drive or level gain vertically. A mouse-down opens a change
        gesture that lasts until mouse-up (or until the handle is destroyed).
    */
    class Handle : public juce::Component,
                   public juce::SettableTooltipClient
    {
    public:
        Handle (SpectrumComponent& owner, PhysicalParameter& parameter, juce::String label,
                bool isEdge, std::size_t index, juce::Colour colour);
        ~Handle() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;
        /** The outline is thicker while the handle has the keyboard: redraw when that changes. */
        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

    private:
        /** Writes a new physical value: edges through the half-octave rule, gains snapped to their range. */
        void applyValue (float value);

        /** applyValue inside the open gesture, or inside a complete gesture of its own. */
        void applyInGesture (float value);

        SpectrumComponent& owner;
        PhysicalParameter& parameter;
        juce::String label;
        bool isEdge;
        std::size_t index;
        juce::Colour colour;
        juce::Point<int> dragStartScreen;
        float dragStartValue = 0.0f;
        bool gestureOpen = false;

        JUCE_DECLARE_NON_COPYABLE (Handle)
    };

    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int numHandles = 13;
    static constexpr int numEdgeHandles = 5;
    static constexpr int numBandHandles = 8;

    SpectrumComponent (Parameters& params, SpectrumFeed& feed);
    ~SpectrumComponent() override;

    /**
        One refresh tick: dt is the time in seconds since the previous one (never
        negative). Repaints only when something drawn changed: a trace point, the
        band settings or the spectra's sample rate. Settled traces (at or below the
        plot's floor) and unchanged settings cost no painting.
    */
    void update (float dt);

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A click on the plot, not on a handle: the keyboard goes to the enclosing panel. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** The plot: the local bounds less 44 px left and right, 57 px at the top and 28 px at the bottom. */
    juce::Rectangle<float> getPlotArea() const;
    /** 20 Hz .. 24 kHz on a logarithmic axis across the plot; outside frequencies are pinned to its edges. */
    float frequencyToX (double hz) const;
    /** -90 .. +6 dBFS from the plot's bottom to its top, clamped. */
    float levelToY (float db) const;
    /** +-24 dB around the plot's vertical centre, not clamped. */
    float gainToY (float gainDb) const;

    /** Places all thirteen handles and sets the band handles' anchors. */
    void layoutHandles();

    bool showInput = true;
    bool showOutput = true;

private:
    friend struct SpectrumComponentProbe;

    /**
        Whether an untorn copy may be analysed: it belongs to the followed reset
        generation (a reset can land between reading the generation and copying),
        holds a full window written after the start position, and is newer than
        the last analysed one.
    */
    static bool isAnalysable (const SpectrumFeed::WindowCopy& copy, std::uint64_t followedGeneration,
                              std::uint64_t startPosition, std::uint64_t lastAnalysedPosition);

    /** Analyses the copy; true when a drawn level moved. */
    bool analyse (float dt);
    /** Lowers every level by the fall over dt down to floor; true when a drawn level moved. */
    bool fallTo (float floor, float dt);
    /** The copied rings that an analysis reads hold nothing but zeros. */
    bool copyIsSilent() const;
    void drawTrace (juce::Graphics& g, int trace, juce::Colour colour, bool dashed);
    /** Fills tracePath with one vertex per bin from 20 Hz to 24 kHz; false when there is none. */
    bool buildTracePath (int trace);
    void drawGrid (juce::Graphics& g, juce::Rectangle<float> plot) const;
    void drawHandleMarkers (juce::Graphics& g, juce::Rectangle<float> plot, const EngineSettings& settings) const;
    void createHandles();
    void updateHandles();

    Parameters& params;
    SpectrumFeed& feed;

    // The analysis.
    float levelDb[2][numBins];
    double sampleRate = 48000.0;
    double windowSum = 0.0;
    float window[fftSize];
    juce::dsp::FFT fft { fftOrder };
    float fftData[2 * fftSize] {};
    double power[2][numBins] {};

    // Reused by every paint, so a trace keeps its vertex storage between frames.
    juce::Path tracePath, dashedTrace;

    // The newest window of the feed and its state, copied once per tick.
    SpectrumFeed::WindowCopy copied;

    /** The settings and sample rate of the last repaint request: a change of either repaints. */
    EngineSettings shownSettings;
    double shownSampleRate = 48000.0;

    std::uint64_t startPosition = 0;
    std::uint64_t lastAnalysedPosition = 0;
    std::uint64_t followedGeneration = 0;

    std::array<std::unique_ptr<Handle>, numHandles> handles;
    std::array<juce::Point<float>, numBandHandles> anchors {};

    JUCE_DECLARE_NON_COPYABLE (SpectrumComponent)
};

} // namespace selvarin::ui
