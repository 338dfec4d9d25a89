#pragma once
// The wall gates an army would pass on its way: a coarse path for the
// player over the tiles of the unit size's tiling, walking owned land too,
// so that the tiles a gate marks as its owner's (gate tiles) stay on the
// route, one waypoint per tile.  For each waypoint on a gate tile the gate
// there is noted, with whether it bars the player's way.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EAI {

enum EGateOnPathFlags : uint32_t {
    GATE_ON_PATH_GUARDED = 0x1,  // the gate is in state 1 (guarded)
    GATE_ON_PATH_HOSTILE = 0x2,  // its player is hostile to the path's player
};

struct SGateOnPath {
    int32_t WaypointIndex = 0;  // in walking order
    float Orientation = 0.0f;
    uint32_t GateID = 0;
    EGL::C2DVector Position;
    uint32_t Flags = 0;

    // A hostile gate that is not guarded bars the way.
    bool BlocksTheWay() const { return (Flags & GATE_ON_PATH_HOSTILE) != 0 && (Flags & GATE_ON_PATH_GUARDED) == 0; }
};

// The gates on the player's coarse path from `from` to the free position
// for the unit size nearest to `to` (within 100 world units).  False with
// an empty list when there is no path (or no landscape); true otherwise,
// the gates in walking order.
bool FindGatesOnPath(int32_t player, std::vector<SGateOnPath>& gates, const EGL::C2DVector& from,
                     const EGL::C2DVector& to, int32_t unitSize);

// No gate on the path bars the way.
bool IsWayClear(const std::vector<SGateOnPath>& gates);

}  // namespace EAI
