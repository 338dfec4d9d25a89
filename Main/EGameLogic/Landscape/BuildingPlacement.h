#pragma once
// The parts of the building placement check that need no entity data: the
// placement states, the city-level height test and the overlap test between
// two buildings' build-blocking rectangles.

#include <cstdint>
#include <span>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CLandscape;

// The placement states as numbers (the script table "PlacementStates" names
// them through static IDs of the same names).
namespace PlacementStates {
enum : int32_t {
    PlacementStateOK = 0,
    PlacementStateBlocked = 1,
    PlacementStateWrongTerrain = 2,
    PlacementStateWrongCityLevel = 3,
    PlacementStateWrongBuildingBase = 4,
    PlacementStateBuildingBaseOccupied = 5,
    PlacementStateFogOfWar = 6,
    PlacementStateUnreachable = 7,
    PlacementStateWrongTerritory = 8,
    PlacementStateTooSteep = 9,
    PlacementStateTurretTypeMismatch = 10,
    PlacementStateUnreachableFromKeep = 11,
    PlacementStateUnknownProblem = 12,
    PlacementStateDirectLinkExists = 13,
    PlacementStateTurretsTooClose = 14,
    PlacementStateCostCheckFailed = 15,
    PlacementStateRoadTooShort = 16,
    PlacementStateOtherRoad = 17,
    PlacementStateInfertile = 18,
    PlacementStateMiddleTurretInvalid = 19,
};
}  // namespace PlacementStates

// A rectangle in a building's frame (two opposite corners, any order)
// placed at a position with an orientation (radians).
struct SPlacedArea {
    C2DVector CornerA;
    C2DVector CornerB;
    C2DVector Position;
    float Orientation = 0.0f;
};

// The city terrain height of a player: the map's list holds player 1
// first; -1 for player 0 or below, or beyond the list.
int32_t GetCityLevel(std::span<const int32_t> cityLevels, int32_t player);

// 0 or PlacementStates::PlacementStateWrongCityLevel for the lowest and highest terrain
// heights under a building. Without a city level the range must not exceed
// maxDelta; with one, both heights must lie within maxDelta / 2 of it.
int32_t CheckCityLevel(std::span<const int32_t> cityLevels, int32_t player, int32_t lowest, int32_t highest,
                       int32_t maxDelta);

// True when the two placed rectangles overlap: the other's first corner
// inside this one, an edge of the other crossing this rectangle, or this
// one's first corner inside the other.
bool DoPlacedAreasOverlap(const SPlacedArea& area, const SPlacedArea& other);

// The height test of a building type whose build-blocking bounds are
// [boundsMin, boundsMax], placed at the position: 0, 3 or 9. Walls never
// fail; outer-rim types only test the range against
// "MaxDeltaForOuterRimTerrain"; other types the range against
// "MaxDeltaForCityTerrain", then the player's city level.
struct SHeightRule {
    bool IsWall = false;
    bool CanBeBuildOnOuterRim = false;
};
int32_t CheckTerrainHeight(const CLandscape& landscape, SHeightRule rule, std::span<const int32_t> cityLevels,
                           int32_t player, const C2DVector& position, const C2DVector& boundsMin,
                           const C2DVector& boundsMax, float orientation);

// 0 when the ground under the bounds can be levelled (the flattening record
// gathers and passes its feasibility check), else PlacementStateTooSteep.
int32_t CheckFlattening(const CLandscape& landscape, const C2DVector& position, const C2DVector& boundsMin,
                        const C2DVector& boundsMax, float orientation, bool mayRemoveEntities);

// The first test of each build-blocking area: PlacementStateBlocked unless
// the turned area's bounds keep more than 200 world units from every map
// edge and no square of the area is water; else 0.
int32_t CheckBuildBlockAreaBounds(const CLandscape& landscape, const C2DVector& cornerA, const C2DVector& cornerB,
                                  const C2DVector& position, float orientation);

// Placement geometry shared by the snapping.
// The component-wise bounds of the rectangle [min, max] turned by the angle
// about the origin.
void GetRotatedRectBounds(const C2DVector& min, const C2DVector& max, float angle, C2DVector& outMin,
                          C2DVector& outMax);
bool IsPointInBox(const C2DVector& point, const C2DVector& min, const C2DVector& max);
// The road's direction (start to end), or its reverse, whichever has the
// position on its left-hand turn side; in [0, 2 pi).
float GetRoadDirectionFacing(const C2DVector& roadStart, const C2DVector& roadEnd, const C2DVector& position);
// The snap offsets of blocked squares: over the 30 x 30 squares from the
// square nearest position - (1500, 1500), columns outer, every square inside
// the grid that carries 0x100, 0x1000, 0x2000 or 0x10000 but not 0x400
// (ground kept for a building) appends position minus each of its corners
// at +-75.
void AppendSquareSnapOffsets(const CLandscape& landscape, const C2DVector& position, std::vector<C2DVector>& out);

}  // namespace EGL
