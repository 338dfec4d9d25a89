/*
 * Answers the display's questions about the game logic: terrain size, weather, players,
 * exploration and territories. The getters start from the logic pointer, check the links on the
 * way and return null or a fixed fallback value when one is missing. Weather, exploration and
 * territory runs are handed out as views that are members of this object, so callers share them
 * and must not outlive it. The territory runs are a cache, brought up to date when the view is
 * requested; the other two read the logic when asked.
 */
#include "EDisplay/Services/Display/GameLogicDisplay.h"

#include <algorithm>
#include <cstdint>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Services/LogicExplorationQueries.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace ED {

namespace {

// Null has two causes here: there is no handler, or the handler does not implement the weather
// system interface.
const EGL::IWeatherSystem* WeatherSystemOf(EGL::IGameLogic* logic) {
    EGL::IWeatherHandler* handler = logic != nullptr ? logic->GetWeatherHandler() : nullptr;
    return dynamic_cast<const EGL::IWeatherSystem*>(handler);
}

}  // namespace

void CGameLogicDisplay::GetTerrainNodeSize(int32_t& width, int32_t& height) const {
    // Both sizes are cleared first and set together, so a caller sees either two positive sizes or
    // two zeros.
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
    // Resetting first leaves a default record, with no remains of an earlier transition, when
    // there is no weather system.
    record = SGfxSetTransitionRecord{};
    const EGL::IWeatherSystem* weather = WeatherSystemOf(m_Owner.m_Logic);
    if (weather == nullptr) return;
    EGL::SWeatherTransitionInfo info;
    weather->GetTransitionInfo(info);
    record.TargetSet = info.State;
    record.SourceSet = info.PrevState;
    record.StartTurn = info.StartTurn;
    // The logic's duration is unsigned. One above 2147483647 is held at that value, as a plain
    // cast could make it negative.
    record.DurationTurns = static_cast<int32_t>(std::min<uint32_t>(info.Duration, INT32_MAX));
}

// The type is hidden behind a void pointer, and the exploration functions below cast it back to
// CPlayerExplorationHandler. Both ends must keep to exactly that type, since such a cast adjusts
// nothing.
const void* CGameLogicDisplay::GetPlayerExplorationHandler(uint32_t player) const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    const EGL::CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    // A larger number would turn negative in the cast below.
    if (players == nullptr || player > INT32_MAX) return nullptr;
    return players->GetExplorationHandler(static_cast<int32_t>(player));
}

void CGameLogicDisplay::GetPlayerColorIndices(uint32_t player, int32_t& color, int32_t& logo, int32_t& pattern) const {
    // All three stay -1 when there is no player manager or the number does not fit the signed
    // type.
    color = logo = pattern = -1;
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    const EGL::CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    if (players == nullptr || player > INT32_MAX) return;
    const auto number = static_cast<int32_t>(player);
    color = players->GetPlayerColorIndex(number);
    logo = players->GetPlayerLogoIndex(number);
    pattern = players->GetPlayerPatternIndex(number);
}

uint32_t CGameLogicDisplay::GetPlayerKnightType(int32_t player) const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    const EGL::CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    return players != nullptr ? players->GetPlayerKnightType(player) : 0u;
}

const EGL::ISeasonsDisplay* CGameLogicDisplay::GetSeasonsDisplay() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr ? logic->GetSeasonsDisplay() : nullptr;
}

EGL::IEffectsDisplay* CGameLogicDisplay::GetEffectsDisplay() const {
    // One object serves all instances of this class; the check below only decides whether it is
    // handed out.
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

// Gives 2 when there is no logic, when the player number is too large or when the player has no
// exploration handler; otherwise the logic's own state for the position.
int32_t CGameLogicDisplay::GetExplorationState(uint32_t player, int32_t x, int32_t y) const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    if (logic == nullptr || player > INT32_MAX) return 2;
    EGL::CLogicExplorationQueries queries(*logic);
    if (!queries.HasExplorationHandler(static_cast<int32_t>(player))) return 2;
    return queries.GetFoWState(static_cast<int32_t>(player), x, y);
}

