// A pick in the preset box reaches the panel through the box's asynchronous change
// message, and the 30 Hz tick may run before that message: whatever the order,
// the picked program loads exactly once and the host is told once.
#include "PanelRig.h"

#include "../support/HeadlessWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using P = ContentProbe;
using kestrin::testing::PanelRig;
using selvarin::ui::testing::dispatchPendingMessages;

/** Counts the program-changed reports a host would get. */
struct ProgramReports final : juce::AudioProcessorListener
{
    explicit ProgramReports (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~ProgramReports() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    int count = 0;
};

TEST (PanelPresetPick, LoadsThePickExactlyOnceWhateverRunsFirst)
{
    enum class Pick { popup, downKey };
    enum class Event { tick, message };
    const struct { const char* order; Pick pick; std::vector<Event> events; } rows[] = {
        { "pick, message, tick", Pick::popup, { Event::message, Event::tick } },
        { "pick, tick, message", Pick::popup, { Event::tick, Event::message, Event::tick } },
        { "pick, tick, tick, message", Pick::popup, { Event::tick, Event::tick, Event::message, Event::tick } },
        { "key, tick, message", Pick::downKey, { Event::tick, Event::message, Event::tick } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.order);
        PanelRig rig;
        auto& c = rig.content();
        auto& box = P::presetBox (c);
        rig.processor.setCurrentProgram (3);
        rig.tick();
        ASSERT_EQ (box.getSelectedId(), 4);
        const auto changes = rig.processor.changeCounter.load();
        ProgramReports reports (rig.processor);

        // What the box does on a user's pick: the popup's result, or an arrow key,
        // selects the item and posts the change message.
        const int picked = row.pick == Pick::popup ? 21 : 4;
        if (row.pick == Pick::popup)
            box.setSelectedId (picked + 1);
        else
            ASSERT_TRUE (box.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));

        for (const auto event : row.events)
        {
            if (event == Event::tick)
                rig.tick();
            else
                dispatchPendingMessages();
        }

        EXPECT_EQ (rig.processor.getCurrentProgram(), picked);
        EXPECT_EQ (box.getSelectedId(), picked + 1);
        EXPECT_EQ (rig.processor.changeCounter.load(), changes + 1);
        ASSERT_EQ (rig.processor.history.undo.size(), 1u);
        EXPECT_EQ (rig.processor.history.undo.back().after.programIndex, picked);
        EXPECT_EQ (reports.count, 1);

        // Ticks after a host change go on following the current program.
        rig.processor.setCurrentProgram (30);
        rig.tick();
        EXPECT_EQ (box.getSelectedId(), 31);
    }
}
} // namespace
