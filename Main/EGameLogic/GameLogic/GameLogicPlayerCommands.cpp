// The player commands that change a player's own state: research, taxes,
// city status, knight title, chat, name and colours, territories.

#include <algorithm>
#include <cstdint>

#include "EGameLogic/GameLogic/CommandHelpers.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Players/PlayerBuffs.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/TributeHandler.h"
#include "EGameLogic/Props/BuffProperties.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/Technologies.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace EGL {

namespace {

// Applies network commands to a single player's state. Each handler looks up the player's status,
// checks the command's value against the tables and limits it depends on, and then changes the
// status, the territory or a script value. A command that fails a check is dropped without an
// answer to the sender. Where the script has a say or must be told, the handler calls it directly
// or queues a callback.
enum EChatMessageType : int32_t {
    CHAT_TO_ALL = 1,
    CHAT_WHISPER = 2,
    CHAT_TO_TEAM = 3,
};

constexpr int32_t kFirstPlayer = 1;
constexpr int32_t kLastPlayer = 8;

// Player 1 is bit 0 and player 8 is bit 7, value 128. The argument must be at least 1, or the
// shift count would be negative before the cast.
uint32_t PlayerBit(int32_t player) { return 1u << static_cast<uint32_t>(player - 1); }

}  // namespace

void CGameLogicCommands::HandleEventResearch(CNetEventTechnology& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    const CTechnologyTable* table = m_Logic.GetTechnologyTable();
    // The technology type is used as an index into the table, so it must be below the table's
    // size.
    if (status == nullptr || table == nullptr || command.TechnologyType >= table->GetSize()) return;
    // Research gets the payment as a callback, so it can charge this player's status without
    // knowing it.
    status->GetTechnologyStates().Research(command.TechnologyType, &table->GetEntry(command.TechnologyType),
                                           [status](const CGoodAmounts& costs) { return status->PayCosts(costs); });
}

void CGameLogicCommands::HandleEventPayTribute(CNetEventInteger& command) {
    if (CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID)) {
        status->GetTributes().FulfillTribute(command.Value);
    }
}

void CGameLogicCommands::HandleEventCityStatus(CNetEventInteger& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    const CLogicProperties* properties = m_Logic.GetLogicProperties();
    if (status == nullptr || properties == nullptr || command.Value < 1) return;
    const uint32_t next = static_cast<uint32_t>(command.Value);
    // The city status rises one step at a time: from 2 only the value 3 is accepted, while 2 or 4
    // is dropped.
    if (next != status->CityStatus + 1) return;
    // Paid first; the status rises only if the payment succeeds.
    if (status->PayCosts(properties->GetCityStatusCost(next))) status->SetCityStatus(next);
}

// The level is kept inside [0, number of tax levels]; the status keeps it
// inside its own table.
void CGameLogicCommands::HandleEventTaxLevel(CNetEventInteger& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    const CLogicProperties* properties = m_Logic.GetLogicProperties();
    if (status == nullptr || properties == nullptr) return;
    const int64_t levels = properties->GetNumberOfTaxLevels();
    // Clamped in 64 bits, so a negative value is compared as negative before the cast. With 5
    // levels, -3 becomes 0 and 9 becomes 5.
    status->SetTaxLevel(static_cast<uint32_t>(std::clamp<int64_t>(command.Value, 0, levels)));
}

// A whisper reaches players 1 to 8 only; any other target drops the message.
void CGameLogicCommands::HandleEventChat(CNetEventChatMessage& command) {
    uint32_t mask = 0;
    if (command.MessageType == CHAT_WHISPER) {
        // The range is checked before PlayerBit, which shifts by the id minus 1.
        if (command.WhisperTargetPlayerID < kFirstPlayer || command.WhisperTargetPlayerID > kLastPlayer) return;
        mask = PlayerBit(command.WhisperTargetPlayerID);
    } else if (command.MessageType == CHAT_TO_ALL || command.MessageType == CHAT_TO_TEAM) {
        CPlayerManager* players = m_Logic.GetPlayers();
        if (players == nullptr || !players->PlayerExists(command.PlayerID)) return;
        const CPlayerStatus* sender = players->GetPlayerStatus(command.PlayerID);
        for (int32_t player = kFirstPlayer; player <= kLastPlayer; ++player) {
            // The sender is not among the receivers. If players 1, 2 and 3 exist and 2 writes to
            // all, the mask is 1 + 4 = 5.
            if (player == command.PlayerID || !players->PlayerExists(player)) continue;
            if (command.MessageType == CHAT_TO_TEAM) {
                const CPlayerStatus* other = players->GetPlayerStatus(player);
                // A missing status on either side counts as another team.
                if (sender == nullptr || other == nullptr || other->TeamId != sender->TeamId) continue;
            }
            mask |= PlayerBit(player);
        }
    } else {
        return;
    }
    // The script gets the mask in place of a list of receivers; the mask is 0 when nobody else
    // qualifies.
    m_Logic.QueueScriptCallWithText("GameCallback_ChatMessageReceived", command.Chatmessage.c_str(), command.PlayerID,
                                    static_cast<int32_t>(mask), command.MessageType);
}

