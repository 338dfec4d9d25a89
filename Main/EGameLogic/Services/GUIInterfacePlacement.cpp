// The GUI interface's placement tests and searches, the lists of a player's
// buildings and the snapping of wall-plan ends to existing turrets.

#include <algorithm>
#include <cmath>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/PlacementCosts.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/FreeBuildingPosPredicate.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Services/WallTurretLocators.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

using namespace GUISupport;

namespace {

// Placement check flags of the interface's two placement tests.
constexpr uint32_t kCanPlaceFlags = 0xFFFFFFD9u;
// Differs from the mask above in the bits 0x06, which are set here and clear there. Both leave
// 0x20 clear.
constexpr uint32_t kPlacementStateFlags = 0xFFFFFFDFu;
// The landscape's blocking mask for other types.
constexpr uint32_t kEntityBlockingMask = 0x20FFFFFu;
// This single bit is also contained in kEntityBlockingMask, so a spot tested with that mask is
// tested for this bit too.
constexpr uint32_t kBuildBlockedMask = 0x400u;
// The script function is optional: CanPlayerPlaceBuilding looks for it by this name and does
// without it when it is not defined.
constexpr const char* kPlaceBuildingCallback = "GameCallback_CanPlayerPlaceBuilding";

// The categories the mask bits of GetPlayerBuildingsByCategory select.
constexpr uint32_t kSupplierCategories[] = {27, 28, 31, 32, 29, 30, 33};

// A player's buildings for which accept answers true, as (ID, name) sorted
// by name (stable: equal names keep their slot order).
template <class F>
std::vector<std::pair<uint32_t, std::string>> PlayerBuildings(int32_t player, float x, float y, F&& name) {
    std::vector<std::pair<uint32_t, std::string>> pairs;
    const CLandscape* landscape = GetLogicLandscape();
    // The position only gates the query. Outside the world the list is empty; inside it, the
    // buildings are neither filtered nor ordered by their distance from the point.
    if (landscape == nullptr || !landscape->IsPositionInWorld(C2DVector(x, y))) return pairs;
    CEntityIterator iterator;
    while (iterator.Next()) {
        CEntity* entity = iterator.GetCurrentEntity();
        if (entity == nullptr || entity->PlayerID != player || entity->CastToBuilding() == nullptr) continue;
        std::string text;
        // The callback does two jobs: it fills in the text used as sort key and decides by its
        // return value whether the building is listed.
        if (name(*entity, text)) pairs.emplace_back(entity->GetID(), std::move(text));
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return pairs;
}

ICommandNeighbours* Neighbours() { return GetCommandNeighbours(); }

// The rings of a search radius in world units: no more than the grid has.
int32_t RingsOf(float radius, const EPath::CGrid& grid) {
    // One square is 100 world units, so a radius of 1240 gives 12.4 squares and, after rounding,
    // 12 rings.
    const float squares = radius * 0.01f;
    // Written as a negated comparison so that NaN as well as zero and negative radii end up with
    // no rings.
    if (!(squares > 0.0f)) return 0;
    // The comparison comes before the conversion, so a huge or infinite radius is capped at the
    // grid side and is never rounded to an integer it does not fit.
    return squares >= static_cast<float>(grid.GetSide()) ? grid.GetSide() : static_cast<int32_t>(std::lround(squares));
}

// Callers treat 0 as placeable and anything else as a refusal, so the -1 given when the neighbours
// service is absent also refuses.
int32_t PlacementState(uint32_t type, int32_t player, const C2DVector& position, float orientation, uint32_t flags) {
    ICommandNeighbours* neighbours = Neighbours();
    return neighbours != nullptr ? neighbours->GetBuildingPlacementState(type, player, position, orientation, flags)
                                 : -1;
}

}  // namespace

// Bit i of the mask selects entry i of kSupplierCategories: a mask of 0x5 lists buildings in
// category 27 or 31. Higher bits than the table has entries are ignored, and a mask of 0 gives an
// empty list.
void CGUIInterface::GetPlayerBuildingsByCategory(int32_t player, float x, float y, std::vector<uint32_t>& out,
                                                 uint32_t categoryMask) {
    Tw::SetFpuSinglePrecision();
    out.clear();
    const auto pairs = PlayerBuildings(player, x, y, [&](CEntity& entity, std::string& name) {
        bool selected = false;
        for (uint32_t bit = 0; bit < std::size(kSupplierCategories); ++bit) {
            if ((categoryMask & (1u << bit)) != 0 && entity.IsInCategory(kSupplierCategories[bit])) selected = true;
        }
        // The type name serves only as the sort key here, since just the IDs are handed out.
        // Buildings of one type therefore stay together.
        name = GetEntityTypeName(entity.EntityType);
        return selected;
    });
    for (const auto& pair : pairs) out.push_back(pair.first);
}

void CGUIInterface::GetPlayerBuildingsByName(int32_t player, float x, float y,
                                             std::vector<std::pair<uint32_t, std::string>>& out) {
    Tw::SetFpuSinglePrecision();
    // Takes each of the player's buildings, and sorts by the entity's own name instead of its type
    // name. Buildings with an empty name are kept and come first.
    out = PlayerBuildings(player, x, y, [](CEntity& entity, std::string& name) {
        name = entity.Name.c_str();
        return true;
    });
}

bool CGUIInterface::CanPlaceEntityType(uint32_t type, int32_t player, float x, float y, float orientation) {
    Tw::SetFpuSinglePrecision();
    const C2DVector position(x, y);
    // Building types are judged by the placement state service, other types by the landscape's
    // blocking test alone. A type without properties is refused.
    if (GetPlacementBuildingProps(type) != nullptr) {
        return PlacementState(type, player, position, orientation, kCanPlaceFlags) == 0;
    }
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr && GetPlacementTypeProps(type) != nullptr &&
           landscape->CanPlaceEntityType(type, position, orientation, kEntityBlockingMask);
}

// True only when the landscape actually refuses the spot. A missing landscape or an unknown type
// gives false, so false does not prove that the spot is free.
bool CGUIInterface::IsBuildBlockedForType(uint32_t type, float x, float y, float orientation) {
    Tw::SetFpuSinglePrecision();
    const CLandscape* landscape = GetLogicLandscape();
    return landscape != nullptr && GetPlacementTypeProps(type) != nullptr &&
           !landscape->CanPlaceEntityType(type, C2DVector(x, y), orientation, kBuildBlockedMask);
}

int32_t CGUIInterface::GetBuildingPlacementState(int32_t player, uint32_t type, float x, float y, float orientation) {
    Tw::SetFpuSinglePrecision();
    // The interface takes the player before the type, while PlacementState wants the type first.
    // Both are 32-bit integers, so a mix-up would still compile.
    return PlacementState(type, player, C2DVector(x, y), orientation, kPlacementStateFlags);
}

int32_t CGUIInterface::GetFertilityState(int32_t player, uint32_t type, float x, float y, float orientation) {
    Tw::SetFpuSinglePrecision();
    const CLandscape* landscape = GetLogicLandscape();
    if (landscape == nullptr) return -1;
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function. The type comes before the player here as well.
    return EGL::GetFertilityState(*landscape, type, player, C2DVector(x, y), orientation);
}

bool CGUIInterface::CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation,
                                           uint32_t building) {
    Tw::SetFpuSinglePrecision();
    if (x < 0.0f || y < 0.0f) return false;
    CGameLogic* logic = GetGameLogic();
    const CEntityProps* props = GetPlacementTypeProps(type);
    const CBuildingProps* buildingProps = GetPlacementBuildingProps(type);
    if (logic == nullptr || props == nullptr || !DoesPlayerExist(player)) return false;
    const C2DVector position(x, y);
    // Only a fertility state of exactly 0 refuses the building; the -1 for an absent landscape
    // passes this step and is left to the later checks.
    if (buildingProps != nullptr && buildingProps->RequiresFertileSoilToBuild &&
        GetFertilityState(player, type, x, y, orientation) == 0) {
        return false;
    }
    CEntityManager* manager = GetEntityManager();
    // A player who already has a cathedral, seen by a nonzero ID, may not place another type of
    // that category.
    if (props->HasCategory(CEntityManager::kCategoryCathedrals) && manager != nullptr &&
        manager->GetCathedralID(player) != 0) {
        return false;
    }
    if (!TryAffordEntityType(*logic, type, player, position, false, building)) return false;
    // Uses the same flags as GetBuildingPlacementState, so the state shown to the player and this
    // decision agree for the same spot.
    if (PlacementState(type, player, position, orientation, kPlacementStateFlags) != 0) return false;
    IScriptState* script = logic->GetGlobalScript();
    // The script has the last word and is asked only after the built-in checks have passed.
    // Without a script or the callback, their result stands.
    if (script == nullptr || !script->HasGlobalFunc(kPlaceBuildingCallback)) return true;
    return script->CallGlobalFuncBoolPassingIntIntFloatFloat(kPlaceBuildingCallback, player, static_cast<int32_t>(type),
                                                             x, y);
}

