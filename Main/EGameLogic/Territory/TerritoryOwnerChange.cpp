// What follows a map load and a change of a territory's owner: the corner
// rule and the terrain blocking, and the resources, animals, buildings and
// roads that the owner change hands over or destroys.

#include <algorithm>

#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"

namespace EGL {
namespace {

constexpr uint32_t kAccessShallowWater = 0x40000;  // category 18
constexpr uint32_t kAccessAnimals = 0x70;          // categories 4 to 6
constexpr uint32_t kAccessBuildings = 0x80;        // category 7
// World positions divided by this give grid columns and rows, so x = 250 lies in column 2.
constexpr float kTerritoryCellSize = 100.0f;

}  // namespace

// Runs once the entities exist, because the last step hands resources to the owners. The terrain
// blocking flags are derived from the grid here, so whatever the records held before is replaced.
void CTerritoryManager::UpdateAfterMapLoad() {
    ITerritoryWorld& world = GetTerritoryWorld();
    const bool anyDirty = RecomputeTerritories(false);
    // RecomputeTerritories(false) passes over territories that are not dirty, so the region covers
    // are rebuilt for every record, while the border pins are only redone when something was
    // recomputed.
    for (STerritoryRecord& record : m_Records) RebuildRegionCover(record);
    if (anyDirty) RebuildBorderPins();

    // A territory holding all four corners of the map is the border around
    // it: nobody may claim it, and nobody may walk there.
    for (STerritoryRecord& record : m_Records) record.IsTerrainBlocking = false;
    // A lone territory 0 would hold all four corners itself and block the whole map, so the corner
    // rule and the blocking of territory 0 need at least two records.
    const bool several = m_Records.size() > 1;
    if (several && m_GridX != 0 && m_GridY != 0) {
        const int32_t right = static_cast<int32_t>(m_GridX) - 1;
        const int32_t bottom = static_cast<int32_t>(m_GridY) - 1;
        const uint32_t corner = GetTerritoryIDAt(0, 0);
        // Squares outside the grid answer 256, so four such corners would agree with each other;
        // the validity test keeps that from counting as a border.
        if (IsValidTerritoryID(corner) && GetTerritoryIDAt(right, 0) == corner &&
            GetTerritoryIDAt(0, bottom) == corner && GetTerritoryIDAt(right, bottom) == corner) {
            if (STerritoryRecord* record = FindRecord(corner)) {
                // These direct writes also reach territory 0, which the setters refuse, and they
                // leave the change counter alone.
                record->IsClaimable = false;
                record->IsTerrainBlocking = true;
            }
        }
    }

    // The terrain blocking; with several territories the land outside all of
    // them is blocked as well.  A map's border is many thousands of cells:
    // they go to the world in one batch.
    std::vector<std::pair<int32_t, int32_t>> blocked;
    for (uint32_t row = 0; row < m_Y; ++row) {
        for (uint32_t column = 0; column < m_X; ++column) {
            // The grid is stored row by row: with m_X = 64, row 2 and column 5 are found at index
            // 2 * 64 + 5 = 133.
            const uint32_t id = m_Grid[static_cast<size_t>(row) * m_X + column];
            if (IsTerrainBlocking(id) || (several && id == 0)) {
                blocked.emplace_back(static_cast<int32_t>(column), static_cast<int32_t>(row));
            }
        }
    }
    if (!blocked.empty()) world.BlockTerrainCells(blocked);

    // Goes through the records in vector order, territory 0 included, until 256 marks the end.
    for (uint32_t id = GetFirstTerritoryID(); id != kNoTerritory; id = GetNextTerritoryID(id)) {
        TransferTerritoryResources(id);
    }
}

// A road belongs to exactly one territory, however many it crosses. Ends at (100, 300) and (500,
// 700) give the midpoint (300, 500), which is column 3, row 5.
uint32_t CTerritoryManager::GetTerritoryOfRoad(const STerritoryRoad& road) const {
    const C2DVector middle = (road.Start + road.End) * 0.5f;
    // The negated comparisons also turn away NaN, which fails every comparison. Negative values
    // must go before the cast, since it cuts towards zero and would turn -0.5 into column 0.
    if (!(middle.X >= 0.0f) || !(middle.Y >= 0.0f)) return kNoTerritory;
    const float column = middle.X / kTerritoryCellSize;
    const float row = middle.Y / kTerritoryCellSize;
    // Bounds the floats before they are cast, as converting one beyond the range of int32_t is
    // undefined. The actual grid size is then tested by GetTerritoryIDAt.
    if (column >= static_cast<float>(kMaxGridSide) || row >= static_cast<float>(kMaxGridSide)) return kNoTerritory;
    return GetTerritoryIDAt(static_cast<int32_t>(column), static_cast<int32_t>(row));
}

// Brings shallow water resources and farm animals in line with the territory's present owner, so a
// new owner must be set before this is called.
void CTerritoryManager::TransferTerritoryResources(uint32_t id) {
    if (FindRecord(id) == nullptr) return;
    ITerritoryWorld& world = GetTerritoryWorld();
    IPlayerServices& services = GetPlayerServices();
    const int32_t owner = GetTerritoryPlayerID(id);

    const uint32_t shallowWaterType = services.GetLogicProperties().GetShallowWaterResourceType();
    std::vector<uint32_t> entities;
    // The entities are gathered before the first one is recreated, so the loop does not walk a
    // collection that its own changes alter.
    world.CollectEntitiesInTerritory(*this, id, kAccessShallowWater, entities);
    for (uint32_t entity : entities) {
        // A shallow water type of 0 means that none is set, and then nothing is recreated.
        if (shallowWaterType != 0 && world.GetEntityType(entity) == shallowWaterType) {
            world.RecreateEntityForPlayer(entity, owner);
        }
    }

    entities.clear();
    world.CollectEntitiesInTerritory(*this, id, kAccessAnimals, entities);
    for (uint32_t entity : entities) {
        // A result of 0 means there is nothing to report for this animal. Any other result goes to
        // the scripts together with the ID the animal was collected under.
        const uint32_t changed = world.ChangeFarmAnimalPlayer(entity, owner);
        if (changed == 0) continue;
        const int32_t arguments[] = {owner, static_cast<int32_t>(changed), static_cast<int32_t>(entity)};
        services.CallGlobalScript("GameCallback_FarmAnimalChangedPlayerID", arguments);
        services.QueueScriptCall("GameCallback_Feedback_FarmAnimalChangedPlayerID", arguments);
    }
}

// Works in two passes: the first only decides what has to go, the second destroys it. Buildings of
// player 0, the spared building and those inert to owner changes stay.
void CTerritoryManager::DestroyBuildingsInTerritory(uint32_t id, uint32_t sparedBuilding) {
    if (FindRecord(id) == nullptr) return;
    ITerritoryWorld& world = GetTerritoryWorld();
    std::vector<uint32_t> buildings;
    world.CollectEntitiesInTerritory(*this, id, kAccessBuildings, buildings);
    std::vector<uint32_t> doomed;
    for (uint32_t building : buildings) {
        if (building == sparedBuilding || world.GetEntityPlayer(building) == 0 ||
            world.IsInertToTerritoryOwnerChange(building)) {
            continue;
        }
        // A wall turret gives its wall segments instead of itself.
        std::vector<uint32_t> segments;
        if (world.GetWallSegmentsOfTurret(building, segments)) {
            doomed.insert(doomed.end(), segments.begin(), segments.end());
        } else {
            doomed.push_back(building);
        }
    }
    for (uint32_t building : doomed) {
        // A segment named by two turrets stands in the list twice, and destroying one building may
        // take others with it, so each is tested again just before its turn.
        if (world.IsLiveEntity(building)) world.DestroyBuilding(building);
    }
}

// The bounding box only narrows the search; GetTerritoryOfRoad decides. A road that crosses the
// territory but has its midpoint elsewhere is kept. The box is the one last computed, so it has to
// be current.
void CTerritoryManager::DeleteRoadsInTerritory(uint32_t id) {
    const STerritoryRecord* record = FindRecord(id);
    if (record == nullptr) return;
    ITerritoryWorld& world = GetTerritoryWorld();
    const C2DVector min(static_cast<float>(record->MinX) * kTerritoryCellSize,
                        static_cast<float>(record->MinY) * kTerritoryCellSize);
    const C2DVector max(static_cast<float>(record->MaxX) * kTerritoryCellSize,
                        static_cast<float>(record->MaxY) * kTerritoryCellSize);
    std::vector<STerritoryRoad> roads;
    world.CollectRoadsInRect(min, max, roads);
    std::vector<uint32_t> doomed;
    for (const STerritoryRoad& road : roads) {
        if (GetTerritoryOfRoad(road) == id) doomed.push_back(road.RoadID);
    }
    // Deleting waits until all roads are judged, so the decisions rest on an unchanged road
    // network.
    for (uint32_t road : doomed) world.DeleteRoad(road);
}

}  // namespace EGL
