/*
 * Keeps one process-wide, unowned world pointer and answers with a function-local default object
 * for as long as that pointer is null.
 */
#include "EGameLogic/Roads/RoadWorld.h"

namespace EGL {
namespace {

IRoadWorld& NeutralWorld() {
    static IRoadWorld s_World;
    return s_World;
}

IRoadWorld* g_World = nullptr;

}  // namespace

IRoadWorld& GetRoadWorld() { return g_World != nullptr ? *g_World : NeutralWorld(); }

IRoadWorld* SetRoadWorld(IRoadWorld* world) {
    IRoadWorld* previous = g_World;
    g_World = world;
    return previous;
}

}  // namespace EGL
