/*
 * Answers whether a building type may stand at a position and orientation, as one of the
 * PlacementStates codes. GetBuildingPlacementState is the full test: it finds the base entity for
 * types that stand on one, passes through CheckBuildingPlacement to the per-area tests of
 * CheckBuildBlockAreas, and adds terrain height and flattening for types that stand on open
 * ground. The first test that fails decides the code, so the order of tests decides what the
 * player is told. Territory, diplomacy and type data are fetched from GetEntityServices() when
 * needed, and an absent service gives a defined answer. What outlives a call here is a per-thread
 * cache of the largest building reach, tied to the type table's generation.
 */
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/FreeBuildingPosPredicate.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Search/RegionEntityIterator.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

namespace {

using namespace PlacementStates;

// Access categories 1 to 3 (soldiers, attackable settlers, settlers) and 7
// (buildings) as search masks.
constexpr uint32_t kUnitAccessMask = 0xEu;
// Each access category is one bit of a search mask, so category 7 is 0x80, just as categories 1 to
// 3 make 2 + 4 + 8 = 0xE above.
constexpr uint32_t kBuildingAccessMask = 1u << 7;
constexpr uint32_t kSectorTypeCivil = 1;
// The question to the fighting behaviors whether a unit is in the way of a
// building.
constexpr uint32_t kEventIsInTheWay = 0x20093u;
using CEventIsInTheWay = CEventGetValue<bool, 1709081367u>;
constexpr float kRoadWidening = 0.2f;

// ID 0 stands for no entity, so a caller can pass on an unset ID and test only the returned
// pointer. The same null comes back when there is no entity manager.
CEntity* LookupPlacementEntity(uint32_t id) {
    CEntityManager* entities = GetEntityManager();
    return entities != nullptr && id != 0 ? entities->LookupEntityByID(id) : nullptr;
}

// Collects every entity the search offers (the search stops at none).
class CPlacementCollectAll : public IEntitySearchPredicate {
public:
    bool Consider(CEntity* entity) override {
        Found.push_back(entity);
        return false;
    }
    std::vector<CEntity*> Found;
};

// Without an entity manager the list is empty, so the unit tests built on it find nobody. The move
// is written out because Found is a member of a local object; a plain return of it would copy the
// vector.
std::vector<CEntity*> PlacementEntitiesNear(const C2DVector& centre, float radius, uint32_t mask) {
    CPlacementCollectAll all;
    if (GetEntityManager() != nullptr) FindEntitiesInRange(all, centre, radius, mask);
    return std::move(all.Found);
}

// The build-blocking areas of an entity's type (none for types that keep
// no ground).
CAreaList BuildBlockAreasOf(const CEntityProps* props) {
    const auto* build = dynamic_cast<const CBuildBlockProperties*>(props);
    return build != nullptr ? CAreaList(build->GetBuildBlockingAreas()) : CAreaList();
}

// Neither owner nor exact position counts here: the player's own soldiers block as well, and so
// does a military unit inside the search circle but outside the area's bounds. IsUnitInTheWay is
// the test that looks at both.
bool IsMilitaryAmong(const std::vector<CEntity*>& units) {
    for (CEntity* unit : units) {
        const CEntityProps* props = unit->GetTypeProps();
        if (props != nullptr && props->HasCategory(kEntityCategoryMilitary)) return true;
    }
    return false;
}

// A unit that says it is in the way, or a unit of a foreign player that is
// not friendly to the player, inside the bounds.  The editor's player 0 has
// no diplomacy: every unit of a player counts as foreign to it.
bool IsUnitInTheWay(int32_t player, const std::vector<CEntity*>& units, const C2DVector& lo, const C2DVector& hi) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    // The event goes to each unit before its owner and position are looked at, so a unit that
    // answers yes blocks even when it belongs to the player or stands outside the bounds. Units of
    // owner 0 can block only through that answer. For the others only diplomacy state 1 lets a
    // foreign unit pass; with no player service, or with player 0, the state is taken as 0 and the
    // unit blocks.
    for (CEntity* unit : units) {
        CEventIsInTheWay question(kEventIsInTheWay);
        unit->HandleEvent(question);
        if (question.Result) return true;
        const int32_t owner = unit->PlayerID;
        if (owner == 0 || owner == player || !IsPointInBox(unit->GetPosition(), lo, hi)) continue;
        const int32_t state = players != nullptr && player > 0 ? players->GetDiplomacyState(owner, player) : 0;
        if (state != 1) return true;
    }
    return false;
}

