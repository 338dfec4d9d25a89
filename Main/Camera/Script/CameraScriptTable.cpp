/*
 * Gives Lua scripts their "Camera" table: functions that steer the cutscenes, the camera manager
 * and the individual cameras, plus two idle entries in the "Logic" table. A function reads its
 * arguments from the Lua stack through the small helpers at the top, passes them to a global
 * manager or behaviour object, and returns the number of results it pushed. Calls with unusable
 * numbers are dropped before anything changes. The camera setters reach their behaviour directly,
 * without asking which one is active, so a script can prepare a camera before switching to it.
 */
#include "Camera/Script/CameraScriptTable.h"

#include <cmath>
#include <cstdint>

#include "Camera/Behaviours/BehaviourCloseUp.h"
#include "Camera/Behaviours/BehaviourCutscene.h"
#include "Camera/Behaviours/BehaviourFreeView.h"
#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Behaviours/BehaviourThroneRoom.h"
#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Manager/CameraManager.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Camera/Script/ScriptState.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Log/LogWriter.h"

namespace ECam {

// A function-local static exists from the first call on, so the bindings below can reach the list
// during static initialisation in whatever order that runs. It is returned by reference because
// registering has to change it.
EScr::TScriptBindingList& GetCameraScriptBindingList() {
    static EScr::TScriptBindingList list = nullptr;
    return list;
}

namespace {

// Arguments: a missing or wrong one reads as 0, false or empty.
float Number(lua_State* L, int i) { return EScr::CLuaState::From(L)->ToFloat(i); }

// Every number a script hands the cameras becomes a position, an angle, a
// zoom, a speed or a time: a call whose numbers (arguments 1 to count) are
// not all finite floats does nothing, so that no camera ever goes to NaN.
bool FiniteNumbers(lua_State* L, int count) {
    // A missing argument reads as 0 and therefore passes: RTS_SetLookAtPosition(500) is carried
    // out with y = 0.
    for (int i = 1; i <= count; ++i) {
        if (!std::isfinite(Number(L, i))) return false;
    }
    return true;
}
int32_t Integer(lua_State* L, int i) { return EScr::CLuaState::From(L)->ToInteger(i); }
// Lua's own truth rule: only nil, false and a missing argument are false. The number 0 is true, so
// RTS_EnableMapMode(0) switches the mode on.
bool Flag(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
// Numbers are not accepted as text, because lua_tostring would convert the stack value in place.
// The result is never null; it belongs to Lua and holds while the argument is on the stack.
const char* Text(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING ? lua_tostring(L, i) : ""; }

// Does not go through Number, since a float would round large ids: 16777217 would become 16777216.
uint32_t EntityId(lua_State* L, int i) {
    const double value = lua_tonumber(L, i);
    // Written as a negated comparison so that NaN ends up here too, along with zero, negative and
    // non-numeric arguments.
    if (!(value > 0)) return 0;
    // Converting a double beyond the range of uint32_t is undefined, so large values are capped
    // first: 5e9 gives UINT32_MAX, while 12.7 is cut to 12 below.
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// The returned 2 tells Lua how many results to take; callers pass it on as their own return value.
int PushPair(lua_State* L, float a, float b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}

CCameraBehaviourRTS& Rts() { return GetStrategyCamera(); }
// The getters use this one, so that asking for a value leaves the player's input state alone.
CCameraBehaviourRTS::SState& RtsState() { return GetStrategyCamera().State(); }
// The strategy camera's input state is reset before most of its setters.
CCameraBehaviourRTS::SState& ResetRts() {
    // The reset comes before the caller writes its field, so the script's value is the last one
    // written.
    Rts().ResetInputState();
    return RtsState();
}

// Pushes no result, so a script that uses the return value gets nil.
int DoNothing(lua_State*) { return 0; }

// Declares the function so that the binding can take its address, registers it, then opens the
// definition whose body follows the macro. The C++ name is also the name scripts call, so renaming
// a function here changes the script interface.
#define CAMERA_FUNCTION(name) \
    int name(lua_State* L);   \
    ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", #name, &name); \
    int name([[maybe_unused]] lua_State* L)

// Cutscenes.

CAMERA_FUNCTION(StartCutscene) {
    // Takes any number of cutscene names. The count is fixed before the first start, and arguments
    // that are not strings are skipped.
    const int count = lua_gettop(L);
    // Each start calls back into the scripts: past the call's deadline the
    // rest are left and the script is stopped.
    for (int i = 1; i <= count && !EScr::IsScriptCallPastDeadline(L); ++i) {
        if (lua_type(L, i) == LUA_TSTRING) GetCutsceneManager()->StartCutscene(Tw::CStr(lua_tostring(L, i)));
    }
    EScr::StopScriptPastDeadline(L);
    return 0;
}

CAMERA_FUNCTION(StartAllCutsceneAndExit) {
    GetCutsceneManager()->StartAllCutscenes();
    return 0;
}

CAMERA_FUNCTION(IsValidCutscene) {
    const char* name = Text(L, 1);
    // The empty name is ruled out first, so a missing or non-string argument answers false without
    // a lookup.
    lua_pushboolean(L, name[0] != '\0' && GetCutsceneManager()->FindCutscene(Tw::CStr(name)) != nullptr);
    return 1;
}

CAMERA_FUNCTION(CancelCutscene) {
    if (GetCutsceneManager()->IsPlaying()) GetCutsceneManager()->Cancel();
    return 0;
}

CAMERA_FUNCTION(ActivateAutoRecordCutscene) {
    GetCutsceneManager()->ActivateAutoRecord();
    return 0;
}

CAMERA_FUNCTION(SaveAutoRecordCutscene) {
    const char* folder = Text(L, 1);
    // A missing folder is passed over silently; a refused one below leaves a line in the log.
    if (folder[0] == '\0') return 0;
    // A map's script is outside input: it may save the recording only into a
    // folder below the working folder, never by an absolute path, a drive or "..".
    if (!Tw::IsContainedRelativePath(folder)) {
        Tw::LogPrintf("Camera.SaveAutoRecordCutscene: the folder \"%s\" is not below the working folder; nothing saved.\n",
                      folder);
        return 0;
    }
    GetCutsceneManager()->SaveAutoRecord(Tw::CStr(folder));
    return 0;
}

// Reading follows another rule than saving, so a folder that SaveAutoRecordCutscene accepts is not
// necessarily one that can be read from here.
CAMERA_FUNCTION(LoadAndPlayAutoRecordCutscene) {
    const char* folder = Text(L, 1);
    if (folder[0] == '\0') return 0;
    // A map's script reads a recording from the data (a path below the data
    // folders, as the file system finds it) or from its own map folder,
    // nowhere else on the disk.
    if (!IsScriptReadableFolder(folder)) {
        Tw::LogPrintf("Camera.LoadAndPlayAutoRecordCutscene: the folder \"%s\" is neither in the data nor below the "
                      "map's folder; nothing read.\n",
                      folder);
        return 0;
    }
    GetCutsceneManager()->LoadAndPlayAutoRecord(Tw::CStr(folder), true);
    return 0;
}

// The manager.

CAMERA_FUNCTION(SwitchCameraBehaviour) {
    // Checks the slot number as well as the blend. A missing blend reads as 0 and cuts at once:
    // SwitchCameraBehaviour(2) jumps, while SwitchCameraBehaviour(2, 0.3) blends.
    if (!FiniteNumbers(L, 2)) return 0;
    if (CCameraManager* manager = GetCameraManager()) manager->SwitchBehaviour(Integer(L, 1), Number(L, 2));
    return 0;
}

CAMERA_FUNCTION(GetCameraBehaviour) {
    CCameraManager* manager = GetCameraManager();
    // Without a manager the answer is 0, the same as for the strategy camera.
    lua_pushnumber(L, manager != nullptr ? manager->GetActiveBehaviour() : 0);
    return 1;
}

CAMERA_FUNCTION(GetScreenCoord) {
    float sx = 0, sy = 0;
    CCameraManager* manager = GetCameraManager();
    // The order matters: the manager must exist and the numbers must be finite before the
    // projection is tried. Each failure gives the script (0, 0), which it cannot tell from a point
    // that really falls on that pixel.
    if (manager == nullptr || !FiniteNumbers(L, 3) ||
        !manager->WorldToScreen(Number(L, 1), Number(L, 2), Number(L, 3), sx, sy)) {
        sx = sy = 0;
    }
    return PushPair(L, sx, sy);
}

// The strategy camera.

CAMERA_FUNCTION(RTS_SetLookAtPosition) {
    // Checked before ResetRts, so a refused call leaves the input state untouched as well. The
    // height stays as it is; RTS_SetLookAtZ sets it.
    if (!FiniteNumbers(L, 2)) return 0;
    CCameraBehaviourRTS::SState& s = ResetRts();
    s.LookAt[0] = Number(L, 1);
    s.LookAt[1] = Number(L, 2);
    return 0;
}

CAMERA_FUNCTION(RTS_GetLookAtPosition) { return PushPair(L, RtsState().LookAt[0], RtsState().LookAt[1]); }

CAMERA_FUNCTION(RTS_SetLookAtZ) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().LookAt[2] = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetScrollSpeed) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().ScrollSpeed = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetScrollSpeed) {
    lua_pushnumber(L, RtsState().ScrollSpeed);
    return 1;
}

// Stored as a whole number, which cannot be NaN or infinite, so there is no finite check.
CAMERA_FUNCTION(RTS_SetBorderScrollSize) {
    ResetRts().ScrollBorderSize = Integer(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetBorderScrollSize) {
    lua_pushnumber(L, RtsState().ScrollBorderSize);
    return 1;
}

CAMERA_FUNCTION(RTS_SetUpdateZMode) {
    ResetRts().UpdateZMode = Integer(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetZoomSpeed) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().ZoomStateSpeed = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetZoomWheelSpeed) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().ZoomStateWheelSpeed = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetZoomWheelSpeed) {
    lua_pushnumber(L, RtsState().ZoomStateWheelSpeed);
    return 1;
}

CAMERA_FUNCTION(RTS_GetZoomFactor) {
    lua_pushnumber(L, RtsState().ZoomFactor);
    return 1;
}

CAMERA_FUNCTION(RTS_SetZoomFactor) {
    if (!FiniteNumbers(L, 1)) return 0;
    // Writes the field directly and not through the behaviour's SetZoomFactor, which clamps: a 5
    // is stored as 5 here, where SetZoomFactor would make it 1 with a maximum of 1.
    ResetRts().ZoomFactor = Number(L, 1);
    return 0;
}

// The new limit is compared neither with the minimum nor with the current factor, so a script may
// set the three in any order.
CAMERA_FUNCTION(RTS_SetZoomFactorMax) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().ZoomFactorMax = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetZoomFactorMax) {
    lua_pushnumber(L, RtsState().ZoomFactorMax);
    return 1;
}

CAMERA_FUNCTION(RTS_SetZoomFactorMin) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().ZoomFactorMin = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetZoomFactorMin) {
    lua_pushnumber(L, RtsState().ZoomFactorMin);
    return 1;
}

