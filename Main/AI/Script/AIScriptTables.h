#pragma once
// The script tables through which map scripts steer the computer players:
// "AICore" (42 functions: players, claims, area definitions, armies and
// their units, attack plans, facts), "AITerritory" (4 functions over the
// AI's territory map) and the numbers of "EndConditions".  The AI core
// registers them into the script state it is given.
//
// Player numbers outside 1 to 8 and army numbers outside 0 to 31 name no AI
// player and no army: the functions then answer as for a missing AI player.

#include <cstddef>

#include "Script/Bindings/ScriptBinding.h"

namespace EAI {

// The tables' nodes; registration walks each list in the table's order.
EScr::TScriptBindingList& GetAICoreScriptBindingList();
EScr::TScriptBindingList& GetAITerritoryScriptBindingList();

struct SScriptNumber {
    const char* Name;
    int Value;
};
// "PrimaryTarget" 1 to "CantReach" 9: why an attack ended.
extern const SScriptNumber kEndConditions[9];

// "AITerritory", then "AICore", then "EndConditions"; nothing without a state.
void RegisterAIScriptTables(EScr::CLuaState* state);

}  // namespace EAI