// The farthest corner of an area from its building's position.
float AreaReach(const CBlockingRect& area) {
    // Taking the larger absolute value per axis works for corners in any order and for areas that
    // lie off centre. Corners (-300, -400) and (200, 100) give x = 300 and y = 400, so the reach
    // is 500. Turning the building does not change this distance, which is why the orientation is
    // not needed.
    const float x = std::max(std::fabs(area.Blocked1.X), std::fabs(area.Blocked2.X));
    const float y = std::max(std::fabs(area.Blocked1.Y), std::fabs(area.Blocked2.Y));
    return std::sqrt(x * x + y * y);
}

// The farthest reach of any type's build-blocking areas, kept with the
// type table's generation; negative without a table.
float MaxBuildBlockReach() {
    const CEntitiesProps* table = GetEntityServices().EntitiesProps;
    if (table == nullptr) return -1.0f;
    struct SCache {
        const CEntitiesProps* Table = nullptr;
        uint64_t Generation = 0;
        float Reach = 0.0f;
    };
    thread_local SCache cache;
    // The table's address alone would not show that its contents were reloaded, so the generation
    // is compared too. Each thread keeps its own copy, which needs no lock but is worked out once
    // per thread. The scan starts at type 1, leaving type 0 out.
    if (cache.Table != table || cache.Generation != table->GetGeneration()) {
        float reach = 0.0f;
        for (uint32_t type = 1; type < table->GetCount(); ++type) {
            for (const CBlockingRect& area : BuildBlockAreasOf(table->GetProps(type))) {
                reach = std::max(reach, AreaReach(area));
            }
        }
        cache = SCache{table, table->GetGeneration(), reach};
    }
    return cache.Reach;
}

// Works in three stages, from cheap to costly: a search radius limits which buildings are visited,
// a distance test drops areas that cannot touch, and only then are the turned rectangles compared.
bool OverlapsOtherBuilding(const CBlockingRect& area, const C2DVector& position, float orientation) {
    if (GetEntityManager() == nullptr) return false;
    const SPlacedArea mine{area.Blocked1, area.Blocked2, position, orientation};
    const float reach = AreaReach(area);
    // Buildings farther away than both areas' reaches cannot meet the area,
    // so the walk covers only the regions within the largest such distance
    // (with a unit to spare for rounding) instead of the whole search range.
    float radius = GetMaxEntitySearchRange();
    // A negative value means there was no type table, and the full search range stays in force.
    // Otherwise an area reaching 500 beside a largest reach of 1000 gives a radius of 1502, unless
    // the search range is smaller. The radius must never drop below the sum of the two reaches, or
    // a large building whose position is far off but whose edge is near would be missed.
    const float others = MaxBuildBlockReach();
    if (others >= 0.0f) radius = std::min(radius, reach + others + 2.0f);
    // The areas of the types met so far in this walk (a few types stand
    // around most places), so that each type is looked at once.
    struct SKnownType {
        const CEntityProps* Props;
        CAreaList Areas;
    };
    // Only the first knownCount entries have been filled, so lookups must stop there. When 16
    // types are known, a further type is still answered correctly but is looked up again for each
    // of its buildings.
    std::array<SKnownType, 16> known;
    size_t knownCount = 0;
    const auto areasOf = [&](const CEntityProps* props) {
        for (size_t k = 0; k < knownCount; ++k) {
            if (known[k].Props == props) return known[k].Areas;
        }
        const CAreaList areas = BuildBlockAreasOf(props);
        if (knownCount < known.size()) known[knownCount++] = SKnownType{props, areas};
        return areas;
    };
    CNearbyEntityIteratorWithoutPredicate buildings(position, radius, kBuildingAccessMask);
    while (buildings.Next()) {
        const CEntity* building = buildings.GetCurrent();
        // A building that has set its blocking aside stands in nobody's way.
        if ((building->EntityFlags & CEntity::kFlagBlockingRemoved) != 0) continue;
        const CEntityProps* props = building->GetTypeProps();
        // Buildings whose type has RemovableBlocking are passed over like those that have set
        // their blocking aside, so they do not hinder a new one.
        if (props == nullptr || props->RemovableBlocking) continue;
        // The distance runs between the two building positions, not between the middles of the
        // areas, because AreaReach is measured from the position as well. With reaches of 500 and
        // 300, areas are compared in full up to a distance of 801; the extra unit absorbs
        // rounding.
        const float distance = building->GetPosition().GetDistance(position);
        for (const CBlockingRect& other : areasOf(props)) {
            // Areas whose circles around their positions stay apart cannot meet.
            if (distance > reach + AreaReach(other) + 1.0f) continue;
            const SPlacedArea theirs{other.Blocked1, other.Blocked2, building->GetPosition(), building->Orientation};
            if (DoPlacedAreasOverlap(mine, theirs)) return true;
        }
    }
    return false;
}

