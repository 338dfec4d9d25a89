// The "Display" script functions of the environment settings, colour
// sets and season visibility.  Each sets
// the floating-point unit first; those that need the manager do nothing
// (and answer 0 where they answer) while no display globals hold one.

#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace ED {
namespace {

// Looked up afresh on every call, so no script function keeps a pointer to a manager that has
// since been replaced. Null covers both missing globals and globals without a manager.
CEnvironmentSettingsMgr* Manager() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->EnvironmentSettings : nullptr;
}

// Turns a null result from ToString into an empty string, so the manager is handed a valid string
// in either case.
Tw::CStr StringArgument(EScr::CLuaState* state, int index) {
    const char* text = state->ToString(index);
    return Tw::CStr(text != nullptr ? text : "");
}

// Pushes exactly one integer on both paths, to match the return value, which tells Lua how many
// results are on the stack.
int AddEnvironmentSettings(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    CEnvironmentSettingsMgr* manager = Manager();
    state->PushInteger(manager != nullptr ? manager->AddScriptSettings(StringArgument(state, 1)) : 0);
    return 1;
}

int AddEnvironmentSettingsSequence(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    CEnvironmentSettingsMgr* manager = Manager();
    state->PushInteger(manager != nullptr ? manager->AddScriptSequence(StringArgument(state, 1)) : 0);
    return 1;
}

// Passes its three integer arguments on in order, without range checks here; Lua counts arguments
// from 1. Returning 0 means the script gets no result.
int SetTransitionSequence(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (CEnvironmentSettingsMgr* manager = Manager()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        manager->SetTransitionSequence(state->ToInteger(1), state->ToInteger(2), state->ToInteger(3));
    }
    return 0;
}

int StopUsingExplicitEnvironmentSettings(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    if (CEnvironmentSettingsMgr* manager = Manager()) manager->StopUsingExplicitSettings();
    return 0;
}

// Passes true, whereas SetExplicitEnvironmentSettings passes false after choosing its own set.
int UseExplicitEnvironmentSettings(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    if (CEnvironmentSettingsMgr* manager = Manager()) manager->UseExplicitSettings(true);
    return 0;
}

// Combines three manager calls: add the named set, make it the explicit one, then switch to
// explicit use.
int SetExplicitEnvironmentSettings(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (CEnvironmentSettingsMgr* manager = Manager()) {
        const int32_t index = manager->AddScriptSettings(StringArgument(EScr::CLuaState::From(L), 1));
        // Index 0 means no set was obtained, so the explicit settings and their use stay as they
        // were.
        if (index != 0) {
            // The set is chosen before explicit use is switched on, so the switch finds the named
            // set already in place.
            manager->SetExplicitFromIndex(index);
            manager->UseExplicitSettings(false);
        }
    }
    return 0;
}

int SaveCurrentEnvironmentSettings(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (CEnvironmentSettingsMgr* manager = Manager())
        manager->SaveScriptSettings(StringArgument(EScr::CLuaState::From(L), 1));
    return 0;
}

// Calls a free function instead of the manager, so it runs even when there are no display globals.
int BeginEnvironmentParameterSetFunction(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    BeginEnvironmentParameterSet(state->ToInteger(1), state->ToFloat(2), state->ToFloat(3));
    return 0;
}

int EndEnvironmentParameterSetFunction(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    EndEnvironmentParameterSet();
    return 0;
}

// Checks the globals itself because it needs ColorSets, not the environment manager; it works
// while Manager() would answer null.
int AddColorSet(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    SDisplayGlobals* globals = GetDisplayGlobals();
    if (globals != nullptr && globals->ColorSets != nullptr)
        globals->ColorSets->AddColorSet(StringArgument(EScr::CLuaState::From(L), 1));
    return 0;
}

int ToggleSeasonVisibilityFunction(lua_State* /*L*/) {
    Tw::SetFpuSinglePrecision();
    ToggleSeasonVisibility();
    return 0;
}

}  // namespace

// The quoted text is the name scripts use, so changing it breaks scripts, while the C++ function
// can be renamed freely. For ToggleSeasonVisibility and the Begin and End pair the two differ: the
// C++ names end in "Function" to stay apart from the free functions they call.
ED_DISPLAY_SCRIPT_FUNCTION("AddColorSet", AddColorSet);
ED_DISPLAY_SCRIPT_FUNCTION("ToggleSeasonVisibility", ToggleSeasonVisibilityFunction);
ED_DISPLAY_SCRIPT_FUNCTION("AddEnvironmentSettings", AddEnvironmentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("AddEnvironmentSettingsSequence", AddEnvironmentSettingsSequence);
ED_DISPLAY_SCRIPT_FUNCTION("SetTransitionSequence", SetTransitionSequence);
ED_DISPLAY_SCRIPT_FUNCTION("StopUsingExplicitEnvironmentSettings", StopUsingExplicitEnvironmentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("UseExplicitEnvironmentSettings", UseExplicitEnvironmentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("SetExplicitEnvironmentSettings", SetExplicitEnvironmentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("SaveCurrentEnvironmentSettings", SaveCurrentEnvironmentSettings);
ED_DISPLAY_SCRIPT_FUNCTION("BeginEnvironmentParameterSet", BeginEnvironmentParameterSetFunction);
ED_DISPLAY_SCRIPT_FUNCTION("EndEnvironmentParameterSet", EndEnvironmentParameterSetFunction);

}  // namespace ED
