// The "Logic" functions over what identifies a player (name, team, colours,
// human flag, setup slot) and its game state, the removal of a losing
// player's entities, and a few player-wide questions: morale, entities by
// category and roads at a position.

#include <cctype>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameSetup/GameSetup.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL::PlayerScript {
namespace {

// DestroyAllPlayerEntities tests this ID against 0 before comparing it, so a type without an ID
// spares no entity by accident.
CStaticEntityTypeID s_MarketSlotType("B_Marketslot");

// The player whose entities DestroyAllPlayerEntities is removing; -1 while
// none.  A destruction never starts while another runs.
int32_t s_PlayerBeingDestroyed = -1;

// Null while no game logic exists, so callers test the result before they use it.
CPlayerManager* Players() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetPlayers() : nullptr;
}

// Works on its own copy and changes only the bytes A to Z. The bytes of a multi-byte UTF-8
// character lie outside that range and pass through unchanged, so names that differ in the case of
// an accented letter stay different.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

int GetMaximumNumberOfPlayerScript(lua_State* L) {
    CScriptCall call(L, "GetMaximumNumberOfPlayer");
    // The fixed limit, whatever number of players the game has; GetPlayerIDByName searches up to
    // the same number.
    return call.PushNumber(8);
}

// GetSlotPlayerID(slot): slots of 0 or less read slot 1.
int GetSlotPlayerIDScript(lua_State* L) {
    CScriptCall call(L, "GetSlotPlayerID");
    CGameLogic* logic = CGameLogic::Get();
    if (logic == nullptr) return call.PushNumber(0);
    // Raising 0 and below to 1 comes before the size check, because 0 would pass that check and
    // reach GetSlotID. With four slots, -3 and 0 read slot 1, 4 reads the last slot, and 5 is
    // reported and gives 0.
    const int32_t slot = call.Int(1) <= 0 ? 1 : call.Int(1);
    const CGameSetup& setup = logic->GetGameSetup();
    // Slots count from 1, so a slot equal to the size is still valid. With no slots at all even
    // slot 1 is refused.
    if (static_cast<size_t>(slot) > setup.Slots.size()) return call.Fail("no slot %d", slot), call.PushNumber(0);
    return call.PushNumber(setup.GetSlotID(slot));
}

int IsPlayerInGameScript(lua_State* L) {
    CScriptCall call(L, "IsPlayerInGame");
    int32_t player = 0;
    // Only the success of the check matters here; the player number it writes is not used.
    return call.PushBool(call.ExistingPlayer(1, player));
}

int GetPlayerNameScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerName");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // The UTF-8 text is converted and pushed within one expression, because a temporary string
    // would not outlive the statement. Without a status the script gets an empty string, not an
    // absent result.
    return call.PushString(status != nullptr ? status->PlayerName.ToUtf8().c_str() : "");
}

// SetPlayerName(player, name): only for a player outside the setup's slots.
int SetPlayerNameScript(lua_State* L) {
    CScriptCall call(L, "SetPlayerName");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    const char* name = call.Text(2);
    if (status == nullptr) return 0;
    if (name == nullptr) return call.Fail("argument 2 is no name"), 0;
    // Slot 0 means that the player has no slot in the setup. For a player with a slot the call
    // leaves the name as it is and reports nothing.
    if (status->GetGameSetupSlot() == 0) status->PlayerName = name;
    return 0;
}

// GetPlayerIDByName(name): ASCII case is ignored; -1 when nobody has it.
int GetPlayerIDByNameScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerIDByName");
    const char* name = call.Text(1);
    const CPlayerManager* players = Players();
    // An empty name is refused before the search, since it would otherwise match the first player
    // whose own name is empty.
    if (name == nullptr || *name == '\0' || players == nullptr) return call.PushNumber(-1);
    const std::string wanted = LowerAscii(name);
    // The search goes upwards and stops at the first match, so of two players with the same name
    // the lower number is returned. Player 0 is not searched.
    for (int32_t player = 1; player <= 8; ++player) {
        const CPlayerStatus* status = players->DoesPlayerExist(player) ? players->GetPlayerStatus(player) : nullptr;
        if (status != nullptr && LowerAscii(status->PlayerName.ToUtf8().c_str()) == wanted) {
            return call.PushNumber(player);
        }
    }
    return call.PushNumber(-1);
}

