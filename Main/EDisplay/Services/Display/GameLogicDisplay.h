#pragma once
// ED::CGameLogicDisplay: the game logic as the display reads it, over the
// logic object the editor makes for a map.  The logic's weather handler,
// exploration handlers and seasons display are not offered yet (null).

#include "EDisplay/Services/Display/DisplayNeighbours.h"

namespace EGL {
class IGameLogic;
}

namespace ED {

class CGameLogicDisplay final : public IDisplayGameLogic {
public:
    explicit CGameLogicDisplay(EGL::IGameLogic* logic) : m_Logic(logic) {}
    // The hi-res terrain's size in nodes; 0 × 0
    // before a map is loaded.
    void GetTerrainNodeSize(int32_t& width, int32_t& height) const override;
    IDisplayWeatherHandler* GetWeatherHandler() const override { return nullptr; }
    const void* GetPlayerExplorationHandler(uint32_t) const override { return nullptr; }

private:
    EGL::IGameLogic* m_Logic;
};

}  // namespace ED
