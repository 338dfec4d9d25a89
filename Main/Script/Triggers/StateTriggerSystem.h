#pragma once
// EScr::CLuaStateSpecificTriggerSystem: the triggers of one script state,
// their event lists and the state's switch for all of them; saved with the
// game.
//
// The triggers are map scripts' own: anything a condition or action does
// while its event is dispatched (request, switch, unrequest triggers, post
// further events, fail, run out of its limits) leaves the system
// consistent.  The event lists hold unique numbers, looked up when their
// turn comes, and a trigger is never destroyed while one of its functions
// runs; a number stands at most once in its event's list (or in the working
// list of a dispatch of that event).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Script/Lua/LuaState.h"
#include "Script/Triggers/ScriptTrigger.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class CEvent;
class CMemberTable;
class ISerializer;
}  // namespace Tw

namespace EScr {

// Triggers one state may hold; further requests are refused (a map that
// needs more is broken, and every trigger costs memory outside the script's
// own limit).
constexpr uint32_t kMaxTriggersPerState = 100000;
// The event types handed out for requests of event type 0.
constexpr uint32_t kFirstNewTriggerEventType = 0x60001u;
constexpr uint32_t kLastNewTriggerEventType = 0x61001u;

class CLuaStateSpecificTriggerSystem final : public Tw::IObject, public ILuaStateBound {
public:
    static constexpr uint32_t kClassId = 0x20C142B5u;

    // Serves the state's main state (none for null); it learns when the
    // state is closed and forgets it then.
    explicit CLuaStateSpecificTriggerSystem(CLuaState* state = nullptr);
    CLuaStateSpecificTriggerSystem(const CLuaStateSpecificTriggerSystem&) = delete;
    CLuaStateSpecificTriggerSystem& operator=(const CLuaStateSpecificTriggerSystem&) = delete;
    ~CLuaStateSpecificTriggerSystem() override;

    CLuaState* GetState() const { return m_State; }

    // --- what the script table "Trigger" does -------------------------------------
    struct SRequest {
        int32_t EventType = 0;  // 0: a new event type
        const char* Condition = nullptr;
        const char* Action = nullptr;
        bool On = false;
        std::vector<STriggerParameter> ConditionParameters;
        std::vector<STriggerParameter> ActionParameters;
        // Bytes already charged to the state's host memory limit for the
        // request (TriggerHostBytes); the trigger keeps them, a refused
        // request gives them back.
        size_t HostBytes = 0;
    };
    // Enters a trigger; false (nothing entered) when the state holds
    // kMaxTriggersPerState already.  Answers the unique number and the event
    // type.
    bool RequestTrigger(SRequest& request, uint32_t& uniqueID, int32_t& eventType);
    // Marks the trigger for deletion; it goes at its event's next dispatch,
    // or at once when it stands in no list.
    void UnrequestTrigger(uint32_t uniqueID);
    // Logs (once until the next load) that a request did not fit into the
    // state's host memory limit.
    void ReportHostMemoryRefusal(size_t bytes);
    void EnableTrigger(uint32_t uniqueID);
    void DisableTrigger(uint32_t uniqueID);
    // Positive: off; 0: on; negative: toggles.
    void DisableTriggerSystem(int32_t value);
    bool IsDisabled() const { return m_Disabled; }
    bool IsTriggerEnabled(uint32_t uniqueID) const;

    // Calls the triggers of the event's type (see the source for the order).
    // With callsLeft, each call takes one from it, and the dispatch stops
    // (the triggers not reached stay listed) when none is left.  The
    // dispatch is one turn of the state's calls unless a turn is open
    // already; a trigger whose condition or action a script limit stopped
    // is switched off, which the log says, and the triggers that call
    // requested go with it.
    void Dispatch(Tw::CEvent& event, uint32_t* callsLeft = nullptr);

    // A call of the host into the state's scripts whose trigger requests
    // belong to it: Begin answers a mark; End with stopped set (a script
    // limit stopped the call) unrequests the triggers requested since the
    // mark, also by calls nested in it, and answers how many.  Calls nest;
    // each Begin is matched by one End.
    size_t BeginWatchedCall();
    uint32_t EndWatchedCall(size_t mark, bool stopped);

