// The script function Logic.GetTerritories of both script states.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryRecord.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

namespace {

// Every territory ID as a result of its own, in the manager's order.
int LogicScriptGetTerritories(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    const CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr;
    if (territories == nullptr) return 0;
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    int results = 0;
    for (uint32_t id = territories->GetFirstTerritoryID(); id != kNoTerritory && results < static_cast<int>(kTerritoryIDCount);
         id = territories->GetNextTerritoryID(id)) {
        if (!lua_checkstack(L, 1)) break;
        state->PushNumber(static_cast<double>(id));
        ++results;
    }
    return results;
}

}  // namespace

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetTerritories", LogicScriptGetTerritories);

}  // namespace EGL