// A value of the player's status (0 without one).
template <class F>
int PushOfStatus(lua_State* L, const char* name, F&& read) {
    CScriptCall call(L, name);
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // The reader runs only when there is a status. A result of 0 is therefore ambiguous: for
    // GetPlayerMultiplayerSlot it can mean a missing player or one outside the setup's slots.
    return call.PushNumber(status != nullptr ? static_cast<double>(read(*status)) : 0.0);
}

int GetPlayerTeamIdScript(lua_State* L) {
    return PushOfStatus(L, "GetPlayerTeamId", [](const CPlayerStatus& s) { return s.TeamId; });
}
int GetPlayerMultiplayerSlotScript(lua_State* L) {
    return PushOfStatus(L, "GetPlayerMultiplayerSlot", [](const CPlayerStatus& s) { return s.GetGameSetupSlot(); });
}
int PlayerGetGameStateScript(lua_State* L) {
    return PushOfStatus(L, "PlayerGetGameState", [](const CPlayerStatus& s) { return s.PlayerGameState; });
}
int PlayerGetGameStateChangedTimeScript(lua_State* L) {
    return PushOfStatus(L, "PlayerGetGameStateChangedTime",
                        [](const CPlayerStatus& s) { return s.PlayerGameStateChangeGameTurn; });
}

// PlayerSetIsHumanFlag(player, flag): human exactly for the number 1.
int PlayerSetIsHumanFlagScript(lua_State* L) {
    CScriptCall call(L, "PlayerSetIsHumanFlag");
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) {
        // The number is compared without rounding, so 1.5 does not count as 1. Any other value
        // clears the flag rather than leaving it alone.
        status->PlayerIsHumanFlag = call.IsNumber(2) && call.Lua().ToNumber(2) == 1.0;
    }
    return 0;
}

int PlayerGetIsHumanFlagScript(lua_State* L) {
    CScriptCall call(L, "PlayerGetIsHumanFlag");
    const CPlayerStatus* status = call.ExistingPlayerStatus(1);
    // A missing player gives false, just like an existing player whose flag is clear.
    return call.PushBool(status != nullptr && status->PlayerIsHumanFlag);
}

int PlayerSetPlayerColorScript(lua_State* L) {
    CScriptCall call(L, "PlayerSetPlayerColor");
    CPlayerStatus* status = call.ExistingPlayerStatus(1);
    if (status == nullptr) return 0;
    // All three indices are written on each call, so a script that wants to change only the colour
    // must also pass the current logo and pattern.
    status->PlayerColorIndex = call.Int(2);
    status->PlayerLogoIndex = call.Int(3);
    status->PlayerPatternIndex = call.Int(4);
    return 0;
}

// The status carries out the change and queues its feedback.
int SetGameState(lua_State* L, const char* name, int32_t state) {
    CScriptCall call(L, name);
    // The change goes through the status's method instead of a plain write to PlayerGameState,
    // which would skip the work done there.
    if (CPlayerStatus* status = call.ExistingPlayerStatus(1)) status->SetPlayerGameState(state);
    return 0;
}
int PlayerSetGameStateToPlayingScript(lua_State* L) {
    return SetGameState(L, "PlayerSetGameStateToPlaying", PlayerGameStatePlaying);
}
int PlayerSetGameStateToWonScript(lua_State* L) { return SetGameState(L, "PlayerSetGameStateToWon", PlayerGameStateWon); }
int PlayerSetGameStateToLostScript(lua_State* L) {
    return SetGameState(L, "PlayerSetGameStateToLost", PlayerGameStateLost);
}
int PlayerSetGameStateToLeftScript(lua_State* L) {
    return SetGameState(L, "PlayerSetGameStateToLeft", PlayerGameStateLeft);
}

