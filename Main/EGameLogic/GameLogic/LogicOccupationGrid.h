#pragma once
// The game logic's occupancy grid: sized with the landscape's blocking grid
// whenever the logic's region lists are rebuilt (new map, map load, saved
// game), and looking up blocking and sectors in the current landscape.

#include <functional>

#include "EGameLogic/Landscape/OccupationGrid.h"

namespace EGL {

class CLandscapeBase;

class CLogicOccupationGrid final : public COccupationGrid, private COccupationGrid::ILandscapeView {
public:
    using LandscapeSource = std::function<const CLandscapeBase*()>;
    explicit CLogicOccupationGrid(LandscapeSource landscape);
    CLogicOccupationGrid(const CLogicOccupationGrid&) = delete;
    CLogicOccupationGrid& operator=(const CLogicOccupationGrid&) = delete;

    // Empty again, with the blocking grid's side (0 without a landscape).
    void Rebuild();

private:
    const EPath::CGrid* GetBlockingGrid() const override;
    uint32_t GetSectorAtCell(int32_t column, int32_t row, int32_t unitSize) const override;
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t sectorType, int32_t column, int32_t row,
                               int32_t unitSize) const override;

    LandscapeSource m_Landscape;
};

}  // namespace EGL
