#pragma once
// The landscape as the game logic's occupancy grid searches see it: the
// current landscape's blocking grid and sectors, looked up at each call so
// that a new map, a loaded map or a saved game needs nothing else.

#include <functional>

#include "EGameLogic/MovingEntities/OccupationGrid.h"

namespace EGL {

class CLandscapeBase;

class CLogicOccupationView final : public COccupationGrid::ILandscapeView {
public:
    using LandscapeSource = std::function<const CLandscapeBase*()>;
    explicit CLogicOccupationView(LandscapeSource landscape) : m_Landscape(std::move(landscape)) {}

    const EPath::CGrid* GetBlockingGrid() const override;
    uint32_t GetSectorAtCell(int32_t column, int32_t row, int32_t unitSize) const override;
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t sectorType, int32_t column, int32_t row,
                               int32_t unitSize) const override;

private:
    const CLandscapeBase* Landscape() const { return m_Landscape ? m_Landscape() : nullptr; }

    LandscapeSource m_Landscape;
};

}  // namespace EGL