CAMERA_FUNCTION(RTS_SetZoomAngle) {
    if (!FiniteNumbers(L, 1)) return 0;
    // Uses the behaviour's own setter, so nothing is reset on this side.
    Rts().SetZoomAngle(Number(L, 1));
    return 0;
}

CAMERA_FUNCTION(RTS_SetZoomDistance) {
    if (!FiniteNumbers(L, 1)) return 0;
    // Together with the zoom angle this decides the eye's height: 4000 at 30 degrees puts it 2000
    // above the look-at point.
    ResetRts().Distance = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetZoomDistance) {
    lua_pushnumber(L, RtsState().Distance);
    return 1;
}

CAMERA_FUNCTION(RTS_SetOverwriteSurfaceHeight) {
    ResetRts().OverwriteSurfaceHeight = Flag(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetRotationSpeed) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().RotationSpeedKeyboard = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetRotationAngle) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().RotationAngle = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_GetRotationAngle) {
    lua_pushnumber(L, RtsState().RotationAngle);
    return 1;
}

CAMERA_FUNCTION(RTS_SetFOV) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().FOV = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_FollowEntity) {
    // A missing, negative or non-numeric argument stores the id 0.
    ResetRts().EntityID = EntityId(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetRestriction) {
    if (!FiniteNumbers(L, 1)) return 0;
    // The flag is fixed to true, so this function can set or change a restriction but not lift it;
    // the manager's Reset clears it.
    Rts().SetRestriction(true, Number(L, 1));
    return 0;
}

// The map mode's angle, distance and field of view have fields of their own, so setting them
// leaves the values of the normal view as they are.
CAMERA_FUNCTION(RTS_SetMapModeZoomAngle) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().MapModeZoomAngle = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetMapModeZoomDistance) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().MapModeZoomDistance = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_SetMapModeFOV) {
    if (!FiniteNumbers(L, 1)) return 0;
    ResetRts().MapModeFOV = Number(L, 1);
    return 0;
}