// Hurts the live entity by its health (the ordinary destruction).
void HurtToDeath(uint32_t id) {
    // Takes an ID and looks the entity up anew, because an earlier destruction in the same run may
    // already have removed it. An ID without an entity is passed over, so a missing key building
    // needs no test by the caller.
    CEntityManager* entities = GetEntityManager();
    CEntity* entity = entities != nullptr ? entities->LookupEntityByID(id) : nullptr;
    // The damage equals the remaining health; entities already removed or at 0 health are not hurt
    // again.
    if (entity != nullptr && !entity->IsRemoved() && entity->Health > 0) entity->Hurt(entity->Health);
}

// DestroyAllPlayerEntities(player): every entity of the player goes
// (the key buildings, market slots, shallow-water resources, soldiers and
// wall turrets excepted); buildings are hurt to death, the key buildings
// last; then the loss is told.
int DestroyAllPlayerEntitiesScript(lua_State* L) {
    CScriptCall call(L, "DestroyAllPlayerEntities");
    int32_t player = 0;
    CPlayerManager* players = Players();
    CEntityManager* entities = GetEntityManager();
    if (players == nullptr || entities == nullptr || !call.ExistingPlayer(1, player)) return 0;
    // A nested call, for the same or another player, ends here. The checks that can fail come
    // before the mark is set, and there is no return between setting and clearing it; a new early
    // return there would block all later calls.
    if (s_PlayerBeingDestroyed != -1) return call.Fail("player %d is being destroyed", s_PlayerBeingDestroyed), 0;
    s_PlayerBeingDestroyed = player;
    // The IDs of the key buildings are read before anything is removed, so that they can be
    // skipped in the walk and still be found at the end.
    const uint32_t headquarters = entities->GetHeadquartersID(player);
    const uint32_t storehouse = entities->GetStoreHouseID(player);
    const uint32_t cathedral = entities->GetCathedralID(player);
    const uint32_t shallowWater = GetLogicPropertiesOrDefaults().GetShallowWaterResourceType();
    std::vector<uint32_t> buildings;
    std::vector<uint32_t> others;
    // The walk only collects IDs. Removing entities inside it could change the lists that the
    // iterator is reading.
    CPlayerEntityTypeIterator each(*players, player, 0u, nullptr);
    while (each.Next()) {
        const uint32_t id = each.GetCurrent();
        CEntity* entity = entities->LookupEntityByID(id);
        if (entity == nullptr || id == headquarters || id == storehouse || id == cathedral) continue;
        // An excluded type whose ID is 0 is treated as not defined and matches nothing. The casts
        // also cover classes derived from soldiers and turrets.
        if ((s_MarketSlotType != 0 && entity->EntityType == s_MarketSlotType) ||
            (shallowWater != 0 && entity->EntityType == shallowWater) ||
            dynamic_cast<CMilitarySoldier*>(entity) != nullptr || dynamic_cast<CWallTurret*>(entity) != nullptr) {
            continue;
        }
        (entity->CastToBuilding() != nullptr ? buildings : others).push_back(id);
    }
    // Entities other than buildings go first, by Delete and without damage. Each is looked up
    // again, since deleting one may have taken another with it.
    for (const uint32_t id : others) {
        CEntity* entity = entities->LookupEntityByID(id);
        if (entity != nullptr && !entity->IsRemoved()) entity->Delete(false);
    }
    for (const uint32_t id : buildings) HurtToDeath(id);
    for (const uint32_t id : {cathedral, storehouse, headquarters}) HurtToDeath(id);
    // Cleared before the callbacks, so a script that reacts to the loss can itself start the
    // destruction of another player.
    s_PlayerBeingDestroyed = -1;
    BuildingSupport::CallScript("GameCallback_Feedback_PlayerLost", 1, player, 0, 0, true);
    BuildingSupport::CallScript("GameCallback_PlayerLost", 1, player, 0, 0, false);
    return 0;
}

