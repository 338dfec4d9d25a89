// The "Display" script functions of the tuning dialogs: each makes its
// dialog on first use (where the display has a GUI manager) and shows or
// hides it.

#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Tuning/ColorSetEditor.h"
#include "EDisplay/Services/Tuning/TuningDialogs.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

// The name is the key the dialog is found under, so each dialog type needs its own. The returned 0
// is the count of results handed to Lua.
template <class TDialog>
int ToggleTuningDialog(const char* name) {
    // Set first, so that building the dialog and its slider arithmetic run in single precision.
    Tw::SetFpuSinglePrecision();
    // Null without a GUI manager, and the call then does nothing.
    if (TDialog* dialog = GetTuningDialog<TDialog>(name)) dialog->ToggleDialog();
    return 0;
}

int ToggleScatteringDialog(lua_State*) { return ToggleTuningDialog<CScatterParameterDialog>("Scattering"); }
int ToggleCloudLayer0Dialog(lua_State*) { return ToggleTuningDialog<CCloudLayerParameterDialog<0>>("CloudLayer0"); }
int ToggleCloudLayer1Dialog(lua_State*) { return ToggleTuningDialog<CCloudLayerParameterDialog<1>>("CloudLayer1"); }
int ToggleCloudLayer2Dialog(lua_State*) { return ToggleTuningDialog<CCloudLayerParameterDialog<2>>("CloudLayer2"); }
int EditWeatherOverride(lua_State*) { return ToggleTuningDialog<CWeatherOverrideDialog>("WeatherOverride"); }
int ToggleLightDialog(lua_State*) { return ToggleTuningDialog<CLightParameterDialog>("Light"); }

int EditColorSetFunction(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    // The first script argument; a null result is replaced below by an empty string.
    const char* name = EScr::CLuaState::From(L)->ToString(1);
    EditColorSet(name != nullptr ? name : "");
    return 0;
}

}  // namespace

// The string is the name scripts use, as in Display.ToggleScatteringDialog().
ED_DISPLAY_SCRIPT_FUNCTION("ToggleScatteringDialog", ToggleScatteringDialog);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleCloudLayer0Dialog", ToggleCloudLayer0Dialog);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleCloudLayer1Dialog", ToggleCloudLayer1Dialog);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleCloudLayer2Dialog", ToggleCloudLayer2Dialog);
ED_DISPLAY_SCRIPT_FUNCTION("EditWeatherOverride", EditWeatherOverride);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleLightDialog", ToggleLightDialog);
// Script and C++ names differ here, because EditColorSet in C++ is the function this binding
// calls.
ED_DISPLAY_SCRIPT_FUNCTION("EditColorSet", EditColorSetFunction);

}  // namespace ED