CAMERA_FUNCTION(RTS_ToggleMapMode) {
    Rts().ToggleMapMode();
    return 0;
}

CAMERA_FUNCTION(RTS_EnableMapMode) {
    Rts().EnableMapMode(Flag(L, 1));
    return 0;
}

CAMERA_FUNCTION(RTS_IsTopViewActive) {
    // What scripts know as the top view is the map mode of the strategy camera.
    lua_pushboolean(L, RtsState().IsMapModeActive);
    return 1;
}

// Ends a drag; movement is stopped separately by RTS_ResetKeyboardMovement.
CAMERA_FUNCTION(RTS_StopScrolling) {
    Rts().StopDrag();
    return 0;
}

CAMERA_FUNCTION(RTS_ResetKeyboardMovement) {
    Rts().StopMovement();
    return 0;
}

CAMERA_FUNCTION(RTS_SetRenderParams) {
    // All five are checked before the one call, so a bad value cannot leave the set half changed.
    if (!FiniteNumbers(L, 5)) return 0;
    Rts().SetRenderParams(Number(L, 1), Number(L, 2), Number(L, 3), Number(L, 4), Number(L, 5));
    return 0;
}

// The close-up camera.

CAMERA_FUNCTION(CloseUp_SetEntityID) {
    // Needs no finite check, because EntityId turns NaN into 0 and caps infinity.
    GetCloseUpCamera().SetEntity(EntityId(L, 1));
    return 0;
}

