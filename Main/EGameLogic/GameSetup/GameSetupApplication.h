#pragma once
// Applying a game setup to the game logic.  The logic keeps its own copy
// (CGameLogicSetup): made for one slot, replaced by Apply, which also puts
// the setup into effect through the logic's side (IGameSetupTarget), and
// handed out by Get with the player numbers drawn at random filled in.
//
// Apply, in order:
//  1. the logic's random source is seeded with RandomSeed and stepped once;
//     a second generator, for the drawing, starts from the stepped seed's
//     upper 16 bits;
//  2. the free player numbers are 1 to Slotcount less every number a slot
//     claims;
//  3. VictoryConditionIndex >= 0: "GameCallback_InitVictoryCondition"
//     (index + 1, 0);
//  4. each slot 1 to Slotcount whose player takes part (Status 1 or 2): a
//     number is drawn when it claims none (the drawing generator steps; the
//     free number at (value / 65536) modulo the count of free numbers); the
//     player becomes human or computer and playing; it takes the slot's name
//     when it has no slot yet, then its team and the slot's number;
//     starting resources, colours (only with a ColorIndex) and knight; slot
//     1's traitor type is posted as player 1's event (whichever player the
//     slot holds); the player joins its team;
//  5. every number still free is a player not in the game: it stops playing
//     and its entities are deleted;
//  6. once every player is recorded: players of one team are friends
//     (diplomacy state 1), of different teams enemies (state 3).
//
// A setup that names more slots than it has, or more than 8, is refused
// before anything changes; a slot that names a player outside 1 to 8 is
// left out.

#include <cstdint>

#include "EGameLogic/GameSetup/GameSetup.h"
#include "EGameLogic/Players/DiplomacyState.h"
#include "TwLib/Strings/WStr.h"

namespace Tw {
class CRandom16;
}

namespace EGL {

// Game states of a player that the setup sets.
enum EGameSetupPlayerState : int32_t {
    GameSetupPlayerNotPlaying = 0,
    GameSetupPlayerPlaying = 1,
};

// The players as applying a setup changes them (the player manager's side).
// Player operations are only called for players that exist.
class IGameSetupPlayers {
public:
    virtual ~IGameSetupPlayers() = default;

    virtual bool HasPlayer(int32_t player) const = 0;
    virtual void SetPlayerHuman(int32_t player, bool human) = 0;
    virtual int32_t GetPlayerGameState(int32_t player) const = 0;
    virtual void SetPlayerGameState(int32_t player, int32_t state) = 0;
    // The setup slot the player plays (0: none yet); net events of the player
    // are accepted with this sender stamp.
    virtual int32_t GetPlayerSetupSlot(int32_t player) const = 0;
    virtual void SetPlayerSetupSlot(int32_t player, int32_t slot) = 0;
    virtual void SetPlayerName(int32_t player, const Tw::CWStr& name) = 0;
    virtual void SetPlayerTeam(int32_t player, int32_t team) = 0;
    virtual void SetPlayerColors(int32_t player, int32_t color, int32_t logo, int32_t pattern) = 0;
    virtual void DeletePlayerEntities(int32_t player) = 0;
    // The player's view of the other; the setup sets both directions.
    virtual void SetDiplomacyState(int32_t player, int32_t other, int32_t state) = 0;
};

// The game logic as applying a setup changes it.
class IGameSetupTarget {
public:
    virtual ~IGameSetupTarget() = default;

    // The logic's random source (seeded here without a trace record).
    virtual Tw::CRandom16& GetSetupRandomSource() = 0;
    // Calls a global script function with two numbers.
    virtual void CallSetupScript(const char* name, int32_t a, int32_t b) = 0;
    // Posts the net event 0x21063 of the player, carrying the type's name.
    virtual void PostTraitorType(int32_t player, const Tw::CStr& typeName) = 0;
    // Null while the logic has no players (no map yet): no player is changed.
    virtual IGameSetupPlayers* GetSetupPlayers() = 0;
};

class CGameLogicSetup {
public:
    CGameLogicSetup() : m_Setup(1) {}

    // Copies the setup and applies it.  Throws Tw::CException, changing
    // nothing, for a Slotcount below 0, above 8 or above the number of slots.
    void Apply(const CGameSetup& setup, IGameSetupTarget& target);
    const CGameSetup& Get() const { return m_Setup; }

private:
    CGameSetup m_Setup;
};

}  // namespace EGL
