#pragma once
// The cell-word tests of the blocking grid.  Bits (from the least
// significant): 0-7 owner, 0x100 hard block, 0x200 passable override
// (bridge), 0x400 build-blocked, 0x800 soft (removable) block, 0x1000 locked
// node, 0x2000 deep water, 0x4000 frozen, 0x8000 shared-block marker, 0x10000
// terrain block, 0x20000 road, 0x40000 trail, 0x80000 shared road, 0x100000
// and 0x200000 terrain kinds, 0x400000 repelling, 0x800000 shallow water,
// 0x1000000 and 0x2000000 territory attributes A and B (B with shallow water
// blocks), 0x4000000 the value of a new grid's cells.

#include <cstdint>

namespace EPath {

class CGrid;

enum ECellBits : uint32_t {
    CellOwnerMask = 0xFF,
    CellBlocked = 0x100,
    CellBridge = 0x200,
    CellBuildBlocked = 0x400,
    CellRemovable = 0x800,
    CellLockedNode = 0x1000,
    CellDeepWater = 0x2000,
    CellFrozen = 0x4000,
    CellMarkedTwice = 0x8000,
    CellFullyBlocked = 0x10000,
    CellRoad = 0x20000,
    CellTrail = 0x40000,
    CellSharedRoad = 0x80000,
    CellSemiFertile = 0x100000,
    CellFertile = 0x200000,
    CellRepelling = 0x400000,
    CellShallowWater = 0x800000,
    CellAttributeA = 0x1000000,
    CellAttributeB = 0x2000000,
};

// False with 0x200; else true with 0x100, with 0x800 unless soft blocks are
// ignored, with 0x10000 or 0x2000 without 0x4000, or with 0x800000 and
// 0x2000000 together without 0x4000.
inline bool IsBlockingCell(uint32_t w, bool ignoreSoftBlocks) {
    if (w & CellBridge) return false;
    if (w & CellBlocked) return true;
    if ((w & CellRemovable) && !ignoreSoftBlocks) return true;
    if (w & CellFrozen) return false;
    if (w & (CellFullyBlocked | CellDeepWater)) return true;
    return (w & CellShallowWater) && (w & CellAttributeB);
}

// Walkable by wading: shallow water, not frozen, and either a bridge or none
// of the blocks.
bool IsWadeableCell(uint32_t w);
bool IsWadeableWithAttributeB(uint32_t w);
// Deep water: false with 0x100, 0x200 or 0x4000; else 0x2000.
inline bool IsWaterCell(uint32_t w) {
    if (w & (CellBlocked | CellBridge | CellFrozen)) return false;
    return (w & CellDeepWater) != 0;
}
// Frozen and walkable: false with 0x100 or 0x200; else 0x4000.
bool IsFrozenWalkableCell(uint32_t w);
// False with 0x100, 0x200 or 0x4000; true with 0x2000, or with 0x800000 and
// 0x2000000 together.
bool IsBlockingWaterCell(uint32_t w);
// 0x2000 or 0x800000.
bool IsAnyWaterCell(uint32_t w);

// Whether the cell carries a bit of the mask; a cell outside the grid counts
// as carrying it.
bool CellHasMask(const CGrid& grid, int32_t x, int32_t y, uint32_t mask);
// A cell of the (2n - 1) x (2n - 1) block around (x, y) lies outside the
// grid or is blocking (soft blocks count).
bool IsSquareBlockBlocked(const CGrid& grid, int32_t x, int32_t y, int32_t halfSize);
// A cell of the block lies outside the grid or carries a bit of the mask.
bool SquareBlockHasMask(const CGrid& grid, int32_t x, int32_t y, int32_t halfSize, uint32_t mask);

}  // namespace EPath
