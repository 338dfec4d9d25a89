#pragma once
// EScr::CScriptTrigger: one script trigger: the names of a condition and an
// action function (kept as function references), the event type it waits
// for, whether it is switched on or marked for deletion, and the parameters
// passed to each function.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Script/References/LuaFuncRef.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Core/ValueTypes.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CMemberTable;
class ISerializer;
}  // namespace Tw

namespace EScr {

// Parameters one function of a trigger takes; further values of a script's
// parameter table are left out.
constexpr uint32_t kMaxTriggerParameters = 256;

enum ETriggerParameterType : int32_t {
    TriggerParameterNone = 0,
    TriggerParameterNumber = 1,
    TriggerParameterString = 2,
};

struct STriggerParameter {
    double Value = 0.0;   // "Value"
    Tw::CStr String;      // "String"
    int32_t Type = TriggerParameterNone;  // "Type"; any other value counts as none

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static Tw::CMemberTable& MemberTable();
};

// The next unique number of a per-state trigger system, stored as the
// foundation's unique number ("UniqueID").
struct CUniqueTriggerID : Tw::CUniqueID {
    void Serialize(Tw::ISerializer* serializer, uint32_t version) { Tw::CUniqueID::Serialize(serializer, version); }
};

class CScriptTrigger final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x772113A3u;

    // As the class factory makes it: unbound references with empty names,
    // event type 0, switched off, not marked, unique number 1.
    CScriptTrigger();
    CScriptTrigger(CLuaState* state, int32_t eventType, const char* condition, const char* action, bool on);
    CScriptTrigger(const CScriptTrigger&) = delete;
    CScriptTrigger& operator=(const CScriptTrigger&) = delete;
    ~CScriptTrigger() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    // The members, then "ConditionParameters" and "ActionParameters".
    // Reading refuses more than kMaxTriggerParameters per list.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    static Tw::CMemberTable& MemberTable();

    // Binds both references to the state.
    void BindToState(CLuaState* state);
    // Calls the function with the parameters: true when it returned 1 or
    // true; a failed or missing function gives false.
    bool CallCondition();
    bool CallAction();
    bool HasCondition() { return m_ConditionFunc.IsValid(); }
    bool HasAction() { return m_ActionFunc.IsValid(); }

    CLuaFuncRefGlobal& GetConditionFunc() { return m_ConditionFunc; }
    CLuaFuncRefGlobal& GetActionFunc() { return m_ActionFunc; }
    int32_t GetEventType() const { return m_EventType; }
    bool IsSwitchedOn() const { return m_Switch; }
    void SetSwitch(bool on) { m_Switch = on; }
    bool IsMarkedForDeletion() const { return m_MarkedForDeletion; }
    void MarkForDeletion() { m_MarkedForDeletion = true; }
    uint32_t GetUniqueID() const { return m_UniqueID; }
    void SetUniqueID(uint32_t id) { m_UniqueID = id; }
    std::vector<STriggerParameter>& GetConditionParameters() { return m_ConditionParameters; }
    std::vector<STriggerParameter>& GetActionParameters() { return m_ActionParameters; }

    // Kept by the per-state system: calls of this trigger under way (a
    // running trigger is never destroyed), and whether its number stands in
    // its event's list (or in a dispatch's working list).
    uint32_t m_Running = 0;
    bool m_Listed = false;
    // Bytes of the trigger charged to its state's host memory limit.
    size_t m_HostBytes = 0;

private:
    CLuaFuncRefGlobal m_ConditionFunc;  // "ConditionFunc"
    CLuaFuncRefGlobal m_ActionFunc;     // "ActionFunc"
    int32_t m_EventType = 0;            // "EventType"
    bool m_Switch = false;              // "Switch"
    bool m_MarkedForDeletion = false;   // "MarkedForDeletion"
    uint32_t m_UniqueID = 1;            // from the map key
    std::vector<STriggerParameter> m_ConditionParameters;
    std::vector<STriggerParameter> m_ActionParameters;
};

}  // namespace EScr
