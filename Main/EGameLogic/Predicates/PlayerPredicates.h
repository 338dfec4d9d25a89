#pragma once
// Entity predicates over the entity's player, diplomacy, territory and
// sectors.

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

class CPlayerPredicate : public IEntityPredicate {
public:
    enum EMode : int32_t {
        ModeSamePlayer = 0,         // PlayerID is the player
        ModeAnyPlayer = 1,          // the entity's player exists (1..8)
        ModeOtherPlayer = 2,        // its player exists and is not the player
        ModeAnyButPlayer = 3,       // PlayerID is not the player (0 included)
    };
    CPlayerPredicate(int32_t player, int32_t mode) : m_Player(player), m_Mode(mode) {}
    bool Test(CEntity* entity) const override;
    // The players the mode accepts (an unknown mode accepts none).
    int32_t GetPlayerIDs(uint32_t& players) const override;

private:
    int32_t m_Player;
    int32_t m_Mode;
};

// Accepts the entities of the players that stand in the wanted diplomacy
// state towards the player; computed once, at construction:
// - player 0: player 0 never; every other player when the wanted state is
//   the state given for player 0;
// - a player p: player 0 when the wanted state is the state given for
//   player 0; p never; an existing player i by its state d towards p:
//   d = 1 when the wanted state is 1, d = 2 or 3 when it is d.
class CDiplomacyStatePredicate : public IEntityPredicate {
public:
    CDiplomacyStatePredicate(int32_t player, int32_t wantedState, int32_t stateForPlayerZero);
    bool Test(CEntity* entity) const override;
    int32_t GetPlayerIDs(uint32_t& players) const override;
    uint32_t GetAcceptedPlayers() const { return m_Accepted; }

private:
    uint32_t m_Accepted = 0;  // bit per player 0..8
};

// The territory at the entity's square belongs to the player.
class CPlayerTerritoryPredicate : public IEntityPredicate {
public:
    explicit CPlayerTerritoryPredicate(int32_t player) : m_Player(player) {}
    bool Test(CEntity* entity) const override;

private:
    int32_t m_Player;
};

// The territory at the entity's square is the territory.
class CTerritoryPredicate : public IEntityPredicate {
public:
    explicit CTerritoryPredicate(uint32_t territory) : m_Territory(territory) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_Territory;
};

class CPlayerSectorPredicate : public IEntityPredicate {
public:
    CPlayerSectorPredicate(int32_t player, int32_t sectorType, int32_t sector, int32_t unitSize)
        : m_Player(player), m_SectorType(sectorType), m_Sector(sector), m_UnitSize(unitSize) {}
    bool Test(CEntity* entity) const override;

private:
    int32_t m_Player;
    int32_t m_SectorType;
    int32_t m_Sector;
    int32_t m_UnitSize;
};

class CSectorPredicate : public IEntityPredicate {
public:
    explicit CSectorPredicate(int32_t sector) : m_Sector(sector) {}
    bool Test(CEntity* entity) const override;

private:
    int32_t m_Sector;
};

}  // namespace EGL