CAMERA_FUNCTION(CloseUp_SetDistance) {
    if (!FiniteNumbers(L, 1)) return 0;
    GetCloseUpCamera().SetDistance(Number(L, 1));
    return 0;
}

CAMERA_FUNCTION(CloseUp_SetDistanceMinMax) {
    if (!FiniteNumbers(L, 2)) return 0;
    GetCloseUpCamera().SetDistanceRange(Number(L, 1), Number(L, 2));
    return 0;
}

CAMERA_FUNCTION(CloseUp_SetRevertBehindSettler) {
    GetCloseUpCamera().SetRevertBehindSettler(Flag(L, 1));
    return 0;
}

CAMERA_FUNCTION(CloseUp_GetLastLookAtPosition) {
    // Start values, so that the script gets two proper numbers even if the camera leaves them
    // unwritten.
    float x = 0, y = 0;
    GetCloseUpCamera().GetLastLookAt(x, y);
    return PushPair(L, x, y);
}

// The free-view camera.

CAMERA_FUNCTION(FreeView_SetInverted) {
    GetFreeViewCamera().SetInverted(Flag(L, 1));
    return 0;
}

CAMERA_FUNCTION(FreeView_SetPosition) {
    if (!FiniteNumbers(L, 2)) return 0;
    // Only x and y come from the script; no height is passed on.
    GetFreeViewCamera().SetGroundPosition(Number(L, 1), Number(L, 2));
    return 0;
}

