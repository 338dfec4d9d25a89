/*
 * Holds the one installed territory world in a constant-initialized global, usable even while
 * other globals are still being constructed.
 */
#include "EGameLogic/Territory/TerritoryWorld.h"

#include "EGameLogic/Core/InstalledService.h"

namespace EGL {
namespace {

constinit CInstalledService<ITerritoryWorld> g_TerritoryWorld;

}  // namespace

ITerritoryWorld& GetTerritoryWorld() { return g_TerritoryWorld.Get(); }

ITerritoryWorld* SetTerritoryWorld(ITerritoryWorld* world) { return g_TerritoryWorld.Install(world); }

}  // namespace EGL
