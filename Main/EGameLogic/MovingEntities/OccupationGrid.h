#pragma once
// EGL::COccupationGrid: per map square the moving entities standing there
// (the head of a list linked through the entities) and how many units'
// blocks cover the square (an 8-bit count that stops at 0 and 255).
//
// The searches walk the spiral around a position (clamped into the grid),
// nearest first, for a free or unblocked square.  A unit of block size n
// covers the squares of the spiral of radius n around its square (size 1:
// the square alone; size 2: with its eight neighbours).  Blocking is the
// landscape's blocking grid (removable blocking counts).
//
// EGL::NearbyCellIterator walks the moving entities of the squares around
// a position, nearest square first, the most recently linked first within
// a square.  Squares are counted as for entities: world units / 100 to
// the nearest, halves up.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"

namespace EPath {
class CGrid;
class IGridPositionPredicate;
}  // namespace EPath

namespace EGL {

class CMovingEntity;

class COccupationGrid {
public:
    struct SCell {
        CMovingEntity* First = nullptr;
        uint8_t Count = 0;
    };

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

    // A searching unit: its square and block size.  A search given one
    // takes its footprint out while it runs.
    struct SOccupant {
        CGridPosition Cell;
        int32_t BlockSize = 1;
    };

    COccupationGrid() = default;
    COccupationGrid(const COccupationGrid&) = delete;
    COccupationGrid& operator=(const COccupationGrid&) = delete;
    ~COccupationGrid();

    // A square grid of side x side squares, empty.  Entities still linked
    // are unlinked first.
    void SetSize(int32_t side);
    int32_t GetSide() const { return m_Bounds.Side; }
    const CSquareGridBounds& GetBounds() const { return m_Bounds; }

    // Null outside the grid.
    SCell* GetCell(int32_t x, int32_t y);
    CMovingEntity* GetFirstEntity(int32_t x, int32_t y);
    uint8_t GetCount(int32_t x, int32_t y) const;
    void AddCount(int32_t x, int32_t y);
    void RemoveCount(int32_t x, int32_t y);

    // Not owned; without one nothing inside is blocked and every sector is 0.
    void SetLandscapeView(const ILandscapeView* view) { m_View = view; }

    // A unit's block: the spiral of radius blockSize around (x, y), the
    // part inside the grid.
    void AddFootprint(int32_t x, int32_t y, int32_t blockSize);
    void RemoveFootprint(int32_t x, int32_t y, int32_t blockSize);
    // The counts of the spiral's squares from startRing to radius.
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
    // in spiral order wins ties.
    bool FindFreeCellNearestTo(const C2DVector& position, int32_t radius, CGridPosition& out,
                               const C2DVector& target, const SOccupant* occupant,
                               EPath::IGridPositionPredicate* predicate);
    bool FindUnblockedCellInPlayerSectorNearestTo(const C2DVector& position, int32_t radius, CGridPosition& out,
                                                  const C2DVector& target, uint32_t player, uint32_t sectorType,
                                                  uint32_t playerSector, int32_t unitSize) const;

    // Square tests of other searches: count 0, or 1 with the entity first
    // in the square; not blocked; the (player) sector matches.
    bool IsFreeInSector(int32_t x, int32_t y, int32_t unitSize, uint32_t sector, const CMovingEntity* entity) const;
    bool IsFreeInPlayerSector(int32_t x, int32_t y, int32_t unitSize, uint32_t player, uint32_t sectorType,
                              uint32_t playerSector, const CMovingEntity* entity) const;

private:
    bool IsFreeCell(int32_t x, int32_t y) const;
    bool IsOnlyEntityIn(int32_t x, int32_t y, const CMovingEntity* entity) const;
    uint32_t SectorAt(int32_t x, int32_t y, int32_t unitSize) const;
    uint32_t PlayerSectorAt(uint32_t player, uint32_t type, int32_t x, int32_t y, int32_t unitSize) const;
    const EPath::CGrid* GetBlocking() const { return m_View != nullptr ? m_View->GetBlockingGrid() : nullptr; }
    // Walks the spiral; with a target, the qualifying square nearest to it.
    template <class Accept>
    bool Search(const C2DVector& position, int32_t radius, CGridPosition& out, const C2DVector* target,
                Accept&& accept) const;

    SCell* m_Cells = nullptr;
    CSquareGridBounds m_Bounds;
    const ILandscapeView* m_View = nullptr;
};

class NearbyCellIterator {
public:
    NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, int32_t radius, int32_t startRing);
    NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, float radius, float startRing);

    bool IsExhausted() const { return m_Spiral.IsAtEnd(); }
    // Null once exhausted.
    CMovingEntity* GetCurrent() const { return m_Current; }
    int32_t GetCurrentRing() const { return m_Spiral.GetCurrentRing(); }
    void NearbyCellIteratorNext();

private:
    void NearbyCellIteratorFirst();
    void SkipEmptyCells();

    COccupationGrid& m_Grid;
    int32_t m_Cell = 0;
    CSpiralPositionIterator m_Spiral;
    CMovingEntity* m_Current = nullptr;
    CGridPosition m_Position;
};

}  // namespace EGL
