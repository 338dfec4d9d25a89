#include "EGameLogic/Territory/TerritoryWorld.h"

namespace EGL {
namespace {

ITerritoryWorld g_NeutralTerritoryWorld;
ITerritoryWorld* g_TerritoryWorld = nullptr;

}  // namespace

ITerritoryWorld& GetTerritoryWorld() {
    return g_TerritoryWorld != nullptr ? *g_TerritoryWorld : g_NeutralTerritoryWorld;
}

ITerritoryWorld* SetTerritoryWorld(ITerritoryWorld* world) {
    ITerritoryWorld* previous = g_TerritoryWorld;
    g_TerritoryWorld = world;
    return previous;
}

}  // namespace EGL
