#pragma once
// The script state the camera is attached to: the strategy camera's zoom
// callback and border-scroll factor call its global functions.

#include "TwLib/Strings/Str.h"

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
// The zoom callback runs like a trigger: a failure is reported, and once a
// script limit stops it, it is switched off until this (or a new state)
// switches it on again.
void SwitchOnScriptCallbacks();

// The folder of the map whose scripts run (empty: none); the scripts may
// read cutscene files below it (Camera.LoadAndPlayAutoRecordCutscene).
void SetScriptMapFolder(const Tw::CStr& folder);
const Tw::CStr& GetScriptMapFolder();
// True for a folder the scripts may read from: a relative path that stays
// below the data folders (read through the file system), or a disk path
// below the map's folder (the folder itself included).
bool IsScriptReadableFolder(const char* folder);

// "GameCallback_Camera_GetBorderscrollFactor"(1) in the attached state; 0
// without a state, without the function, on a failed call and for a result
// that is no finite number.
float GetBorderScrollFactor();

}  // namespace ECam
