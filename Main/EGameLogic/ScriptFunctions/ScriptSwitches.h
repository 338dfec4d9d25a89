#pragma once
// The process-wide switches that scripts turn: the logic's debug mode (off
// at start) and the movement's favouring of pruned coarse waypoints (on at
// start).  Every new game logic puts them back to their start.

namespace EGL {

bool IsLogicDebugMode();
void SetLogicDebugMode(bool on);
void ResetScriptSwitches();

}  // namespace EGL
