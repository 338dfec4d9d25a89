// The "Display" script function that rebuilds the player colours from the
// logic's indices (after a script changed them).

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

// No arguments, no results; nothing while no display exists.
int UpdatePlayerColorsScript(lua_State*) {
    Tw::SetFpuSinglePrecision();
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals != nullptr && globals->PlayerColors != nullptr) globals->PlayerColors->UpdatePlayerColors();
    return 0;
}

}  // namespace

ED_DISPLAY_SCRIPT_FUNCTION("UpdatePlayerColors", UpdatePlayerColorsScript);

}  // namespace ED
