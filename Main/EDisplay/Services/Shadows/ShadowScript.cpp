// The "Display" script function of the shadow map.

#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Shadows/ShadowMap.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

// The light-space box of the last shadow pass: minimum x, y, z, then
// maximum x, y, z; nothing without a shadow map.
int DbgShadowMapGetLightBBox(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    IShadowMap* map = GetDisplayShadowMap();
    const float* bounds = map != nullptr ? map->GetLightBounds() : nullptr;
    if (bounds == nullptr) return 0;
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    for (int i : {3, 4, 5, 0, 1, 2}) state->PushNumber(bounds[i]);
    return 6;
}

}  // namespace

ED_DISPLAY_SCRIPT_FUNCTION("DbgShadowMapGetLightBBox", DbgShadowMapGetLightBBox);

}  // namespace ED
