/*
 * Records which cells a frame found visible, as stamps for lookup, a list for iteration and
 * running bounds. BeginFrame must precede a frame's Mark and Merge calls: it raises the stamp,
 * which makes older marks stale without touching the grid.
 */
#include "EDisplay/Services/Culling/VisibleCellSet.h"

#include <algorithm>

namespace ED {

namespace {
bool InGrid(int column, int row) {
    return column >= 0 && row >= 0 && column < CVisibleCellSet::CELLS && row < CVisibleCellSet::CELLS;
}
}  // namespace

void CVisibleCellSet::ResetBounds() {
    // The bounds start inverted, so the first mark replaces them all, and an empty set has each
    // minimum above its maximum.
    m_MinColumn = CELLS, m_MaxColumn = -1, m_MinRow = CELLS, m_MaxRow = -1;
    m_Squares = {1025, 1025, -1, -1};
}

void CVisibleCellSet::BeginFrame() {
    ++m_Stamp;
    ResetBounds();
    m_List.clear();
}

uint32_t CVisibleCellSet::GetCellStamp(int column, int row) const {
    return InGrid(column, row) ? m_CellStamps[row][column] : 0;
}

// A cell marked twice in a frame is listed twice; only Merge checks for duplicates.
void CVisibleCellSet::Mark(int column, int row, const SSquareRect& squares, uint32_t value) {
    if (!InGrid(column, row)) return;
    m_CellStamps[row][column] = m_Stamp;
    m_MinColumn = std::min(m_MinColumn, column), m_MaxColumn = std::max(m_MaxColumn, column);
    m_MinRow = std::min(m_MinRow, row), m_MaxRow = std::max(m_MaxRow, row);
    m_Squares.MinX = std::min(m_Squares.MinX, squares.MinX), m_Squares.MinY = std::min(m_Squares.MinY, squares.MinY);
    m_Squares.MaxX = std::max(m_Squares.MaxX, squares.MaxX), m_Squares.MaxY = std::max(m_Squares.MaxY, squares.MaxY);
    m_List.push_back({static_cast<uint32_t>(column), static_cast<uint32_t>(row), 0, value});
}

void CVisibleCellSet::Merge(const CVisibleCellSet& other) {
    for (const SCell& cell : other.m_List) {
        if (!InGrid(static_cast<int>(cell.Column), static_cast<int>(cell.Row))) continue;
        uint32_t& stamp = m_CellStamps[cell.Row][cell.Column];
        if (stamp == m_Stamp) continue;  // already marked this frame
        // This set's own stamp is written, as the two sets count their frames separately. A cell
        // in both keeps the value it has here.
        stamp = m_Stamp;
        m_List.push_back(cell);
    }
    // An empty other set still has its inverted bounds, which change nothing here.
    m_MinColumn = std::min(m_MinColumn, other.m_MinColumn), m_MaxColumn = std::max(m_MaxColumn, other.m_MaxColumn);
    m_MinRow = std::min(m_MinRow, other.m_MinRow), m_MaxRow = std::max(m_MaxRow, other.m_MaxRow);
    m_Squares.MinX = std::min(m_Squares.MinX, other.m_Squares.MinX);
    m_Squares.MinY = std::min(m_Squares.MinY, other.m_Squares.MinY);
    m_Squares.MaxX = std::max(m_Squares.MaxX, other.m_Squares.MaxX);
    m_Squares.MaxY = std::max(m_Squares.MaxY, other.m_Squares.MaxY);
}

}  // namespace ED
