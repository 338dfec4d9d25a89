// The "Display" script functions of the render quality options: the user
// option setters, the hardware maxima (from a temporary options object that
// touches neither the effect option nor any listener) and the budget
// queries for given settings.

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"

namespace ED {
namespace {

// Lets Lua scripts change the live quality options and ask what the hardware can afford. Setters
// reach the live object through the display globals and end in its Update, which emits the change
// signal. The maxima and the video-memory queries each build a throwaway CRenderQualityOptions
// from the current hardware record and push one integer. The clutter and animation queries look
// only at their argument, and the texture query only at the hardware record. Lua arguments count
// from 1, and the C++ return value is the number of results pushed.
CRenderQualityOptions* Options() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->QualityOptions : nullptr;
}

// The hardware record of the live options when there are any, else what
// the device and engine say now.
SQualityHardware CurrentHardware() {
    // Taking the live object's own copy keeps the script maxima in step with the limits that
    // object was built with, even if the device would report something else by now.
    if (CRenderQualityOptions* options = Options()) return options->GetHardware();
    return ReadQualityHardware();
}

// One instantiation per option gives each script name a plain lua_State function with the option
// fixed at compile time. A negative argument toggles the option, since the value goes to
// CRenderQualityOptions::SetUserOption unchanged. Without live options the call is ignored.
template <EQualityOption Option>
int SetUserOption(lua_State* L) {
    if (CRenderQualityOptions* options = Options()) {
        options->SetUserOption(Option, EScr::CLuaState::From(L)->ToInteger(1));
    }
    return 0;
}

// The hardware maximum does not depend on what the user or a script has chosen, so a script can
// get 2 for reflections while they are switched off.
template <EQualityOption Option>
int GetUserOptionMax(lua_State* L) {
    // The constructor computes the limits. It also writes the global skinning limit, which depends
    // only on PixelShader20 in the record passed here.
    const CRenderQualityOptions temporary(CurrentHardware(), nullptr);
    EScr::CLuaState::From(L)->PushInteger(temporary.GetHardwareMax()[Option]);
    return 1;
}

// Script arguments are a shader switch, the texture quality and the terrain quality. The switch is
// inverted on the way in: 0 becomes flag true, which reserves the smaller fixed memory.
int GetMaxShadowMapSizeForSettings(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CRenderQualityOptions temporary(CurrentHardware(), nullptr);
    state->PushInteger(temporary.MaxShadowMapSize(state->ToInteger(2), state->ToInteger(3), state->ToInteger(1) == 0));
    return 1;
}

// Arguments (1, 0) mean flag false and texture level 0, the level with the largest texture
// estimate.
int GetMaxTerrainQualityForSettings(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CRenderQualityOptions temporary(CurrentHardware(), nullptr);
    state->PushInteger(temporary.MaxTerrainQuality(state->ToInteger(2), state->ToInteger(1) == 0));
    return 1;
}

// A first argument of 0 gives 0 whatever the memory, because MaxReflections returns early on its
// flag. Arguments 2 to 4 are texture quality, terrain quality and shadow map size.
int GetMaxRenderReflectionsForCurrentSettings(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CRenderQualityOptions temporary(CurrentHardware(), nullptr);
    state->PushInteger(temporary.MaxReflections(state->ToInteger(2), state->ToInteger(3), state->ToInteger(4),
                                                state->ToInteger(1) == 0));
    return 1;
}

// The two results, 4 and 0, are the clutter entries of the best and lowest records; they are
// written out here, so a change to kBest has to be repeated.
int GetMaxClutterQualityForCurrentSettings(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    state->PushInteger(state->ToInteger(1) != 0 ? 4 : 0);
    return 1;
}

int GetMaxAnimationQualityForCurrentSettings(lua_State* L) {
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    state->PushInteger(state->ToInteger(1) != 0 ? 2 : 0);
    return 1;
}

// Turns the engine's scale round, where 0 is the best level, so that a larger number means better
// for the script: best level 0 gives 3, level 1 gives 2.
int GetOptionTextureMax(lua_State* L) {
    EScr::CLuaState::From(L)->PushInteger(3 - CurrentHardware().BestTextureQuality);
    return 1;
}

ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionOcclusionEffect", SetUserOption<QualityOcclusionEffect>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionShadowMapSize", SetUserOption<QualityShadowMapSize>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionTerrainQuality", SetUserOption<QualityTerrainQuality>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionTwoPassAlpha", SetUserOption<QualityTwoPassAlpha>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionClutter", SetUserOption<QualityClutter>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionReflections", SetUserOption<QualityReflections>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionAnimationQuality", SetUserOption<QualityAnimationQuality>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionAnisotropy", SetUserOption<QualityAnisotropy>);
ED_DISPLAY_SCRIPT_FUNCTION("SetUserOptionShaderQuality", SetUserOption<QualityShader>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxOcclusionEffect", GetUserOptionMax<QualityOcclusionEffect>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxShadowMapSize", GetUserOptionMax<QualityShadowMapSize>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxTerrainQuality", GetUserOptionMax<QualityTerrainQuality>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxTwoPassAlpha", GetUserOptionMax<QualityTwoPassAlpha>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxClutter", GetUserOptionMax<QualityClutter>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxReflections", GetUserOptionMax<QualityReflections>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxAnimationQuality", GetUserOptionMax<QualityAnimationQuality>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxAnisotropy", GetUserOptionMax<QualityAnisotropy>);
ED_DISPLAY_SCRIPT_FUNCTION("GetUserOptionMaxShaderQuality", GetUserOptionMax<QualityShader>);
ED_DISPLAY_SCRIPT_FUNCTION("GetMaxShadowMapSizeForSettings", GetMaxShadowMapSizeForSettings);
ED_DISPLAY_SCRIPT_FUNCTION("GetMaxTerrainQualityForSettings", GetMaxTerrainQualityForSettings);
ED_DISPLAY_SCRIPT_FUNCTION("GetMaxRenderReflectionsForCurrentSettings", GetMaxRenderReflectionsForCurrentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("GetMaxClutterQualityForCurrentSettings", GetMaxClutterQualityForCurrentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("GetMaxAnimationQualityForCurrentSettings", GetMaxAnimationQualityForCurrentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("GetOptionTextureMax", GetOptionTextureMax);

}  // namespace
}  // namespace ED