// A caller can compare stamps to notice a changed map. A handler whose own stamp is 0 reports 1.
uint32_t CGameLogicDisplay::GetExplorationStamp(uint32_t player) const {
    const auto* handler = static_cast<const EGL::CPlayerExplorationHandler*>(GetPlayerExplorationHandler(player));
    if (handler == nullptr) return 0;
    const uint32_t stamp = handler->GetChangeStamp();
    return stamp != 0 ? stamp : 1;  // 0 stands for no handler
}

const IExplorationHandler* CGameLogicDisplay::GetExplorationView(uint32_t player) const {
    // There is a single view, so asking for another player redirects a pointer returned earlier.
    // Asking for a player without a handler clears it, and the view's functions use the handler
    // unchecked; use the view only after a non-null answer and before the next request.
    m_Exploration.Handler = static_cast<const EGL::CPlayerExplorationHandler*>(GetPlayerExplorationHandler(player));
    return m_Exploration.Handler != nullptr ? &m_Exploration : nullptr;
}

// Points straight into the logic's map without copying, so it is good only as long as that array
// stays in place.
const uint8_t* CGameLogicDisplay::CExplorationView::GetVisibleNow() const {
    return Handler->GetExplorationMapCurrent().GetArray().data();
}

const uint8_t* CGameLogicDisplay::CExplorationView::GetSeen() const {
    return Handler->GetExplorationMapSeen().GetArray().data();
}

// Width, height and row bytes are taken from the current map alone; a reader who applies them to
// the seen map relies on both having the same layout.
int32_t CGameLogicDisplay::CExplorationView::GetPlaneWidth() const {
    return Handler->GetExplorationMapCurrent().GetSizeX();
}

int32_t CGameLogicDisplay::CExplorationView::GetPlaneHeight() const {
    return Handler->GetExplorationMapCurrent().GetSizeY();
}

// Every row of the logic's maps starts on a 32-bit word.
int32_t CGameLogicDisplay::CExplorationView::GetPlaneRowBytes() const {
    // The padded row width counts bits, one for each cell, so a padded width of 128 makes 16
    // bytes. Step from row to row by this value and not by the plain width.
    return Handler->GetExplorationMapCurrent().GetSizeXEx() / 8;
}

float CGameLogicDisplay::CExplorationView::GetTerritoryKnowledge(uint32_t territory) const {
    return Handler->GetTerritoryVisibilityFactor(territory);
}

const EGL::ITerritoryManagerDisplay* CGameLogicDisplay::GetTerritoryManager() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr ? logic->GetTerritories() : nullptr;
}

const EGL::IClutterRegionsDisplay* CGameLogicDisplay::GetClutterRegions() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    EGL::IClutterRegionArray* array = logic != nullptr ? logic->GetClutterRegionArray() : nullptr;
    return array != nullptr ? array->GetRegions() : nullptr;
}

const ITerritorySquareRuns* CGameLogicDisplay::GetTerritoryRuns() const {
    EGL::CGameLogic* logic = m_Logic != nullptr ? m_Logic->GetGameLogic() : nullptr;
    if (logic == nullptr || logic->GetTerritories() == nullptr) return nullptr;
    // Refreshing on each request is cheap while nothing has changed. A rebuild replaces the run
    // lists, so references taken from the view before it must not be kept.
    m_Territories.Refresh();
    return &m_Territories;
}

