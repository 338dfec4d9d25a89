// The "Logic" functions that reach across the game logic's two script
// states: proxies of the global state's tables for the local state, and
// texts the global state hands to the local state at the end of the turn.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/References/GlobalTableBridge.h"

namespace EGL {
namespace {

int LogicScriptCreateReferenceToTableInGlobalState(lua_State* L) {
    const SLogicPointers& logic = GetLogicPointers();
    return EScr::CreateGlobalTableProxy(L, logic.LocalScriptState, logic.GlobalScriptState);
}

int LogicScriptGetTableVarFromGlobalState(lua_State* L) {
    const SLogicPointers& logic = GetLogicPointers();
    return EScr::ReadGlobalTableProxyField(L, logic.LocalScriptState, logic.GlobalScriptState);
}

// A non-empty text is queued as a deferred script text: it runs in the
// local state at the end of the turn.
int LogicScriptExecuteInLuaLocalState(lua_State* L) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr || lua_type(L, 1) != LUA_TSTRING) return 0;
    const char* text = lua_tostring(L, 1);
    if (text != nullptr && text[0] != '\0') logic->QueueScriptText(text);
    return 0;
}

}  // namespace

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "CreateReferenceToTableInGlobaLuaState",
                    LogicScriptCreateReferenceToTableInGlobalState);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DONT_EVER_CALL_THIS_MANUALLY_GetTableVarFromGlobalLuaState",
                    LogicScriptGetTableVarFromGlobalState);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ExecuteInLuaLocalState",
                    LogicScriptExecuteInLuaLocalState);

}  // namespace EGL
