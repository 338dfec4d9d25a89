/*
 * Connects the road manager to the rest of the game logic. A logic part owns the manager and,
 * while it lives, keeps two adapters installed: one answers the road code's questions about grid,
 * territories, clutter and buildings, the other shows the roads to building snapping. The adapters
 * hold no data and look up the current game logic on every call, so a missing landscape or manager
 * leads to a fixed fallback answer. The free functions at the end reach the manager through
 * CRoadManager::Get(), not through the part.
 */
#include "EGameLogic/Roads/LogicRoads.h"

#include <set>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Predicates/AreaPredicates.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/EntitySearch.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/FreeBuildingPosPredicate.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Roads/RoadWorld.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// Null when the logic or its landscape is missing, so callers have to test the result. The three
// lookups below follow the same pattern.
CLandscapeBase* LogicGrid() {
    CGameLogic* logic = CGameLogic::Get();
    ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
    return landscape != nullptr ? landscape->GetLandscapeBase() : nullptr;
}

CLandscape* LogicLandscape() {
    CGameLogic* logic = CGameLogic::Get();
    ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
    return landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
}

CTerritoryManager* LogicTerritories() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetTerritories() : nullptr;
}

CClutterRegionArray* LogicClutter() {
    CGameLogic* logic = CGameLogic::Get();
    IClutterRegionArray* clutter = logic != nullptr ? logic->GetClutterRegionArray() : nullptr;
    return clutter != nullptr ? clutter->GetRegions() : nullptr;
}

// Every road listed in the road regions of the box, once.
template <class F>
void ForEachRoadOfBox(const C2DVector& lower, const C2DVector& upper, F&& visit) {
    const CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    const CRoadRegionArray& regions = manager->GetRegions();
    // The ordered set makes the visits run by ascending region index, whatever order the regions
    // were collected in.
    std::set<int32_t> indices;
    regions.CollectRegionsOfRect(lower.X, lower.Y, upper.X, upper.Y, indices);
    // A road can be listed in several regions: one in regions 3 and 4 is visited at 3, and at 4
    // the insert fails and skips it. The set only answers membership, so road addresses do not
    // affect the visiting order.
    std::set<const CRoad*> seen;
    for (const int32_t index : indices) {
        // This walks the region's own list, so the visitor must not create or delete roads.
        for (const CRoad* road : regions.GetRegion(index)->RoadVector) {
            if (seen.insert(road).second) visit(*road);
        }
    }
}

// Mask for the first search of ClearBandOfLogic, whose finds must also have DeleteWhenBuiltOn set.
constexpr uint32_t kClearedCategories = 0xBFE00u;
// Masks searched one after the other in the second pass, where RemovableBlocking alone decides.
constexpr uint32_t kClearedBlockers[] = {0x0Eu, 0x80u};
constexpr uint32_t kEventBuiltOn = 0x20024u;
constexpr float kClearedWidth = 400.0f;
// Lower limit of the search radius: a road of length 100 is searched with radius 400, one of
// length 900 with radius 900.
constexpr float kClearedMinimumRadius = 400.0f;

// Keeps every entity offered.
class CCollectAll final : public IEntitySearchPredicate {
public:
    bool Consider(CEntity* entity) override {
        Count(entity);
        return true;
    }
};

// Finds candidates in a circle around the road's midpoint and lets the rectangle predicate narrow
// them to the band. The radius is the full length, twice the distance from the midpoint to either
// end, so both ends lie well inside the circle.
void CollectOnBand(const C2DVector& start, const C2DVector& end, uint32_t mask, std::vector<uint32_t>& ids) {
    const float length = start.GetDistance(end);
    const CEntityPredicateRectangle band(start, length, kClearedWidth, (end - start).GetAngle());
    CCollectAll all;
    all.SetResults(&ids);
    FindEntitiesInRange(all, (start + end) * 0.5f, std::max(length, kClearedMinimumRadius), mask, &band);
}

