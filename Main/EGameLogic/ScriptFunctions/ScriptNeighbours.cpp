/*
 * Holds the process's one pointer to the geologists' check; setting it hands back the old pointer,
 * so a caller can restore it later.
 */
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace EGL {
namespace {
IGeologistTargets* g_ScriptNeighboursGeologistTargets = nullptr;
}  // namespace

IGeologistTargets* SetGeologistTargets(IGeologistTargets* targets) {
    IGeologistTargets* previous = g_ScriptNeighboursGeologistTargets;
    g_ScriptNeighboursGeologistTargets = targets;
    return previous;
}

IGeologistTargets* GetGeologistTargets() { return g_ScriptNeighboursGeologistTargets; }

}  // namespace EGL
