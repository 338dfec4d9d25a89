/*
 * Keeps the debug flag here and passes the other resets on to the movement, placement and
 * precipitation code, so one call restores the start values.
 */
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"

#include "EGameLogic/Landscape/BuildingPlacementScan.h"
#include "EGameLogic/Movement/DefaultMovement.h"

namespace EGL {
namespace {

bool g_LogicDebugMode = false;

}  // namespace

bool IsLogicDebugMode() { return g_LogicDebugMode; }

void SetLogicDebugMode(bool on) { g_LogicDebugMode = on; }

void ResetScriptSwitches() {
    g_LogicDebugMode = false;
    CBehaviorDefaultMovement::SetPrunedCoarseWaypointFavoring(true);
    SetBuildingPlacementChecksActive(false);
    ResetPrecipitation();
}

}  // namespace EGL