// --- free positions ----------------------------------------------------------------------

bool CGUIInterface::FindFreePositionForType(SFreePositionSearch& search) {
    Tw::SetFpuSinglePrecision();
    // Cleared before the first early return, so a failed search never leaves a hit from an earlier
    // use of the same structure.
    search.Found = 0;
    // A negative radius asks for the default snap distance, which is written back into the
    // structure for the caller to see. A radius of 0 is kept as it is.
    if (search.Radius < 0.0f) {
        const CLogicProperties* props = LogicProps();
        search.Radius = props != nullptr ? props->GetBuildingPlacementSnapDistance() : 0.0f;
    }
    const CEntityProps* props = GetPlacementTypeProps(search.EntityType);
    const CLandscape* landscape = GetLogicLandscape();
    if (props == nullptr || landscape == nullptr) return false;
    const C2DVector position(search.X, search.Y);

    // Types that need a base are not placed on free ground: the answer is the exact position of an
    // entity whose type is listed in BuildOns. The blocking, road and overlap tests below are
    // skipped for them.
    if (EGL::NeedsBuildingBase(search.EntityType)) {
        const CBuildingProps* building = GetPlacementBuildingProps(search.EntityType);
        CEntityManager* manager = GetEntityManager();
        if (building == nullptr || manager == nullptr || building->BuildOns.empty()) return false;
        const CEntityTypesPredicate bases(&building->BuildOns);
        uint32_t nearest = 0;
        // The area search takes the squared radius, and room for a single ID is passed, so a
        // return value of 1 means a base was found.
        if (manager->GetEntitiesInArea(&nearest, position, search.Radius * search.Radius, 0, 1, &bases, false) == 1) {
            if (CEntity* base = Lookup(nearest)) {
                search.OutX = base->GetPosition().X;
                search.OutY = base->GetPosition().Y;
                search.Found = 1;
            }
        }
        return search.Found != 0;
    }

    const CBuildingProps* building = GetPlacementBuildingProps(search.EntityType);
    const CAreaList buildBlock = building != nullptr ? CAreaList(building->GetBuildBlockingAreas()) : CAreaList();
    const bool footprint = search.Footprint && building != nullptr;
    CFreeBuildingPosPredicate free(landscape, buildBlock, CAreaList(props->GetBlockingAreas()), search.Orientation,
                                   footprint, footprint);
    free.SetGrid(&landscape->GetGrid());
    const int32_t column = WorldToSquare(search.X);
    const int32_t row = WorldToSquare(search.Y);
    C2DVector answer = position;
    // The requested square is tested first. If it is free, the requested coordinates are returned
    // unchanged and not moved to the square's corner.
    if (!free.Test(column, row)) {
        int32_t foundColumn = -1;
        int32_t foundRow = -1;
        const int32_t rings = RingsOf(search.Radius, landscape->GetGrid());
        // Ring 0 is the square that has just failed, so the search starts at ring 1. With a radius
        // that rounds to 0 rings there is nothing left to search.
        if (!EPath::FindGridPositionNear(landscape->GetGrid(), column, row, foundColumn, foundRow, 1, rings, free)) {
            return false;
        }
        // Converts squares back to world units: column 12 becomes X 1200.
        answer = C2DVector(static_cast<float>(foundColumn * 100), static_cast<float>(foundRow * 100));
    }
    const CRoadManager* roads = CRoadManager::Get();
    // The predicate works on squares, so the chosen answer is checked once more against buildings
    // and roads for each build-blocking area. An overlap ends the search without trying another
    // square, and Found stays 0.
    for (const CBlockingRect& area : buildBlock) {
        if (DoesAreaOverlapBuilding(area, answer, search.Orientation)) return false;
        if (roads != nullptr) {
            const CRoadRegion* region = roads->GetRegions().GetRegion(roads->GetRegions().GetRegionIndex(answer));
            // A position without a road region, like an absent road manager, counts as having no
            // road in the way.
            if (region != nullptr &&
                region->AnyRoadCrossesBox(answer, area.Blocked1, area.Blocked2, search.Orientation)) {
                return false;
            }
        }
    }
    search.OutX = answer.X;
    search.OutY = answer.Y;
    search.Found = 1;
    return true;
}