// Without a landscape host there are no roads to ask for, and the area counts as uncrossed. The
// bounds lo and hi, already moved to the world position, only choose which regions are walked; the
// decision comes from the overlap of the turned rectangles.
bool AnyRoadCrossesArea(const CLandscape& landscape, const CBlockingRect& area, const C2DVector& position,
                        float orientation, const C2DVector& lo, const C2DVector& hi) {
    ILandscapeHost* host = landscape.GetHost();
    if (host == nullptr) return false;
    const SPlacedArea mine{area.Blocked1, area.Blocked2, position, orientation};
    bool crossed = false;
    // The callback has no way to end the walk, so once a crossing is found the remaining roads are
    // passed over by the early return. Without it a later road that misses the area would set the
    // result back to false.
    host->ForEachRoadInRegions(lo, hi, [&](const SRoadArea& road) {
        if (crossed) return;
        // The road's line runs along the middle of its band (in the band's
        // frame, from one end to the other at the middle height); it counts
        // widened by a fixed amount on each side, not as the band a road
        // clears, so that a building snapped beside a road stands there.
        const float middle = (road.CornerA.Y + road.CornerB.Y) * 0.5f;
        // The corners may come in any order, so X is sorted while Y is replaced by a thin strip.
        // Corner heights of -100 and 100 give a middle of 0 and a strip from -0.2 to 0.2. The ends
        // of the road are not lengthened.
        const C2DVector a(std::min(road.CornerA.X, road.CornerB.X), middle - kRoadWidening);
        const C2DVector b(std::max(road.CornerA.X, road.CornerB.X), middle + kRoadWidening);
        crossed = DoPlacedAreasOverlap(mine, SPlacedArea{a, b, road.Centre, road.Orientation});
    });
    return crossed;
}

CGridPosition PlacementSquareOf(const C2DVector& position) {
    CGridPosition square;
    square.SetGridPositionFromWorld(position);
    return square;
}

// A missing territory service reads as kNoTerritoryID, the same as a square without a territory,
// so callers that test for that value have covered both cases.
uint32_t PlacementTerritoryAt(int32_t column, int32_t row) {
    const ITerritoryForEntities* territory = GetEntityServices().Territory;
    return territory != nullptr ? territory->GetTerritoryAtSquare(column, row) : ITerritoryForEntities::kNoTerritoryID;
}

bool PlacementPlayerExists(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return players != nullptr && players->PlayerExists(player);
}

