#pragma once
// EPath::CSystem: the pathfinding data of one map: the blocking grid, the
// road counts per block, the largest unit size per cell and one tiling per
// unit size 1 to 4.  The landscape creates it with the map, changes cells
// through grid manipulators, brackets batches of changes with Begin/EndUpdate
// and serializes it with the map.
//
// A system read from a file builds its tilings only when they are first
// needed: when a tiling is asked for, or before anything may change the
// grids (a manipulator, a road mark, a grid handed out for writing).  Built
// then from the unchanged grids, they are the tilings the read would have
// built.  A batch of changes (BeginUpdate .. EndUpdate) leaves them owed
// until its end, which builds the tilings anyway; one asked for inside the
// batch, where built tilings answer from before it, is built from the
// grids as they are then.

#include <cstdint>
#include <memory>

#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"
#include "Pathfinding/Grid/SquareGrid.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace Tw {
class ISerializer;
class IStateReader;
}  // namespace Tw

namespace EPath {

class CSystem {
public:
    static constexpr int32_t kUnitSizeCount = 4;

    // Empty grids (side 0), no tilings.
    CSystem() = default;
    virtual ~CSystem();
    CSystem(const CSystem&) = delete;
    CSystem& operator=(const CSystem&) = delete;

    // Reads the three grids from a sectioned stream ("EPath::CSystem" with
    // "CGrid", "CSquareGrid" and the largest-unit-size section), recomputes
    // the largest unit sizes; the tilings follow when first needed.  A side above 1024 or sections of different sides throw
    // CException.
    virtual void ReadFromStream(Tw::IStateReader& reader);

    // New grids for the side (rounded down to a multiple of 16; every cell
    // 0x4000000), no tilings.
    void Create(int32_t side);
    // With clear: every cell 0 and the outermost ring blocked (0x100).
    // Always marks a rebuild as needed.
    void ResetGrid(bool clear);
    // Recomputes the largest unit sizes and builds the four tilings (made by
    // the tiling factory when missing).
    void Rebuild();
    bool IsRebuildNeeded() const { return m_RebuildNeeded; }

    // A batch of changes: ResetGrid(clear), manipulators in raw mode until
    // EndUpdate, which rebuilds.
    void BeginUpdate(bool clear);
    void EndUpdate();
    bool IsUpdating() const { return m_BulkUpdate; }

    // The grids for writing build the tilings still owed first.
    CGrid& GetGrid() {
        EnsureTilingsBeforeChange();
        return m_Grid;
    }
    const CGrid& GetGrid() const { return m_Grid; }
    CSquareGrid& GetRoadSquares() {
        EnsureTilingsBeforeChange();
        return m_RoadSquares;
    }
    const CSquareGrid& GetRoadSquares() const { return m_RoadSquares; }
    CGridMaxUnitSizes& GetMaxUnitSizes() {
        EnsureTilingsBeforeChange();
        return m_MaxUnitSizes;
    }
    const CGridMaxUnitSizes& GetMaxUnitSizes() const { return m_MaxUnitSizes; }
    // Unit size 1 to 4; null outside or while the tiling does not exist.
    // Builds the tilings a read still owes.
    ITiling* GetTiling(int32_t unitSize) const;
    // The tilings a read owes are not built yet (none of them exists).
    bool AreTilingsPending() const { return m_TilingsPending; }

    // A manipulator for one mask (raw while updating).
    CGridManipulator MakeManipulator(uint32_t mask);
    // A manipulator that replaces the owner byte with the player.
    CGridManipulator MakeOwnerManipulator(uint32_t player);

    // Road marks (mask 0x20000 or 0x40000): a cell that already has a road
    // of either kind gets the shared-road bit; the block's count goes up.
    // Unmarking clears the mask and the shared-road bit, counts down (never
    // below zero) and answers whether the shared-road bit was set.  Cells
    // outside the grid are ignored.
    void MarkRoad(int32_t x, int32_t y, uint32_t roadMask);
    bool UnmarkRoad(int32_t x, int32_t y, uint32_t roadMask);

    // Blocks "Grid" (Size, BitArea), "SquareGrid" (Size, RoadSquares) and
    // "GridMaxUnitSizes" (Size, Elements); reading checks every size before
    // allocating, recomputes the largest unit sizes from the grid and builds
    // the tilings afterwards.
    void Serialize(Tw::ISerializer* serializer);

    void ClampToGrid(int32_t& x, int32_t& y) const;
    // b - a folded into [-pi, pi].
    static float AngleDelta(float a, float b);

private:
    void BuildTilings();
    // Builds the tilings a read owes, before they are used or the grids change
    // (outside a batch of changes).
    void EnsureTilings() const;
    void EnsureTilingsBeforeChange();
    ITiling* const* TilingPointers();
    // The side read from a file: at most 1024.
    static int32_t CheckedSide(int64_t side, const char* what);
    // Every loaded road count and largest unit size within its range.
    void CheckLoadedValues() const;
    // After reading: the checks, the largest unit sizes recomputed from the
    // grid, the tilings owed.
    void FinishLoad();

    CGrid m_Grid;
    CSquareGrid m_RoadSquares;
    std::unique_ptr<ITiling> m_Tilings[kUnitSizeCount];
    ITiling* m_TilingPointers[kUnitSizeCount] = {};
    CGridMaxUnitSizes m_MaxUnitSizes;
    bool m_RebuildNeeded = false;
    bool m_BulkUpdate = false;
    bool m_TilingsPending = false;
};

}  // namespace EPath
