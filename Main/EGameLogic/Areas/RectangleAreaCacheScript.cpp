// The script function that sizes the game logic's rectangle area definition
// cache.

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

// SetRectangleAreaDefinitionCacheSize(size): sizes from 0 to 4999; others
// (taken as unsigned) change nothing.
int SetRectangleAreaDefinitionCacheSizeScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    if (CRectangleAreaDefinitionCache* cache = GetRectangleAreaDefinitionCache()) {
        cache->SetMaxEntriesFromScript(state->ToInteger(1));
    }
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "SetRectangleAreaDefinitionCacheSize",
                    SetRectangleAreaDefinitionCacheSizeScript);

}  // namespace
}  // namespace EGL