// Deletes what a road built from start to end stands on: entities that give
// way to buildings (without blocking, or with removable blocking), then the
// removable blockers of the building and wall categories.
void ClearBandOfLogic(const C2DVector& start, const C2DVector& end) {
    CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    std::vector<uint32_t> found;
    CollectOnBand(start, end, kClearedCategories, found);
    // Ids are gathered first and acted on only after the last search, so no deletion happens while
    // a search runs. Keeping ids instead of pointers lets the final loop notice entities that have
    // disappeared since.
    std::vector<uint32_t> doomed;
    for (const uint32_t id : found) {
        const CEntity* entity = manager->LookupEntityByID(id);
        const CEntityProps* props = entity != nullptr ? entity->GetTypeProps() : nullptr;
        // DeleteWhenBuiltOn alone is not enough: an entity that has blocking areas and no
        // RemovableBlocking stays, while one without blocking areas goes.
        if (props != nullptr && props->DeleteWhenBuiltOn &&
            (props->RemovableBlocking || props->GetBlockingAreas().empty())) {
            doomed.push_back(id);
        }
    }
    for (const uint32_t mask : kClearedBlockers) {
        // The list is reused for the next mask, so the ids of the earlier search must not be
        // looked at again.
        found.clear();
        CollectOnBand(start, end, mask, found);
        for (const uint32_t id : found) {
            const CEntity* entity = manager->LookupEntityByID(id);
            const CEntityProps* props = entity != nullptr ? entity->GetTypeProps() : nullptr;
            if (props != nullptr && props->RemovableBlocking) doomed.push_back(id);
        }
    }
    for (const uint32_t id : doomed) {
        CEntity* entity = manager->LookupEntityByID(id);
        if (entity == nullptr) continue;  // listed twice, or gone with another
        // The event is sent while the entity still exists, so that it can react before it is
        // deleted.
        Tw::CEvent event(kEventBuiltOn);
        entity->HandleEvent(event);
        // Handling the event may already have removed the entity, which would leave the old
        // pointer dangling, hence the second lookup by id.
        if ((entity = manager->LookupEntityByID(id)) != nullptr) entity->Delete(false);
    }
}

