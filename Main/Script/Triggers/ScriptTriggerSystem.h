#pragma once
// EScr::IScriptTriggerSystem: the process-wide script trigger system.  It
// receives the game logic's script events (Tw::IPostEvent), keeps the
// triggers of each script state apart in per-state systems, registers the
// script table "Trigger" into each state it serves, and lets scripts read
// the event being dispatched through the table "Event", whose functions the
// game logic registers (RegisterEventFunction).
//
// One instance exists at a time, made by CreateScriptTriggerSystem and
// destroyed through Release (or delete).  States are compared and served by
// their main state, so a script function called from a coroutine reaches
// the same per-state system as the state's main code.

#include <cstdint>
#include <memory>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "Script/Triggers/StateTriggerSystem.h"
#include "TwLib/Events/Event.h"

namespace EScr {

struct SEventFunctionRecord;

// Reads a value of the event being dispatched (never null when called).
using TEventAccessor = int32_t (*)(Tw::CEvent* event);
// Told a script's integer; its context is always null.
using TEventCommand = void (*)(void* context, int32_t value);

// Nested dispatches (a trigger whose function makes the logic post another
// event) deeper than this are left out, so that triggers that keep raising
// events cannot exhaust the stack.
constexpr uint32_t kMaxTriggerDispatchDepth = 32;
// Trigger calls that nested dispatches may make during one event posted
// from outside: triggers that request triggers and raise events again
// could otherwise multiply their calls at every level.  Past it, nested
// events are left out and nested dispatches stop where they are.
constexpr uint32_t kMaxNestedTriggerCalls = 100000;

class IScriptTriggerSystem : public Tw::IPostEvent {
public:
    // Dispatches the event to every per-state system in order.
    void PostEvent(Tw::CEvent& event) override = 0;
    // Destroys the instance and clears the process-wide pointer.
    virtual void Release() = 0;
    // The per-state system of the state's main state; one is made (with its
    // "Trigger" table) when none exists yet; null for a null state.
    virtual CLuaStateSpecificTriggerSystem* GetStateSystem(CLuaState* state) = 0;
    // Registers an "Event" function into the state of every per-state system
    // (and of every one made later).
    virtual void RegisterEventFunction(const char* name, TEventAccessor function) = 0;
    virtual void RegisterEventCommand(const char* name, TEventCommand function) = 0;
};

class CScriptTriggerSystem final : public IScriptTriggerSystem {
public:
    CScriptTriggerSystem(CLuaState* global, CLuaState* local);
    CScriptTriggerSystem(const CScriptTriggerSystem&) = delete;
    CScriptTriggerSystem& operator=(const CScriptTriggerSystem&) = delete;
    ~CScriptTriggerSystem() override;

    void PostEvent(Tw::CEvent& event) override;
    void Release() override { delete this; }
    CLuaStateSpecificTriggerSystem* GetStateSystem(CLuaState* state) override;
    void RegisterEventFunction(const char* name, TEventAccessor function) override;
    void RegisterEventCommand(const char* name, TEventCommand function) override;

    // The per-state systems in creation order (the global state's first;
    // the editor's one state has two, of which lookups find the first).
    uint32_t GetStateSystemCount() const { return static_cast<uint32_t>(m_Systems.size()); }
    CLuaStateSpecificTriggerSystem* GetStateSystemAt(uint32_t index) const {
        return index < m_Systems.size() ? m_Systems[index].get() : nullptr;
    }
    // The event being dispatched; null outside a dispatch.
    Tw::CEvent* GetCurrentEvent() const { return m_CurrentEvent; }

private:
    CLuaStateSpecificTriggerSystem* AddStateSystem(CLuaState* state);
    void RememberEventFunction(const SEventFunctionRecord* record);

    std::vector<std::unique_ptr<CLuaStateSpecificTriggerSystem>> m_Systems;
    // The "Event" functions registered so far, for states served later.
    std::vector<const SEventFunctionRecord*> m_EventFunctions;
    Tw::CEvent* m_CurrentEvent = nullptr;
    void* m_SecondContext = nullptr;  // always null while the functions run
    uint32_t m_Depth = 0;
    uint32_t m_NestedCallsLeft = 0;
    bool m_DepthReported = false;
};

// Makes the instance when there is none, with a per-state system for each
// non-null state (the global one first); answers the process-wide one.
CScriptTriggerSystem* CreateScriptTriggerSystem(CLuaState* global, CLuaState* local);
// The instance, null when none exists.
CScriptTriggerSystem* GetScriptTriggerSystem();

// Registers the six functions of "Trigger" with their help texts into the
// state (done for every per-state system when it is made).
void RegisterTriggerFunctions(CLuaState* state);

}  // namespace EScr
