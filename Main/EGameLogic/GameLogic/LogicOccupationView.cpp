/*
 * Forwards each lookup to whichever landscape the source names at that moment. Without a source or
 * a landscape the grid is null and the sector is 0.
 */
#include "EGameLogic/GameLogic/LogicOccupationView.h"

#include "EGameLogic/Landscape/LandscapeBase.h"
#include "Pathfinding/Grid/Grid.h"

namespace EGL {

const EPath::CGrid* CLogicOccupationView::GetBlockingGrid() const {
    const CLandscapeBase* landscape = Landscape();
    // The address points into the landscape and is good only as long as that landscape lives, so
    // fetch it again after a map change.
    return landscape != nullptr ? &landscape->GetGrid() : nullptr;
}

uint32_t CLogicOccupationView::GetSectorAtCell(int32_t column, int32_t row, int32_t unitSize) const {
    const CLandscapeBase* landscape = Landscape();
    return landscape != nullptr ? landscape->GetSectorAtCell(column, row, unitSize) : 0;
}

uint32_t CLogicOccupationView::GetPlayerSectorAt(uint32_t player, uint32_t sectorType, int32_t column, int32_t row,
                                                 int32_t unitSize) const {
    const CLandscapeBase* landscape = Landscape();
    return landscape != nullptr ? landscape->GetPlayerSectorAt(player, sectorType, column, row, unitSize) : 0;
}

}  // namespace EGL
