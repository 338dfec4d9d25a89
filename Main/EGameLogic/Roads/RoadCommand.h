#pragma once
// What the player's road command does with the roads once it is paid for:
// the start snapped to a road, the course checked (the end snapped), then
// an existing trail with those ends turned into road, or the piece of a
// trail between the two points turned into road, or else the roads at both
// ends split and a new road laid, split at territory borders.  And the
// removal of a road by a player.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"

namespace EGL {

SRoadBuild BuildPlayerRoad(int32_t player, bool trail, const C2DVector& start, const C2DVector& end);
// A road of the player, or of no player, that may be removed.
void RemovePlayerRoad(int32_t player, uint32_t roadId);

}  // namespace EGL
