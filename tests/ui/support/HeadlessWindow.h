#pragma once

// Keyboard focus and posted messages without a display. The framework gives
// focus only to components inside a window whose peer says it is focused, and
// delivers key, focus and click callbacks through posted messages; a test
// needs both to drive a text field or a button the way a user does.

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
// The framework's own message-queue step (platform code, no public header):
// dispatches one posted message, or returns false at once when none waits.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace selvarin::ui::testing
{
/** Delivers every message posted so far (and those they post in turn). */
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** A window peer that draws nowhere and always holds the system's focus. */
class HeadlessPeer final : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override { repaints.add (area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    /** Every area asked to be repainted, in window coordinates, since the test last cleared it. */
    juce::RectangleList<int> repaints;

private:
    juce::Rectangle<int> bounds;
};

/**
    A top-level window on a headless peer, holding the widgets under test and a
    focusable bystander that takes the focus away as a click elsewhere would.
*/
class HeadlessWindow final : public juce::Component
{
public:
    HeadlessWindow()
    {
        bystander.setWantsKeyboardFocus (true);
        addAndMakeVisible (bystander);
        setSize (400, 200);
        setVisible (true);
        addToDesktop (0);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        dispatchPendingMessages();
    }

    /** Puts c inside the window, visible, at the given bounds. */
    void hold (juce::Component& c, juce::Rectangle<int> area)
    {
        c.setBounds (area);
        addAndMakeVisible (c);
    }

    /** Moves the focus to the bystander and delivers the resulting callbacks. */
    void clickElsewhere()
    {
        bystander.grabKeyboardFocus();
        dispatchPendingMessages();
    }

    /** A key press as the window system delivers it: to the focused component, then its parents. */
    bool pressKey (const juce::KeyPress& key)
    {
        const bool used = getPeer()->handleKeyPress (key);
        dispatchPendingMessages();
        return used;
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new HeadlessPeer (*this, styleFlags);
    }

    /** The areas asked to be repainted since the last call, and a fresh start. */
    juce::RectangleList<int> takeRepaints()
    {
        auto& peer = static_cast<HeadlessPeer&> (*getPeer());
        auto taken = peer.repaints;
        peer.repaints.clear();
        return taken;
    }

private:
    juce::Component bystander;
};
} // namespace selvarin::ui::testing
