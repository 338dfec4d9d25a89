// The "Logic" functions over the fog of war: the exploration status, the
// players' sharing of what they explore, the exploration update and the
// state of a position for a player.

#include <cmath>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/Exploration.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

CPlayerManager* ExplorationPlayers() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetPlayers() : nullptr;
}

// SetExplorationStatus(value): -1 inverts, 0 off, 1 on; others are ignored.
int SetExplorationStatusScript(lua_State* L) {
    CScriptCall call(L, "SetExplorationStatus");
    const int32_t status = call.Int(1);
    if (!call.IsNumber(1) || status < -1 || status > 1) {
        call.Fail("%d is none of -1, 0 and 1", status);
        return 0;
    }
    GetPlayerServices().SetExplorationStatus(status);
    return 0;
}

int GetExplorationStatusScript(lua_State* L) {
    CScriptCall call(L, "GetExplorationStatus");
    return call.PushNumber(GetPlayerServices().GetExplorationStatus() ? 1 : 0);
}

// SetShareExplorationWithPlayerFlag(player, other, share): the handler
// ignores other players outside 1 to 8 and the player itself; the full
// update follows in every case.
int SetShareExplorationWithPlayerFlagScript(lua_State* L) {
    CScriptCall call(L, "SetShareExplorationWithPlayerFlag");
    int32_t player = 0;
    CPlayerManager* players = ExplorationPlayers();
    if (players == nullptr || !call.ExistingPlayer(1, player)) return 0;
    players->SetShareExplorationWithPlayer(player, call.Int(2), call.NonZero(3));
    return 0;
}

int ActivateUpdateOfExplorationForAllPlayersScript(lua_State* L) {
    CScriptCall call(L, "ActivateUpdateOfExplorationForAllPlayers");
    if (CPlayerManager* players = ExplorationPlayers()) players->ActivateUpdateOfExplorationForAllPlayers();
    return 0;
}

int ForceFullExplorationUpdateScript(lua_State* L) {
    CScriptCall call(L, "ForceFullExplorationUpdate");
    if (CPlayerManager* players = ExplorationPlayers()) players->GetExplorationUpdate().ForceFullUpdate();
    return 0;
}

// The handler of the existing player at 1 and the square of the position
// at 2 and 3 (world units, rounded half up); null when either is bad.
const CPlayerExplorationHandler* ExplorationSquare(CScriptCall& call, int32_t& column, int32_t& row) {
    int32_t player = 0;
    C2DVector position;
    CPlayerManager* players = ExplorationPlayers();
    if (players == nullptr || !call.ExistingPlayer(1, player)) return nullptr;
    const CPlayerExplorationHandler* handler = players->GetExplorationHandler(player);
    if (handler == nullptr) {
        call.Fail("player %d has no exploration", player);
        return nullptr;
    }
    if (!call.FinitePosition(2, 3, position)) return nullptr;
    // Far outside any map: square -1, which every grid refuses.
    const auto square = [](float value) {
        const double scaled = std::floor(static_cast<double>(value) * 0.01 + 0.5);
        return scaled >= 0.0 && scaled < 1e6 ? static_cast<int32_t>(scaled) : -1;
    };
    column = square(position.X);
    row = square(position.Y);
    return handler;
}

// IsMapPositionExplored(player, x, y): the number 1 or 0.
int IsMapPositionExploredScript(lua_State* L) {
    CScriptCall call(L, "IsMapPositionExplored");
    int32_t column = 0;
    int32_t row = 0;
    const CPlayerExplorationHandler* handler = ExplorationSquare(call, column, row);
    return call.PushNumber(handler != nullptr && handler->IsPositionVisible(column, row) ? 1 : 0);
}

// GetFoWState(player, x, y): 0 unexplored, 1 explored before, 2 in view.
int GetFoWStateScript(lua_State* L) {
    CScriptCall call(L, "GetFoWState");
    int32_t column = 0;
    int32_t row = 0;
    const CPlayerExplorationHandler* handler = ExplorationSquare(call, column, row);
    return handler != nullptr ? call.PushNumber(handler->GetFoWState(column, row)) : 0;
}

ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetExplorationStatus",
                    SetExplorationStatusScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetExplorationStatus", GetExplorationStatusScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "SetShareExplorationWithPlayerFlag",
                    SetShareExplorationWithPlayerFlagScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "ActivateUpdateOfExplorationForAllPlayers",
                    ActivateUpdateOfExplorationForAllPlayersScript);
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "ForceFullExplorationUpdate",
                    ForceFullExplorationUpdateScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "IsMapPositionExplored", IsMapPositionExploredScript);
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "GetFoWState", GetFoWStateScript);

}  // namespace
}  // namespace EGL
