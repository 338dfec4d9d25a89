/*
 * Answers the landscape's questions about type data, entities and roads out of the game logic, and
 * publishes the landscape through a global pointer while its owner lives. Entity queries share one
 * path: a walk over slots or a region search finds the entities, and each one is wrapped in a
 * short-lived view that is handed to the visitor. The two searches by place finish collecting IDs
 * before the first visit, so visitors may change the lists being searched. Building a second
 * object moves the global pointer to it, and destroying the first then leaves that pointer alone.
 */
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Roads/LogicRoads.h"

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Regions/EntityRegion.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Search/RegionEntityIterator.h"

namespace EGL {
namespace {

// An entity as the landscape sees it.
class CLandscapeEntityView final : public ILandscapeEntity {
public:
    explicit CLandscapeEntityView(CEntity& entity) : m_Entity(entity) {}

    uint32_t GetEntityID() const override { return m_Entity.GetID(); }
    C2DVector GetLandscapePosition() const override { return m_Entity.GetPosition(); }
    // Moving entities are the ones in the settler, soldier and animal lists.
    bool IsMovingEntity() const override { return (m_Entity.GetAccessCategoryMask() & 0xEu) != 0; }
    float GetBlockedAreaRadius() const override { return m_Entity.GetBlockingReach(); }
    void ApplyBlocking() override { m_Entity.RestoreBlocking(); }
    void LiftBlocking() override { m_Entity.LiftBlocking(); }

private:
    CEntity& m_Entity;
};

void VisitLandscapeEntity(CEntity* entity, const ILandscapeHost::EntityVisitor& visit) {
    // Both empty slots and IDs whose entity has gone since they were collected end here, so
    // callers pass lookup results on unchecked.
    if (entity == nullptr || !entity->IsRegistered()) return;
    // The view lives on the stack for this one call; a visitor that keeps its address is left with
    // a dangling pointer.
    CLandscapeEntityView view(*entity);
    visit(view);
}

}  // namespace

CGameLogicLandscape::CGameLogicLandscape(CGameLogic& logic)
    : m_Logic(logic), m_Landscape(std::make_unique<CLandscape>(this)) {
    Install();
}

CGameLogicLandscape::CGameLogicLandscape(CGameLogic& logic, int32_t sizeX, int32_t sizeY)
    : m_Logic(logic), m_Landscape(std::make_unique<CLandscape>(this, sizeX, sizeY)) {
    Install();
}

CGameLogicLandscape::~CGameLogicLandscape() {
    // A replacement is constructed, and so installed, before the old object is destroyed; clearing
    // without this comparison would wipe out the new landscape's entry.
    if (GetLogicLandscape() == m_Landscape.get()) SetLogicLandscape(nullptr);
    // Released here rather than with the members, so the landscape goes while its host is still a
    // complete object.
    m_Landscape.reset();
}

void CGameLogicLandscape::Install() { SetLogicLandscape(m_Landscape.get()); }

void CGameLogicLandscape::RefreshPathfindingLayers() { m_Landscape->FlushTilingUpdates(); }

const CTerrainProps* CGameLogicLandscape::GetTerrainProps() const { return m_Logic.GetInitRecord().TerrainProps; }
const CWaterProps* CGameLogicLandscape::GetWaterProps() const { return m_Logic.GetInitRecord().WaterProps; }
const CLogicProperties* CGameLogicLandscape::GetLogicProperties() const { return m_Logic.GetLogicProperties(); }

const CEntityProps* CGameLogicLandscape::GetEntityProps(uint32_t entityType) const {
    const CEntitiesProps* props = m_Logic.GetInitRecord().EntitiesProps;
    return props != nullptr ? props->GetProps(entityType) : nullptr;
}

void CGameLogicLandscape::ForEachEntity(const EntityVisitor& visit) {
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    // The bound is read again on every pass, so entities that a visit puts into higher slots are
    // visited too. Slot 0 is skipped.
    for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) VisitLandscapeEntity(manager->GetSlot(i).Item, visit);
}

void CGameLogicLandscape::ForEachEntityInRegion(int32_t regionX, int32_t regionY, uint32_t accessMask,
                                                const EntityVisitor& visit) {
    // The region's entities first, then visited: blocking may move them
    // between lists.
    std::vector<uint32_t> ids;
    CRegionEntityIterator entities(-1, regionX, regionY, accessMask);
    while (entities.Next()) ids.push_back(entities.GetCurrent()->GetID());
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    for (uint32_t id : ids) VisitLandscapeEntity(manager->LookupEntityByID(id), visit);
}

void CGameLogicLandscape::ForEachEntityNear(const C2DVector& position, float radius, uint32_t accessMask,
                                            const EntityVisitor& visit) {
    // The distance is kept from the time of the search, so a visit that moves entities cannot
    // change the order of the rest.
    struct SNear {
        float SquaredDistance;
        uint32_t ID;
    };
    std::vector<SNear> found;
    CNearbyEntityIteratorWithoutPredicate entities(position, radius, accessMask);
    while (entities.Next()) {
        const CEntity* entity = entities.GetCurrent();
        found.push_back({entity->GetPosition().GetSquaredDistance(position), entity->GetID()});
    }
    // Nearest first, with ties in search order: IDs 5, 7, 2 at squared distances 9, 4, 9 are
    // visited as 7, 5, 2.
    std::stable_sort(found.begin(), found.end(),
                     [](const SNear& a, const SNear& b) { return a.SquaredDistance < b.SquaredDistance; });
    const CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return;
    for (const SNear& entry : found) VisitLandscapeEntity(manager->LookupEntityByID(entry.ID), visit);
}

void CGameLogicLandscape::ForEachRoadInRegions(const C2DVector& lower, const C2DVector& upper,
                                               const std::function<void(const SRoadArea&)>& visit) {
    ForEachLogicRoadInRegions(lower, upper, visit);
}

void CGameLogicLandscape::OnTerrainRegionChanged(int32_t regionX, int32_t regionY) {
    CEntityRegionArray& global = m_Logic.GetEntityRegionGrids().GetGlobal();
    // Coordinates for which the grid returns no region are ignored.
    if (CEntityRegion* region = global.GetRegion(regionX, regionY)) region->Touch();
}

}  // namespace EGL