// The road code's view of the logic. Without their target the commands do nothing and the queries
// give fixed answers, which differ on purpose of the question: without a landscape a position is
// not in the world, yet a band counts as free and territory rules allow building.
class CLogicRoadWorld final : public IRoadWorld {
public:
    void ClearRoadBand(const C2DVector& start, const C2DVector& end) override { ClearBandOfLogic(start, end); }
    void MarkRoadArea(const SRoadArea& area) override {
        if (CLandscapeBase* grid = LogicGrid()) grid->MarkRoadArea(area);
    }
    void UnmarkRoadArea(const SRoadArea& area) override {
        if (CLandscapeBase* grid = LogicGrid()) grid->UnmarkRoadArea(area);
    }
    void RemarkRoadsInRect(const SRoadArea& area) override {
        if (CLandscapeBase* grid = LogicGrid()) grid->RemarkRoadsInRect(area);
    }
    void HideClutterAlong(const C2DVector& start, const C2DVector& end, float width) override {
        if (CClutterRegionArray* clutter = LogicClutter()) clutter->HideAlongSegment(start, end, width);
    }
    void ShowClutterAlong(const C2DVector& start, const C2DVector& end, float width) override {
        if (CClutterRegionArray* clutter = LogicClutter()) clutter->ShowAlongSegment(start, end, width);
    }
    uint32_t GetTerritoryAtCell(int32_t column, int32_t row) const override {
        const CTerritoryManager* territories = LogicTerritories();
        // 256 is the value Road.cpp treats as no territory, so without territories a road keeps
        // its owner and the border walk sees no change.
        return territories != nullptr ? territories->GetTerritoryIDAt(column, row) : 256;
    }
    int32_t GetTerritoryOwner(uint32_t territory) const override {
        const CTerritoryManager* territories = LogicTerritories();
        return territories != nullptr ? territories->GetTerritoryPlayerID(territory) : 0;
    }
    bool IsPositionInWorld(const C2DVector& position) const override {
        const CLandscape* landscape = LogicLandscape();
        return landscape != nullptr && landscape->IsPositionInWorld(position);
    }
    // Calls visit once per blocking rectangle, so a building with three rectangles gives three
    // calls and one without any gives none. The corners are passed as the type's props store them,
    // and the visitor has to apply the building's position and orientation itself.
    void ForEachBuildingRectNear(const C2DVector& centre, float radius,
                                 const std::function<void(const SRoadBuildingRect&)>& visit) const override {
        CEntityManager* manager = GetEntityManager();
        if (manager == nullptr) return;
        std::vector<uint32_t> buildings;
        CCollectAll all;
        all.SetResults(&buildings);
        FindEntitiesInRange(all, centre, radius, 1u << AccessCategoryBuilding);
        for (const uint32_t id : buildings) {
            const CEntity* building = manager->LookupEntityByID(id);
            const CEntityProps* props = building != nullptr ? building->GetTypeProps() : nullptr;
            if (props == nullptr) continue;
            for (const CBlockingRect& rect : props->GetBlockingAreas()) {
                visit(SRoadBuildingRect{rect.Blocked1, rect.Blocked2, building->GetPosition(), building->Orientation});
            }
        }
    }
    bool IsAreaInWorldWithoutWater(const C2DVector& position, const C2DVector& a,
                                   const C2DVector& b) const override {
        const CLandscape* landscape = LogicLandscape();
        // a and b are offsets from position. Only these two corners are tested against the world's
        // limits, while the water test takes the whole area.
        return landscape != nullptr && landscape->IsPositionInWorld(position + a) &&
               landscape->IsPositionInWorld(position + b) && !landscape->IsAnyWaterInArea(position, a, b, 0.0f);
    }
    bool IsTerritoryBuildingAllowed(int32_t player, const C2DVector& position) const override {
        return LogicLandscape() == nullptr || IsPositionTerritoryAllowed(player, position);
    }
    bool IsRoadBandFree(const C2DVector& corner1, const C2DVector& corner2, float orientation) const override {
        const CLandscape* landscape = LogicLandscape();
        if (landscape == nullptr) return true;
        const CBlockingRect band{corner1, corner2};
        // The band is tested at 0, 0, so its corners must already contain its place in the world,
        // as those made by GetRoadBand do; orientation supplies the turn.
        CFreeBuildingPosPredicate free(landscape, CAreaList(&band, 1), CAreaList(), orientation, false, true);
        return free.Test(0, 0);
    }
    bool IsAreaTerritoryAllowed(int32_t player, const C2DVector& position, const C2DVector& a,
                                const C2DVector& b) const override {
        const CLandscape* landscape = LogicLandscape();
        // The leading :: is needed because the member of the same name hides the namespace
        // function inside this class.
        return landscape == nullptr || ::EGL::IsAreaTerritoryAllowed(*landscape, player, position, CBlockingRect{a, b}, 0.0f);
    }
    bool DoesBuildingOverlapArea(const C2DVector& position, const C2DVector& a, const C2DVector& b) const override {
        return LogicLandscape() != nullptr && DoesAreaOverlapBuilding(CBlockingRect{a, b}, position, 0.0f);
    }
    uint32_t GetRoadSector(const C2DVector& position) const override {
        const CLandscapeBase* grid = LogicGrid();
        return grid != nullptr ? grid->GetSectorID(1, 4, position, 1) : 0;
    }
};

// One instance is enough because the class has no state. As a global it outlasts the logic part
// that installs its address.
CLogicRoadWorld g_LogicWorld;

// The road regions as the building snapping asks them.
class CLogicPlacementRoads final : public IPlacementRoads {
public:
    bool FindNearestRoadPoint(const C2DVector& position, float distance, C2DVector& point) const override {
        const CRoadManager* manager = CRoadManager::Get();
        // Only receives an output of SnapToRoad that the snapping has no use for.
        int32_t value = 0;
        // Any player's road or trail, its nearest point.
        return manager != nullptr &&
               manager->GetRegions().SnapToRoad(0, true, position, point, distance, C2DVector(0, 0), value);
    }
    void ForEachRoadInBox(const C2DVector& lo, const C2DVector& hi,
                          const std::function<void(const SPlacementRoad&)>& visit) const override {
        ForEachRoadOfBox(lo, hi, [&](const CRoad& road) {
            // The road's address travels along as the handle, so AppendRoadSnapOffsets can get
            // back to the road without a search. It is valid only as long as the road exists.
            visit(SPlacementRoad{road.RoadPoints.First, road.RoadPoints.Second, road.IsRegistered(), &road});
        });
    }
    void AppendRoadSnapOffsets(const SPlacementRoad& road, const C2DVector& position, float factor,
                               std::vector<C2DVector>& out) const override {
        // The cast relies on the handle having been filled in by ForEachRoadInBox above; a null
        // handle adds no offsets.
        if (const auto* own = static_cast<const CRoad*>(road.Handle)) AppendRoadCornerOffsets(*own, position, factor, out);
    }
};

