#pragma once
// The display's binding list: every script function of the table "Display"
// declares its node onto it; the display object registers the list into
// the editor's state under "Display".

#include "Script/Bindings/ScriptBinding.h"

namespace ED {

inline constexpr const char* kDisplayScriptTable = "Display";

EScr::TScriptBindingList& GetDisplayScriptBindingList();

}  // namespace ED

#define ED_DISPLAY_SCRIPT_FUNCTION(name, function) \
    ESCR_SCRIPT_BINDING(::ED::GetDisplayScriptBindingList, ::ED::kDisplayScriptTable, name, function)
