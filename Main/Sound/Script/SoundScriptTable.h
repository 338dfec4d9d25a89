#pragma once
// The "Sound" script table: 45 functions through which scripts play effects
// and speech, steer the music and read and set the volumes.  The sound
// object registers it into the script state it is given.

#include "Script/Bindings/ScriptBinding.h"

namespace ESnd {

// The table's nodes; registration walks them in the table's order.
EScr::TScriptBindingList& GetSoundScriptBindingList();
void RegisterSoundScriptTable(EScr::CLuaState* state);

}  // namespace ESnd
