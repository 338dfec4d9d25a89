/*
 * Finds what lies in one territory by asking the manager for the territory ID of single squares.
 * The iterator walks the landscape regions under the bounding box and passes over entities whose
 * square belongs to another territory; the run collector reads grid rows and packs neighbouring
 * squares into a sorted set. The iterator keeps a reference to the manager, which must therefore
 * outlive it.
 */
#include "EGameLogic/Territory/TerritoryScan.h"

#include <algorithm>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace EGL {

CTerritoryEntityIterator::CTerritoryEntityIterator(const CTerritoryManager& territories, uint32_t territory,
                                                   int32_t player, uint32_t categoryMask, int32_t gridWidth)
    : m_Territories(territories), m_Territory(territory), m_Regions(player, -1, -1, categoryMask) {
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t maxX = -1;
    int32_t maxY = -1;
    // A width below 2 would turn the clamp range 1 to gridWidth - 1 upside down, which std::clamp
    // does not allow.
    if (!territories.HasTerritory(territory) || gridWidth < 2) {
        m_Finished = true;
        return;
    }
    territories.GetTerritoryBoundingBox(territory, minX, minY, maxX, maxY);
    const auto clamp = [gridWidth](int32_t v) { return std::clamp(v, 1, gridWidth - 1); };
    const int32_t region = CEntityRegionArray::kNodesPerRegion;
    m_FirstColumn = clamp(minX) / region;
    m_LastColumn = clamp(maxX) / region;
    m_Row = clamp(minY) / region;
    m_LastRow = clamp(maxY) / region;
    m_Column = m_FirstColumn;
    m_Regions.Restart(m_Column, m_Row);
}

bool CTerritoryEntityIterator::Next() {
    while (!m_Finished) {
        // A hit returns from inside this loop and leaves the region walk where it is, so the next
        // call goes on behind the current entity.
        while (m_Regions.Next()) {
            CEntity* entity = m_Regions.GetCurrent();
            int32_t column = 0;
            int32_t row = 0;
            entity->GetSquare(column, row);
            if (m_Territories.GetTerritoryIDAt(column, row) == m_Territory) return true;
        }
        if (++m_Column > m_LastColumn) {
            m_Column = m_FirstColumn;
            if (++m_Row > m_LastRow) {
                m_Finished = true;
                break;
            }
        }
        m_Regions.Restart(m_Column, m_Row);
    }
    return false;
}

std::set<uint32_t> CollectTerritoryRuns(const CTerritoryManager& territories, uint32_t territory, int32_t firstRow,
                                        int32_t endRow) {
    std::set<uint32_t> runs;
    const int32_t width = static_cast<int32_t>(territories.GetGridX());
    const int32_t height = static_cast<int32_t>(territories.GetGridY());
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, height);
    constexpr int32_t kLongest = 1023;
    for (int32_t row = firstRow; row < endRow; ++row) {
        int32_t start = -1;
        // The loop goes one column past the edge, where inside is false, so a run touching the
        // edge is closed too.
        for (int32_t column = 0; column <= width; ++column) {
            const bool inside = column < width && territories.GetTerritoryIDAt(column, row) == territory;
            if (inside && start < 0) start = column;
            // The length field has 10 bits, hence the cut at 1023: a full row of 1024 squares
            // gives a run of 1023 from column 0 and one of 1 from column 1023.
            if (start >= 0 && (!inside || column - start == kLongest)) {
                runs.insert(PackTerritoryRun(static_cast<uint32_t>(row), static_cast<uint32_t>(start),
                                             static_cast<uint32_t>(column - start)));
                start = inside ? column : -1;
            }
        }
    }
    return runs;
}

}  // namespace EGL
