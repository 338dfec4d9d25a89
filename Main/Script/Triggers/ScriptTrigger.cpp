/*
 * Defines how a trigger is stored and how its two functions are called. Member tables store the
 * fixed members, then each parameter list follows as a collection of blocks, by the same code for
 * reading and writing. A call pushes its list onto the Lua stack and passes the number pushed to
 * the function reference, whose integer result decides the answer. Both references need a state,
 * from the constructor or BindToState; without one each call answers false.
 */
#include "Script/Triggers/ScriptTrigger.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EScr {

TW_REGISTER_CLASS(CScriptTrigger, CScriptTrigger::kClassId);

namespace {

// Serializes one parameter list as a collection of blocks.
void SerializeTriggerParameters(Tw::ISerializer* serializer, std::vector<STriggerParameter>& list,
                                const char* collection, const char* block) {
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), 0);
    if (serializer->IsReading()) {
        // Checked before the list is sized, so that a damaged count cannot claim memory: 257 is
        // refused outright, and 200 is refused when only 150 input bytes are left.
        if (count > kMaxTriggerParameters || count > serializer->GetInputBytesLeft()) {
            Tw::ThrowFormattedError("A trigger with %u parameters in \"%s\", at most %u are allowed", count,
                                    collection, kMaxTriggerParameters);
        }
        // Old entries are replaced by default ones, which the loop below then fills; when writing,
        // the same loop stores the entries as they are.
        list.assign(count, STriggerParameter());
    }
    for (STriggerParameter& parameter : list) {
        const uint32_t version = serializer->BeginOfBlock(block, 1, 1, 0);
        parameter.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// Pushes the parameters of a call onto the state's stack; the number pushed.
int PushTriggerParameters(CLuaState* state, const std::vector<STriggerParameter>& parameters) {
    // Counted here because an entry of type none pushes nothing: number, none, string gives 2, and
    // the function gets the string as its second argument.
    int pushed = 0;
    for (const STriggerParameter& parameter : parameters) {
        if (parameter.Type == TriggerParameterNumber) {
            state->PushNumber(parameter.Value);
        } else if (parameter.Type == TriggerParameterString) {
            state->PushString(parameter.String);
        } else {
            continue;
        }
        ++pushed;
    }
    return pushed;
}

bool CallTriggerFunction(CLuaFuncRefGlobal& function, const std::vector<STriggerParameter>& parameters) {
    CLuaState* state = function.GetLuaState();
    if (state == nullptr || !function.IsValid()) return false;
    // Lua does not grow its stack on a push, so room is made before the first one: 256 parameters
    // ask for 260 slots.
    if (!state->EnsureStack(static_cast<int>(parameters.size()) + 4)) return false;
    // Only the result 1 counts as true; 0, 2 or any other number gives false.
    return function.CallForInt(PushTriggerParameters(state, parameters)) == 1;
}

}  // namespace

Tw::CMemberTable& STriggerParameter::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindDouble, "Value", TW_MEMBER_OFFSET(STriggerParameter, Value),
                                 sizeof(double), 0, 0, nullptr);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(STriggerParameter, String), "String", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(STriggerParameter, Type), "Type", 0);
    });
    return table;
}

void STriggerParameter::Serialize(Tw::ISerializer* serializer, uint32_t) { MemberTable().Serialize(serializer, this); }

CScriptTrigger::CScriptTrigger() = default;

// The parameter lists start empty and the unique number stays 1 until the per-state system fills
// them in.
CScriptTrigger::CScriptTrigger(CLuaState* state, int32_t eventType, const char* condition, const char* action,
                               bool on)
    : m_ConditionFunc(state, condition), m_ActionFunc(state, action), m_EventType(eventType), m_Switch(on) {}

CScriptTrigger::~CScriptTrigger() = default;

// The unique number is left out because the per-state system stores it as the map key and sets it
// again after loading. The running count, the listed flag and the charged bytes describe the live
// process and are not stored either.
Tw::CMemberTable& CScriptTrigger::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescMemberObject<CLuaFuncRefGlobal>(b.Next(), TW_MEMBER_OFFSET(CScriptTrigger, m_ConditionFunc),
                                                          "ConditionFunc", 0);
        Tw::InitMemberDescMemberObject<CLuaFuncRefGlobal>(b.Next(), TW_MEMBER_OFFSET(CScriptTrigger, m_ActionFunc),
                                                          "ActionFunc", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CScriptTrigger, m_EventType), "EventType", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CScriptTrigger, m_Switch), "Switch", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CScriptTrigger, m_MarkedForDeletion), "MarkedForDeletion",
                               0);
    });
    return table;
}

void CScriptTrigger::Serialize(Tw::ISerializer* serializer, uint32_t) {
    MemberTable().Serialize(serializer, this);
    SerializeTriggerParameters(serializer, m_ConditionParameters, "ConditionParameters", "ConditionParameter");
    SerializeTriggerParameters(serializer, m_ActionParameters, "ActionParameters", "ActionParameter");
}

// Null unbinds both references, as happens when the state is closed.
void CScriptTrigger::BindToState(CLuaState* state) {
    m_ConditionFunc.SetLuaState(state);
    m_ActionFunc.SetLuaState(state);
}

// A missing condition answers false here although a dispatch treats it as holding, so the dispatch
// asks HasCondition first.
bool CScriptTrigger::CallCondition() { return CallTriggerFunction(m_ConditionFunc, m_ConditionParameters); }

// True makes the dispatch delete the trigger; false leaves it waiting for the next event, unless a
// script limit stopped the call.
bool CScriptTrigger::CallAction() { return CallTriggerFunction(m_ActionFunc, m_ActionParameters); }

}  // namespace EScr
