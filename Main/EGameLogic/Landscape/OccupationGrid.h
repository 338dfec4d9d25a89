#pragma once
// EGL::COccupationGrid: per map square, the first moving entity standing
// there and how many unit footprints cover it.  A unit of block size n
// covers the squares of the spiral of radius n around its square (size 1:
// the square alone; size 2: with its eight neighbours).  The searches walk
// the spiral around a position (clamped into the grid), nearest first, for
// a free or unblocked square; the blocking test is the blocking grid's
// (removable blocking counts).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"

namespace EPath {
class CGrid;
class IGridPositionPredicate;
}  // namespace EPath

namespace EGL {

class COccupationGrid {
public:
    // The landscape as the searches see it: its blocking grid (null: none)
    // and its sector lookups.
    class ILandscapeView {
    public:
        virtual const EPath::CGrid* GetBlockingGrid() const = 0;
        virtual uint32_t GetSectorAtCell(int32_t column, int32_t row, int32_t unitSize) const = 0;
        virtual uint32_t GetPlayerSectorAt(uint32_t player, uint32_t sectorType, int32_t column, int32_t row,
                                           int32_t unitSize) const = 0;

    protected:
        ~ILandscapeView() = default;
    };

    // A registered moving entity: its square and block size.  A search
    // given one takes its footprint out while it runs.
    struct SOccupant {
        uint32_t EntityID = 0;
        CGridPosition Cell;
        int32_t BlockSize = 1;
    };

    // Side rounded down to a multiple of 16; both arrays zero.
    void Init(int32_t side);
    // Not owned; without one nothing inside is blocked and every sector is 0.
    void SetLandscapeView(const ILandscapeView* view) { m_View = view; }

    int32_t GetSide() const { return m_Bounds.Side; }
    int32_t GetCellCount() const { return static_cast<int32_t>(m_Counts.size()); }

    // 0 at or beyond the cell count (and for negative indices).
    uint32_t GetFirstEntity(int32_t index) const;
    uint32_t GetCount(int32_t index) const;
    uint32_t GetFirstEntityAt(const C2DVector& position) const { return GetFirstEntity(GetCellIndexAt(position)); }
    uint32_t GetCountAt(const C2DVector& position) const { return GetCount(GetCellIndexAt(position)); }
    void SetFirstEntity(int32_t index, uint32_t entityID);
    // The nearest square; false (outputs still set) outside the grid.
    bool GetCellAt(const C2DVector& position, int32_t& x, int32_t& y) const;
    // side * y + x; -1 outside the grid.
    int32_t GetCellIndexAt(const C2DVector& position) const;

    // One square; nothing outside.  A count stays within 0 .. 255.
    void IncrementCount(int32_t index);
    void DecrementCount(int32_t index);
    void AddFootprint(int32_t x, int32_t y, int32_t blockSize);
    void RemoveFootprint(int32_t x, int32_t y, int32_t blockSize);
    uint32_t SumCounts(int32_t x, int32_t y, int32_t radius, int32_t startRing) const;

    // True outside the grid.
    bool IsBlockedAt(const C2DVector& position) const;
    bool IsBlockedCell(int32_t x, int32_t y) const;
    // Inside, count 0, not blocked and accepted by the predicate (given the
    // blocking grid first), with the occupant taken out.
    bool IsPositionFree(const C2DVector& position, const SOccupant* occupant,
                        EPath::IGridPositionPredicate* predicate);

    // The searches: found, and the square (0, 0 when nothing qualifies).
    bool FindFreeCellNear(const C2DVector& position, int32_t radius, CGridPosition& out, const SOccupant* occupant,
                          EPath::IGridPositionPredicate* predicate);
    bool FindFreeCellInSector(const C2DVector& position, int32_t radius, CGridPosition& out, int32_t unitSize,
                              uint32_t sector, const SOccupant* occupant);
    bool FindUnblockedCellNear(const C2DVector& position, int32_t radius, CGridPosition& out) const;
    bool FindUnblockedCellInPlayerSector(const C2DVector& position, int32_t radius, CGridPosition& out,
                                         uint32_t player, uint32_t sectorType, uint32_t playerSector,
                                         int32_t unitSize) const;
    bool FindUnblockedCellWithPlayerSector(const C2DVector& position, int32_t radius, CGridPosition& out,
                                           uint32_t player, uint32_t sectorType, int32_t unitSize) const;
    // The qualifying square nearest to the target's square; the first met
    // wins ties.
    bool FindFreeCellNearestTo(const C2DVector& position, int32_t radius, CGridPosition& out,
                               const C2DVector& target, const SOccupant* occupant,
                               EPath::IGridPositionPredicate* predicate);
    bool FindUnblockedCellInPlayerSectorNearestTo(const C2DVector& position, int32_t radius, CGridPosition& out,
                                                  const C2DVector& target, uint32_t player, uint32_t sectorType,
                                                  uint32_t playerSector, int32_t unitSize) const;

    // Square tests of other searches: count 0, or 1 with the entity first;
    // not blocked; the (player) sector matches.
    bool IsFreeInSector(int32_t x, int32_t y, int32_t unitSize, uint32_t sector, uint32_t entityID) const;
    bool IsFreeInPlayerSector(int32_t x, int32_t y, int32_t unitSize, uint32_t player, uint32_t sectorType,
                              uint32_t playerSector, uint32_t entityID) const;

private:
    bool IsFreeCell(int32_t x, int32_t y) const;
    uint32_t SectorAt(int32_t x, int32_t y, int32_t unitSize) const;
    uint32_t PlayerSectorAt(uint32_t player, uint32_t type, int32_t x, int32_t y, int32_t unitSize) const;
    // Walks the spiral; with a target, the qualifying square nearest to it.
    template <class Accept>
    bool Search(const C2DVector& position, int32_t radius, CGridPosition& out, const C2DVector* target,
                Accept&& accept) const;

    CSquareGridBounds m_Bounds;
    std::vector<uint32_t> m_FirstEntities;
    std::vector<uint8_t> m_Counts;
    const EPath::CGrid* GetBlocking() const { return m_View != nullptr ? m_View->GetBlockingGrid() : nullptr; }

    const ILandscapeView* m_View = nullptr;
};

}  // namespace EGL
