// The state marks of a kick made with this version: PelloryProcessor::markNewState.

#include "processor/PluginProcessor.h"

void PelloryProcessor::markNewState()
{
    auto& state = parameters.state;

    // In this order, each with the tree's own change notification (no undo manager).
    for (const auto* flag : { "shapeTilt", "kickFilter", "driveSoft", "softRetrigger", "fxSerial", "clickSoft" })
        state.setProperty (flag, 1, nullptr);

    state.setProperty ("driveScale", 0.5, nullptr);
    state.setProperty ("keyHome", 60, nullptr);
}
