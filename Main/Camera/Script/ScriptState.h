#pragma once
// The script state the camera is attached to: the strategy camera's zoom
// callback and border-scroll factor call its global functions.

namespace EScr {
class CLuaState;
}

namespace ECam {

// Replaces the attached state (null: none): registers the "Camera" table
// into it and installs the zoom callback, which calls
// "GameCallback_Camera_CalculateZoom" by default.
void SetScriptState(EScr::CLuaState* state);
void ResetScriptState();
EScr::CLuaState* GetScriptState();
// The global function the zoom callback calls; empty for none.
void SetZoomCallbackName(const char* name);

// "GameCallback_Camera_GetBorderscrollFactor"(1) in the attached state; 0
// without a state, without the function, on a failed call and for a result
// that is no finite number.
float GetBorderScrollFactor();

}  // namespace ECam