bool CGUIInterface::FindFreePositionKeepingDistance(uint32_t type, float referenceX, float referenceY, float x,
                                                    float y, float& outX, float& outY, float orientation,
                                                    float radius) {
    Tw::SetFpuSinglePrecision();
    SFreePositionSearch search;
    search.EntityType = type;
    search.X = x;
    search.Y = y;
    search.Orientation = orientation;
    search.Radius = radius;
    // On failure outX and outY keep the values the caller gave them.
    if (!FindFreePositionForType(search)) return false;
    outX = search.OutX;
    outY = search.OutY;
    const C2DVector reference(referenceX, referenceY);
    const C2DVector requested(x, y);
    const C2DVector found(outX, outY);
    // An unmoved position cannot have changed direction, and a request lying on the reference
    // point has no direction to compare, so both are accepted as found.
    if (found == requested || requested == reference) return true;
    // The two directions compared across the full circle: 0.1 and 6.2 rad
    // lie close together.
    float difference = std::fabs((found - reference).GetAngle() - (requested - reference).GetAngle());
    // Folds the difference into the range 0 to pi: a raw 6.1 becomes about 0.18 and stays under
    // the limit below.
    if (difference > static_cast<float>(M_PI)) difference = 2.0f * static_cast<float>(M_PI) - difference;
    // When the found position has swung more than 0.5 rad, about 29 degrees, around the reference,
    // the reference itself is answered. The method still returns true, so callers must compare the
    // coordinates to notice it.
    if (difference > 0.5f) {
        outX = referenceX;
        outY = referenceY;
    }
    return true;
}

