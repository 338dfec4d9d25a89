// The quest functions of the global script state's "Logic" table.  They
// read the game logic's quest loader; without a loader (no map yet) the
// functions that answer a table answer an empty one,
// Quest_GetQuestNumberOfBehaviors answers 0 and the others nothing.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Quests/QuestLoader.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Bindings/TableBuilder.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

const CQuestLoader* ScriptQuestLoader() {
    const CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetQuestLoader() : nullptr;
}

// The quest named by the first argument; null when there is none.
const CQuest* ScriptQuestArgument(EScr::CLuaState* state) {
    const CQuestLoader* loader = ScriptQuestLoader();
    if (loader == nullptr || !state->IsString(1)) return nullptr;
    Tw::CStr name;
    state->ToCStr(1, name);
    return loader->FindQuest(name);
}

// The behavior at the 0-based index of the second argument; null when the
// index is not below the number of behaviors (negative ones included).
const CQuestBehavior* ScriptQuestBehaviorArgument(EScr::CLuaState* state) {
    const CQuest* quest = ScriptQuestArgument(state);
    if (quest == nullptr) return nullptr;
    const int32_t index = state->ToInteger(2);
    if (index < 0 || static_cast<size_t>(index) >= quest->Behaviors.size()) return nullptr;
    return &quest->Behaviors[static_cast<size_t>(index)];
}

// Quest_GetQuestNames(): every quest name in name order.
int QuestGetQuestNamesScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    EScr::CTableCreator table;
    table.CreateTable(state);
    if (const CQuestLoader* loader = ScriptQuestLoader()) {
        for (const auto& entry : loader->GetQuests()) {
            state->PushString(entry.first);
            table.Append();
        }
    }
    return 1;
}

// Quest_GetQuestParamter(name): giver, receiver, hidden, time and the four
// texts; nothing for an unknown quest.
int QuestGetQuestParamterScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CQuest* quest = ScriptQuestArgument(state);
    if (quest == nullptr || !state->EnsureStack(8)) return 0;
    state->PushInteger(quest->QuestGiver);
    state->PushInteger(quest->QuestReceiver);
    state->PushBoolean(quest->QuestHidden ? 1u : 0u);
    state->PushInteger(quest->QuestTime);
    state->PushString(quest->Description);
    state->PushString(quest->StartMessage);
    state->PushString(quest->FailureMessage);
    state->PushString(quest->SuccessMessage);
    return 8;
}

// Quest_GetQuestNumberOfBehaviors(name): 0 for an unknown quest.
int QuestGetQuestNumberOfBehaviorsScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CQuest* quest = ScriptQuestArgument(state);
    state->PushInteger(quest != nullptr ? static_cast<int32_t>(quest->Behaviors.size()) : 0);
    return 1;
}

// Quest_GetQuestBehaviorName(name, index): nothing for an unknown quest or
// index.
int QuestGetQuestBehaviorNameScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CQuestBehavior* behavior = ScriptQuestBehaviorArgument(state);
    if (behavior == nullptr) return 0;
    state->PushString(behavior->BehaviorName);
    return 1;
}

// Quest_GetQuestBehaviorParameter(name, index): the parameters in order; an
// empty table for an unknown quest or index.
int QuestGetQuestBehaviorParameterScript(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    EScr::CLuaState* state = EScr::CLuaState::From(L);
    const CQuestBehavior* behavior = ScriptQuestBehaviorArgument(state);
    EScr::CTableCreator table;
    table.CreateTable(state);
    if (behavior != nullptr) {
        for (const Tw::CStr& parameter : behavior->Parameters) {
            state->PushString(parameter);
            table.Append();
        }
    }
    return 1;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "Quest_GetQuestNames", QuestGetQuestNamesScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "Quest_GetQuestParamter",
                    QuestGetQuestParamterScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "Quest_GetQuestNumberOfBehaviors",
                    QuestGetQuestNumberOfBehaviorsScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "Quest_GetQuestBehaviorName",
                    QuestGetQuestBehaviorNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "Quest_GetQuestBehaviorParameter",
                    QuestGetQuestBehaviorParameterScript);

}  // namespace

}  // namespace EGL