// The approach position of a building of the type, or of the first building
// of the player of the category.
bool ReachableFromBuildingOfCategory(const CLandscape& landscape, uint32_t type, int32_t player,
                                     const C2DVector& position, float orientation, uint32_t buildingID) {
    // With no such building to connect to, the position counts as reachable, so a player who lacks
    // one is not kept from building. The same holds when the ID names an entity that is not a
    // CBuilding, since the cast then gives null.
    const auto* building = dynamic_cast<const CBuilding*>(LookupPlacementEntity(buildingID));
    if (building == nullptr) return true;
    return IsApproachConnected(landscape, position, building->GetEntrancePosition(), type, player, orientation);
}

// Accepts squares that are not blocking.
class CApproachNotBlocked : public EPath::IGridPositionPredicate {
public:
    // The inside test must come before the cell is read. Without a grid, or off the map, a square
    // is refused, so the search cannot settle on it.
    bool Test(int32_t column, int32_t row) override {
        return m_Grid != nullptr && m_Grid->IsInside(column, row) &&
               !EPath::IsBlockingCell(m_Grid->GetCell(column, row), false);
    }
};

}  // namespace

const CEntityProps* GetPlacementTypeProps(uint32_t type) {
    const CEntitiesProps* props = GetEntityServices().EntitiesProps;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

const CBuildingProps* GetPlacementBuildingProps(uint32_t type) {
    return dynamic_cast<const CBuildingProps*>(GetPlacementTypeProps(type));
}

// Types with a BuildOns list and types on open ground take separate paths. The first kind is
// finished after the base check and never reaches the height and flattening tests. For the second
// kind those tests run only while the state is still OK, so an earlier reason is not overwritten.
// A type that is not a building cannot end in OK, because CheckBuildingPlacement needs building
// properties.
int32_t GetBuildingPlacementState(const SPlacementContext& context, uint32_t type, int32_t player,
                                  const C2DVector& position, float orientation, uint32_t flags) {
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props != nullptr && !props->BuildOns.empty()) {
        // The one entity within a world unit of the position whose type may
        // carry the building (hidden while a building stands on it).
        CEntityManager* entities = GetEntityManager();
        if (entities == nullptr) return PlacementStateUnknownProblem;
        uint32_t id = 0;
        uint32_t found = 0;
        // The base types are tried in list order and the first one present wins, with at most one
        // entity taken. Whether that base already carries a building is not decided here but by
        // IsBuildingBaseFree, which leads to PlacementStateBuildingBaseOccupied.
        for (uint32_t baseType : props->BuildOns) {
            found = entities->GetEntitiesInArea(&id, position, 1.0f, baseType, 1, nullptr, true);
            if (found != 0) break;
        }
        if (found == 0) {
            // Another entity standing there is the wrong base.
            found = entities->GetEntitiesInArea(&id, position, 1.0f, 0, 1, nullptr, false);
            return found != 0 && LookupPlacementEntity(id) != nullptr ? PlacementStateWrongBuildingBase
                                                             : PlacementStateUnknownProblem;
        }
        if (LookupPlacementEntity(id) == nullptr) return PlacementStateUnknownProblem;
        return CheckBuildingPlacement(context, type, player, position, orientation, id, flags,
                                      props->MayRemoveEntities);
    }
    const CEntityProps* typeProps = GetPlacementTypeProps(type);
    int32_t state = CheckBuildingPlacement(context, type, player, position, orientation, 0, flags,
                                           typeProps != nullptr && typeProps->MayRemoveEntities);
    if (state == PlacementStateOK) state = CheckTypeTerrainHeight(context, type, player, position, orientation);
    if (state == PlacementStateOK && props != nullptr && props->FlattenOnBuild) {
        state = CheckTypeFlattening(context, type, position, orientation);
    }
    return state;
}

