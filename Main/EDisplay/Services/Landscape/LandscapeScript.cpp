// The landscape regions' "Display" script function: the debug switch that
// gives every visible region all sixteen visibility bits.

#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"

namespace ED {
namespace {

// A negative number toggles the switch, a positive one sets it, 0 clears it.
int DbgSetCalcVisibilityBits(lua_State* L) {
    const double value = EScr::CLuaState::From(L)->ToNumber(1);
    CLandscapeRegions::DbgSetCalcVisibilityBits(value < 0.0 ? -1 : value > 0.0 ? 1 : 0);
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("DbgSetCalcVisibilityBits", DbgSetCalcVisibilityBits);

}  // namespace
}  // namespace ED
