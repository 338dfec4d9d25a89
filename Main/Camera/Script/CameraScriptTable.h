#pragma once
// The "Camera" script table: the functions map scripts and the editor's
// scripts use to switch and steer the cameras and to play cutscenes.
// SetScriptState registers it into the state it attaches.

#include "Script/Bindings/ScriptBinding.h"

namespace ECam {

// The table's binding list (every node under "Camera").
EScr::TScriptBindingList& GetCameraScriptBindingList();

}  // namespace ECam