// GetPlayerMorale(player): the manager's record; 0 (reported) for a number
// outside 1 to 8.
int GetPlayerMoraleScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerMorale");
    int32_t player = 0;
    const CPlayerManager* players = Players();
    // Here a number in range is enough: unlike the calls that use ExistingPlayer, this one does
    // not ask whether the player is in the game.
    if (players == nullptr || !call.Player(1, player)) return call.PushNumber(0);
    return call.PushNumber(players->GetMorale(player));
}

// The player's entities of the category's types, type by type; false
// (reported) for a bad player or category.
bool EntitiesInCategory(CScriptCall& call, std::vector<uint32_t>& ids) {
    int32_t player = 0;
    const CPlayerManager* players = Players();
    const CEntityManager* entities = GetEntityManager();
    if (players == nullptr || entities == nullptr || !call.ExistingPlayer(1, player)) return false;
    const CEntityVectorMap* lists = players->GetEntityVectorMap(player);
    if (lists == nullptr) return call.Fail("player %d has no entity lists", player);
    const auto category = static_cast<uint32_t>(call.Int(2));
    // The order of the tests matters: -1 has become 4294967295 in the unsigned category, but the
    // signed test below 1 refuses it before IsValidID is asked.
    if (!call.IsNumber(2) || call.Int(2) < 1 || !IsValidID(GetEntityCategoryIDs(), category)) {
        return call.Fail("argument 2 names no entity category");
    }
    // A valid category without types is a success with an empty list, so the count is 0 instead of
    // no result.
    if (!entities->HasEntityTypesOfCategory(category)) return true;
    for (const uint32_t type : entities->GetEntityTypesOfCategory(category)) {
        // A type for which the player has no list is skipped; the others are appended in the order
        // of their lists, without sorting.
        if (const std::vector<uint32_t>* list = lists->GetEntities(type)) ids.insert(ids.end(), list->begin(), list->end());
    }
    return true;
}

int GetNumberOfPlayerEntitiesInCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetNumberOfPlayerEntitiesInCategory");
    std::vector<uint32_t> ids;
    // A bad player or category returns no value at all, which keeps it distinct from a count of 0.
    return EntitiesInCategory(call, ids) ? call.PushNumber(static_cast<double>(ids.size())) : 0;
}

int GetPlayerEntitiesInCategoryScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerEntitiesInCategory");
    std::vector<uint32_t> ids;
    // Each ID becomes a separate result, so room on the Lua stack is secured before the first
    // push; Lua guarantees a C function only a small number of free slots. An empty category and a
    // failure both return nothing.
    if (!EntitiesInCategory(call, ids) || !call.RoomFor(static_cast<int>(ids.size()))) return 0;
    for (const uint32_t id : ids) call.PushNumber(id);
    return static_cast<int>(ids.size());
}

// The kind of the road covering the position's cell: 0 road, 1 trail, -1
// none or a position outside the world.
int RoadKindAt(CScriptCall& call) {
    C2DVector position;
    const CRoadManager* roads = CRoadManager::Get();
    // With -1 both callers answer false, so a bad position looks the same to them as a cell
    // without a road.
    if (roads == nullptr || !call.WorldPosition(1, 2, position)) return -1;
    const CGridPosition cell = CCoordConverter::WorldToGridPos(position);
    const CRoad* road = roads->GetRoad(FindRoadAtCell(cell.X, cell.Y));
    return road == nullptr ? -1 : (road->GetIsTrail() ? 1 : 0);
}

