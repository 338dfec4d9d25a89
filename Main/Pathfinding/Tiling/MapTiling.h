#pragma once
// EPath::CTiling: the tiling of a map for one unit size.  Each 16 x 16 block
// is cut into tiles (8-connected pieces of passable cells of one class:
// land, or owned land of one owner and one pair of territory attributes);
// tiles whose cells touch are linked; linked tiles of the same class (and
// owner) form a sector; the player sectors number the sectors per player
// and kind.  The outermost ring of cells belongs to no tile.
//
// Every cell notification updates the tiling in place: the common cases
// (a cell leaving a tile without cutting it, a cell joining the one tile of
// its class next to it) touch only the cell's neighbours; all others
// re-cut the cell's block and mend links and sectors around it.  Either way
// the result is the partition, links and sectors a full build would give.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Pathfinding/Tiling/Links.h"
#include "Pathfinding/Tiling/PlayerSectors.h"
#include "Pathfinding/Tiling/SectorTable.h"
#include "Pathfinding/Tiling/TileTable.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EPath {

class CTiling final : public ITiling, public ISectorDividingElements {
public:
    CTiling();
    CTiling(const CTiling&) = delete;
    CTiling& operator=(const CTiling&) = delete;

    void Build() override;
    // Full builds of several tilings of one grid (their unit sizes apart)
    // in one pass over the grid; each ends as its own Build would.
    static void BuildTogether(CTiling* const* tilings, size_t count);
    void SetWorld(const CGrid* grid, const CGridMaxUnitSizes* maxUnitSizes, int32_t unitSize) override;
    void UpdatePlayerSectors() override;
    void OnCellBlocked(int32_t x, int32_t y) override { UpdateCell(x, y); }
    void OnCellFreed(int32_t x, int32_t y) override { UpdateCell(x, y); }
    void OnTerritoryChanged(int32_t x, int32_t y, uint32_t, uint32_t) override { UpdateCell(x, y); }
    void OnAttributeBChanged(int32_t x, int32_t y, bool) override { UpdateCell(x, y); }
    void OnAttributeAChanged(int32_t x, int32_t y, bool) override { UpdateCell(x, y); }
    void SetPlayerSectorsEnabled(bool enabled) override;
    bool ArePlayerSectorsEnabled() const override { return m_PlayerSectorsEnabled; }
    void SetUpdatesEnabled(bool enabled) override { m_UpdatesEnabled = enabled; }
    bool AreUpdatesEnabled() const override { return m_UpdatesEnabled; }
    uint32_t GetTileAt(int32_t cellIndex) const override;
    uint32_t GetFirstTileOfBlock(int32_t blockX, int32_t blockY) const override;
    uint32_t GetFirstTileOfBlockAtCell(int32_t x, int32_t y) const override;
    const STile* GetTile(uint32_t tile) const override { return m_Tiles.Find(tile); }
    uint32_t GetSectorAt(int32_t cellIndex) const override;
    bool IsSamePlayerSector(uint32_t player, uint32_t kind, int32_t cellA, int32_t cellB) const override;
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t kind, int32_t cellIndex) const override;
    uint32_t GetPlayerSector(uint32_t player, uint32_t kind, uint32_t sector) const override;
    const std::vector<uint16_t>& GetCellMap() const override { return m_CellMap; }
    bool AreTilesLinked(uint32_t tileA, uint32_t tileB) const override { return m_Links.Has(tileA, tileB); }
    const std::vector<uint16_t>& GetLinks(uint32_t tile) const override { return m_Links.Get(tile); }
    bool AreBlocksLinked(uint32_t blockA, uint32_t blockB) const override;
    int32_t GetSectorCellCount(uint32_t sector) const override { return m_Sectors.GetCellCount(sector); }
    int32_t GetCellCount() const override { return m_CellCount > 0 ? m_CellCount : 1; }
    int32_t GetLandCellCount() const override { return GetCellCount() - m_WaterCells; }
    int32_t GetWaterCellCount() const override { return m_WaterCells; }
    int32_t Check() override;
    void Rebuild() override;
    bool HasPendingChanges() const override { return false; }
    void ProcessPendingChanges() override {}

    // The owner and attributes of a tile for the player-sector pass test.
    const SSectorDividingElement* GetSectorDividingElement(uint32_t index) const override;

    uint32_t GetSectorCount() const { return m_Sectors.GetUsedCount(); }
    uint32_t GetTileCount() const { return m_Tiles.GetUsedCount(); }
    // Half the water cells of a block as counted by the last full build.
    int32_t GetBlockHalfWaterCells(int32_t blockX, int32_t blockY) const;
    // Cells looked at by the updates since the last full build (a single
    // cell's update stays within its block and the block's neighbours).
    uint64_t GetUpdateCellVisits() const { return m_UpdateCellVisits; }
    // Updates that had to re-cut a block.
    uint64_t GetBlockRecuts() const { return m_BlockRecuts; }

