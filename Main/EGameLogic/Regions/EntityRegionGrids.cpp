/*
 * Passes each insertion, removal and move on to two grids: that of the entity's player, where
 * there is one, and the global one. The player's grid is looked up by PlayerID at the time of the
 * call, so the ID must be the same at removal as at insertion. Rebuild also stores the node counts
 * from which player grids made later take their size.
 */
#include "EGameLogic/Regions/EntityRegionGrids.h"

#include "EGameLogic/Entities/Entity.h"

namespace EGL {
namespace {

// Not owned; the destructor of the installed object resets it.
CEntityRegionGrids* g_EntityRegionGrids = nullptr;

}  // namespace

std::unique_ptr<IRegionEntityLists> CreatePlayerEntityRegionArray() {
    auto grid = std::make_unique<CEntityRegionArray>();
    grid->Rebuild(false);
    return grid;
}

CEntityRegionGrids* GetEntityRegionGrids() { return g_EntityRegionGrids; }

CEntityRegionGrids* SetEntityRegionGrids(CEntityRegionGrids* grids) {
    CEntityRegionGrids* previous = g_EntityRegionGrids;
    g_EntityRegionGrids = grids;
    return previous;
}

CEntityRegionGrids::~CEntityRegionGrids() {
    // Destroying an object that is not the installed one leaves the installed one in place.
    if (g_EntityRegionGrids == this) g_EntityRegionGrids = nullptr;
}

CEntityRegionArray* CEntityRegionGrids::GetPlayerGrid(int32_t player) const {
    if (player < 0 || player >= kPlayerCount) return nullptr;
    // A grid made here takes precedence over the one the source would give.
    if (m_Players[player] != nullptr) return m_Players[player].get();
    return m_PlayerGridSource != nullptr ? m_PlayerGridSource(player) : nullptr;
}

CEntityRegionArray* CEntityRegionGrids::CreatePlayerGrid(int32_t player) {
    if (player < 0 || player >= kPlayerCount) return nullptr;
    if (m_Players[player] == nullptr) {
        // The new grid starts without entities; those inserted earlier are not copied in. Before
        // the first Rebuild the node counts are 0, so it has no regions either.
        m_Players[player] = std::make_unique<CEntityRegionArray>();
        m_Players[player]->Rebuild(m_NodesX, m_NodesY, false, nullptr);
    }
    return m_Players[player].get();
}

void CEntityRegionGrids::DestroyPlayerGrid(int32_t player) {
    if (player >= 0 && player < kPlayerCount) m_Players[player].reset();
}

const CEntityRegionArray& CEntityRegionGrids::GetGridForPlayer(int32_t player) const {
    const CEntityRegionArray* own = GetPlayerGrid(player);
    return own != nullptr ? *own : m_Global;
}

void CEntityRegionGrids::Rebuild(int32_t nodesX, int32_t nodesY) {
    m_NodesX = nodesX;
    m_NodesY = nodesY;
    m_Global.Rebuild(nodesX, nodesY, true, &m_Info);
    for (int32_t player = 0; player < kPlayerCount; ++player) {
        if (CEntityRegionArray* grid = GetPlayerGrid(player)) grid->Rebuild(nodesX, nodesY, false, nullptr);
    }
}

void CEntityRegionGrids::Insert(CEntity& entity) {
    if (CEntityRegionArray* own = GetPlayerGrid(entity.PlayerID)) own->AddEntity(entity);
    m_Global.AddEntity(entity);
}

void CEntityRegionGrids::Remove(CEntity& entity) {
    if (CEntityRegionArray* own = GetPlayerGrid(entity.PlayerID)) own->RemoveEntity(entity);
    m_Global.RemoveEntity(entity);
}

bool CEntityRegionGrids::Move(CEntity& entity, const C2DVector& oldPosition) {
    // Checked before either grid is touched, so a refusal changes neither, and the result of the
    // player's grid can be ignored below.
    if (entity.IsInRegionLists() && !m_Global.IsEmpty() && !m_Global.IsPositionInWorld(entity.GetPosition())) {
        return false;
    }
    if (CEntityRegionArray* own = GetPlayerGrid(entity.PlayerID)) own->MoveEntity(entity, oldPosition);
    return m_Global.MoveEntity(entity, oldPosition);
}

}  // namespace EGL
