#pragma once
// The "MapEditor" script table of the map world's script state, the menu
// of script functions that scripts register, and the camera types whose
// "MapEditorCallback_" functions set up camera and lighting.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Platform/Win/Ui/Types.h"

namespace EScr {
class CLuaState;
}
namespace Tw {
class ITextSet;
}

namespace Editor {

using Platform::Win::HWND;
using Platform::Win::LPARAM;
using Platform::Win::RECT;
using Platform::Win::UINT;
using Platform::Win::WPARAM;

// Registers the table into the state (and keeps the state for the menu);
// null forgets the state and the registered functions.
void RegisterEditorScriptTable(EScr::CLuaState* state);
// The text set GetStringTableText reads (null: none, empty texts).
void SetEditorTextSet(const Tw::ITextSet* texts);
// The camera-type callbacks, the script menu's functions and the cameras'
// callbacks run like triggers: a failure is reported, and one a script
// limit stopped is switched off.  A new map switches them on again.
void SwitchOnScriptCallbacks();

// The registered script functions by command number (5, 6, 7 ...).
const std::map<uint32_t, std::string>& GetScriptFunctionMenu();
// Shows the menu at the cursor and calls the chosen function; answers the
// chosen command, 0 when none.
uint32_t ShowScriptFunctionMenu(HWND owner);

// "(%.4d.%.2d.%.2d) (%.2d'%.2d''%.2d)".
std::string FormatSystemTimeDate(int year, int month, int day, int hour, int minute, int second);

enum ECameraType : int32_t {
    CameraTypeNormal = 0,
    CameraTypeInGame = 1,
    CameraTypeTopView = 2,
};

// Stores the type and runs its callbacks: camera init, lighting init (each
// when it exists), the strategy camera's zoom callback name, then
// "MapEditorCallback_SettingChange" (when it exists).  Other types do
// nothing.
void SelectCameraType(int32_t type);
int32_t GetCameraType();

}  // namespace Editor
