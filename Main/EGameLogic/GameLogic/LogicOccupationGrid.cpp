/*
 * Asks the landscape source again at each lookup, so no landscape pointer is kept that a map
 * change could leave dangling. The object serves as its own landscape view: it registers itself
 * with the base grid, whose lookups arrive at the private overrides below. The grid's size is
 * taken only in Rebuild, which therefore has to run again after the landscape changes.
 */
#include "EGameLogic/GameLogic/LogicOccupationGrid.h"

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

CLogicOccupationGrid::CLogicOccupationGrid(LandscapeSource landscape) : m_Landscape(std::move(landscape)) {
    // The view is a pointer to this very object, which is why copying is deleted: a copy's view
    // would still be the original.
    SetLandscapeView(this);
}

void CLogicOccupationGrid::Rebuild() {
    const EPath::CGrid* grid = GetBlockingGrid();
    Init(grid != nullptr ? grid->GetSide() : 0);
}

const EPath::CGrid* CLogicOccupationGrid::GetBlockingGrid() const {
    // Calling an empty std::function throws, so the source itself is tested before it is asked.
    const CLandscapeBase* landscape = m_Landscape ? m_Landscape() : nullptr;
    return landscape != nullptr ? &landscape->GetGrid() : nullptr;
}

uint32_t CLogicOccupationGrid::GetSectorAtCell(int32_t column, int32_t row, int32_t unitSize) const {
    const CLandscapeBase* landscape = m_Landscape ? m_Landscape() : nullptr;
    return landscape != nullptr ? landscape->GetSectorAtCell(column, row, unitSize) : 0;
}

uint32_t CLogicOccupationGrid::GetPlayerSectorAt(uint32_t player, uint32_t sectorType, int32_t column, int32_t row,
                                                 int32_t unitSize) const {
    const CLandscapeBase* landscape = m_Landscape ? m_Landscape() : nullptr;
    return landscape != nullptr ? landscape->GetPlayerSectorAt(player, sectorType, column, row, unitSize) : 0;
}

}  // namespace EGL
