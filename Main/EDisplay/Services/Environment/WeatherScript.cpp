// The "Display" script functions of the weather and its override.  Each
// sets the floating-point unit first; those that need the weather do
// nothing while no display globals hold one.  The override functions work
// on the process-wide override record.

#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

// Folds both missing cases into one null, so a caller needs a single test. The lookup runs anew on
// each script call, so no pointer is kept between calls.
IWeather* Weather() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->Weather : nullptr;
}

int UseCloseUpSettings(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    if (IWeather* weather = Weather()) weather->EnableCloseUpSettings();
    return 0;
}

int UseStandardSettings(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    if (IWeather* weather = Weather()) weather->DisableCloseUpSettings();
    return 0;
}

int PlayEnvironmentSettingsSequence(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (IWeather* weather = Weather()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        weather->StartSettingsTransition(state->ToInteger(1), state->ToFloat(2));
    }
    return 0;
}

int StopAllEnvironmentSettingsSequences(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    if (IWeather* weather = Weather()) weather->StopSettingsTransitions();
    return 0;
}

int WeatherOverrideNextSeason(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    SWeatherOverride& override = GetWeatherOverride();
    // Steps on from whatever season the record holds, even one left there before the override was
    // deactivated.
    override.NextSeason();
    override.Active = true;
    return 0;
}

int WeatherOverrideGetCurrentSeason(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    // Answers the record's season whether or not the override is active. The return value 1 tells
    // Lua that one result was pushed; functions that return 0 hand nothing back.
    EScr::CLuaState::From(L)->PushInteger(GetWeatherOverride().Season);
    return 1;
}

int WeatherOverrideSetRainSnowIce(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    SWeatherOverride& override = GetWeatherOverride();
    override.Active = true;
    // Each setter compares with its own flag, so a repeated value keeps its time. After (true,
    // false, false), a call with (true, true, false) stamps only the snow's on time.
    override.SetRain(state->ToBoolean(1) != 0);
    override.SetSnow(state->ToBoolean(2) != 0);
    override.SetIce(state->ToBoolean(3) != 0);
    return 0;
}

int WeatherOverrideSetSeason(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    SWeatherOverride& override = GetWeatherOverride();
    override.Active = true;
    // Unlike the flags, the season is not compared first: setting the same season again stamps a
    // new switch time and so restarts the transition.
    override.SetSeason(EScr::CLuaState::From(L)->ToInteger(1));
    return 0;
}

int WeatherOverrideSetSeasonTransitionLength(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    SWeatherOverride& override = GetWeatherOverride();
    override.Active = true;
    // The switch time stays, so a change during a transition rescales its progress: two seconds
    // in, going from a length of 5 to 10 drops the factor from 0.4 to 0.2.
    override.SeasonTransitionLength = EScr::CLuaState::From(L)->ToFloat(1);
    return 0;
}

int WeatherOverrideSetSnowTransition(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    SWeatherOverride& override = GetWeatherOverride();
    override.Active = true;
    override.SnowDelay = state->ToFloat(1);
    override.SnowThawTime = state->ToFloat(2);
    override.SnowTransitionTime = state->ToFloat(3);
    return 0;
}

int WeatherOverrideDeactivate(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    // Clears only the flag. Season, flags, times and lengths stay in the record, and the next
    // function that activates the override carries on from them; ResetWeatherOverride restores the
    // start values.
    GetWeatherOverride().Active = false;
    return 0;
}

}  // namespace

// Scripts find a function by the quoted name, so changing a string breaks its callers, while the
// C++ name can change freely.
ED_DISPLAY_SCRIPT_FUNCTION("UseCloseUpSettings", UseCloseUpSettings);
ED_DISPLAY_SCRIPT_FUNCTION("UseStandardSettings", UseStandardSettings);
ED_DISPLAY_SCRIPT_FUNCTION("PlayEnvironmentSettingsSequence", PlayEnvironmentSettingsSequence);
ED_DISPLAY_SCRIPT_FUNCTION("StopAllEnvironmentSettingsSequences", StopAllEnvironmentSettingsSequences);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_NextSeason", WeatherOverrideNextSeason);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_GetCurrentSeason", WeatherOverrideGetCurrentSeason);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_SetRainSnowIce", WeatherOverrideSetRainSnowIce);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_SetSeason", WeatherOverrideSetSeason);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_SetSeasonTransitionLength", WeatherOverrideSetSeasonTransitionLength);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_SetSnowTransition", WeatherOverrideSetSnowTransition);
ED_DISPLAY_SCRIPT_FUNCTION("WeatherOverride_Deactivate", WeatherOverrideDeactivate);

}  // namespace ED
