// The ornamental items' "Display" script functions: fading by distance on
// and off, and dropping every cell's ornamental region (they are built
// again as the cells come into view).

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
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

int DbgDestroyAllOrnamentalItemsRegions(lua_State*) {
    Tw::SetFpuSinglePrecision();
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic != nullptr && logic->VisibleEntities != nullptr) logic->VisibleEntities->ReleaseOrnamentalRegions();
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("ActivateOrnamentalItemFading", ActivateOrnamentalItemFading);
ED_DISPLAY_SCRIPT_FUNCTION("DeactivateOrnamentalItemFading", DeactivateOrnamentalItemFading);
ED_DISPLAY_SCRIPT_FUNCTION("DbgDestroyAllOrnamentalItemsRegions", DbgDestroyAllOrnamentalItemsRegions);

}  // namespace
}  // namespace ED
