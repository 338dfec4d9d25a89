// The border pins of the territories: pairs of cells on either side of a
// border, one in the territory and one outside it, at least six cells away
// from every other pin, on open land.  The display plants the border posts
// there.

#include <algorithm>

#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"

namespace EGL {
namespace {

// No other pin may lie within this many cells in either axis.
constexpr int32_t kPinExclusion = 5;
constexpr float kCellSize = 100.0f;

enum EPinDirection : int32_t { PinE, PinNE, PinN, PinNW, PinW, PinSW, PinS, PinSE, PinNone };

// The outward direction of a cell by the mask of its neighbours inside the
// territory (bit 0 east, bit 1 north, bit 2 west, bit 3 south).
constexpr EPinDirection kPinDirectionOfMask[16] = {PinNone, PinW,  PinS,  PinSW, PinE,  PinNone, PinSE, PinS,
                                                   PinN,    PinNW, PinNone, PinW, PinNE, PinN,    PinE,  PinNone};
constexpr int32_t kPinColumnStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kPinRowStep[8] = {0, -1, -1, -1, 0, 1, 1, 1};

C2DVector CellPosition(int32_t column, int32_t row) {
    return C2DVector(static_cast<float>(column) * kCellSize, static_cast<float>(row) * kCellSize);
}

// A cell on open land: inside the blocking grid, not blocking, inside the
// landscape and dry.
bool IsOpenLandCell(const ITerritoryWorld& world, int32_t column, int32_t row) {
    if (!world.IsInsideBlockingGrid(column, row) || world.IsBlockingCell(column, row)) return false;
    const C2DVector position = CellPosition(column, row);
    return !world.IsPositionOutsideLandscape(position) && !world.IsWaterAt(position);
}

}  // namespace

void CTerritoryManager::RebuildBorderPins() {
    RecomputeTerritories(false);
    for (STerritoryRecord& record : m_Records) record.BorderPins.clear();
    // The cells of each territory in row order, gathered in one walk.
    std::vector<uint32_t> counts(kTerritoryIDCount, 0);
    for (const uint8_t id : m_Grid) ++counts[id];
    std::vector<std::vector<uint32_t>> cellsOf(kTerritoryIDCount);
    for (uint32_t id = 0; id < kTerritoryIDCount; ++id) cellsOf[id].reserve(counts[id]);
    for (uint32_t index = 0; index < m_Grid.size(); ++index) cellsOf[m_Grid[index]].push_back(index);
    std::vector<uint8_t> occupied(m_Grid.size(), 0);
    for (uint32_t id = GetFirstTerritoryID(); id != kNoTerritory; id = GetNextTerritoryID(id)) {
        if (STerritoryRecord* record = FindRecord(id)) ComputeBorderPins(*record, cellsOf[id], occupied);
    }
    ++m_ChangeCounter;
}

void CTerritoryManager::ComputeBorderPins(STerritoryRecord& territory, const std::vector<uint32_t>& cells,
                                          std::vector<uint8_t>& occupied) {
    if (m_X == 0 || m_Y == 0) return;
    const ITerritoryWorld& world = GetTerritoryWorld();
    const int32_t width = static_cast<int32_t>(m_X);
    const int32_t height = static_cast<int32_t>(m_Y);
    const uint32_t id = territory.m_ID;
    // A neighbour counts when it lies in the grid (cell 0 excepted) and in the
    // territory; east and west neighbours stay in their row.
    const auto inTerritory = [&](int32_t column, int32_t row) {
        const uint32_t index = CellIndex(column, row);
        return index != UINT32_MAX && index > 0 && m_Grid[index] == id;
    };
    const auto isFree = [&](int32_t column, int32_t row) {
        for (int32_t r = std::max(0, row - kPinExclusion); r <= std::min(height - 1, row + kPinExclusion); ++r) {
            for (int32_t c = std::max(0, column - kPinExclusion); c <= std::min(width - 1, column + kPinExclusion);
                 ++c) {
                if (occupied[static_cast<size_t>(r) * m_X + static_cast<size_t>(c)] != 0) return false;
            }
        }
        return true;
    };
    // The territory's cells within its box, row by row (a box stored in a
    // file may differ from the cells).
    for (uint32_t cell : cells) {
        const int32_t column = static_cast<int32_t>(cell % m_X);
        const int32_t row = static_cast<int32_t>(cell / m_X);
        if (static_cast<uint32_t>(column) < territory.MinX || static_cast<uint32_t>(column) > territory.MaxX ||
            static_cast<uint32_t>(row) < territory.MinY || static_cast<uint32_t>(row) > territory.MaxY) {
            continue;
        }
        // A cell inside the grid whose four neighbours are all in the
        // territory is no border cell.
        if (column > 0 && row > 0 && column + 1 < width && row + 1 < height && cell + m_X < m_Grid.size() &&
            m_Grid[cell - 1] == id && m_Grid[cell + 1] == id && m_Grid[cell - m_X] == id && m_Grid[cell + m_X] == id) {
            continue;
        }
        const uint32_t mask = (inTerritory(column + 1, row) ? 1u : 0u) | (inTerritory(column, row - 1) ? 2u : 0u) |
                              (inTerritory(column - 1, row) ? 4u : 0u) | (inTerritory(column, row + 1) ? 8u : 0u);
        const EPinDirection direction = kPinDirectionOfMask[mask];
        if (direction == PinNone || !isFree(column, row) || !IsOpenLandCell(world, column, row)) continue;
        const int32_t outColumn = column + kPinColumnStep[direction];
        const int32_t outRow = row + kPinRowStep[direction];
        const uint32_t outIndex = CellIndex(outColumn, outRow);
        if (outIndex == UINT32_MAX || outIndex == 0 || occupied[outIndex] != 0 ||
            !IsOpenLandCell(world, outColumn, outRow)) {
            continue;
        }
        occupied[CellIndex(column, row)] = 1;
        occupied[outIndex] = 1;
        territory.BorderPins.push_back(CellPosition(column, row));
        if (STerritoryRecord* outside = FindRecord(m_Grid[outIndex])) {
            outside->BorderPins.push_back(CellPosition(outColumn, outRow));
        }
    }
}

}  // namespace EGL
