#include "EGameLogic/MovingEntities/OccupationGrid.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/MovingEntities/MovingEntity.h"

namespace EGL {

namespace {

// The square of a world coordinate as entities count it (the nearest,
// halves up); far values stay far outside the grid instead of overflowing.
int32_t SquareOf(float world) {
    const double square = std::floor(static_cast<double>(world) / 100.0 + 0.5);
    if (!(square > -1e8)) return -100000000;
    if (!(square < 1e8)) return 100000000;
    return static_cast<int32_t>(square);
}

int32_t WorldToRings(float world) {
    const float rings = std::round(world * 0.01f);
    if (!(rings > 0.0f)) return 0;
    return static_cast<int32_t>(std::min(rings, 1000.0f));
}

}  // namespace

COccupationGrid::~COccupationGrid() { SetSize(0); }

void COccupationGrid::SetSize(int32_t side) {
    if (m_Cells != nullptr) {
        const int64_t count = static_cast<int64_t>(m_Bounds.Side) * m_Bounds.Side;
        for (int64_t i = 0; i < count; ++i) {
            while (m_Cells[i].First != nullptr) m_Cells[i].First->UnlinkFromOccupationCell();
        }
        delete[] m_Cells;
        m_Cells = nullptr;
    }
    m_Bounds = CSquareGridBounds(std::max(side, 0));
    if (m_Bounds.Side > 0) m_Cells = new SCell[static_cast<size_t>(m_Bounds.Side) * m_Bounds.Side]();
}

COccupationGrid::SCell* COccupationGrid::GetCell(int32_t x, int32_t y) {
    if (m_Cells == nullptr || !m_Bounds.IsInside(x, y)) return nullptr;
    return &m_Cells[static_cast<size_t>(y) * m_Bounds.Side + x];
}

CMovingEntity* COccupationGrid::GetFirstEntity(int32_t x, int32_t y) {
    SCell* cell = GetCell(x, y);
    return cell != nullptr ? cell->First : nullptr;
}

uint8_t COccupationGrid::GetCount(int32_t x, int32_t y) const {
    if (m_Cells == nullptr || !m_Bounds.IsInside(x, y)) return 0;
    return m_Cells[static_cast<size_t>(y) * m_Bounds.Side + x].Count;
}

void COccupationGrid::AddCount(int32_t x, int32_t y) {
    if (SCell* cell = GetCell(x, y); cell != nullptr && cell->Count < UINT8_MAX) ++cell->Count;
}

void COccupationGrid::RemoveCount(int32_t x, int32_t y) {
    if (SCell* cell = GetCell(x, y); cell != nullptr && cell->Count > 0) --cell->Count;
}

NearbyCellIterator::NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, int32_t radius,
                                       int32_t startRing)
    : m_Grid(grid),
      m_Spiral(grid.GetBounds(), SquareOf(position.X), SquareOf(position.Y), radius, startRing) {
    NearbyCellIteratorFirst();
}

NearbyCellIterator::NearbyCellIterator(COccupationGrid& grid, const C2DVector& position, float radius,
                                       float startRing)
    : NearbyCellIterator(grid, position, WorldToRings(radius), WorldToRings(startRing)) {}

void NearbyCellIterator::NearbyCellIteratorFirst() {
    m_Current = nullptr;
    if (IsExhausted()) return;
    m_Position = m_Spiral.GetFirstCell();
    if (IsExhausted()) return;
    m_Cell = m_Grid.GetSide() * m_Position.Y + m_Position.X;
    m_Current = m_Grid.GetFirstEntity(m_Position.X, m_Position.Y);
    SkipEmptyCells();
}

bool NearbyCellIterator::NearbyCellIteratorAdvanceCell() {
    m_Position = m_Spiral.Next();
    m_Cell = IsExhausted() ? 0 : m_Grid.GetSide() * m_Position.Y + m_Position.X;
    return !IsExhausted();
}

void NearbyCellIterator::SkipEmptyCells() {
    while (m_Current == nullptr) {
        if (!NearbyCellIteratorAdvanceCell()) return;
        m_Current = m_Grid.GetFirstEntity(m_Position.X, m_Position.Y);
    }
}

void NearbyCellIterator::NearbyCellIteratorNext() {
    if (IsExhausted()) return;
    m_Current = m_Current != nullptr ? m_Current->GetNextInOccupationCell() : nullptr;
    SkipEmptyCells();
}

}  // namespace EGL
