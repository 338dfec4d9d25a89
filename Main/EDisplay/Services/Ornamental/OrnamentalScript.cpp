// The ornamental items' "Display" script functions: fading by distance on
// and off.

#include "EDisplay/Services/Ornamental/OrnamentalItems.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

int ActivateOrnamentalItemFading(lua_State*) {
    Tw::SetFpuSinglePrecision();
    SetOrnamentalFading(true);
    return 0;
}

int DeactivateOrnamentalItemFading(lua_State*) {
    Tw::SetFpuSinglePrecision();
    SetOrnamentalFading(false);
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("ActivateOrnamentalItemFading", ActivateOrnamentalItemFading);
ED_DISPLAY_SCRIPT_FUNCTION("DeactivateOrnamentalItemFading", DeactivateOrnamentalItemFading);

}  // namespace
}  // namespace ED