    // --- inspection ----------------------------------------------------------------------
    CScriptTrigger* FindTrigger(uint32_t uniqueID) const;
    uint32_t GetTriggerCount() const { return static_cast<uint32_t>(m_Triggers.size()); }
    // The unique numbers of all triggers, ascending.
    std::vector<uint32_t> GetTriggerIDs() const;
    uint32_t GetNextUniqueID() const { return m_NextUniqueID.UniqueID; }
    bool HasEventList(uint32_t eventType) const { return m_EventLists.count(eventType) != 0; }
    uint32_t GetEventListCount() const { return static_cast<uint32_t>(m_EventLists.size()); }
    // The unique numbers waiting for the event type, in dispatch order.
    std::vector<uint32_t> GetEventList(uint32_t eventType) const;

    // --- Tw::IObject -----------------------------------------------------------------------
    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    // Writes "TriggerSystemDisabled", "UniqueTriggerID" and the collection
    // "ScriptTriggerMap".  Reading checks everything it reads and replaces
    // the triggers only when the whole part could be read (else it throws
    // Tw::CException and changes nothing); it is refused while a dispatch
    // runs.  Read triggers are bound to the system's state and listed
    // again.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    static Tw::CMemberTable& MemberTable();

    // --- ILuaStateBound ----------------------------------------------------------------------
    void DetachFromState() override;

private:
    using TTriggerMap = std::map<uint32_t, std::unique_ptr<CScriptTrigger>>;

    void Bind(CLuaState* state);
    uint32_t TakeUniqueID();
    uint32_t NewEventType() const;
    // Appends the trigger to its event's list when it is switched on, its
    // action exists and it is not listed yet.
    void ListTrigger(CScriptTrigger& trigger);
    // Destroys a trigger unless one of its functions runs.
    void EraseIfIdle(uint32_t uniqueID);
    // Counts the triggers of each event type; an empty list whose type no
    // trigger has any more goes.
    void AddTypeUser(int32_t eventType);
    void RemoveTypeUser(int32_t eventType);
    void DropListIfUnused(uint32_t eventType);
    void ReleaseHostBytes(CScriptTrigger& trigger);
    // Switches off a trigger stopped by a limit (it stays in the working
    // list of the dispatch, which drops it); dropped is the count of the
    // triggers its call requested.
    void SwitchOffStopped(CScriptTrigger& trigger, uint32_t dropped);
    void WriteTriggers(Tw::ISerializer* serializer);
    void ReadTriggers(Tw::ISerializer* serializer, TTriggerMap& triggers);

    CLuaState* m_State = nullptr;
    bool m_Disabled = false;               // "TriggerSystemDisabled"
    CUniqueTriggerID m_NextUniqueID;       // "UniqueTriggerID"
    TTriggerMap m_Triggers;                // "ScriptTriggerMap"
    std::map<uint32_t, std::vector<uint32_t>> m_EventLists;
    std::map<uint32_t, uint32_t> m_TypeUsers;
    uint32_t m_Dispatching = 0;            // dispatches under way
    bool m_FullReported = false;
    uint32_t m_StopReports = 0;
    bool m_MemoryReported = false;
    // Triggers requested during the watched calls under way.
    std::vector<uint32_t> m_RequestedInCalls;
    uint32_t m_WatchedCalls = 0;
};

// The log's note on the triggers dropped with a stopped call: " The <n>
// triggers its call requested are dropped." or "" for none.
std::string DroppedTriggersNote(uint32_t dropped);

// The bytes the host keeps for a trigger with these names and parameters.
size_t TriggerHostBytes(size_t conditionLength, size_t actionLength, size_t parameterCount, size_t parameterBytes);

// The block "ScriptTriggerSystem" of the system's version around its part of
// a saved game ("GlobalTriggerSystem.bin", "LocalTriggerSystem.bin").
void SerializeTriggerSystemPart(Tw::ISerializer* serializer, CLuaStateSpecificTriggerSystem& system);

}  // namespace EScr
