#pragma once
// Whether a building type may stand at a position with an orientation for a
// player: the full placement state, the area check that the wall planner
// shares, and the separate checks the callers combine (territory,
// reachability, fertility, building bases).  The checks read the entity
// types and entities through the entity services and the ground through the
// landscape given; they never change the logic state.

#include <cstdint>
#include <span>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/LandscapeBase.h"

namespace EGL {

class CBuildingProps;
class CEntity;
class CEntityProps;
class CLandscape;

// The checks a caller asks for (bit mask).
namespace PlacementCheckFlags {
enum : uint32_t {
    Territory = 0x2,      // the building's square (and, in the area check, every area square)
    Reachability = 0x4,   // from the storehouse and, where needed, the headquarters
    Roads = 0x8,          // no road crosses a build-blocking area
    Units = 0x10,         // no unit in the way
    MilitaryUnits = 0x20  // no military unit near (forced for CannotBePlacedOnMilitaryUnits)
};
}

// What the checks need of the map beside the landscape.
struct SPlacementContext {
    const CLandscape* Landscape = nullptr;
    std::span<const int32_t> CityLevels;  // the map's city terrain height per player
    // The good whose cost amount marks a type as needing a connection to
    // the headquarters (0: none).
    uint32_t HeadquartersGoodType = 0;
};

// The entity categories the checks read.
constexpr uint32_t kEntityCategoryWall = 10;
constexpr uint32_t kEntityCategoryMilitary = 18;

// Null for an unknown type; the building props for building types only.
const CEntityProps* GetPlacementTypeProps(uint32_t type);
const CBuildingProps* GetPlacementBuildingProps(uint32_t type);

// The placement state (PlacementStates) of a type at a position.
int32_t GetBuildingPlacementState(const SPlacementContext& context, uint32_t type, int32_t player,
                                  const C2DVector& position, float orientation, uint32_t flags);
// Everything but the height checks; baseEntity is the building base (0 for
// types without one).
int32_t CheckBuildingPlacement(const SPlacementContext& context, uint32_t type, int32_t player,
                               const C2DVector& position, float orientation, uint32_t baseEntity, uint32_t flags,
                               bool mayRemoveEntities);
// The area check: 0, PlacementStateBlocked or PlacementStateWrongTerritory.
int32_t CheckBuildBlockAreas(const SPlacementContext& context, CAreaList buildBlockAreas, CAreaList blockingAreas,
                             int32_t player, const C2DVector& position, float orientation, uint32_t flags,
                             bool mayRemoveEntities);
// 0, 3 or 9 over the type's build-blocking bounds.
int32_t CheckTypeTerrainHeight(const SPlacementContext& context, uint32_t type, int32_t player,
                               const C2DVector& position, float orientation);
// 0 or 9: whether the ground under the type's build-blocking bounds can be
// levelled.
int32_t CheckTypeFlattening(const SPlacementContext& context, uint32_t type, const C2DVector& position,
                            float orientation);

// Building bases.
bool NeedsBuildingBase(uint32_t type);
bool IsAllowedBuildingBase(uint32_t type, uint32_t baseType);
// The entity exists and no building stands on it.
bool IsBuildingBaseFree(uint32_t baseEntity);

// Territory.
bool IsTerritoryAllowedForType(uint32_t type, int32_t player, int32_t column, int32_t row);
bool IsSquareTerritoryAllowed(int32_t player, int32_t column, int32_t row);
// Every square of the turned area inside the grid.
bool IsAreaTerritoryAllowed(const CLandscape& landscape, int32_t player, const C2DVector& position,
                            const CBlockingRect& area, float orientation);
bool IsPositionTerritoryAllowed(int32_t player, const C2DVector& position);
// Whether the turned area overlaps a build-blocking area of a building that
// does not give way (the overlap test of the area check).
bool DoesAreaOverlapBuilding(const CBlockingRect& area, const C2DVector& position, float orientation);

// Reachability (over the civil player sectors of unit size 1).
bool IsReachableFromStoreHouse(const CLandscape& landscape, uint32_t type, int32_t player, const C2DVector& position,
                               float orientation);
bool IsReachableFromHeadquarters(const CLandscape& landscape, uint32_t type, int32_t player,
                                 const C2DVector& position, float orientation);
bool NeedsHeadquartersConnection(const SPlacementContext& context, uint32_t type);
bool IsApproachConnected(const CLandscape& landscape, const C2DVector& position, const C2DVector& fromPosition,
                         uint32_t type, int32_t player, float orientation);
// False when either position is blocked.
bool AreInSamePlayerSector(const CLandscape& landscape, int32_t player, uint32_t sectorType, const C2DVector& from,
                           const C2DVector& to);

// -1 when the type needs no fertile soil (or the answer is out of range),
// else the fertility (0 to 2) of its turned build-blocking bounds.
int32_t GetFertilityState(const CLandscape& landscape, uint32_t type, int32_t player, const C2DVector& position,
                          float orientation);

bool IsOuterRimType(uint32_t type);
bool IsWallType(uint32_t type);
// The bounds of the type's build-blocking areas; (0, 0), (0, 0) without.
void GetBuildBlockBounds(uint32_t type, C2DVector& min, C2DVector& max);

// The building whose ground height a new platform at the position takes,
// among the buildings within the larger of "BuildingHeightChoiceRange" and
// "MarketHeightChoiceRange" in the sector of the position's square (types
// of the category "DoesntAffectCityHeight" skipped): the nearest
// marketplace when it lies within "MarketHeightChoiceRange", else the
// nearest other building met before any marketplace.  False when there is
// none (or both ranges are 0).
bool FindHeightReferenceBuilding(const CLandscape& landscape, const C2DVector& position, C2DVector& reference);

// The landscape's box test: 0 when the box [boxMin, boxMax], turned by the
// angle and placed at the position, can be levelled for a building (option:
// entities on the ground may be removed), else PlacementStateTooSteep.
int32_t TestBoxPlacement(const CLandscape& landscape, const C2DVector& boxMin, const C2DVector& boxMax,
                         const C2DVector& position, float angle, bool option);

}  // namespace EGL