// --- walls ---------------------------------------------------------------------------------

bool CGUIInterface::SnapWallPlanStartToTurret(CWallPlan& plan, bool ignoreCosts, bool& snapped) {
    Tw::SetFpuSinglePrecision();
    snapped = false;
    if (m_Walls == nullptr) return false;
    // Costs are tested for the start only. The return value tells whether the plan can be used,
    // while snapped tells separately whether its end was moved.
    if (!ignoreCosts && !m_Walls->CanAfford(plan)) return false;
    return SnapWallEnd(plan, true, snapped);
}

bool CGUIInterface::SnapWallPlanEndToTurret(CWallPlan& plan, bool& snapped, float& snapDistance) {
    Tw::SetFpuSinglePrecision();
    snapped = false;
    snapDistance = 0.0f;
    if (m_Walls == nullptr) return false;
    const CLogicProperties* props = LogicProps();
    // SnapWallEnd computes the same sum for its search. Change both together, or the distance
    // reported to the caller will no longer match the one used.
    snapDistance = (props != nullptr ? props->GetWallTurretPlacementSnapDistance() : 0.0f) +
                   m_Walls->GetTurretSnapValue(plan.TurretType);
    return SnapWallEnd(plan, false, snapped);
}

// Expects m_Walls to be set, which both callers check first. Moves one end of the plan to a turret
// position, or leaves the plan untouched and reports whether it is valid as it stands.
bool CGUIInterface::SnapWallEnd(CWallPlan& plan, bool start, bool& snapped) {
    // Taken before anything is changed, this is the answer for each path that does not snap.
    const bool fallback = start ? m_Walls->IsStartValid(plan) : m_Walls->IsValid(plan);
    const CLandscape* landscape = GetLogicLandscape();
    const CLogicProperties* props = LogicProps();
    if (landscape == nullptr || plan.Points.empty()) return fallback;
    const float distance = (props != nullptr ? props->GetWallTurretPlacementSnapDistance() : 0.0f) +
                           m_Walls->GetTurretSnapValue(plan.TurretType);
    // Limits the rings to between 0 and the grid side, so a negative distance still leaves the
    // point's own square to be searched.
    const int32_t rings = std::min(std::max(WorldToSquare(distance), 0), landscape->GetGrid().GetSide());
    const C2DVector& point = start ? plan.Points.front() : plan.Points.back();
    const int32_t column = WorldToSquare(point.X);
    const int32_t row = WorldToSquare(point.Y);
    const EPath::CGrid& grid = landscape->GetGrid();
    int32_t foundColumn = -1;
    int32_t foundRow = -1;
    CLocateConnectionPointForTurret connection;
    // Serves only as a gate: without a connection point in range the plan-dependent search is not
    // started. The square found here is overwritten by the second search.
    if (!EPath::FindGridPositionNear(grid, column, row, foundColumn, foundRow, 0, rings, connection)) return fallback;
    CLocateBestWallTurretPosition best(plan, start, *m_Walls);
    if (!EPath::FindGridPositionNear(grid, column, row, foundColumn, foundRow, 0, rings, best)) return fallback;
    const C2DVector corner(static_cast<float>(foundColumn * 100), static_cast<float>(foundRow * 100));
    // The setters change the caller's plan, so they run only once both searches have succeeded.
    if (start) {
        m_Walls->SetStartPosition(plan, corner);
    } else {
        m_Walls->SetEndPosition(plan, corner);
    }
    snapped = true;
    // A snapped plan is reported as usable without another validity test, even if fallback was
    // false.
    return true;
}

}  // namespace EGL
