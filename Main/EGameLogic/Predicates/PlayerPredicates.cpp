/*
 * Filters entities by owner, diplomacy, territory and sector. Player sets travel as masks in which
 * bit n stands for player n, 0 to 8, so the statements of the player and diplomacy predicates can
 * be merged with bit operations. Player existence and territory are looked up through the entity
 * services at each test, whereas diplomacy is evaluated once into a mask and does not follow later
 * changes.
 */
#include "EGameLogic/Predicates/PlayerPredicates.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"

namespace EGL {
namespace {

// Player 0 never counts as existing, and without a players service nobody does. The range is
// checked before the service is asked.
bool PredicatePlayerExists(int32_t player) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    return player >= 1 && player <= 8 && players != nullptr && players->PlayerExists(player);
}

// Player 3 gives 0x8. A number outside 0 to 8 gives 0, which keeps the shift in range and makes
// removing that player from a mask a no-op.
uint32_t PredicatePlayerBit(int32_t player) {
    return player >= 0 && player <= 8 ? 1u << static_cast<uint32_t>(player) : 0u;
}

uint32_t PredicateExistingPlayers() {
    uint32_t bits = 0;
    for (int32_t player = 1; player <= 8; ++player) {
        if (PredicatePlayerExists(player)) bits |= PredicatePlayerBit(player);
    }
    return bits;
}

// Goes from the entity to its square to the territory there; without a territory service the
// answer is kNoTerritoryID, which callers have to expect.
uint32_t PredicateTerritoryAt(const CEntity& entity) {
    const ITerritoryForEntities* territory = GetEntityServices().Territory;
    if (territory == nullptr) return ITerritoryForEntities::kNoTerritoryID;
    int32_t column = 0;
    int32_t row = 0;
    entity.GetSquare(column, row);
    return territory->GetTerritoryAtSquare(column, row);
}

}  // namespace

bool CPlayerPredicate::Test(CEntity* entity) const {
    switch (m_Mode) {
        case ModeSamePlayer:
            return entity->PlayerID == m_Player;
        case ModeAnyPlayer:
            return PredicatePlayerExists(entity->PlayerID);
        case ModeOtherPlayer:
            return PredicatePlayerExists(entity->PlayerID) && entity->PlayerID != m_Player;
        case ModeAnyButPlayer:
            return entity->PlayerID != m_Player;
        default:
            return false;
    }
}

int32_t CPlayerPredicate::GetPlayerIDs(uint32_t& players) const {
    switch (m_Mode) {
        case ModeSamePlayer:
            players |= PredicatePlayerBit(m_Player);
            break;
        case ModeAnyPlayer:
            players |= PredicateExistingPlayers();
            break;
        case ModeOtherPlayer:
            // With players 1, 2 and 3 existing and m_Player 2, 0xE without 0x4 leaves 0xA, players
            // 1 and 3.
            players |= PredicateExistingPlayers() & ~PredicatePlayerBit(m_Player);
            break;
        case ModeAnyButPlayer:
            players |= kAllPlayerBits & ~PredicatePlayerBit(m_Player);
            break;
        default:
            break;
    }
    // The answer is only even when no bit was added, so an unknown mode states that no player
    // passes, not that there is no restriction.
    return PredicateStatesOnly;
}

CDiplomacyStatePredicate::CDiplomacyStatePredicate(int32_t player, int32_t wantedState, int32_t stateForPlayerZero) {
    const bool zeroMatches = wantedState == stateForPlayerZero;
    if (player == 0) {
        // Existence is not checked on this path, so the mask also holds players that are not in
        // the game.
        if (zeroMatches) m_Accepted = kAllPlayerBits & ~1u;
        return;
    }
    if (zeroMatches) m_Accepted |= 1u;
    const IPlayersForEntities* players = GetEntityServices().Players;
    for (int32_t other = 1; other <= 8; ++other) {
        if (other == player || !PredicatePlayerExists(other) || players == nullptr) continue;
        // The state is asked from the other player towards the given one, and the order of the
        // arguments matters if the two directions differ.
        const int32_t state = players->GetDiplomacyState(other, player);
        // States other than 1, 2 and 3 match nothing, even when equal to the wanted one. With
        // wanted state 2 and players 3 and 5 in state 2, the mask becomes 0x28, or 0x29 if player
        // 0 matches too.
        const bool accepted = state == 1 ? wantedState == 1 : (state == 2 || state == 3) && wantedState == state;
        if (accepted) m_Accepted |= PredicatePlayerBit(other);
    }
}

bool CDiplomacyStatePredicate::Test(CEntity* entity) const {
    // An owner outside 0 to 8 has no bit and is rejected.
    return (m_Accepted & PredicatePlayerBit(entity->PlayerID)) != 0;
}

int32_t CDiplomacyStatePredicate::GetPlayerIDs(uint32_t& players) const {
    players |= m_Accepted;
    return PredicateStatesOnly;
}

bool CPlayerTerritoryPredicate::Test(CEntity* entity) const {
    const uint32_t at = PredicateTerritoryAt(*entity);
    const ITerritoryForEntities* territory = GetEntityServices().Territory;
    // The missing territory is ruled out first, so the owner is not requested for kNoTerritoryID.
    return at != ITerritoryForEntities::kNoTerritoryID && territory != nullptr &&
           territory->GetTerritoryOwner(at) == m_Player;
}

// Unlike the owner test above, this one does not exclude kNoTerritoryID: a predicate built with
// that value accepts entities whose lookup finds no territory.
bool CTerritoryPredicate::Test(CEntity* entity) const { return PredicateTerritoryAt(*entity) == m_Territory; }

bool CPlayerSectorPredicate::Test(CEntity* entity) const {
    // The sector is resolved for the given player, sector type and unit size; m_Player need not be
    // the entity's owner.
    return entity->GetPlayerSectorFor(m_Player, m_SectorType, m_UnitSize) == m_Sector;
}

bool CSectorPredicate::Test(CEntity* entity) const { return entity->GetSector() == m_Sector; }

}  // namespace EGL
