/*
 * Keeps the process-wide trigger system and passes each posted event to the per-state systems in
 * creation order. An "Event" function becomes a record that lasts as long as the process; the
 * instance also lists the records it uses, to register them in states it serves later. PostEvent
 * sets the current event through a scope object, and accessors called by the running triggers read
 * it from there. The dispatch depth and a call allowance shared by nested dispatches limit how far
 * triggers can go on raising events.
 */
#include "Script/Triggers/ScriptTriggerSystem.h"

#include <deque>
#include <string>

#include "TwLib/Log/LogWriter.h"

namespace EScr {

// A function of the table "Event".  The records live as long as the process:
// the closures in a state outlive the trigger system that registered them.
struct SEventFunctionRecord {
    std::string Name;
    // One of the two pointers is set and the other is null; which one decides the Lua function
    // that is registered.
    TEventAccessor Accessor = nullptr;
    TEventCommand Command = nullptr;
};

namespace {

CScriptTriggerSystem* g_ScriptTriggerSystem = nullptr;

// A deque keeps its elements in place when one is added at the end. Closures hold pointers to the
// records, which a growing vector would move.
std::deque<SEventFunctionRecord>& EventFunctionRecords() {
    static std::deque<SEventFunctionRecord> records;
    return records;
}

const SEventFunctionRecord* FindOrAddEventFunction(const char* name, TEventAccessor accessor, TEventCommand command) {
    std::deque<SEventFunctionRecord>& records = EventFunctionRecords();
    for (const SEventFunctionRecord& record : records) {
        // A known name with a different function gets a record of its own, so closures registered
        // earlier keep the function they were made with.
        if (record.Name == name && record.Accessor == accessor && record.Command == command) return &record;
    }
    records.push_back({name, accessor, command});
    return &records.back();
}

// An accessor of "Event": the value of the event being dispatched, 0
// outside a dispatch.  Its arguments are not read.
int EventAccessorFunction(lua_State* L) {
    const auto* record = static_cast<const SEventFunctionRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    int32_t value = 0;
    // Looked up at each call, since the closure may outlive the instance; the script then reads 0.
    const CScriptTriggerSystem* system = GetScriptTriggerSystem();
    Tw::CEvent* event = system != nullptr ? system->GetCurrentEvent() : nullptr;
    if (record != nullptr && record->Accessor != nullptr && event != nullptr) value = record->Accessor(event);
    CLuaState::From(L)->PushInteger(value);
    return 1;
}

// A command of "Event": the given function with a null context and the
// first argument as an integer; no result.
int EventCommandFunction(lua_State* L) {
    const auto* record = static_cast<const SEventFunctionRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (record != nullptr && record->Command != nullptr) record->Command(nullptr, CLuaState::From(L)->ToInteger(1));
    return 0;
}

void RegisterEventFunctionRecord(CLuaState* state, const SEventFunctionRecord& record) {
    if (state == nullptr) return;
    // The record travels as the closure's first upvalue, where both Lua functions expect it.
    state->RegisterFunctionWithUpvalue("Event", record.Name.c_str(),
                                       record.Accessor != nullptr ? EventAccessorFunction : EventCommandFunction,
                                       const_cast<SEventFunctionRecord*>(&record));
}

// Sets the current event for a dispatch and puts the outer one back after
// it, so that a trigger that raised a nested event still reads its own.
class CCurrentEventScope {
public:
    // The outer event is saved in the initializer list, before the body overwrites the slot it is
    // read from.
    CCurrentEventScope(Tw::CEvent*& current, void*& second, Tw::CEvent* event, uint32_t& depth)
        : m_Current(current), m_Second(second), m_Outer(current), m_Depth(depth) {
        m_Current = event;
        m_Second = nullptr;
        ++m_Depth;
    }
    CCurrentEventScope(const CCurrentEventScope&) = delete;
    CCurrentEventScope& operator=(const CCurrentEventScope&) = delete;
    // Runs on every way out of a dispatch, an exception included, so the depth and the outer event
    // do not stay wrong.
    ~CCurrentEventScope() {
        --m_Depth;
        m_Current = m_Outer;
        m_Second = nullptr;
    }

private:
    Tw::CEvent*& m_Current;
    void*& m_Second;
    Tw::CEvent* m_Outer;
    uint32_t& m_Depth;
};

}  // namespace

CScriptTriggerSystem* CreateScriptTriggerSystem(CLuaState* global, CLuaState* local) {
    // When an instance exists, the states given here are ignored.
    if (g_ScriptTriggerSystem == nullptr) g_ScriptTriggerSystem = new CScriptTriggerSystem(global, local);
    return g_ScriptTriggerSystem;
}

CScriptTriggerSystem* GetScriptTriggerSystem() { return g_ScriptTriggerSystem; }

CScriptTriggerSystem::CScriptTriggerSystem(CLuaState* global, CLuaState* local) {
    if (global != nullptr) AddStateSystem(global);
    if (local != nullptr) AddStateSystem(local);
}

CScriptTriggerSystem::~CScriptTriggerSystem() {
    m_Systems.clear();
    // An instance that is not the process-wide one leaves the pointer alone.
    if (g_ScriptTriggerSystem == this) g_ScriptTriggerSystem = nullptr;
}

// The state must not be null; both callers check that. No search for an existing system is made
// here, so passing the same state twice to the constructor makes two.
CLuaStateSpecificTriggerSystem* CScriptTriggerSystem::AddStateSystem(CLuaState* state) {
    state = state->GetMainState();
    m_Systems.push_back(std::make_unique<CLuaStateSpecificTriggerSystem>(state));
    RegisterTriggerFunctions(state);
    for (const SEventFunctionRecord* record : m_EventFunctions) RegisterEventFunctionRecord(state, *record);
    return m_Systems.back().get();
}

CLuaStateSpecificTriggerSystem* CScriptTriggerSystem::GetStateSystem(CLuaState* state) {
    if (state == nullptr) return nullptr;
    state = state->GetMainState();
    for (const auto& system : m_Systems) {
        if (system->GetState() == state) return system.get();
    }
    // Asking for an unknown state therefore changes the list of systems, even during a dispatch.
    return AddStateSystem(state);
}

void CScriptTriggerSystem::RegisterEventFunction(const char* name, TEventAccessor function) {
    if (name == nullptr || function == nullptr) return;
    const SEventFunctionRecord* record = FindOrAddEventFunction(name, function, nullptr);
    // Remembered for later states first, then registered in those already served.
    RememberEventFunction(record);
    for (const auto& system : m_Systems) RegisterEventFunctionRecord(system->GetState(), *record);
}

void CScriptTriggerSystem::RegisterEventCommand(const char* name, TEventCommand function) {
    if (name == nullptr || function == nullptr) return;
    const SEventFunctionRecord* record = FindOrAddEventFunction(name, nullptr, function);
    RememberEventFunction(record);
    for (const auto& system : m_Systems) RegisterEventFunctionRecord(system->GetState(), *record);
}

void CScriptTriggerSystem::RememberEventFunction(const SEventFunctionRecord* record) {
    // Comparing pointers is enough, because the same name and function always yield the same
    // record.
    for (const SEventFunctionRecord* known : m_EventFunctions) {
        if (known == record) return;
    }
    m_EventFunctions.push_back(record);
}

void CScriptTriggerSystem::PostEvent(Tw::CEvent& event) {
    if (m_Depth == 0) {
        // Only an event from outside refills the allowance. Nested dispatches share it: if the
        // first makes 60000 calls, 40000 are left for all that follow.
        m_NestedCallsLeft = kMaxNestedTriggerCalls;
    } else if (m_Depth >= kMaxTriggerDispatchDepth || m_NestedCallsLeft == 0) {
        // The depth counts dispatches already under way, so the 32nd level still runs and the 33rd
        // is refused. The log tells this once in the instance's life.
        if (!m_DepthReported) {
            Tw::LogPrintf("Script triggers: triggers raise events %u dispatches deep or call triggers %u times in "
                          "nested dispatches; further nested events are not dispatched (event 0x%x).\n",
                          kMaxTriggerDispatchDepth, kMaxNestedTriggerCalls, event.GetEventId());
            m_DepthReported = true;
        }
        return;
    }
    CCurrentEventScope scope(m_CurrentEvent, m_SecondContext, &event, m_Depth);
    // The scope has already counted this dispatch: depth 1 is the outermost event, whose own calls
    // are not limited by the allowance.
    uint32_t* callsLeft = m_Depth > 1 ? &m_NestedCallsLeft : nullptr;
    // By index: a trigger's function may make a per-state system for a
    // further state meanwhile.
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->Dispatch(event, callsLeft);
}

}  // namespace EScr
