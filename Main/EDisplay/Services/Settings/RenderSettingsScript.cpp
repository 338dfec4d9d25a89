// The "Display" script functions of the render settings: the render-flag
// setters, far clip, fog, sky box and the graphics-set tables.  Each does
// nothing and returns no results while no display globals exist.

#include <array>
#include <utility>

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Script/DisplayScriptBindings.h"
#include "EDisplay/Services/Settings/RenderSettings.h"

namespace ED {
namespace {

// Looks the settings up afresh on each call, so a script function follows whichever globals are
// installed at that moment. The result is null both when no globals exist and when they hold no
// settings; callers test only this pointer.
CRenderSettingsEx* Settings() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    return globals != nullptr ? globals->RenderSettings : nullptr;
}

// The table row is a template argument because a plain lua_CFunction receives nothing but the Lua
// state. Each row thus gets its own function, with its flag fixed at compile time.
template <size_t I>
int SetRenderFlagFunction(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        settings->ApplyScriptFlagValue(kRenderFlagSetters[I].Flag, EScr::CLuaState::From(L)->ToInteger(1));
    }
    return 0;
}

constexpr size_t kSetterCount = std::size(kRenderFlagSetters);

// Expands to one function pointer per index, in table order, so functions[i] belongs to
// kRenderFlagSetters[i].
template <size_t... I>
constexpr std::array<lua_CFunction, kSetterCount> MakeSetterFunctions(std::index_sequence<I...>) {
    return {&SetRenderFlagFunction<I>...};
}

// The binding list is handed the address of each element, so the nodes sit in a fixed array inside
// a static object rather than in locals or a growing container.
struct SFlagSetterNodes {
    std::array<EScr::SScriptBindingNode, kSetterCount> Nodes{};
    SFlagSetterNodes() {
        constexpr auto functions = MakeSetterFunctions(std::make_index_sequence<kSetterCount>{});
        for (size_t i = 0; i < kSetterCount; ++i) {
            // The node is filled before it is pushed; the assignment would otherwise overwrite
            // whatever the push stored in it.
            Nodes[i] = EScr::SScriptBindingNode{nullptr, kDisplayScriptTable, kRenderFlagSetters[i].FunctionName,
                                                functions[i], nullptr};
            EScr::PushScriptBindingNode(GetDisplayScriptBindingList(), &Nodes[i]);
        }
    }
};
// Constructing this object is what registers the flag setters. Nothing else here refers to it, yet
// removing it would take them away from scripts.
const SFlagSetterNodes g_FlagSetterNodes;

int SetFarClipPlaneMinAndMax(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        // The raw numbers go through; the settings put them in order, so a minimum of 3000 with a
        // maximum of 2000 ends as 3000 for both.
        settings->SetFarClipPlaneMinAndMax(state->ToFloat(1), state->ToFloat(2));
    }
    return 0;
}

int SetFogColor(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        settings->SetFogColor(state->ToInteger(1), state->ToInteger(2), state->ToInteger(3));
    }
    return 0;
}

int SetFogStartAndEnd(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        settings->SetFogStartAndEnd(state->ToFloat(1), state->ToFloat(2));
    }
    return 0;
}

int SetSkyBoxZOffset(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) settings->m_SkyBoxZOffset = EScr::CLuaState::From(L)->ToFloat(1);
    return 0;
}

// Scales script colours from 0..255 to 0..1: 51 becomes about 0.2. Nothing is clamped here, so 510
// would give about 2.
constexpr float kColorByteFactor = 1.0f / 255.0f;

int GfxSetSetFogParams(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        SFogParams params;
        params.First = state->ToFloat(2);
        params.Second = state->ToFloat(3);
        // A positive number enables the fog; 0 and negative numbers store 0.
        params.Enabled = state->ToInteger(4) > 0 ? 1u : 0u;
        params.Red = static_cast<float>(state->ToInteger(5)) * kColorByteFactor;
        params.Green = static_cast<float>(state->ToInteger(6)) * kColorByteFactor;
        params.Blue = static_cast<float>(state->ToInteger(7)) * kColorByteFactor;
        // Scripts have no alpha argument: 5 to 7 are the colour and 8 and 9 the distances.
        params.Alpha = 1.0f;
        params.FogStart = state->ToFloat(8);
        params.FogEnd = state->ToFloat(9);
        // The index is passed on unchecked, since the settings ignore one that is out of range.
        settings->SetFogParams(state->ToInteger(1), params);
    }
    return 0;
}

int GfxSetCloneFogParams(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        // The destination comes first and the source second.
        settings->CloneFogParams(state->ToInteger(1), state->ToInteger(2));
    }
    return 0;
}

int GfxSetSetSnowStatus(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        settings->SetSnowStatus(state->ToInteger(1), state->ToFloat(2), state->ToFloat(3), state->ToFloat(4));
    }
    return 0;
}

int GfxSetCloneSnowStatus(lua_State* L) {
    if (CRenderSettingsEx* settings = Settings()) {
        EScr::CLuaState* state = EScr::CLuaState::From(L);
        settings->CloneSnowStatus(state->ToInteger(1), state->ToInteger(2));
    }
    return 0;
}

ED_DISPLAY_SCRIPT_FUNCTION("SetFarClipPlaneMinAndMax", SetFarClipPlaneMinAndMax);
ED_DISPLAY_SCRIPT_FUNCTION("SetFogColor", SetFogColor);
ED_DISPLAY_SCRIPT_FUNCTION("SetFogStartAndEnd", SetFogStartAndEnd);
ED_DISPLAY_SCRIPT_FUNCTION("SetSkyBoxZOffset", SetSkyBoxZOffset);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetSetFogParams", GfxSetSetFogParams);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetCloneFogParams", GfxSetCloneFogParams);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetSetSnowStatus", GfxSetSetSnowStatus);
ED_DISPLAY_SCRIPT_FUNCTION("GfxSetCloneSnowStatus", GfxSetCloneSnowStatus);

}  // namespace
}  // namespace ED
