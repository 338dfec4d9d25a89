// The clutter's "Display" script function: ReloadClutterTexture reads the
// climate's clutter texture from its file again.

#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"

namespace ED {
namespace {

int ReloadClutterTexture(lua_State*) {
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr) return 0;
    if (auto* regions = dynamic_cast<CClutterRegions*>(logic->ClutterRegions.get())) regions->ReloadClutterTexture();
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("ReloadClutterTexture", ReloadClutterTexture);

}  // namespace
}  // namespace ED
