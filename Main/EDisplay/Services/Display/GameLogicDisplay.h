#pragma once
// ED::CGameLogicDisplay: the game logic as the display reads it, over the
// logic object the editor makes for a map: its terrain size, its weather
// handler's graphics-set transition, the players' exploration handlers and
// the seasons display, each read at the time of the call.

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
    // Null when the logic has no weather handler.
    IDisplayWeatherHandler* GetWeatherHandler() const override;
    // An EGL::CPlayerExplorationHandler; null when the player has none.
    const void* GetPlayerExplorationHandler(uint32_t player) const override;
    const EGL::ISeasonsDisplay* GetSeasonsDisplay() const override;
    EGL::IEffectsDisplay* GetEffectsDisplay() const override;
    EGL::IEntitiesDisplay* GetEntitiesDisplay() const override;
    const EGL::IRegionInfo* GetRegionInfo() const override;
    int32_t GetExplorationState(uint32_t player, int32_t x, int32_t y) const override;

private:
    // The logic's weather handler as the display reads it.
    class CWeatherTransition final : public IDisplayWeatherHandler {
    public:
        explicit CWeatherTransition(const CGameLogicDisplay& owner) : m_Owner(owner) {}
        void GetGfxSetTransition(SGfxSetTransitionRecord& record) const override;

    private:
        const CGameLogicDisplay& m_Owner;
    };

    EGL::IGameLogic* m_Logic;
    mutable CWeatherTransition m_Weather{*this};
};

}  // namespace ED