private:
    // The class key of a cell: 0 for none, else the tile class with, for
    // owned land, the owner byte and attributes (0x100 A, 0x200 B).
    uint32_t CellKey(int32_t x, int32_t y) const;
    // The class key of a grid word for every unit size (0 for water).
    static uint32_t ClassKeyOf(uint32_t word);
    static uint32_t TileKey(const STile& tile);
    static uint32_t SectorKey(uint32_t key) { return key & ~0x300u; }
    int32_t BlockIndexOfCell(int32_t x, int32_t y) const { return (x >> 4) + (y >> 4) * CTileTable::kBlocksPerSide; }
    int32_t BlockIndexOfTile(uint32_t tile) const;
    bool IsOnOuterRing(int32_t x, int32_t y) const;

    void ClearAll();
    // A full build in parts: the cell keys of each strip of blocks are cut
    // between StartBuild and FinishBuild (links, sectors, player sectors).
    void StartBuild();
    void FinishBuild();
    // Reads 16 rows of cells from (x0, y0), width cells each: their class
    // keys regardless of unit size (0 on the outermost ring) and largest
    // unit sizes, rows width apart; water, when given, gains the deep-water
    // cells of each block of the rows.
    void ReadStrip(int32_t x0, int32_t y0, int32_t width, uint32_t* classes, uint8_t* sizes, int32_t* water) const;
    // Cuts a block into tiles from its cells' keys (rows stride apart);
    // answers the new tile ids.
    void CutBlock(int32_t blockX, int32_t blockY, const uint32_t* keys, int32_t stride, std::vector<uint16_t>& made);
    // Links the block's tiles with every tile touching them; appends the
    // tiles of other blocks met to outside (without repeats).
    void LinkBlock(int32_t blockX, int32_t blockY, std::vector<uint16_t>* outside);
    // Fills the record of a tile just cut (no sector yet).
    void SetTileRecord(uint32_t id, uint32_t key, uint32_t cells, uint32_t parity, uint32_t anchor);
    // The anchor a build gives the tile whose cells have the centroid
    // (cx, cy).
    uint32_t AnchorAround(uint32_t tile, int32_t cx, int32_t cy);
    // The cell (x, y) joined (sign 1) or left (-1) the tile (its count
    // already changed): the sums of its cells' coordinates follow, and its
    // anchor.
    void MoveCellSums(uint32_t tile, int32_t x, int32_t y, int32_t sign);
    void AssignAllSectors();

    void UpdateCell(int32_t x, int32_t y);
    bool TryLeaveTile(int32_t x, int32_t y, uint32_t tile);
    // Whether the tile's cells among the eight neighbours stay connected
    // inside the block without the cell.
    bool IsRingJoinedInBlock(int32_t x, int32_t y, uint32_t tile, const bool member[8]);
    bool TryJoinTile(int32_t x, int32_t y, uint32_t key);
    void RecutBlock(int32_t blockX, int32_t blockY);
    // The parts of the sector (indices into nodes, each with the group the
    // block's new tiles put it in) that are still joined away from the
    // block being re-cut: pairs of parts whose groups are one.  Answers a
    // part of the largest piece of the sector.
    uint32_t JoinPartsAwayFromBlock(int32_t sector, const std::vector<uint16_t>& nodes,
                                    const std::vector<uint32_t>& parts, const std::vector<uint32_t>& groupOfPart,
                                    std::vector<std::pair<uint32_t, uint32_t>>& joins);
    // Gives every tile of the old sector reachable over links from the
    // start (through tiles of that sector) the new sector.
    void RenameSectorPart(uint32_t start, int32_t oldSector, int32_t newSector);
    void AfterUpdate(uint32_t sectorChangesBefore, bool ownedLandTouched);
    void CatchUpPlayerSectors() const;

    const CGrid* m_Grid = nullptr;
    const CGridMaxUnitSizes* m_MaxUnitSizes = nullptr;
    int32_t m_UnitSize = 1;
    int32_t m_Side = 0;
    int32_t m_CellCount = 0;

    CTileTable m_Tiles;
    CLinks m_Links;
    std::vector<uint16_t> m_CellMap;
    // Per tile the sums of its cells' x and y, for its centroid.
    struct SCellSums {
        int32_t X = 0;
        int32_t Y = 0;
    };
    std::vector<SCellSums> m_CellSums;
    CSectorTable m_Sectors;
    mutable CPlayerSectors m_PlayerSectors;
    std::vector<int32_t> m_BlockHalfWater;
    int32_t m_WaterCells = 0;
    bool m_UpdatesEnabled = true;
    bool m_PlayerSectorsEnabled = true;
    mutable bool m_PlayerSectorsDirty = false;

    // Visit marks of the floods over tiles.
    std::vector<uint32_t> m_Marks;
    uint32_t m_Mark = 0;
    uint64_t m_UpdateCellVisits = 0;
    uint64_t m_BlockRecuts = 0;
};

}  // namespace EPath
