/*
 * Keeps one player's stance toward players 1 to 8 in an array indexed by player number; slot 0 is
 * out of reach of the getter and setter. Changes go through SetDiplomacyState, which stores the
 * stance, then posts a script event and notifies the wall gates. InitDiplomacy uses it for both
 * sides, while loading writes the array directly and so announces nothing.
 */
#include "EGameLogic/Players/PlayerDiplomacy.h"

#include "EGameLogic/Events/PlayerEvents.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& DiplomacyDataTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerDiplomacyData, PlayerID), "PlayerID", 0);
    });
    return table;
}

}  // namespace

int32_t CPlayerDiplomacyData::GetDiplomacyState(int32_t player) const {
    return player >= 1 && player <= 8 ? m_States[static_cast<size_t>(player)] : DiplomacyStateNone;
}

// Changes this player's view only; a caller that wants a mutual stance must also set the other
// side. An unchanged stance returns false before any event is posted.
bool CPlayerDiplomacyData::SetDiplomacyState(int32_t player, int32_t state) {
    if (player < 1 || player > 8 || m_States[static_cast<size_t>(player)] == state) return false;
    // Stored before the event and the gate notice, so code they reach can already read the new
    // stance.
    m_States[static_cast<size_t>(player)] = state;
    CEventDiplomacyChanged changed(PlayerID, player, state);
    GetPlayerServices().PostScriptTriggerEvent(changed);
    if (m_Manager != nullptr) m_Manager->NotifyWallGatesOfDiplomacy();
    return true;
}

void CPlayerDiplomacyData::InitDiplomacy(int32_t owner, CPlayerManager* manager) {
    PlayerID = owner;
    m_Manager = manager;
    if (owner == 0) return;
    m_States[0] = DiplomacyStateNone;
    for (int32_t i = 1; i <= 8; ++i) {
        m_States[static_cast<size_t>(i)] = DiplomacyStateNone;
        if (i == owner || manager == nullptr || !manager->DoesPlayerExist(i)) continue;
        // The slot was just reset to none, so neutral counts as a change and is announced. With
        // owner 3 and an existing player 1, slot 1 of player 3 and slot 3 of player 1 both become
        // neutral.
        SetDiplomacyState(i, DiplomacyStateNeutral);
        if (CPlayerStatus* other = manager->GetPlayerStatus(i)) {
            other->GetDiplomacyData().SetDiplomacyState(owner, DiplomacyStateNeutral);
        }
    }
}

void CPlayerDiplomacyData::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DiplomacyDataTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("DiplomacyStates", kStateCount, 0);
    if (serializer->IsReading()) {
        if (count > kStateCount) {
            Tw::ThrowFormattedError("%u diplomacy states of player %d, at most %u are allowed", count, PlayerID,
                                    kStateCount);
        }
        // A shorter list is accepted: with count 5, slots 0 to 4 are replaced and the rest keep
        // their present values.
        for (uint32_t i = 0; i < count; ++i) {
            int32_t state = 0;
            serializer->SerializeInt32(state, "DiplomacyState", 0);
            if (state < DiplomacyStateNone || state > DiplomacyStateHostile) {
                Tw::ThrowFormattedError("Diplomacy state %d of player %d toward player %u is none of 0 to 3", state,
                                        PlayerID, i);
            }
            m_States[i] = state;
        }
    } else {
        for (int32_t& state : m_States) serializer->SerializeInt32(state, "DiplomacyState", 0);
    }
    serializer->EndOfCollection();
}

void RegisterDiplomacyConstants(EScr::CLuaState* state) {
    if (state == nullptr) return;
    state->RegisterNumberConstant("Diplomacy", "Friendly", DiplomacyStateFriendly, "");
    state->RegisterNumberConstant("Diplomacy", "Neutral", DiplomacyStateNeutral, "");
    state->RegisterNumberConstant("Diplomacy", "Hostile", DiplomacyStateHostile, "");
}

}  // namespace EGL
