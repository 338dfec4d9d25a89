/*
 * Chooses among the entities a search offers, either the first one or the one with the least or
 * greatest distance. CDistanceCompare turns each offer into a number through its subclass's
 * GetDistance, drops kUnreachable, and counts and compares the rest. The walking subclasses get
 * their numbers from two replaceable services held in file-wide pointers, where null selects the
 * built-in default. A replacement is not owned here and must stay alive while it is installed.
 */
#include "EGameLogic/Search/EntitySearchPredicates.h"

#include <cmath>

#include "EGameLogic/Buildings/Approachable.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"
#include "EGameLogic/Resources/PositionAtResourceFinder.h"
#include "EGameLogic/Search/LandscapeWalkDistance.h"

namespace EGL {

namespace {
const IWalkDistanceService* g_WalkDistance = nullptr;
const IResourcePositionService* g_ResourcePositions = nullptr;

const IWalkDistanceService& GetWalk() {
    // Built on first use and kept for the rest of the run, so the address handed out by
    // GetWalkDistanceService stays valid.
    static const CLandscapeWalkDistance logicLandscape;
    return g_WalkDistance != nullptr ? *g_WalkDistance : logicLandscape;
}

}  // namespace

// The lower edges belong to the world and the upper ones do not: X equal to size.X is outside.
bool IsInsideEntityWorld(const C2DVector& position) {
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    if (grids == nullptr) return true;
    const C2DVector size = grids->GetGlobal().GetWorldSize();
    return position.X >= 0.0f && position.Y >= 0.0f && position.X < size.X && position.Y < size.Y;
}

bool IWalkDistanceService::FindWalkGoal(int32_t player, int32_t sectorType, const C2DVector& from,
                                        const C2DVector& to, int32_t sizeClass, C2DVector& goal) const {
    goal = to;
    return GetWalkDistance(player, sectorType, from, to, CDistanceCompare::kUnreachable, sizeClass) <
           CDistanceCompare::kUnreachable;
}

const IWalkDistanceService* GetWalkDistanceService() { return &GetWalk(); }

// The answer can be passed back in later to restore the earlier state, null included.
const IWalkDistanceService* SetWalkDistanceService(const IWalkDistanceService* service) {
    const IWalkDistanceService* previous = g_WalkDistance;
    g_WalkDistance = service;
    return previous;
}

const IResourcePositionService* GetResourcePositionService() {
    return g_ResourcePositions != nullptr ? g_ResourcePositions : &GetPathfindingResourcePositions();
}

const IResourcePositionService* SetResourcePositionService(const IResourcePositionService* service) {
    const IResourcePositionService* previous = g_ResourcePositions;
    g_ResourcePositions = service;
    return previous;
}

// The maximum and the result list's address survive, so one chooser can serve several searches;
// the IDs of the previous one are lost.
void IEntitySearchPredicate::Reset() {
    if (m_Results != nullptr) m_Results->clear();
    m_Count = 0;
    m_Best = nullptr;
}

void IEntitySearchPredicate::Count(CEntity* entity) {
    if (m_Results != nullptr) m_Results->push_back(entity->GetID());
    ++m_Count;
}

uint32_t IEntitySearchPredicate::GetBestID() const { return m_Best != nullptr ? m_Best->GetID() : 0; }

// Later entities are still counted and recorded, so a search that needs one entity should set the
// maximum to 1.
bool CPickFirst::Consider(CEntity* entity) {
    if (m_Best == nullptr) m_Best = entity;
    Count(entity);
    return true;
}

void CDistanceCompare::Reset() {
    m_BestDistance = kUnreachable;
    IEntitySearchPredicate::Reset();
}

bool CDistanceCompare::Consider(CEntity* entity) {
    const float d = GetDistance(entity);
    if (d == kUnreachable) return false;
    Count(entity);
    // The first entity is taken without a comparison. In mode 1 nothing exceeds the initial
    // kUnreachable, so a farthest search would otherwise find no best. For distances 9, 4, 4, 16,
    // mode 0 keeps the first 4 and mode 1 keeps 16.
    if (m_Best == nullptr) {
        m_Best = entity;
        m_BestDistance = d;
    } else if ((m_Mode == 0 && d < m_BestDistance) || (m_Mode == 1 && d > m_BestDistance)) {
        m_Best = entity;
        m_BestDistance = d;
    }
    return true;
}

// Both distances are computed anew on each call, which for the walking subclasses means two
// service queries per comparison. A mode other than 0 or 1 treats all entities as equal.
bool CDistanceCompare::Less(CEntity* a, CEntity* b) {
    const float da = GetDistance(a);
    const float db = GetDistance(b);
    if (m_Mode == 0) return da < db;
    if (m_Mode == 1) return da > db;
    return false;
}

// Works in squares, so GetBestDistance is squared here too. With range 300 the bound is 90000, and
// an entity exactly 300 away is refused.
float CLineOfSightDistanceLess::GetDistance(CEntity* entity) {
    const float d = m_Reference.GetSquaredDistance(entity->GetPosition());
    return d < m_SquaredRange ? d : kUnreachable;
}

float CWalkDistanceLess::GetDistance(CEntity* entity) {
    return GetWalk().GetWalkDistance(m_Player, m_SectorType, m_Start, entity->GetPosition(), m_Limit, m_SizeClass);
}

float CWalkDistanceToResourceSlotLess::GetDistance(CEntity* entity) {
    const C2DVector slot = GetResourcePositionService()->FindPositionAtResource(m_Player, m_SectorType, m_Start, entity->GetID(), m_Flag);
    // The zero vector means no place to work, and it needs its own test because the world check
    // accepts the corner (0, 0).
    if ((std::fabs(slot.X) <= 1e-10f && std::fabs(slot.Y) <= 1e-10f) || !IsInsideEntityWorld(slot)) return kUnreachable;
    return GetWalk().GetWalkDistance(m_Player, m_SectorType, m_Start, slot, m_Limit, 1);
}

float CWalkDistanceToApproachPositionLess::GetDistance(CEntity* entity) {
    // The interface is looked up at run time; an entity that does not implement it counts as
    // unreachable and is left out of the count.
    const auto* approachable = dynamic_cast<const IApproachable*>(entity);
    if (approachable == nullptr) return kUnreachable;
    const C2DVector target = approachable->GetApproachPositionForPlayer(m_Player, m_SectorType, m_SizeClass);
    return GetWalk().GetWalkDistance(m_Player, m_SectorType, m_Reference, target, m_Limit, m_SizeClass);
}

}  // namespace EGL
