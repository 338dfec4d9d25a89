// The "Logic" functions over the upgrade levels of the upgradable buildings.
// A map keeps a building's level as its command line
// "Logic.SetUpgradableBuildingState(__LOGIC_CREATE_CURRENT_ENTITY_ID,<level>,0);",
// which the logic runs when the map is loaded.

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

// SetUpgradableBuildingState(id, level, ignored): the level (within the
// type's levels) with full health; nothing for another entity.
int SetUpgradableBuildingStateScript(lua_State* L) {
    CScriptCall call(L, "SetUpgradableBuildingState");
    CUpgradableBuilding* building = CastEntityToUpgradableBuilding(call.EntityByID(1));
    if (building == nullptr) return 0;
    if (!call.IsNumber(2)) {
        call.Fail("argument 2 is no level");
        return 0;
    }
    building->SetUpgradeLevel(call.Int(2));
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "SetUpgradableBuildingState",
                    SetUpgradableBuildingStateScript);

}  // namespace
}  // namespace EGL
