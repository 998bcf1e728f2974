#pragma once

// What a host does around a plug-in's parameters, in a raw host: selects a program
// through the controller, restores a state into component and controller, hands the
// edits the controller reported back to the processor with the next block, and puts
// what the processor reports after a block into the controller.
#include "RawHost.h"
#include "SavedStateBytes.h"

#include <string>

namespace rawhost
{
constexpr int numPrograms = 41;

/** Moves the controller's Program parameter to a program, as a host's program menu does. */
void selectProgram (Plugin& plugin, int program);

/** The component's setState, then the controller's setComponentState with the same bytes. */
Steinberg::tresult restoreState (Plugin& plugin, const Bytes& state);

/** Adds every edit the controller reported since the last call to the block's input
    changes, in the order reported, and forgets them. */
void handBackEdits (Plugin& plugin, AudioBlock& block);

/** Sets the controller's value of every parameter the processor reported in the block. */
void applyReports (Plugin& plugin, AudioBlock& block);

/** Processes a stereo block of a sine; the transport plays or stands still. */
Steinberg::tresult processBlock (Plugin& plugin, AudioBlock& block, bool playing);

/** Gives the module's message thread time for what it does asynchronously. */
void letMessagesRun();
} // namespace rawhost
