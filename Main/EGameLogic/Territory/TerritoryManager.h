#pragma once
// EGL::CTerritoryManager: the map's territories: a grid giving every map
// square the number of its territory (8 bits, 0 to 255), one record per
// territory, the free numbers of deleted territories, and the herbivore and
// carnivore territories of the animals.  It answers the display (borders
// and colours), the editor's territory tool, the claiming buildings, the AI
// and the scripts, and is stored with the map as "Territory.bin.gz" and in
// every saved game.
//
// Territory 0 exists in every map (the land outside all drawn
// territories); 256 stands for no territory.  Every operation taking an ID
// answers its default for an ID of 256 or more or without record.  Setters
// refuse ID 0 unless stated, do nothing for an unchanged value and
// otherwise add 1 to the change counter, which the display compares to know
// when to redraw.

#include <array>
#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Territory/TerritoryRecord.h"
#include "EGameLogic/Territory/TerritoryWorld.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CLogicProperties;

// The logic property of a price category 0 to 4; 0 for any other category.
uint32_t GetTerritoryPriceOfCategory(const CLogicProperties& rules, int32_t category);

struct SAnimalTerritory {
    C2DVector Center;
    float Radius = 0.0f;
};

// The display's view of the territories.
class ITerritoryManagerDisplay {
public:
    virtual ~ITerritoryManagerDisplay() = default;
    virtual uint32_t GetNumberOfTerritories() const = 0;
    virtual int32_t GetTerritoryPlayerID(uint32_t id) const = 0;
    virtual const STerritoryRecord& GetTerritory(uint32_t id) const = 0;
    virtual uint32_t GetTerritoryColor(uint32_t id) const = 0;
    virtual uint32_t GetTerritoryIDAt(int32_t column, int32_t row) const = 0;
    virtual uint32_t GetChangeCounter() const = 0;
    virtual bool IsValidTerritoryID(uint32_t id) const = 0;
    virtual const std::vector<C2DVector>& GetBorderPins(uint32_t id) const = 0;
    virtual const STerritoryRegionCover& GetRegionCover(uint32_t id) const = 0;
    virtual uint32_t GetFirstTerritoryID() const = 0;
    virtual uint32_t GetNextTerritoryID(uint32_t id) const = 0;
    virtual void GetTerritoryBoundingBox(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX,
                                         int32_t& maxY) const = 0;
};

class CTerritoryManager final : public ITerritoryManagerDisplay, public ILogicPart, public ITerritoryForEntities {
public:
    // The largest side of the grid in cells; a file asking for more is
    // refused.
    static constexpr uint32_t kMaxGridSide = 2048;
    static constexpr uint32_t kSerializationVersion = 3;
    static constexpr uint32_t kRegionSide = 32;  // cells per landscape region

    // One territory (0), an empty grid, change counter 42.
    CTerritoryManager();

    // --- ITerritoryManagerDisplay ------------------------------------------------------
    uint32_t GetNumberOfTerritories() const override { return static_cast<uint32_t>(m_Records.size()); }
    // 0 for an ID without record.
    int32_t GetTerritoryPlayerID(uint32_t id) const override;
    // The record, or the default record "The Twilight Zone".
    const STerritoryRecord& GetTerritory(uint32_t id) const override;
    // 0xFFFFFFFF for an ID without record.
    uint32_t GetTerritoryColor(uint32_t id) const override;
    // 256 outside the grid.
    uint32_t GetTerritoryIDAt(int32_t column, int32_t row) const override;
    uint32_t GetChangeCounter() const override { return m_ChangeCounter; }
    bool IsValidTerritoryID(uint32_t id) const override { return id < kTerritoryIDCount; }
    // Empty for an ID without record.
    const std::vector<C2DVector>& GetBorderPins(uint32_t id) const override;
    const STerritoryRegionCover& GetRegionCover(uint32_t id) const override;
    // 0 when there is any record, else 256.
    uint32_t GetFirstTerritoryID() const override;
    // The ID of the next record in vector order; 256 after the last.
    uint32_t GetNextTerritoryID(uint32_t id) const override;
    // Untouched for an ID without record.
    void GetTerritoryBoundingBox(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX,
                                 int32_t& maxY) const override;

