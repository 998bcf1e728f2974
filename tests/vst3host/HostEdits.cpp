/*
 * Host-side steps around a loaded Plugin. They set the Program parameter, restore a state into
 * component and controller, pass reported edits to the processor, copy processor reports into the
 * controller, and run one processed block.
 */
#include "HostEdits.h"

#include <chrono>
#include <thread>

namespace rawhost
{
using namespace Steinberg;

void selectProgram (Plugin& plugin, int program)
{
    // The program's number is spread over 0 to 1 in numPrograms - 1 steps, so program 5 becomes 5
    // / 40 = 0.125.
    plugin.controller().setParamNormalized (plugin.parameterId ("Program"),
                                            static_cast<double> (program) / (numPrograms - 1));
}

tresult restoreState (Plugin& plugin, const Bytes& state)
{
    // Only the component's result is returned; the controller's result is dropped.
    const auto result = plugin.setState (state);
    MemoryStream stream (state);
    plugin.controller().setComponentState (&stream);
    return result;
}

void handBackEdits (Plugin& plugin, AudioBlock& block)
{
    for (const auto& edit : plugin.handler.edits)
        block.inputChanges.add (edit.id, 0, edit.value);
    // Cleared so that the next call does not send these edits a second time.
    plugin.handler.edits.clear();
}

void applyReports (Plugin& plugin, AudioBlock& block)
{
    // Only each queue's last point is passed on, so intermediate values within the block are
    // skipped.
    for (auto& queue : block.outputChanges.queues)
        if (! queue.points.empty())
            plugin.controller().setParamNormalized (queue.id, queue.points.back().value);
}

tresult processBlock (Plugin& plugin, AudioBlock& block, bool playing)
{
    block.fillInputs (0.5f);
    block.context.state = Vst::ProcessContext::kTempoValid | (playing ? Vst::ProcessContext::kPlaying : 0);
    return plugin.processor().process (block.data);
}

void letMessagesRun()
{
    // A fixed 200 ms wait; nothing here confirms the work has finished.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
}
} // namespace rawhost
