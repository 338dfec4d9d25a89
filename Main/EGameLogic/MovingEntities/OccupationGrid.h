#pragma once
// EGL::COccupationGrid: per map square the moving entities standing there
// (the head of a list linked through the entities) and how many units'
// blocks cover the square (an 8-bit count that stops at 0 and 255).
//
// EGL::NearbyCellIterator walks the moving entities of the squares around
// a position, nearest square first, the most recently linked first within
// a square.  Squares are counted as for entities: world units / 100 to
// the nearest, halves up.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"

namespace EGL {

class CMovingEntity;

class COccupationGrid {
public:
    struct SCell {
        CMovingEntity* First = nullptr;
        uint8_t Count = 0;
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

private:
    SCell* m_Cells = nullptr;
    CSquareGridBounds m_Bounds;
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
    bool NearbyCellIteratorAdvanceCell();
    void SkipEmptyCells();

    COccupationGrid& m_Grid;
    int32_t m_Cell = 0;
    CSpiralPositionIterator m_Spiral;
    CMovingEntity* m_Current = nullptr;
    CGridPosition m_Position;
};

}  // namespace EGL
