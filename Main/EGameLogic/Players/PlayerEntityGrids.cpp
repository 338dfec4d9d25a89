/*
 * Keeps the process-wide factory for region entity lists and counts the military entities near
 * each grid cell. Add, remove and move first filter by category, then pass a signed delta to
 * AddAround, which spreads it over the cells around the entity's own. The grid stores only sums,
 * so every removal has to hit the same square that was counted before.
 */
#include "EGameLogic/Players/PlayerEntityGrids.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"

namespace EGL {
namespace {

RegionEntityListsFactory g_RegionEntityListsFactory = nullptr;

}  // namespace

RegionEntityListsFactory SetRegionEntityListsFactory(RegionEntityListsFactory factory) {
    const RegionEntityListsFactory previous = g_RegionEntityListsFactory;
    g_RegionEntityListsFactory = factory;
    return previous;
}

std::unique_ptr<IRegionEntityLists> CreateRegionEntityLists() {
    return g_RegionEntityListsFactory != nullptr ? g_RegionEntityListsFactory() : nullptr;
}

void CMilitaryPresenceGrid::Init(int32_t blockingGridSide) {
    // The mask clears the low four bits: a side of 500 squares gives 125 cells, kept as 112.
    // Squares from 448 on then have no cell, and AddAround ignores entities standing there.
    m_Side = blockingGridSide > 0 ? (blockingGridSide / 4) & ~15 : 0;
    m_Cells.assign(static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side), 0);
}

int32_t CMilitaryPresenceGrid::GetCell(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_Side || row >= m_Side) return 0;
    return m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_Side) + static_cast<size_t>(column)];
}

bool CMilitaryPresenceGrid::IsMilitary(const CEntity& entity) {
    const CEntityProps* props = entity.GetTypeProps();
    if (props == nullptr) {
        const CEntitiesProps* all = GetEntityServices().EntitiesProps;
        props = all != nullptr ? all->GetProps(entity.EntityType) : nullptr;
    }
    return props != nullptr && props->HasCategory(kMilitaryCategory);
}

void CMilitaryPresenceGrid::AddAround(int32_t squareColumn, int32_t squareRow, int32_t delta) {
    // Negative squares are refused before the division, because -1 / 4 truncates to 0 and would
    // count in the first cell.
    if (m_Side <= 0 || squareColumn < 0 || squareRow < 0) return;
    const CSquareGridBounds bounds(m_Side);
    const int32_t column = squareColumn / 4;
    const int32_t row = squareRow / 4;
    if (!bounds.IsInside(column, row)) return;
    CSpiralPositionIterator cells(bounds, column, row, kNeighbourhoodRadius, 0);
    for (CGridPosition cell = cells.GetFirstCell(); !cells.IsAtEnd(); cell = cells.Next()) {
        const size_t index = static_cast<size_t>(cell.Y) * static_cast<size_t>(m_Side) + static_cast<size_t>(cell.X);
        if (index < m_Cells.size()) m_Cells[index] += delta;
    }
}

void CMilitaryPresenceGrid::AddEntity(const CEntity& entity) {
    if (!IsMilitary(entity)) return;
    int32_t column = 0;
    int32_t row = 0;
    entity.GetSquare(column, row);
    AddAround(column, row, 1);
}

void CMilitaryPresenceGrid::RemoveEntity(const CEntity& entity) {
    // Subtracts around the current square, so call it before the entity's position or type
    // changes.
    if (!IsMilitary(entity)) return;
    int32_t column = 0;
    int32_t row = 0;
    entity.GetSquare(column, row);
    AddAround(column, row, -1);
}

void CMilitaryPresenceGrid::MoveEntity(const CEntity& entity, int32_t oldColumn, int32_t oldRow) {
    int32_t column = 0;
    int32_t row = 0;
    entity.GetSquare(column, row);
    // Squares are compared, not cells: a step from column 5 to 6 stays in cell 1, and the two
    // updates cancel out.
    if ((column == oldColumn && row == oldRow) || !IsMilitary(entity)) return;
    AddAround(oldColumn, oldRow, -1);
    AddAround(column, row, 1);
}

}  // namespace EGL
