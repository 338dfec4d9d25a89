#pragma once
// EGL::CEntityRegionGrids: the spatial index of entities as the entities
// keep it: the global grid (every entity in the region lists) and one grid
// per player (only that player's entities).  The game logic owns one and
// installs it as the process-wide grids and as the entities' region lists.
// The players' grids belong to the players (made through
// CreatePlayerEntityRegionArray, found through the player-grid source the
// logic installs); grids made here with CreatePlayerGrid serve where there
// are no players.

#include <cstdint>
#include <memory>

#include "EGameLogic/Entities/Services/RegionListsForEntities.h"
#include "EGameLogic/Regions/EntityRegionArray.h"
#include "EGameLogic/Regions/RegionInfo.h"

namespace EGL {

class CEntityRegionGrids final : public IRegionListsForEntities {
public:
    static constexpr int32_t kPlayerCount = 9;  // players 0..8

    CEntityRegionGrids() = default;
    CEntityRegionGrids(const CEntityRegionGrids&) = delete;
    CEntityRegionGrids& operator=(const CEntityRegionGrids&) = delete;
    ~CEntityRegionGrids() override;

    // --- IRegionListsForEntities: the player's grid and the global one ---------
    void Insert(CEntity& entity) override;
    void Remove(CEntity& entity) override;
    // Refused (false, nothing changed) when the global grid has regions and
    // the position lies outside the world.
    bool Move(CEntity& entity, const C2DVector& oldPosition) override;

    // Every grid for a map of the given hi-res node counts (the global one
    // counting the display's changes, the players' not).
    void Rebuild(int32_t nodesX, int32_t nodesY);

    CEntityRegionArray& GetGlobal() { return m_Global; }
    const CEntityRegionArray& GetGlobal() const { return m_Global; }
    // Null for a player outside 0..8 or without a grid.
    CEntityRegionArray* GetPlayerGrid(int32_t player) const;
    // Where the players' own grids are found (null: only those made here).
    using PlayerGridSource = CEntityRegionArray* (*)(int32_t player);
    void SetPlayerGridSource(PlayerGridSource source) { m_PlayerGridSource = source; }
    // Makes the player's grid (sized like the global one) when it has none.
    CEntityRegionArray* CreatePlayerGrid(int32_t player);
    void DestroyPlayerGrid(int32_t player);
    // The grid a search for the player walks: the player's own when it has
    // one, else the global grid.
    const CEntityRegionArray& GetGridForPlayer(int32_t player) const;

    CRegionInfo& GetRegionInfo() { return m_Info; }
    const CRegionInfo& GetRegionInfo() const { return m_Info; }

private:
    CEntityRegionArray m_Global;
    std::unique_ptr<CEntityRegionArray> m_Players[kPlayerCount];
    CRegionInfo m_Info;
    PlayerGridSource m_PlayerGridSource = nullptr;
    int32_t m_NodesX = 0;
    int32_t m_NodesY = 0;
};

// A player's grid for the players' factory (sized for the current
// landscape).
std::unique_ptr<IRegionEntityLists> CreatePlayerEntityRegionArray();

// The process-wide grids (null while none is installed).
CEntityRegionGrids* GetEntityRegionGrids();
// Answers the previous one.
CEntityRegionGrids* SetEntityRegionGrids(CEntityRegionGrids* grids);

}  // namespace EGL