    // --- ITerritoryForEntities: the presence of visible entities -----------------------------
    void AddToFoWLists(CEntity& entity) override;
    void RemoveFromFoWLists(CEntity& entity) override;
    void MoveInFoWLists(CEntity& entity, int32_t oldColumn, int32_t oldRow) override;
    uint32_t GetTerritoryAtSquare(int32_t column, int32_t row) const override { return GetTerritoryIDAt(column, row); }
    int32_t GetTerritoryOwner(uint32_t territory) const override { return GetTerritoryPlayerID(territory); }
    bool IsTerritoryClaimable(uint32_t territory) const override;
    int32_t GetAcquiringBuilding(uint32_t territory) const override { return GetTerritoryAcquiringBuildingID(territory); }
    void SetTerritoryOwnerAndAcquirer(uint32_t territory, int32_t player, int32_t building) override {
        SetTerritoryPlayerID(territory, player);
        SetTerritoryAcquiringBuildingID(territory, building);
    }
    int32_t GetPlayerBuilding(uint32_t territory, int32_t player) const override {
        return GetPlayerBuildingInTerritory(territory, player);
    }
    void SetPlayerBuilding(uint32_t territory, int32_t player, int32_t building) override {
        SetPlayerBuildingInTerritory(territory, player, building);
    }
    void ConvertTerritoryEntities(uint32_t territory) override { TransferTerritoryResources(territory); }

    // --- records ------------------------------------------------------------------------
    bool HasTerritory(uint32_t id) const { return FindRecord(id) != nullptr; }
    const std::vector<STerritoryRecord>& GetRecords() const { return m_Records; }
    // Player 0 to 8.
    void SetTerritoryPlayerID(uint32_t id, int32_t player);
    void SetTerritoryClaimable(uint32_t id, bool claimable);
    bool IsTerrainBlocking(uint32_t id) const;
    void SetTerrainBlocking(uint32_t id, bool blocking);
    // 1 for an ID without record.
    int32_t GetTerritoryPriceCategory(uint32_t id) const;
    void SetTerritoryPriceCategory(uint32_t id, int32_t category);
    // The logic property of the territory's price category; 0 for any other
    // category.
    uint32_t GetTerritoryPrice(uint32_t id) const;
    void SetTerritoryName(uint32_t id, const Tw::CStr& name);
    void SetTerritoryColor(uint32_t id, uint32_t argb);
    int32_t GetTerritoryAcquiringBuildingID(uint32_t id) const;
    // Also for territory 0.
    void SetTerritoryAcquiringBuildingID(uint32_t id, int32_t building);
    // 0 for an ID without record or a player outside 0 to 8.
    int32_t GetPlayerBuildingInTerritory(uint32_t id, int32_t player) const;
    // Also for territory 0; player 0 to 8.
    void SetPlayerBuildingInTerritory(uint32_t id, int32_t player, int32_t building);
    uint32_t GetTerritorySize(uint32_t id) const;

    // --- the grid ------------------------------------------------------------------------
    uint32_t GetX() const { return m_X; }
    uint32_t GetY() const { return m_Y; }
    uint32_t GetGridX() const { return m_GridX; }
    uint32_t GetGridY() const { return m_GridY; }
    const std::vector<uint8_t>& GetGrid() const { return m_Grid; }
    uint32_t GetNextID() const { return m_NextID; }
    const std::vector<uint32_t>& GetFreeIDs() const { return m_FreeIDs; }
    // For an ID with record and a cell inside the grid holding another ID:
    // stores it and marks the old and the new territory dirty.
    void SetTerritoryIDAt(uint32_t id, int32_t column, int32_t row);
    // Player 0 to 8: the new territory's ID, or 256 when no ID is left.
    uint32_t CreateTerritory(int32_t player, const Tw::CStr& name, uint32_t argb);
    // Every cell of it becomes territory 0; its ID is free again.  Nothing
    // for territory 0.
    void DeleteTerritory(uint32_t id);
    // A grid of width x height cells (each side at most kMaxGridSide) of
    // territory 0, the only territory.
    void Reset(uint32_t width, uint32_t height);
    // Box, size and region cover anew when the territory is dirty or forced.
    bool RecomputeTerritory(uint32_t id, bool force);
    // Every territory recomputed, then the border pins.
    void Rebuild();
    // After a saved state was read: the ID index and every territory's region
    // cover, derived from the records as they were written.  Boxes, sizes,
    // border pins and dirty flags stay as stored, so the logic goes on
    // exactly as the one that wrote them.
    void RebuildAfterStateLoad();
    void RebuildBorderPins();
    // When set (by the editing facade), writing rebuilds first.
    void SetRebuildBeforeWriting(bool rebuild) { m_RebuildBeforeWriting = rebuild; }