// Territory and reachability are tested only when their flags are set, and they come before the
// ground itself. A type that needs a base is then decided by that base alone: areas, units, other
// buildings and roads are not looked at for it. Passing baseEntity 0 for such a type gives
// PlacementStateBuildingBaseOccupied, since no entity is found.
int32_t CheckBuildingPlacement(const SPlacementContext& context, uint32_t type, int32_t player,
                               const C2DVector& position, float orientation, uint32_t baseEntity, uint32_t flags,
                               bool mayRemoveEntities) {
    if (context.Landscape == nullptr) return PlacementStateUnknownProblem;
    const CLandscape& landscape = *context.Landscape;
    if (flags & PlacementCheckFlags::Territory) {
        const CGridPosition square = PlacementSquareOf(position);
        if (!IsTerritoryAllowedForType(type, player, square.X, square.Y)) return PlacementStateWrongTerritory;
    }
    if (flags & PlacementCheckFlags::Reachability) {
        if (!IsReachableFromStoreHouse(landscape, type, player, position, orientation)) return PlacementStateUnreachable;
        // The headquarters is asked about only after the storehouse connection holds, so a place
        // cut off from both reports PlacementStateUnreachable.
        if (NeedsHeadquartersConnection(context, type) &&
            !IsReachableFromHeadquarters(landscape, type, player, position, orientation)) {
            return PlacementStateUnreachableFromKeep;
        }
    }
    if (NeedsBuildingBase(type)) {
        return IsBuildingBaseFree(baseEntity) ? PlacementStateOK : PlacementStateBuildingBaseOccupied;
    }
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props == nullptr) return PlacementStateUnknownProblem;
    // Territory was settled above by the type's own rule at the position's square. Leaving the
    // flag set would also demand owned squares under each area, which would turn down a type that
    // claims unowned land by being built.
    uint32_t areaFlags = flags & ~uint32_t{PlacementCheckFlags::Territory};
    // The type can switch this test on even when the caller did not ask for it; it never switches
    // it off.
    if (props->CannotBePlacedOnMilitaryUnits) areaFlags |= PlacementCheckFlags::MilitaryUnits;
    return CheckBuildBlockAreas(context, props->GetBuildBlockingAreas(), props->GetBlockingAreas(), player, position,
                                orientation, areaFlags, mayRemoveEntities);
}

// Each area passes through the tests in turn: map edge and water, territory, free ground, units,
// other buildings, roads. An empty area list returns OK without any of them, the free-position
// test included. Apart from territory, each failure gives the same PlacementStateBlocked.
int32_t CheckBuildBlockAreas(const SPlacementContext& context, CAreaList buildBlockAreas, CAreaList blockingAreas,
                             int32_t player, const C2DVector& position, float orientation, uint32_t flags,
                             bool mayRemoveEntities) {
    if (context.Landscape == nullptr) return PlacementStateUnknownProblem;
    const CLandscape& landscape = *context.Landscape;
    // The free-building-position test covers all areas at once.
    std::optional<CFreeBuildingPosPredicate> free;
    bool freeAtSquare = false;
    for (const CBlockingRect& area : buildBlockAreas) {
        if (CheckBuildBlockAreaBounds(landscape, area.Blocked1, area.Blocked2, position, orientation) !=
            PlacementStateOK) {
            return PlacementStateBlocked;
        }
        if ((flags & PlacementCheckFlags::Territory) &&
            !IsAreaTerritoryAllowed(landscape, player, position, area, orientation)) {
            return PlacementStateWrongTerritory;
        }
        C2DVector lo;
        C2DVector hi;
        GetRotatedRectBounds(area.Blocked1, area.Blocked2, orientation, lo, hi);
        lo += position;
        hi += position;
        // The predicate is built once, at the first area that passes the tests above, and its
        // answer is reused because it depends on the position's square and not on the area at
        // hand. SetGrid has to come before Test so that the predicate has cells to read.
        if (!free) {
            free.emplace(landscape, blockingAreas, buildBlockAreas, orientation, false, mayRemoveEntities);
            free->SetGrid(&landscape.GetGrid());
            const CGridPosition square = PlacementSquareOf(position);
            freeAtSquare = free->Test(square.X, square.Y);
        }
        if (!freeAtSquare) return PlacementStateBlocked;
        // The circle around the middle of the bounds passes through their corners, so no unit
        // inside the bounds is missed. Bounds from (-300, -400) to (300, 400) give a radius of
        // 500. The circle also takes in units beside the rectangle, which IsUnitInTheWay filters
        // by position but IsMilitaryAmong does not.
        const C2DVector centre = (lo + hi) * 0.5f;
        const float radius = centre.GetDistance(lo);
        if (flags & (PlacementCheckFlags::MilitaryUnits | PlacementCheckFlags::Units)) {
            // One search serves both unit tests.
            const std::vector<CEntity*> units = PlacementEntitiesNear(centre, radius, kUnitAccessMask);
            if ((flags & PlacementCheckFlags::MilitaryUnits) && IsMilitaryAmong(units)) return PlacementStateBlocked;
            if ((flags & PlacementCheckFlags::Units) && IsUnitInTheWay(player, units, lo, hi)) {
                return PlacementStateBlocked;
            }
        }
        if (OverlapsOtherBuilding(area, position, orientation)) return PlacementStateBlocked;
        if ((flags & PlacementCheckFlags::Roads) && AnyRoadCrossesArea(landscape, area, position, orientation, lo, hi)) {
            return PlacementStateBlocked;
        }
    }
    return PlacementStateOK;
}