int IsRoadAtPositionScript(lua_State* L) {
    CScriptCall call(L, "IsRoadAtPosition");
    // Road and trail exclude each other: a trail gives kind 1, so it is false here and true in
    // IsTrailAtPosition.
    return call.PushBool(RoadKindAt(call) == 0);
}

int IsTrailAtPositionScript(lua_State* L) {
    CScriptCall call(L, "IsTrailAtPosition");
    return call.PushBool(RoadKindAt(call) == 1);
}

// WriteStatisticsToLogFile(player): the log's trace output writes nothing,
// so only the player is checked.
int WriteStatisticsToLogFileScript(lua_State* L) {
    CScriptCall call(L, "WriteStatisticsToLogFile");
    int32_t player = 0;
    // The result is ignored on purpose, as nothing depends on it afterwards.
    call.ExistingPlayer(1, player);
    return 0;
}

// In this file the functions that change a player or its entities are bound through this macro,
// and those that only read or check through PLAYER_BOTH. The two fill different binding lists, so
// the choice decides where a function is registered.
#define PLAYER_GLOBAL(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", name, function)
#define PLAYER_BOTH(name, function) ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", name, function)

// The name bound here and the one handed to CScriptCall are separate strings, so renaming a
// function means changing both.
PLAYER_BOTH("GetMaximumNumberOfPlayer", GetMaximumNumberOfPlayerScript);
PLAYER_BOTH("GetSlotPlayerID", GetSlotPlayerIDScript);
PLAYER_BOTH("IsPlayerInGame", IsPlayerInGameScript);
PLAYER_BOTH("GetPlayerName", GetPlayerNameScript);
PLAYER_GLOBAL("SetPlayerName", SetPlayerNameScript);
PLAYER_BOTH("GetPlayerIDByName", GetPlayerIDByNameScript);
PLAYER_BOTH("GetPlayerTeamId", GetPlayerTeamIdScript);
PLAYER_BOTH("GetPlayerMultiplayerSlot", GetPlayerMultiplayerSlotScript);
PLAYER_GLOBAL("PlayerSetIsHumanFlag", PlayerSetIsHumanFlagScript);
PLAYER_BOTH("PlayerGetIsHumanFlag", PlayerGetIsHumanFlagScript);
PLAYER_GLOBAL("PlayerSetPlayerColor", PlayerSetPlayerColorScript);
PLAYER_GLOBAL("PlayerSetGameStateToPlaying", PlayerSetGameStateToPlayingScript);
PLAYER_GLOBAL("PlayerSetGameStateToWon", PlayerSetGameStateToWonScript);
PLAYER_GLOBAL("PlayerSetGameStateToLost", PlayerSetGameStateToLostScript);
PLAYER_GLOBAL("PlayerSetGameStateToLeft", PlayerSetGameStateToLeftScript);
PLAYER_BOTH("PlayerGetGameState", PlayerGetGameStateScript);
PLAYER_BOTH("PlayerGetGameStateChangedTime", PlayerGetGameStateChangedTimeScript);
PLAYER_GLOBAL("DestroyAllPlayerEntities", DestroyAllPlayerEntitiesScript);
PLAYER_BOTH("GetPlayerMorale", GetPlayerMoraleScript);
PLAYER_BOTH("GetNumberOfPlayerEntitiesInCategory", GetNumberOfPlayerEntitiesInCategoryScript);
PLAYER_BOTH("GetPlayerEntitiesInCategory", GetPlayerEntitiesInCategoryScript);
PLAYER_BOTH("IsRoadAtPosition", IsRoadAtPositionScript);
PLAYER_BOTH("IsTrailAtPosition", IsTrailAtPositionScript);
PLAYER_BOTH("WriteStatisticsToLogFile", WriteStatisticsToLogFileScript);

#undef PLAYER_GLOBAL
#undef PLAYER_BOTH

}  // namespace

}  // namespace EGL::PlayerScript