    // --- presence of players' entities ------------------------------------------------------
    void AddEntityPresence(int32_t player, int32_t column, int32_t row);
    // Not below 0.
    void RemoveEntityPresence(int32_t player, int32_t column, int32_t row);
    void MoveEntityPresence(int32_t player, int32_t oldColumn, int32_t oldRow, int32_t column, int32_t row);
    bool HasPlayerPresence(uint32_t id, int32_t player) const;
    // The claims under construction, the presence and the acquiring
    // buildings of every territory are cleared.
    void ResetClaims();

    // --- map load and owner changes (TerritoryOwnerChange.cpp) --------------------------------
    // After the entities exist: dirty territories recomputed (then the border
    // pins), the corner rule, the terrain blocking and the resources handed
    // to the owners.
    void UpdateAfterMapLoad();
    // The territory at the midpoint of the road's ends.
    uint32_t GetTerritoryOfRoad(const STerritoryRoad& road) const;
    void TransferTerritoryResources(uint32_t id);
    void DestroyBuildingsInTerritory(uint32_t id, uint32_t sparedBuilding);
    void DeleteRoadsInTerritory(uint32_t id);

    // --- animal territories ---------------------------------------------------------------
    std::vector<SAnimalTerritory>& GetHerbivoreTerritories() { return m_HerbivoreTerritories; }
    std::vector<SAnimalTerritory>& GetCarnivoreTerritories() { return m_CarnivoreTerritories; }

    // --- saved form (TerritoryReading.cpp) ----------------------------------------------------
    // Always written in version 3 (inside the caller's block "Territories"
    // of a map, "TerritoryManager" of a saved game).  Versions 1 to 3 are
    // read; a Resolution of 0, a grid beyond kMaxGridSide, more than 256
    // territories, an ID of 256 or more (of a territory, NextID or the free
    // IDs), a repeated ID, an owner outside 0 to 8 or a first territory other
    // than 0 are refused with Tw::CException, leaving the manager as it was.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

private:
    friend class CTerritoryReader;

    STerritoryRecord* FindRecord(uint32_t id);
    const STerritoryRecord* FindRecord(uint32_t id) const;
    // A record for a setter: refuses territory 0 unless allowed.
    STerritoryRecord* FindRecordToChange(uint32_t id, bool allowZero);
    void RebuildIDIndex();
    void RebuildRegionCover(STerritoryRecord& record) const;
    // RecomputeTerritory for every territory in one walk over the grid;
    // whether any territory was recomputed.
    bool RecomputeTerritories(bool force);
    uint32_t CellIndex(int32_t column, int32_t row) const;
    void ComputeBorderPins(STerritoryRecord& territory, const std::vector<uint32_t>& cells,
                           std::vector<uint8_t>& occupied);
    void Write(Tw::ISerializer* serializer);

    std::vector<STerritoryRecord> m_Records;
    std::vector<uint8_t> m_Grid;
    std::vector<uint32_t> m_FreeIDs;
    uint32_t m_X = 0;
    uint32_t m_Y = 0;
    uint32_t m_GridX = 0;
    uint32_t m_GridY = 0;
    uint32_t m_NextID = 1;
    std::array<int32_t, kTerritoryIDCount> m_IDIndex{};
    uint32_t m_ChangeCounter = 42;
    bool m_RebuildBeforeWriting = false;
    std::vector<SAnimalTerritory> m_HerbivoreTerritories;
    std::vector<SAnimalTerritory> m_CarnivoreTerritories;
};

}  // namespace EGL
