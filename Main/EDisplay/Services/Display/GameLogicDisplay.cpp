#include "EDisplay/Services/Display/GameLogicDisplay.h"

#include <algorithm>
#include <cstdint>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Services/LogicExplorationQueries.h"

namespace ED {

namespace {

const EGL::IWeatherSystem* WeatherSystemOf(EGL::IGameLogic* logic) {
    EGL::IWeatherHandler* handler = logic != nullptr ? logic->GetWeatherHandler() : nullptr;
    return dynamic_cast<const EGL::IWeatherSystem*>(handler);
}

}  // namespace

void CGameLogicDisplay::GetTerrainNodeSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    EGL::ILogicLandscape* landscape = m_Logic != nullptr ? m_Logic->GetLandscape() : nullptr;
    EGL::CLandscape* terrain = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    const EGL::CTerrainHiRes* hiRes = terrain != nullptr ? terrain->GetTerrainHiRes() : nullptr;
    if (hiRes == nullptr || hiRes->GetSizeX() <= 0 || hiRes->GetSizeY() <= 0) return;
    width = hiRes->GetSizeX();
    height = hiRes->GetSizeY();
}

IDisplayWeatherHandler* CGameLogicDisplay::GetWeatherHandler() const {
    return WeatherSystemOf(m_Logic) != nullptr ? &m_Weather : nullptr;
}

void CGameLogicDisplay::CWeatherTransition::GetGfxSetTransition(SGfxSetTransitionRecord& record) const {
    record = SGfxSetTransitionRecord{};
    const EGL::IWeatherSystem* weather = WeatherSystemOf(m_Owner.m_Logic);
    if (weather == nullptr) return;
    EGL::SWeatherTransitionInfo info;
    weather->GetTransitionInfo(info);
    record.TargetSet = info.State;
    record.SourceSet = info.PrevState;
    record.StartTurn = info.StartTurn;
    record.DurationTurns = static_cast<int32_t>(std::min<uint32_t>(info.Duration, INT32_MAX));
}

const void* CGameLogicDisplay::GetPlayerExplorationHandler(uint32_t player) const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    const EGL::CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    if (players == nullptr || player > INT32_MAX) return nullptr;
    return players->GetExplorationHandler(static_cast<int32_t>(player));
}

const EGL::ISeasonsDisplay* CGameLogicDisplay::GetSeasonsDisplay() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr ? logic->GetSeasonsDisplay() : nullptr;
}

EGL::IEffectsDisplay* CGameLogicDisplay::GetEffectsDisplay() const {
    static EGL::CEffectsDisplay effects;  // reads the logic's effect manager at each call
    return m_Logic != nullptr && m_Logic->GetGameLogic() != nullptr ? &effects : nullptr;
}

EGL::IEntitiesDisplay* CGameLogicDisplay::GetEntitiesDisplay() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr ? logic->GetEntitiesDisplay() : nullptr;
}

const EGL::IRegionInfo* CGameLogicDisplay::GetRegionInfo() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr ? &logic->GetRegionInfo() : nullptr;
}

int32_t CGameLogicDisplay::GetExplorationState(uint32_t player, int32_t x, int32_t y) const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    if (logic == nullptr || player > INT32_MAX) return 2;
    EGL::CLogicExplorationQueries queries(*logic);
    if (!queries.HasExplorationHandler(static_cast<int32_t>(player))) return 2;
    return queries.GetFoWState(static_cast<int32_t>(player), x, y);
}

}  // namespace ED