// Any territory may change hands through this command, so it is taken only
// from this machine (the editor and the map script), never from another one.
void CGameLogicCommands::HandleEventClaimTerritory(CNetEventInteger& command) {
    // Player 0 is accepted here, although the chat range starts at 1.
    if (!IsLocalCommand(command) || command.PlayerID < 0 || command.PlayerID > kLastPlayer) return;
    CTerritoryManager* territories = m_Logic.GetTerritories();
    if (territories == nullptr || command.Value <= 0) return;
    const uint32_t territory = static_cast<uint32_t>(command.Value);
    if (territories->IsValidTerritoryID(territory)) territories->SetTerritoryPlayerID(territory, command.PlayerID);
}

void CGameLogicCommands::HandleEventReservationCategory(CNetEventGoodTypeCategoryAdjustment& command) {
    if (CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID)) {
        // Only the player is checked here; good type, category and adjustment are handed on as
        // they came.
        status->MoveReservationCategory(command.GoodType, command.Category, command.Adjustment);
    }
}

void CGameLogicCommands::HandleEventPromoteKnight(CNetEvent& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    IScriptState* global = m_Logic.GetGlobalScript();
    const CLogicProperties* properties = m_Logic.GetLogicProperties();
    if (status == nullptr || global == nullptr || properties == nullptr) return;
    const uint32_t next = status->KnightTitle + 1;
    // The next title is an index, so with 7 titles the last promotion is from 5 to 6.
    if (next >= properties->GetKnightTitles().size()) return;
    // The script decides whether the title is earned; a false answer ends the command without a
    // change.
    if (!global->CallGlobalFuncBoolPassingIntInt("CanKnightBePromoted", command.PlayerID,
                                                 static_cast<int32_t>(next))) {
        return;
    }
    // The script may have changed the players.
    if (CPlayerStatus* promoted = GetPlayerStatusOf(m_Logic, command.PlayerID)) promoted->SetKnightTitle(next);
}

void CGameLogicCommands::HandleEventGoodLock(CNetEventGoodTypeAndInteger& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    // Good type 0 is ignored, and any value other than 0 counts as true.
    if (status != nullptr && command.GoodType != 0) status->SetGoodLockState(command.GoodType, command.Value != 0);
}

void CGameLogicCommands::HandleEventSoldierPayment(CNetEventFloat& command) {
    if (!PlayerExists(command.PlayerID)) return;
    if (IScriptState* global = m_Logic.GetGlobalScript()) {
        // The payment level is kept by the script, so the logic checks only that the player exists
        // and passes the value on.
        global->CallGlobalFuncPassingIntFloat("GameCallback_SetSoldierPaymentLevel", command.PlayerID, command.Value);
    }
}

void CGameLogicCommands::HandleEventKnightTitle(CNetEventInteger& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    const CLogicProperties* properties = m_Logic.GetLogicProperties();
    // Negative values are dropped before the cast, which would turn them into large indices.
    if (status == nullptr || properties == nullptr || command.Value < 0) return;
    if (static_cast<uint32_t>(command.Value) >= properties->GetKnightTitles().size()) return;
    status->SetKnightTitle(static_cast<uint32_t>(command.Value));
}

void CGameLogicCommands::HandleEventAddBuff(CNetEventInteger& command) {
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.PlayerID);
    const CBuffTable& buffs = GetBuffTable();
    // Buff 0 is not accepted, so valid numbers run from 1 to the buff count minus 1.
    if (status == nullptr || command.Value <= 0 || static_cast<uint32_t>(command.Value) >= buffs.GetBuffCount()) return;
    const uint32_t buff = static_cast<uint32_t>(command.Value);
    // The record is built from the table's properties, so the command only has to name the buff.
    status->AddBuff(MakeBuffRecord(buff, buffs.GetBuffProperties(buff)));
}

// A player from another machine may change only its own name and colours.
void CGameLogicCommands::HandleEventPlayerName(CNetEventSetPlayerName& command) {
    if (!IsLocalCommand(command) && command.AffectedPlayerID != command.PlayerID) return;
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.AffectedPlayerID);
    // The name changes only while the status has game setup slot 0. It is the affected player's
    // status that counts here, not the sender's.
    if (status != nullptr && status->GetGameSetupSlot() == 0) status->PlayerName = command.m_StrW;
}

void CGameLogicCommands::HandleEventPlayerColors(CNetEventSetPlayerColorData& command) {
    if (!IsLocalCommand(command) && command.AffectedPlayerID != command.PlayerID) return;
    CPlayerStatus* status = GetPlayerStatusOf(m_Logic, command.AffectedPlayerID);
    if (status == nullptr) return;
    status->PlayerColorIndex = command.ColorIndex;
    status->PlayerLogoIndex = command.LogoIndex;
    status->PlayerPatternIndex = command.PatternIndex;
    // Queued after all three indices are stored. It carries no arguments, so the script has to
    // find out for itself what changed.
    m_Logic.QueueScriptCall("GameCallback_Feedback_EventSetPlayerColorDataProcessed");
}

}  // namespace EGL
