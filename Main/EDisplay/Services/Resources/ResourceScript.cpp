// "Display.PreloadResources": the next model and animation requests load
// all models and animations once.

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"

namespace ED {
namespace {

int PreloadResourcesScript(lua_State*) {
    if (GetDisplayGlobals() != nullptr) SetPreloadAll();
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("PreloadResources", PreloadResourcesScript);

}  // namespace
}  // namespace ED
