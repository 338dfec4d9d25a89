/*
 * Answers fog-of-war and visibility questions by fetching the player's exploration handler anew on
 * each call, so no handler pointer is kept that could go stale. Without a player manager or a
 * handler the answers are false or 0.
 */
#include "EGameLogic/Services/LogicExplorationQueries.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"

namespace EGL {

CPlayerExplorationHandler* CLogicExplorationQueries::Handler(int32_t player) const {
    const CPlayerManager* players = m_Logic.GetPlayers();
    return players != nullptr ? players->GetExplorationHandler(player) : nullptr;
}

bool CLogicExplorationQueries::HasExplorationHandler(int32_t player) { return Handler(player) != nullptr; }

int32_t CLogicExplorationQueries::GetFoWState(int32_t player, int32_t column, int32_t row) {
    const CPlayerExplorationHandler* handler = Handler(player);
    // A caller that must tell a missing handler from a state of 0 asks HasExplorationHandler
    // first.
    return handler != nullptr ? handler->GetFoWState(column, row) : 0;
}

bool CLogicExplorationQueries::IsPositionVisible(int32_t player, int32_t column, int32_t row) {
    const CPlayerExplorationHandler* handler = Handler(player);
    return handler != nullptr && handler->IsPositionVisible(column, row);
}

}  // namespace EGL