void CGameLogicDisplay::CTerritoryRuns::Refresh() {
    EGL::CGameLogic* logic = m_Owner.m_Logic != nullptr ? m_Owner.m_Logic->GetGameLogic() : nullptr;
    const EGL::CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    if (territories == nullptr) return;
    // The manager's address is compared as well as the counter, because another manager could have
    // reached the same count.
    if (m_Manager == territories && m_Counter == territories->GetChangeCounter()) return;
    m_Manager = territories;
    m_Counter = territories->GetChangeCounter();
    constexpr uint32_t kIDs = EGL::CPlayerExplorationHandler::kTerritoryIDCount;
    m_Runs.assign(kIDs, {});
    // Four numbers for each ID: lowest x, lowest y, highest x and highest y, the highest ones
    // inclusive.
    m_Rects.assign(4 * kIDs, 0);
    std::vector<bool> seen(kIDs, false);
    int32_t nodesX = 0, nodesY = 0;
    m_Owner.GetTerrainNodeSize(nodesX, nodesY);
    // A run keeps its row in 10 bits: rows beyond them have no runs.
    const int32_t squaresX = std::max(nodesX - 1, 0), squaresY = std::min(std::max(nodesY - 1, 0), 1024);
    for (int32_t y = 0; y < squaresY; ++y) {
        int32_t x = 0;
        while (x < squaresX) {
            const uint32_t id = territories->GetTerritoryIDAt(x, y);
            int32_t end = x + 1;
            while (end < squaresX && end - x < 1023 && territories->GetTerritoryIDAt(end, y) == id) ++end;
            // An ID beyond the tables is left out, but x still moves past its squares below.
            if (id < kIDs) {
                m_Runs[id].push_back(PackSquareRun(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                   static_cast<uint32_t>(end - x)));
                int32_t* rect = &m_Rects[4 * id];
                if (!seen[id]) {
                    seen[id] = true;
                    rect[0] = x, rect[1] = y, rect[2] = end - 1, rect[3] = y;
                } else {
                    // Rows are visited in rising order, so the lowest y stays that of the first
                    // run and the highest is simply the current row. Runs of x 10 to 12 in row 4
                    // and 8 to 11 in row 5 give 8, 4, 12, 5.
                    rect[0] = std::min(rect[0], x), rect[2] = std::max(rect[2], end - 1), rect[3] = y;
                }
            }
            x = end;
        }
    }
}

// This and the next function ask the logic's manager directly, not the cached runs, and give 256
// when there is none.
uint32_t CGameLogicDisplay::CTerritoryRuns::GetFirstTerritoryID() const {
    EGL::CGameLogic* logic = m_Owner.m_Logic != nullptr ? m_Owner.m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr && logic->GetTerritories() != nullptr ? logic->GetTerritories()->GetFirstTerritoryID()
                                                                  : 256;
}

uint32_t CGameLogicDisplay::CTerritoryRuns::GetNextTerritoryID(uint32_t id) const {
    EGL::CGameLogic* logic = m_Owner.m_Logic != nullptr ? m_Owner.m_Logic->GetGameLogic() : nullptr;
    return logic != nullptr && logic->GetTerritories() != nullptr ? logic->GetTerritories()->GetNextTerritoryID(id)
                                                                  : 256;
}

bool CGameLogicDisplay::CTerritoryRuns::GetBoundingRect(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX,
                                                        int32_t& maxY) const {
    // An ID without runs still has a rectangle of zeros, which would pass for the square at 0, 0,
    // so the run list decides. On false the four outputs are left unchanged.
    if (id >= m_Runs.size() || m_Runs[id].empty()) return false;
    const int32_t* rect = &m_Rects[4 * id];
    minX = rect[0], minY = rect[1], maxX = rect[2], maxY = rect[3];
    return true;
}

const std::vector<uint32_t>& CGameLogicDisplay::CTerritoryRuns::GetSquareRuns(uint32_t id) const {
    // Static, so that the reference returned for an ID outside the table, or before the first
    // refresh, stays valid after the call.
    static const std::vector<uint32_t> s_None;
    return id < m_Runs.size() ? m_Runs[id] : s_None;
}

}  // namespace ED
