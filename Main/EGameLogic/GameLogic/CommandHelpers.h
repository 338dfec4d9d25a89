#pragma once
// Small operations of the game logic that the player commands and many
// behaviors share: the entity of a player, costs paid by a player with a
// building's out-stock as second source, and the shortest turn between two
// angles.  They keep no state.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;
class CGameLogic;
class CGoodAmounts;
class CPlayerStatus;

// The status of an existing player; null for a missing one or when the
// players are not the logic's own.
CPlayerStatus* GetPlayerStatusOf(const CGameLogic& logic, int32_t player);

// Every pair is covered by the player's stock or, failing that, by the
// out-stock of the building (0: none).  A building given that is not in use
// or belongs to another player answers false.
bool CanAffordCosts(const CGameLogic& logic, const CGoodAmounts& costs, int32_t player, uint32_t building);

// Pays each pair from the player's stock when it covers it, else from the
// building's out-stock; a pair covered by neither is skipped.  A building
// given that is not in use pays nothing at all.
void PayCosts(const CGameLogic& logic, const CGoodAmounts& costs, int32_t player, uint32_t building);

// The signed turn from angle a to angle b (radians), the shorter way round:
// positive forward, negative backward.  The magnitude goes to *magnitude
// when given.
float ShortestRotation(float a, float b, float* magnitude = nullptr);

// The cost of a road between the two points: each amount of the cost per
// road unit times the length in road units (world units / 100 / meters per
// unit), rounded up and at least 1.  False when the length is no finite
// number or an amount does not fit.
bool ComputeRoadCost(const CGoodAmounts& costPerUnit, float metersPerUnit, const C2DVector& start,
                     const C2DVector& end, CGoodAmounts& cost);

// Feedback and other net events go into the net-event queue.
void PostToCommandQueue(Tw::CEvent& event);
// The live entity of an identifier; null for one not in use.
CEntity* LookupLiveEntity(uint32_t id);

// How many soldiers a battalion gets besides its first: the count asked for
// when it lies in 1 to the limit, else the limit, less the first one.
int32_t FurtherSoldierCount(int32_t soldierCount, int32_t limit);

// The unit observes a barracks it trains in, or a building it is inside or
// leaving.
bool IsBusyUnit(CEntity& unit);
// Only inside or leaving a building.
bool IsInsideBuilding(CEntity& unit);

}  // namespace EGL
