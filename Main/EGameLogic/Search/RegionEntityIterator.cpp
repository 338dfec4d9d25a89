/*
 * Walks the entities filed in the region grids, either within one region or across the rectangle
 * of regions around a circle. The nearby iterator holds a region iterator, points it at one region
 * after another with Restart, and applies its sector, distance and predicate tests to what that
 * delivers. In both, Next has to return true before GetCurrent is used. Entities are read from the
 * live region lists, not from a copy.
 */
#include "EGameLogic/Search/RegionEntityIterator.h"

#include <algorithm>
#include <cfloat>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Regions/EntityRegionGrids.h"

namespace EGL {

CRegionEntityIterator::CRegionEntityIterator(int32_t player, int32_t column, int32_t row, uint32_t categoryMask,
                                             const IEntityPredicate* predicate)
    : m_Predicate(predicate), m_InitialMask(categoryMask), m_PlayerFilter(player >= 0 && player <= 8 ? player : -1) {
    if (const CEntityRegionGrids* grids = GetEntityRegionGrids()) m_Grid = &grids->GetGridForPlayer(player);
    Restart(column, row);
}

void CRegionEntityIterator::Restart(int32_t column, int32_t row) {
    m_Column = column;
    m_Row = row;
    m_Region = m_Grid != nullptr ? m_Grid->GetRegion(column, row) : nullptr;
    // Next clears the bit of each list it enters, so a restart needs the full mask back.
    m_Mask = m_InitialMask;
    m_Category = 0;
    m_Position = 0;
    m_End = 0;
    m_Current = nullptr;
}

// From m_Position on, the first entry of the current list the predicate
// accepts; false when the list has none left.
bool CRegionEntityIterator::SkipToAccepted() {
    const std::vector<CEntity*>& list = m_Region->GetList(m_Category);
    // A list that shrank meanwhile ends earlier.
    const size_t end = std::min(m_End, list.size());
    for (; m_Position < end; ++m_Position) {
        CEntity* entity = list[m_Position];
        if (m_Predicate == nullptr || m_Predicate->Test(entity)) {
            m_Current = entity;
            return true;
        }
    }
    return false;
}

bool CRegionEntityIterator::Next() {
    if (m_Region == nullptr) return false;
    // A non-zero category means a list is under way, so step past its current entity before
    // searching on.
    if (m_Category != 0) {
        ++m_Position;
        if (SkipToAccepted()) return true;
    }
    for (uint32_t category = 1; category < CEntityRegion::kListCount; ++category) {
        const uint32_t bit = 1u << category;
        if ((m_Mask & bit) == 0) continue;
        m_Mask &= ~bit;
        m_Category = category;
        m_Position = 0;
        // The length is fixed on entering the list, so entities appended during the walk are not
        // visited.
        m_End = m_Region->GetList(category).size();
        if (SkipToAccepted()) return true;
    }
    m_Mask = 0;
    m_Current = nullptr;
    return false;
}

bool CRegionEntityIterator::NextForPlayer() {
    while (Next()) {
        if (m_PlayerFilter < 0 || m_Current->PlayerID == m_PlayerFilter) return true;
    }
    return false;
}

// The region iterator starts at (-1, -1) and gets no predicate; the caller's predicate is kept
// here so that Next can run it last, after the sector and distance tests. Each early return leaves
// m_Finished true, which makes the walk empty.
CNearbyEntityIteratorWithoutPredicate::CNearbyEntityIteratorWithoutPredicate(int32_t player, const C2DVector& centre,
                                                                             float radius, uint32_t categoryMask,
                                                                             const IEntityPredicate* predicate)
    : m_Regions(player, -1, -1, categoryMask, nullptr), m_Predicate(predicate), m_Centre(centre) {
    const CEntityRegionGrids* grids = GetEntityRegionGrids();
    // The negated test also turns away a NaN radius.
    if (grids == nullptr || !(radius > 0.0f)) return;
    const CEntityRegionArray& grid = grids->GetGridForPlayer(player);
    if (grid.IsEmpty() || !grid.IsPositionInWorld(centre)) return;

    const C2DVector last = grid.GetWorldSize() - C2DVector(1.0f, 1.0f);
    m_SquaredRadius = radius * radius;
    // With last = (3000, 4000) the diagonal is 5000, so a radius of 5000 or more drops the
    // distance test; FLT_MAX is the mark Next checks for.
    if (m_SquaredRadius >= last.X * last.X + last.Y * last.Y) m_SquaredRadius = FLT_MAX;
    const C2DVector lower(std::max(centre.X - radius, 0.0f), std::max(centre.Y - radius, 0.0f));
    const C2DVector upper(std::min(centre.X + radius, last.X), std::min(centre.Y + radius, last.Y));
    int32_t column = 0;
    int32_t row = 0;
    if (!grid.GetRegionOfPosition(lower, column, row)) return;
    m_LowestColumn = column;
    m_LowestRow = row;
    if (!grid.GetRegionOfPosition(upper, column, row)) return;
    m_HighestColumn = std::min(column, grid.GetColumns() - 1);
    m_HighestRow = std::min(row, grid.GetRows() - 1);
    m_Column = m_LowestColumn;
    m_Row = m_LowestRow;
    m_Finished = false;
    m_Regions.Restart(m_Column, m_Row);
}

bool CNearbyEntityIteratorWithoutPredicate::Next() {
    const bool limited = m_SquaredRadius != FLT_MAX;
    while (!m_Finished) {
        if (m_Regions.NextForPlayer()) {
            CEntity* entity = m_Regions.GetCurrent();
            if (m_Sector != 0 && entity->GetSector() != m_Sector) continue;
            if (limited && m_Centre.GetSquaredDistance(entity->GetPosition()) > m_SquaredRadius) continue;
            if (m_Predicate == nullptr || m_Predicate->Test(entity)) return true;
            continue;
        }
        // Columns advance first: with columns 1 to 2 and rows 0 to 1 the order is (1, 0), (2, 0),
        // (1, 1), (2, 1).
        if (++m_Column > m_HighestColumn) {
            m_Column = m_LowestColumn;
            if (++m_Row > m_HighestRow) {
                m_Finished = true;
                break;
            }
        }
        m_Regions.Restart(m_Column, m_Row);
    }
    return false;
}

}  // namespace EGL
