#pragma once
// EGL::CPlayerDiplomacyData: one player's view of every other player:
// Friendly, Neutral or Hostile (0: none, toward itself, toward player 0 and
// toward numbers that never held a player).  Only the owner's view changes
// with a state: a relation is symmetric only when both sides are set.  Each
// change is posted to the script triggers and the wall gates re-check their
// state.  Part of the player status, saved with it as "DiplomacyData".

#include <array>
#include <cstdint>

#include "EGameLogic/Players/DiplomacyState.h"

namespace Tw {
class ISerializer;
}
namespace EScr {
class CLuaState;
}

namespace EGL {

class CPlayerManager;

class CPlayerDiplomacyData {
public:
    static constexpr uint32_t kStateCount = 9;  // players 0 to 8

    // 0 for numbers outside 1 to 8.
    int32_t GetDiplomacyState(int32_t player) const;
    // False for a player outside 1 to 8 or a state already stored.  Stores
    // it, posts an EGL::CEventDiplomacyChanged (owner, player, state) to the
    // script triggers and lets the manager's wall gates re-check.
    bool SetDiplomacyState(int32_t player, int32_t state);
    // The owner, no views; then, for every other existing player of the
    // manager (1 to 8 in order), Neutral both ways.  Nothing beyond the
    // owner for player 0.
    void InitDiplomacy(int32_t owner, CPlayerManager* manager);

    // The manager told of changes (null: none).
    void SetManager(CPlayerManager* manager) { m_Manager = manager; }

    // The member table (PlayerID), then the collection "DiplomacyStates" of
    // "DiplomacyState" values.  A stored collection of more than 9 states or
    // a state outside 0 to 3 is refused with Tw::CException.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t PlayerID = 0;

private:
    std::array<int32_t, kStateCount> m_States{};
    CPlayerManager* m_Manager = nullptr;
};

// Sets Friendly, Neutral and Hostile in the table "Diplomacy" of the state
// (nothing for a null state).
void RegisterDiplomacyConstants(EScr::CLuaState* state);

}  // namespace EGL