CAMERA_FUNCTION(FreeView_GetPosition) {
    float x = 0, y = 0;
    GetFreeViewCamera().GetPosition(x, y);
    return PushPair(L, x, y);
}

// The throne-room camera.

CAMERA_FUNCTION(ThroneRoom_SetInverted) {
    GetThroneRoomCamera().SetInverted(Flag(L, 1));
    return 0;
}

CAMERA_FUNCTION(ThroneRoom_SetPosition) {
    if (!FiniteNumbers(L, 3)) return 0;
    GetThroneRoomCamera().SetPosition(Number(L, 1), Number(L, 2), Number(L, 3));
    return 0;
}

CAMERA_FUNCTION(ThroneRoom_SetPitchAndYaw) {
    if (!FiniteNumbers(L, 2)) return 0;
    GetThroneRoomCamera().SetPitchAndYaw(Number(L, 1), Number(L, 2));
    return 0;
}

CAMERA_FUNCTION(ThroneRoom_SetLookAt) {
    if (!FiniteNumbers(L, 3)) return 0;
    GetThroneRoomCamera().SetLookAt(Number(L, 1), Number(L, 2), Number(L, 3));
    return 0;
}

// Returns x and y only, although ThroneRoom_SetPosition takes three numbers, so a script that
// wants to return to a place has to remember the height itself.
CAMERA_FUNCTION(ThroneRoom_GetPosition) {
    float x = 0, y = 0;
    GetThroneRoomCamera().GetPosition(x, y);
    return PushPair(L, x, y);
}

CAMERA_FUNCTION(ThroneRoom_SetFOV) {
    if (!FiniteNumbers(L, 1)) return 0;
    GetThroneRoomCamera().SetFieldOfView(Number(L, 1));
    return 0;
}

// The cutscene camera.

CAMERA_FUNCTION(Cutscene_SetFarClipPlane) {
    if (!FiniteNumbers(L, 1)) return 0;
    // Changes the cutscene camera alone; the other cameras' far planes are not touched.
    GetCutsceneCamera().SetFarClipPlane(Number(L, 1));
    return 0;
}

CAMERA_FUNCTION(Cutscene_OverwriteDecalBias) {
    if (!FiniteNumbers(L, 1)) return 0;
    GetCutsceneCamera().SetDecalBiasOverride(Number(L, 1));
    return 0;
}

// Camera flights are gone: scripts that still call these keep running.

ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", "FlyToLookAt", &DoNothing);
// The names have to stay in the table, since calling a missing field is an error in Lua and would
// end the script.
ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", "ZoomSetAngleFlight", &DoNothing);
ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", "ZoomSetDistanceFlight", &DoNothing);
ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", "InitCameraFlight", &DoNothing);
ESCR_SCRIPT_BINDING(GetCameraScriptBindingList, "Camera", "StopCameraFlight", &DoNothing);

// Two debugging entries of the logic's table that do nothing either.
ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", "DebugLeakMemory", &DoNothing);
// This entry and the one above go into two different registries, and neither into the camera list,
// because they extend the "Logic" table.
ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", "ForceDesync", &DoNothing);

#undef CAMERA_FUNCTION

}  // namespace

}  // namespace ECam
