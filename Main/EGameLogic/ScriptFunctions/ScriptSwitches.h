#pragma once
// The process-wide switches that scripts turn: the logic's debug mode (off
// at start) and the movement's favouring of pruned coarse waypoints (on at
// start); with them the building placement checks the GUI turns on (off at
// start).  Every new game logic puts them back to their start, and forgets
// the map-wide precipitation effect the scripts started.

#include <cstdint>

namespace EGL {

bool IsLogicDebugMode();
void SetLogicDebugMode(bool on);
void ResetScriptSwitches();

// Forgets the current rain (EffectRain.h) that the scripts started.
void ResetPrecipitation();

}  // namespace EGL
