/*
 * Owns the life of the roads: it creates them from creator records after checking the end points,
 * deletes them, and lists them by walking the slot table. One process-wide pointer is set on
 * creation and cleared on destruction, which is how other code reaches the manager. Work over
 * several roads goes through a list gathered beforehand, so the slot table is not being walked
 * meanwhile.
 */
#include "EGameLogic/Roads/RoadManager.h"

#include <cmath>

#include "EGameLogic/MapLoader/Loader.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

CRoadManager* g_RoadManager = nullptr;

}  // namespace

std::unique_ptr<CRoadManager> CRoadManager::Create() {
    if (g_RoadManager != nullptr) return nullptr;
    std::unique_ptr<CRoadManager> manager(new CRoadManager());
    g_RoadManager = manager.get();
    return manager;
}

CRoadManager* CRoadManager::Get() { return g_RoadManager; }

// The roads go first, while the process-wide pointer and the regions are still there for their
// destructors.
CRoadManager::~CRoadManager() {
    DeleteAll();
    if (g_RoadManager == this) g_RoadManager = nullptr;
}

void CRoadManager::DeleteAll() {
    for (int32_t i = GetHighestUsedSlot(); i >= 1; --i) {
        if (CRoad* road = GetSlot(i).Item) delete road;
    }
}

// The order matters: sizing the regions throws away their road lists, so the roads are deleted
// while those lists still exist.
void CRoadManager::Reset(int32_t squaresX, int32_t squaresY) {
    DeleteAll();
    m_Regions.Init(squaresX, squaresY);
}

void CRoadManager::DeleteRoad(uint32_t id) { delete GetRoad(id); }

std::vector<CRoad*> CRoadManager::GetRoads() const {
    std::vector<CRoad*> roads;
    for (int32_t i = 1; i <= GetHighestUsedSlot(); ++i) {
        if (CRoad* road = GetSlot(i).Item) roads.push_back(road);
    }
    return roads;
}

void CRoadManager::SerializeState(Tw::ISerializer* serializer) {
    if (serializer->IsReading()) DeleteAll();
    SerializeTable(serializer);
}

uint32_t CRoadManager::CreateRoad(const CRoadCreator& creator) {
    // Points that are no numbers, or infinite, make no road either.
    if (!(creator.Start.GetDistance(creator.End) > 0.0f) || !std::isfinite(creator.Start.X) ||
        !std::isfinite(creator.Start.Y) || !std::isfinite(creator.End.X) || !std::isfinite(creator.End.Y)) {
        return 0;
    }
    // Nor do ends beyond the map: the band of such a road would be marked and
    // cleared over squares that do not exist (for as long as the road is).
    const bool sized = m_Regions.GetMapWidth() > 0.0f && m_Regions.GetMapHeight() > 0.0f;
    if (sized && (!m_Regions.IsInsideMap(creator.Start) || !m_Regions.IsInsideMap(creator.End))) return 0;
    // An ID of 0 after construction marks a road that could not be entered, so it is deleted and 0
    // is returned.
    auto* road = new CRoad(creator.Trail, creator.Start, creator.End, creator.PlayerID, true);
    const uint32_t id = road->GetRoadID();
    if (id == 0) delete road;
    return id;
}

// The full qualification picks the free function; the bare name would find this member instead.
void CRoadManager::SplitRoadAtTerritoryBorders(uint32_t roadId) { ::EGL::SplitRoadAtTerritoryBorders(GetRoad(roadId)); }

void CRoadManager::AssignRoadOwnersFromTerritories() {
    for (CRoad* road : GetRoads()) road->AssignOwnerFromTerritory();
}

void CRoadManager::ExportRoads(std::vector<SMapRoad>& roads) {
    for (const CRoad* road : GetRoads()) {
        SMapRoad entry;
        road->FillCreator(entry.Creator);
        entry.CanBeSplit = road->CanBeSplit;
        roads.push_back(entry);
    }
}

}  // namespace EGL
