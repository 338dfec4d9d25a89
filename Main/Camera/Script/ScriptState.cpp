/*
 * Keeps the one script state the strategy camera calls into, and decides which folders scripts may
 * read. SetScriptState clears all that hangs on the previous state, then registers the table,
 * installs the zoom callback and points the function reference at the new state. After that the
 * camera reaches the script through CallZoomCallback, while GetBorderScrollFactor calls its global
 * function directly. The map folder is held apart from the state and outlives a change of it.
 */
#include "Camera/Script/ScriptState.h"

#include <cmath>
#include <string>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Script/CameraScriptTable.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Script/References/LuaFuncRef.h"
#include "Script/Triggers/ScriptCallbacks.h"
#include "TwLib/FileSystem/DiskPath.h"

namespace ECam {

namespace {

EScr::CLuaState* g_State = nullptr;

EScr::CLuaFuncRefGlobal& ZoomReference() {
    static EScr::CLuaFuncRefGlobal reference;
    return reference;
}

// The zoom curve is a callback of the camera type the map's scripts define,
// called every frame: once a script limit stops it, it is switched off.
EScr::CScriptCallbackSwitch& Callbacks() {
    static EScr::CScriptCallbackSwitch callbacks;
    return callbacks;
}

void CallZoomCallback(float zoomFactor) {
    EScr::CLuaFuncRefGlobal& reference = ZoomReference();
    if (g_State == nullptr || reference.GetLuaState() == nullptr) return;
    // The switch is keyed by function name and asked first, so a callback that was stopped is not
    // tried again in each frame.
    if (Callbacks().IsSwitchedOff(reference.GetFuncName().c_str()) || !reference.IsValid()) return;
    Callbacks().Run(g_State, reference.GetFuncName().c_str(), [&reference, zoomFactor] {
        reference.CallWithNumber(zoomFactor);
    });
}

}  // namespace

void ResetScriptState() {
    Callbacks().Reset();
    GetStrategyCamera().ResetInputState();
    GetStrategyCamera().SetZoomCallback(nullptr);
    // With the reference and g_State both null, CallZoomCallback returns at its first check, so a
    // late call cannot reach a state that was detached.
    ZoomReference().SetLuaState(nullptr);
    g_State = nullptr;
}

void SetScriptState(EScr::CLuaState* state) {
    ResetScriptState();
    if (state == nullptr) return;
    g_State = state;
    EScr::RegisterScriptBindings(GetCameraScriptBindingList(), state, "Camera");
    GetStrategyCamera().ResetInputState();
    GetStrategyCamera().SetZoomCallback(&CallZoomCallback);
    ZoomReference().SetLuaState(state);
    ZoomReference().SetFuncName("GameCallback_Camera_CalculateZoom");
}

EScr::CLuaState* GetScriptState() { return g_State; }

namespace {

Tw::CStr& ScriptMapFolder() {
    static Tw::CStr folder;
    return folder;
}

}  // namespace

void SetScriptMapFolder(const Tw::CStr& folder) { ScriptMapFolder() = folder; }

const Tw::CStr& GetScriptMapFolder() { return ScriptMapFolder(); }

bool IsScriptReadableFolder(const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return false;
    if (Tw::IsContainedRelativePath(folder)) return true;
    const Tw::CStr& map = ScriptMapFolder();
    if (map.IsEmpty()) return false;
    std::string root = Tw::ToDiskPath(map.View());
    const std::string disk = Tw::ToDiskPath(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || disk.compare(0, root.size(), root) != 0) return false;
    const std::string rest = disk.substr(root.size());
    if (rest.empty()) return true;
    // A shared prefix is not enough. With the map folder /maps/a, /maps/ab leaves "b", which
    // starts with no slash and is refused; /maps/a/sub leaves "sub" and passes; /maps/a/../b
    // leaves "../b", which climbs out.
    return (rest[0] == '/' || root == "/") && Tw::IsContainedRelativePath(rest.substr(rest[0] == '/' ? 1 : 0));
}

void SetZoomCallbackName(const char* name) {
    ZoomReference().SetLuaState(g_State);
    ZoomReference().SetFuncName(name);
}

void SwitchOnScriptCallbacks() { Callbacks().Reset(); }

float GetBorderScrollFactor() {
    if (g_State == nullptr) return 0.0f;
    lua_State* L = g_State->GetLua();
    const int top = lua_gettop(L);
    if (lua_checkstack(L, 4) == 0) return 0.0f;
    // The handler lands just above the old top, so this absolute index stays right after the
    // function and its argument are pushed.
    const int handler = top + 1;
    g_State->PushErrorHandler();
    lua_pushstring(L, "GameCallback_Camera_GetBorderscrollFactor");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return 0.0f;
    }
    lua_pushnumber(L, 1);
    const int status = g_State->ProtectedCall(1, 1, handler);
    float factor = 0.0f;
    if (status != 0) {
        EScr::ReportScriptError(g_State, status, "GameCallback_Camera_GetBorderscrollFactor");
    } else if (lua_type(L, -1) == LUA_TNUMBER || lua_isnumber(L, -1)) {
        const double value = lua_tonumber(L, -1);
        if (std::isfinite(value)) factor = static_cast<float>(value);
    }
    // Drops the handler together with the result or error, so the caller finds its stack as it was
    // on either path.
    lua_settop(L, top);
    return factor;
}

}  // namespace ECam
