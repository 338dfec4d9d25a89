#pragma once
// EPath::ITiling: the coarse model of the map for one unit size (tiles,
// links, sectors and player sectors).  The system keeps one per unit size 1
// to 4, builds them from its grids and tells them of every cell whose
// passability, owner or territory attributes change.  The system makes its
// tilings through the process-wide tiling factory, which makes CTiling
// unless a test installs another.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Pathfinding/Tiling/PlayerSectorPassTest.h"

namespace EPath {

class CGrid;
class CGridMaxUnitSizes;

// Player-sector kinds (the entity property "PlayerSectorType").
enum EPlayerSectorKind : uint32_t {
    PlayerSectorKindNone = 0,
    PlayerSectorKindCivil = 1,
    PlayerSectorKindMilitary = 2,
    PlayerSectorKindMilitaryFairToNonHostiles = 3,
    PlayerSectorKindThief = 4,
};
constexpr uint32_t kPlayerSectorKindCount = 5;
constexpr uint32_t kMaxSectorPlayer = 8;
// The short name of a kind used in trace texts ("-" for none and unknown).
const char* GetPlayerSectorKindShortName(uint32_t kind);

// One tile: a connected piece of one 16 x 16 block's passable cells of one
// class (and, for owned land, one owner and one pair of attributes).
struct STile {
    static constexpr uint32_t kCountShift = 13;
    static constexpr uint32_t kCountMask = 0x1FFu << kCountShift;
    static constexpr uint32_t kParityX = 0x400000;
    static constexpr uint32_t kParityY = 0x800000;
    static constexpr uint32_t kClassOwnedLand = 0x8000000;
    static constexpr uint32_t kClassLand = 0x10000000;
    static constexpr uint32_t kClassWater = 0x20000000;
    static constexpr uint32_t kClassMask = 0x3C000000;
    static constexpr uint32_t kFreeFlags = 0xFFFFFFFF;

    uint32_t Flags = kFreeFlags;
    int32_t Sector = 0;
    // One cell of the tile: x + (y << 16).
    uint32_t Anchor = 0;
    // The list of tiles of the same block (0: none).
    uint16_t Previous = 0;
    uint16_t Next = 0;
    // Owner byte, attribute A (0x100) and attribute B (0x200).
    SSectorDividingElement Territory;

    bool IsInUse() const { return Flags < 0xFFFFFFFDu; }
    uint32_t GetCellCount() const { return (Flags & kCountMask) >> kCountShift; }
    uint32_t GetClass() const { return Flags & kClassMask; }
    bool IsOwnedLand() const { return IsInUse() && GetClass() == kClassOwnedLand; }
    uint32_t GetOwner() const { return Territory.State & 0xFFu; }
};

class ITiling {
public:
    virtual ~ITiling() = default;

    // The full build over the grid given by SetWorld.
    virtual void Build() = 0;
    virtual void SetWorld(const CGrid* grid, const CGridMaxUnitSizes* maxUnitSizes, int32_t unitSize) = 0;
    virtual void UpdatePlayerSectors() = 0;
    // Cell notifications (ignored on the outermost ring of cells and while
    // updates are off).
    virtual void OnCellBlocked(int32_t x, int32_t y) = 0;
    virtual void OnCellFreed(int32_t x, int32_t y) = 0;
    virtual void OnTerritoryChanged(int32_t x, int32_t y, uint32_t newOwner, uint32_t oldOwner) = 0;
    virtual void OnAttributeBChanged(int32_t x, int32_t y, bool value) = 0;
    virtual void OnAttributeAChanged(int32_t x, int32_t y, bool value) = 0;
    virtual void SetPlayerSectorsEnabled(bool enabled) = 0;
    virtual bool ArePlayerSectorsEnabled() const = 0;
    virtual void SetUpdatesEnabled(bool enabled) = 0;
    virtual bool AreUpdatesEnabled() const = 0;
    virtual uint32_t GetTileAt(int32_t cellIndex) const = 0;
    // The first tile of a block (block coordinates, or a cell's block); 0
    // when none.
    virtual uint32_t GetFirstTileOfBlock(int32_t blockX, int32_t blockY) const = 0;
    virtual uint32_t GetFirstTileOfBlockAtCell(int32_t x, int32_t y) const = 0;
    // Null for an id outside the table.
    virtual const STile* GetTile(uint32_t tile) const = 0;
    virtual uint32_t GetSectorAt(int32_t cellIndex) const = 0;
    // Both player sectors non-zero and equal.
    virtual bool IsSamePlayerSector(uint32_t player, uint32_t kind, int32_t cellA, int32_t cellB) const = 0;
    virtual uint32_t GetPlayerSectorAt(uint32_t player, uint32_t kind, int32_t cellIndex) const = 0;
    virtual uint32_t GetPlayerSector(uint32_t player, uint32_t kind, uint32_t sector) const = 0;
    // One tile id per cell (0: none).
    virtual const std::vector<uint16_t>& GetCellMap() const = 0;
    virtual bool AreTilesLinked(uint32_t tileA, uint32_t tileB) const = 0;
    // The tiles linked to a tile (empty for a free id).
    virtual const std::vector<uint16_t>& GetLinks(uint32_t tile) const = 0;
    // Some land tile of block a is linked to a land tile anchored in block b
    // (blocks by index bx + by * 64).
    virtual bool AreBlocksLinked(uint32_t blockA, uint32_t blockB) const = 0;
    // Cells of the sector as counted by the last full build.
    virtual int32_t GetSectorCellCount(uint32_t sector) const = 0;
    virtual int32_t GetCellCount() const = 0;
    virtual int32_t GetLandCellCount() const = 0;
    virtual int32_t GetWaterCellCount() const = 0;
    // Recomputes the player sectors aside and answers the number of
    // differences from the kept ones.
    virtual int32_t Check() = 0;
    // The full build on the existing cell map.
    virtual void Rebuild() = 0;
    // Deferred changes, processed on request (a tiling that applies every
    // change at once never has any).
    virtual bool HasPendingChanges() const = 0;
    virtual void ProcessPendingChanges() = 0;
};

using TilingFactory = std::function<std::unique_ptr<ITiling>()>;

// Installs the factory (an empty one: no tilings); answers the previous one.
TilingFactory SetTilingFactory(TilingFactory factory);
const TilingFactory& GetTilingFactory();

}  // namespace EPath
