/*
 * Gives the window search its rules for staying inside one player sector, and a settler's prices
 * for roads, tight spots and occupied cells. OnStart notes the start cell's sector before the
 * first TestCell compares against it.
 */
#include "Pathfinding/Search/AStar64PlayerSector.h"

#include <algorithm>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/Grid.h"
#include "Pathfinding/Grid/GridMaxUnitSizes.h"
#include "Pathfinding/Tiling/Tiling.h"

namespace EGL {

void CAStar64PlayerSector::OnStart(int32_t x, int32_t y) {
    m_StartSector = m_Tiling->GetPlayerSectorAt(m_Player, m_Kind, m_Grid->GetIndex(x, y));
}

bool CAStar64PlayerSector::TestCell(int32_t x, int32_t y, int32_t cellIndex) const {
    if (m_MaxUnitSizes->Get(x, y) < m_UnitSize) return false;
    // A start sector of 0 lifts the sector limit; the unit must still fit.
    return m_StartSector == 0 || m_Tiling->GetPlayerSectorAt(m_Player, m_Kind, cellIndex) == m_StartSector;
}

int32_t CAStar64PlayerSector::StepCost(int32_t, int32_t, int32_t, int32_t direction, int32_t) const {
    return (direction & 1) != 0 ? 10 : 14;
}

int32_t CAStarSettler::StepCost(int32_t x, int32_t y, int32_t cellIndex, int32_t direction, int32_t steps) const {
    constexpr uint32_t kRoads = EPath::CellRoad | EPath::CellTrail;
    int32_t base = (direction & 1) != 0 ? 10 : 14;
    // An empty list prefers no tile, so every step then pays the extra 20.
    const bool preferred =
        !m_PreferredTiles.empty() && std::find(m_PreferredTiles.begin(), m_PreferredTiles.end(),
                                               static_cast<uint16_t>(m_Tiling->GetTileAt(cellIndex))) !=
                                         m_PreferredTiles.end();
    if (!preferred) base += 20;
    const uint32_t word = m_Grid->GetCellAt(cellIndex);
    int32_t cost;
    if ((word & EPath::CellRepelling) != 0) {
        cost = base * 2;
    } else {
        // The neighbour across the move.
        const int32_t side = (direction + 2) & 7;
        const int32_t nx = x + EPath::kDirectionDx[side];
        const int32_t ny = y + EPath::kDirectionDy[side];
        const bool inside = m_Grid->IsInside(nx, ny);
        const uint32_t across = inside ? m_Grid->GetCell(nx, ny) : EPath::CellBlocked;
        const bool road = (word & kRoads) != 0;
        if (m_MaxUnitSizes->Get(x, y) <= m_UnitSize) {
            cost = road && EPath::IsBlockingCell(across, false) ? base : base + 40;
        } else if (road) {
            // Keeps walkers to one side of a road: on a preferred tile a straight step costs 5
            // with no road across, but 5 + 15 = 20 with one.
            cost = base / 2 + ((across & kRoads) != 0 ? 15 : 0);
        } else {
            cost = base + 20;
        }
    }
    // The surcharge halves with each step from the start: 128 at steps 0, 64 at 1, 2 at 6, then
    // none, so only occupants near the start matter.
    if (steps < 7 && m_Occupancy != nullptr && m_Occupancy->IsOccupied(x, y)) cost += 2 << (6 - steps);
    return cost;
}

}  // namespace EGL