CLogicPlacementRoads g_PlacementRoads;

// The logic's road manager with its world installed.
class CLogicRoadPart final : public ILogicPart, public ISavedState, public IMapRoadBuilder {
public:
    // Takes over the manager, then installs both adapters and remembers the ones they replace for
    // the destructor.
    explicit CLogicRoadPart(std::unique_ptr<CRoadManager> manager)
        : m_Manager(std::move(manager)),
          m_Previous(SetRoadWorld(&g_LogicWorld)),
          m_PreviousPlacement(SetPlacementRoads(&g_PlacementRoads)) {}
    ~CLogicRoadPart() override {
        // The manager has to go first: a road deleted with it calls GetRoadWorld() in its
        // destructor and must still reach the logic's world. The adapters are then put back in the
        // reverse order of their installation.
        m_Manager.reset();
        SetPlacementRoads(m_PreviousPlacement);
        SetRoadWorld(m_Previous);
    }
    void SerializeState(Tw::ISerializer* serializer) override { m_Manager->SerializeState(serializer); }
    uint32_t CreateRoad(const CRoadCreator& creator) override { return m_Manager->CreateRoad(creator); }
    void SplitRoadAtTerritoryBorders(uint32_t roadId) override { m_Manager->SplitRoadAtTerritoryBorders(roadId); }
    void AssignRoadOwnersFromTerritories() override { m_Manager->AssignRoadOwnersFromTerritories(); }
    void ExportRoads(std::vector<SMapRoad>& roads) override { m_Manager->ExportRoads(roads); }

private:
    // Not null for the part's whole life, since CreateLogicRoadManager makes no part without a
    // manager; the forwarding methods rely on this and do not check.
    std::unique_ptr<CRoadManager> m_Manager;
    IRoadWorld* m_Previous;
    IPlacementRoads* m_PreviousPlacement;
};

}  // namespace

std::unique_ptr<ILogicPart> CreateLogicRoadManager() {
    std::unique_ptr<CRoadManager> manager = CRoadManager::Create();
    // Returning before the part is made also leaves the currently installed road world and
    // placement roads untouched.
    if (manager == nullptr) return nullptr;
    return std::make_unique<CLogicRoadPart>(std::move(manager));
}

void ResetLogicRoadsForMap() {
    CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    const SLandscapeSize& size = GetLandscapeSize();
    // A negative landscape size is clamped to 0, so the manager is not given a negative extent.
    manager->Reset(size.HiResX > 0 ? size.HiResX : 0, size.HiResY > 0 ? size.HiResY : 0);
}

void SerializeLogicRoadRegions(Tw::ISerializer* serializer) {
    CRoadManager* manager = CRoadManager::Get();
    if (manager == nullptr) return;
    CRoadRegionArray& regions = manager->GetRegions();
    // Writing needs no preparation, because the regions already have their size and lists.
    if (!serializer->IsReading()) {
        regions.Serialize(serializer);
        return;
    }
    const SLandscapeSize& size = GetLandscapeSize();
    regions.Init(size.HiResX > 0 ? size.HiResX : 0, size.HiResY > 0 ? size.HiResY : 0);
    regions.Serialize(serializer);
    // One region with a road is enough to show that the block held lists, so the search stops at
    // the first.
    bool listed = false;
    for (int32_t i = 0; i < regions.GetRegionCount() && !listed; ++i) listed = regions.RegionHasRoads(i);
    if (!listed) {
        // Without this the roads would exist but be missed by lookups that go through the regions.
        // It needs the manager's roads to be loaded before this call; on a map without roads the
        // loop simply does nothing.
        for (CRoad* road : manager->GetRoads()) regions.AddRoad(road);
    }
}

void ForEachLogicRoadInRegions(const C2DVector& lower, const C2DVector& upper,
                               const std::function<void(const SRoadArea&)>& visit) {
    // Passes on only the band, so callers need not know CRoad. The visitor must not add or remove
    // roads during the walk.
    ForEachRoadOfBox(lower, upper, [&visit](const CRoad& road) { visit(road.GetBand()); });
}

}  // namespace EGL
