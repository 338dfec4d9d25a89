#pragma once
// EGL::ITerritoryWorld: what the territory manager needs of the landscape,
// the entities and the roads: the landscape tests of the border pins, the
// terrain blocking, the entities standing in a territory with the few
// operations that an owner change applies to them, and the road map.
//
// Every operation has a neutral answer (no landscape, no entities, no
// roads), which is what answers while nothing is installed.  The game logic
// installs its own; tests install fakes.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CTerritoryManager;

struct STerritoryRoad {
    uint32_t RoadID = 0;
    C2DVector Start;
    C2DVector End;
};

class ITerritoryWorld {
public:
    virtual ~ITerritoryWorld() = default;

    // --- the landscape -------------------------------------------------------------
    virtual bool IsInsideBlockingGrid(int32_t /*column*/, int32_t /*row*/) const { return false; }
    // The blocking test of a landscape cell inside the grid.
    virtual bool IsBlockingCell(int32_t /*column*/, int32_t /*row*/) const { return true; }
    // True outside the landscape.
    virtual bool IsPositionOutsideLandscape(const C2DVector& /*position*/) const { return true; }
    virtual bool IsWaterAt(const C2DVector& /*position*/) const { return false; }
    // Marks the cell blocked for movement; nothing outside the grid.
    virtual void BlockTerrainCell(int32_t /*column*/, int32_t /*row*/) {}
    // Marks the cells (column, row) blocked in one batch: a world whose
    // movement maps follow each change catches up once, at the end.
    virtual void BlockTerrainCells(std::span<const std::pair<int32_t, int32_t>> cells) {
        for (const auto& [column, row] : cells) BlockTerrainCell(column, row);
    }

    // --- entities standing in a territory ---------------------------------------------
    // The entities of the access categories of the mask (bit n: category n)
    // standing in the territory (its region cover and its cells).
    virtual void CollectEntitiesInTerritory(const CTerritoryManager& /*manager*/, uint32_t /*territory*/,
                                            uint32_t /*accessMask*/, std::vector<uint32_t>& /*entities*/) const {}
    virtual bool IsLiveEntity(uint32_t /*entityId*/) const { return false; }
    virtual uint32_t GetEntityType(uint32_t /*entityId*/) const { return 0; }
    virtual int32_t GetEntityPlayer(uint32_t /*entityId*/) const { return 0; }
    // Re-creates the entity for the player from its creator record at full
    // health (the old one is deleted).
    virtual void RecreateEntityForPlayer(uint32_t /*entityId*/, int32_t /*player*/) {}
    // Hands a farm animal to the player: the new entity's ID, 0 when the
    // entity is no farm animal or nothing changed.
    virtual uint32_t ChangeFarmAnimalPlayer(uint32_t /*entityId*/, int32_t /*player*/) { return 0; }
    // The building's type is marked as not destroyed when its territory
    // changes hands.
    virtual bool IsInertToTerritoryOwnerChange(uint32_t /*entityId*/) const { return false; }
    // For a wall turret, its wall segments; false for other entities.
    virtual bool GetWallSegmentsOfTurret(uint32_t /*entityId*/, std::vector<uint32_t>& /*segments*/) const {
        return false;
    }
    // Hurts the building by its full health and deletes it when it still has
    // health.
    virtual void DestroyBuilding(uint32_t /*entityId*/) {}

    // --- roads -----------------------------------------------------------------------
    // The roads whose extent meets the world rectangle.
    virtual void CollectRoadsInRect(const C2DVector& /*min*/, const C2DVector& /*max*/,
                                    std::vector<STerritoryRoad>& /*roads*/) const {}
    virtual void DeleteRoad(uint32_t /*roadId*/) {}
};

// The world in force (a neutral one while none is installed).
ITerritoryWorld& GetTerritoryWorld();
// Installs a world (null: the neutral one); answers the previous one (null
// when the neutral one was in force).
ITerritoryWorld* SetTerritoryWorld(ITerritoryWorld* world);

}  // namespace EGL