// The bounds span the type's build-blocking areas before turning; the orientation is handed on
// separately. A type that keeps no ground has zero bounds, so the rectangle shrinks to the
// position itself.
int32_t CheckTypeTerrainHeight(const SPlacementContext& context, uint32_t type, int32_t player,
                               const C2DVector& position, float orientation) {
    if (context.Landscape == nullptr) return PlacementStateUnknownProblem;
    C2DVector lo;
    C2DVector hi;
    GetBuildBlockBounds(type, lo, hi);
    const SHeightRule rule{IsWallType(type), IsOuterRimType(type)};
    return CheckTerrainHeight(*context.Landscape, rule, context.CityLevels, player, position, lo, hi, orientation);
}

int32_t CheckTypeFlattening(const SPlacementContext& context, uint32_t type, const C2DVector& position,
                            float orientation) {
    if (context.Landscape == nullptr) return PlacementStateUnknownProblem;
    C2DVector lo;
    C2DVector hi;
    GetBuildBlockBounds(type, lo, hi);
    const CEntityProps* props = GetPlacementTypeProps(type);
    return TestBoxPlacement(*context.Landscape, lo, hi, position, orientation,
                            props != nullptr && props->MayRemoveEntities);
}

bool NeedsBuildingBase(uint32_t type) {
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    return props != nullptr && !props->BuildOns.empty();
}

bool IsAllowedBuildingBase(uint32_t type, uint32_t baseType) {
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    return props != nullptr && std::find(props->BuildOns.begin(), props->BuildOns.end(), baseType) != props->BuildOns.end();
}

// The attachment is looked for in both directions, as observer and as observed, and either one
// makes the base occupied. A base that no longer exists is not free either.
bool IsBuildingBaseFree(uint32_t baseEntity) {
    CEntity* base = LookupPlacementEntity(baseEntity);
    return base != nullptr && base->ObserverEntities.Count(ATTACHMENT_BUILDING_BASE) == 0 &&
           base->ObservedEntities.Count(ATTACHMENT_BUILDING_BASE) == 0;
}

