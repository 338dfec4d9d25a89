#pragma once
// ED::CGameLogicDisplay: the game logic as the display reads it, over the
// logic object the editor makes for a map: its terrain size, its weather
// handler's graphics-set transition, the players' exploration handlers and
// the seasons display, each read at the time of the call.

#include <vector>

#include "EGameLogic/Roads/RoadsDisplay.h"

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"

namespace EGL {
class CPlayerExplorationHandler;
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
    uint32_t GetExplorationStamp(uint32_t player) const override;
    // The player's exploration handler's maps (now and seen) and
    // territory factors; null when the player has none.  The view answers
    // for that player until the next call.
    const IExplorationHandler* GetExplorationView(uint32_t player) const override;
    // The territory grid as runs of squares, read again when the grid
    // changed; null before a map is loaded.
    const ITerritorySquareRuns* GetTerritoryRuns() const override;
    // From the player's status; -1 each for a player the logic has not.
    void GetPlayerColorIndices(uint32_t player, int32_t& color, int32_t& logo, int32_t& pattern) const override;
    uint32_t GetPlayerKnightType(int32_t player) const override;
    // The process-wide road manager's regions.
    const EGL::IRoadsDisplay* GetRoadsDisplay() const override { return &m_Roads; }
    // Null before a map is loaded.
    const EGL::ITerritoryManagerDisplay* GetTerritoryManager() const override;
    // Null before a map is loaded.
    const EGL::IClutterRegionsDisplay* GetClutterRegions() const override;

private:
    class CExplorationView final : public IExplorationHandler {
    public:
        const uint8_t* GetVisibleNow() const override;
        const uint8_t* GetSeen() const override;
        int32_t GetPlaneWidth() const override;
        int32_t GetPlaneHeight() const override;
        int32_t GetPlaneRowBytes() const override;
        float GetTerritoryKnowledge(uint32_t territory) const override;
        const void* GetFogData() const override { return Handler; }

        const EGL::CPlayerExplorationHandler* Handler = nullptr;
    };

    class CTerritoryRuns final : public ITerritorySquareRuns {
    public:
        explicit CTerritoryRuns(const CGameLogicDisplay& owner) : m_Owner(owner) {}
        uint32_t GetFirstTerritoryID() const override;
        uint32_t GetNextTerritoryID(uint32_t id) const override;
        bool GetBoundingRect(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const override;
        const std::vector<uint32_t>& GetSquareRuns(uint32_t id) const override;
        // Runs made anew when the grid changed since the last time.
        void Refresh();

    private:
        const CGameLogicDisplay& m_Owner;
        const void* m_Manager = nullptr;  // the territories the runs were made of
        uint32_t m_Counter = 0;
        std::vector<std::vector<uint32_t>> m_Runs;  // by territory ID
        std::vector<int32_t> m_Rects;                // four a territory
    };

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
    mutable CExplorationView m_Exploration;
    mutable CTerritoryRuns m_Territories{*this};
    EGL::CRoadsDisplay m_Roads;
};

}  // namespace ED