// Ordinary types need a territory the player owns. Types with PlacementAcquiresTerritoryOwnership
// need the reverse: a claimable territory without an owner, with no building of the player in it,
// and with the player's primary knight standing in that same territory. Unknown players, unknown
// types and squares without a territory are refused first.
bool IsTerritoryAllowedForType(uint32_t type, int32_t player, int32_t column, int32_t row) {
    const ITerritoryForEntities* territory = GetEntityServices().Territory;
    const uint32_t t = PlacementTerritoryAt(column, row);
    if (territory == nullptr || t == ITerritoryForEntities::kNoTerritoryID || !PlacementPlayerExists(player)) return false;
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props == nullptr) return false;
    if (t == 0) {
        // The whole map is one territory only on a map without others.
        const auto* display = dynamic_cast<const ITerritoryManagerDisplay*>(territory);
        if (display == nullptr || display->GetNumberOfTerritories() != 1) return false;
    }
    const int32_t owner = territory->GetTerritoryOwner(t);
    if (!props->PlacementAcquiresTerritoryOwnership) return owner == player;
    if (owner != 0 || !territory->IsTerritoryClaimable(t) || territory->GetPlayerBuilding(t, player) != 0) return false;
    const IPlayersForEntities* players = GetEntityServices().Players;
    const CEntity* knight = LookupPlacementEntity(players != nullptr ? players->GetPrimaryKnightID(player) : 0);
    if (knight == nullptr) return false;
    const CGridPosition at = PlacementSquareOf(knight->GetPosition());
    return PlacementTerritoryAt(at.X, at.Y) == t;
}

// This is looser than IsTerritoryAllowedForType: territory 0 is accepted on any map, and a player
// who does not exist may use foreign land. The owner lookup needs no null test of its own, because
// an absent service has already returned through kNoTerritoryID.
bool IsSquareTerritoryAllowed(int32_t player, int32_t column, int32_t row) {
    const uint32_t t = PlacementTerritoryAt(column, row);
    if (t == ITerritoryForEntities::kNoTerritoryID) return false;
    if (t == 0) return true;
    if (GetEntityServices().Territory->GetTerritoryOwner(t) == player) return true;
    return !PlacementPlayerExists(player);
}

bool IsAreaTerritoryAllowed(const CLandscape& landscape, int32_t player, const C2DVector& position,
                            const CBlockingRect& area, float orientation) {
    bool allowed = true;
    // Squares beyond the grid are skipped here and do not count against the area; the map edge is
    // the concern of CheckBuildBlockAreaBounds. After the first refused square the walk goes on
    // without further lookups.
    CLandscapeBase::ForEachAreaSquare(position, CAreaList(&area, 1), orientation, [&](int32_t x, int32_t y) {
        if (allowed && landscape.IsInsideSquareGrid(x, y)) allowed = IsSquareTerritoryAllowed(player, x, y);
    });
    return allowed;
}

bool DoesAreaOverlapBuilding(const CBlockingRect& area, const C2DVector& position, float orientation) {
    return OverlapsOtherBuilding(area, position, orientation);
}

bool IsPositionTerritoryAllowed(int32_t player, const C2DVector& position) {
    const CGridPosition square = PlacementSquareOf(position);
    return IsSquareTerritoryAllowed(player, square.X, square.Y);
}

bool IsReachableFromStoreHouse(const CLandscape& landscape, uint32_t type, int32_t player, const C2DVector& position,
                               float orientation) {
    const CEntityManager* entities = GetEntityManager();
    return entities == nullptr || ReachableFromBuildingOfCategory(landscape, type, player, position, orientation,
                                                                  entities->GetStoreHouseID(player));
}

bool IsReachableFromHeadquarters(const CLandscape& landscape, uint32_t type, int32_t player,
                                 const C2DVector& position, float orientation) {
    const CEntityManager* entities = GetEntityManager();
    return entities == nullptr || ReachableFromBuildingOfCategory(landscape, type, player, position, orientation,
                                                                  entities->GetHeadquartersID(player));
}

bool NeedsHeadquartersConnection(const SPlacementContext& context, uint32_t type) {
    const CEntityProps* props = GetPlacementTypeProps(type);
    if (props == nullptr || context.HeadquartersGoodType == 0) return false;
    // An entry with amount 0 does not count as a cost. A HeadquartersGoodType of 0 means that no
    // good is set, and it returned above so that it cannot match an entry of good type 0.
    for (const CGoodAmount& amount : props->Cost.Amounts) {
        if (amount.GoodType == context.HeadquartersGoodType && amount.Amount != 0) return true;
    }
    return false;
}

bool IsApproachConnected(const CLandscape& landscape, const C2DVector& position, const C2DVector& fromPosition,
                         uint32_t type, int32_t player, float orientation) {
    const CEntityProps* props = GetPlacementTypeProps(type);
    // The approach offset is given in the building's frame, so it is turned before the position is
    // added. At orientation 0, position (1000, 2000) with offset (0, -500) gives (1000, 1500). A
    // type without properties is approached at its position.
    C2DVector approach = position + (props != nullptr ? props->ApproachPos : C2DVector()).GetRotated(orientation);
    // A blocked approach point is moved to the nearest square that does not block, searched for
    // with a distance of 2500, and failing that the place is unreachable. Only this end is moved:
    // if fromPosition is blocked, AreInSamePlayerSector answers false.
    if (landscape.IsPositionBlocked(approach)) {
        CApproachNotBlocked notBlocked;
        C2DVector found;
        if (!landscape.FindNearestPositionWithPredicate(approach, 2500.0f, notBlocked, found)) return false;
        approach = found;
    }
    return AreInSamePlayerSector(landscape, player, kSectorTypeCivil, approach, fromPosition);
}

bool AreInSamePlayerSector(const CLandscape& landscape, int32_t player, uint32_t sectorType, const C2DVector& from,
                           const C2DVector& to) {
    // Blocked ends are refused before the sectors are compared, so two blocked positions never
    // count as connected, even if their sector IDs are equal.
    if (landscape.IsPositionBlocked(from) || landscape.IsPositionBlocked(to)) return false;
    const auto p = static_cast<uint32_t>(player);
    return landscape.GetSectorID(p, sectorType, from, 1) == landscape.GetSectorID(p, sectorType, to, 1);
}

int32_t GetFertilityState(const CLandscape& landscape, uint32_t type, int32_t /*player*/, const C2DVector& position,
                          float orientation) {
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    if (props == nullptr || !props->RequiresFertileSoilToBuild) return -1;
    C2DVector lo;
    C2DVector hi;
    GetBuildBlockBounds(type, lo, hi);
    const int32_t fertility = landscape.GetAreaFertility(position, lo, hi, orientation);
    // Only 0, 1 and 2 are passed on. Any other value becomes -1, the same answer as for a type
    // that does not need fertile soil.
    return fertility >= 0 && fertility <= 2 ? fertility : -1;
}

bool IsOuterRimType(uint32_t type) {
    const CBuildingProps* props = GetPlacementBuildingProps(type);
    return props != nullptr && props->CanBeBuildOnOuterRim;
}

bool IsWallType(uint32_t type) {
    const CEntityProps* props = GetPlacementTypeProps(type);
    return props != nullptr && props->HasCategory(kEntityCategoryWall);
}

void GetBuildBlockBounds(uint32_t type, C2DVector& min, C2DVector& max) {
    // Both corners are cleared first, so callers get an empty box at the origin and not stale
    // values when the type is unknown or keeps no ground. The cast of a null pointer gives null,
    // which covers the unknown type.
    min = max = C2DVector();
    const auto* props = dynamic_cast<const CBuildBlockProperties*>(GetPlacementTypeProps(type));
    if (props != nullptr) props->GetBlockedAreaBounds(min, max);
}

int32_t TestBoxPlacement(const CLandscape& landscape, const C2DVector& boxMin, const C2DVector& boxMax,
                         const C2DVector& position, float angle, bool option) {
    // The position comes before the box in CheckFlattening but after it here, and as these are all
    // C2DVector the compiler would not notice a swap. The option is passed on as
    // mayRemoveEntities.
    return CheckFlattening(landscape, position, boxMin, boxMax, angle, option);
}

}  // namespace EGL
