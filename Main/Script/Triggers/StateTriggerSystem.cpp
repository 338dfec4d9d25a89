#include "Script/Triggers/StateTriggerSystem.h"

#include <algorithm>
#include <cstdio>

#include "Script/Lua/LuaStateBlock.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EScr {

TW_REGISTER_CLASS(CLuaStateSpecificTriggerSystem, CLuaStateSpecificTriggerSystem::kClassId);

namespace {

// Stopped triggers told one by one in the log; further ones are counted.
constexpr uint32_t kMaxStopReports = 32;

}  // namespace

std::string DroppedTriggersNote(uint32_t dropped) {
    if (dropped == 0) return std::string();
    char note[96];
    snprintf(note, sizeof note, " The %u triggers its call requested are dropped.", dropped);
    return note;
}

size_t TriggerHostBytes(size_t conditionLength, size_t actionLength, size_t parameterCount, size_t parameterBytes) {
    return sizeof(CScriptTrigger) + conditionLength + actionLength + parameterCount * sizeof(STriggerParameter) +
           parameterBytes;
}

CLuaStateSpecificTriggerSystem::CLuaStateSpecificTriggerSystem(CLuaState* state) {
    m_NextUniqueID.UniqueID = 1;
    Bind(state);
}

CLuaStateSpecificTriggerSystem::~CLuaStateSpecificTriggerSystem() {
    for (auto& entry : m_Triggers) ReleaseHostBytes(*entry.second);
    m_Triggers.clear();
    Bind(nullptr);
}

void CLuaStateSpecificTriggerSystem::Bind(CLuaState* state) {
    if (state != nullptr) state = state->GetMainState();
    if (m_State != nullptr) {
        if (CLuaStateUserData* record = m_State->GetUserData()) record->m_BoundRefs.erase(this);
    }
    m_State = nullptr;
    if (state != nullptr) {
        if (CLuaStateUserData* record = state->GetUserData()) record->m_BoundRefs.insert(this);
        m_State = state;
    }
}

// The state is being closed: its triggers forget it too (they are kept, so
// that nothing the closing walks over goes away).
void CLuaStateSpecificTriggerSystem::DetachFromState() {
    Bind(nullptr);
    for (auto& entry : m_Triggers) {
        entry.second->BindToState(nullptr);
        entry.second->m_HostBytes = 0;  // the state's account goes with it
    }
}

void CLuaStateSpecificTriggerSystem::ReleaseHostBytes(CScriptTrigger& trigger) {
    if (m_State != nullptr && trigger.m_HostBytes != 0) ReleaseHostMemory(m_State->GetLua(), trigger.m_HostBytes);
    trigger.m_HostBytes = 0;
}

void CLuaStateSpecificTriggerSystem::AddTypeUser(int32_t eventType) { ++m_TypeUsers[static_cast<uint32_t>(eventType)]; }

void CLuaStateSpecificTriggerSystem::RemoveTypeUser(int32_t eventType) {
    const auto type = static_cast<uint32_t>(eventType);
    const auto found = m_TypeUsers.find(type);
    if (found != m_TypeUsers.end() && --found->second == 0) m_TypeUsers.erase(found);
    DropListIfUnused(type);
}

void CLuaStateSpecificTriggerSystem::DropListIfUnused(uint32_t eventType) {
    const auto list = m_EventLists.find(eventType);
    if (list != m_EventLists.end() && list->second.empty() && m_TypeUsers.count(eventType) == 0) {
        m_EventLists.erase(list);
    }
}

CScriptTrigger* CLuaStateSpecificTriggerSystem::FindTrigger(uint32_t uniqueID) const {
    const auto found = m_Triggers.find(uniqueID);
    return found != m_Triggers.end() ? found->second.get() : nullptr;
}

std::vector<uint32_t> CLuaStateSpecificTriggerSystem::GetTriggerIDs() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_Triggers.size());
    for (const auto& entry : m_Triggers) ids.push_back(entry.first);
    return ids;
}

std::vector<uint32_t> CLuaStateSpecificTriggerSystem::GetEventList(uint32_t eventType) const {
    const auto found = m_EventLists.find(eventType);
    return found != m_EventLists.end() ? found->second : std::vector<uint32_t>();
}

// --- requests ----------------------------------------------------------------------

uint32_t CLuaStateSpecificTriggerSystem::TakeUniqueID() {
    // Numbers in use are skipped: after the wrap (or a loaded next number)
    // a new trigger never takes the place of a living one.
    uint32_t id = m_NextUniqueID.UniqueID != 0 ? m_NextUniqueID.UniqueID : 1;
    while (m_Triggers.count(id) != 0) id = id == 0xFFFFFFFFu ? 1 : id + 1;
    m_NextUniqueID.UniqueID = id == 0xFFFFFFFFu ? 1 : id + 1;
    return id;
}

uint32_t CLuaStateSpecificTriggerSystem::NewEventType() const {
    for (uint32_t type = kFirstNewTriggerEventType; type <= kLastNewTriggerEventType; ++type) {
        if (m_EventLists.count(type) == 0) return type;
    }
    return 0;
}

bool CLuaStateSpecificTriggerSystem::RequestTrigger(SRequest& request, uint32_t& uniqueID, int32_t& eventType) {
    if (m_Triggers.size() >= kMaxTriggersPerState) {
        if (!m_FullReported) {
            Tw::LogPrintf("Script triggers: a state holds %u triggers; further requests are refused.\n",
                          kMaxTriggersPerState);
            m_FullReported = true;
        }
        if (m_State != nullptr) ReleaseHostMemory(m_State->GetLua(), request.HostBytes);
        request.HostBytes = 0;
        return false;
    }
    eventType = request.EventType;
    if (eventType == 0) {
        eventType = static_cast<int32_t>(NewEventType());
        // The type is taken from now on, also while the trigger is off.
        if (eventType != 0) m_EventLists[static_cast<uint32_t>(eventType)];
    }
    auto trigger = std::make_unique<CScriptTrigger>(m_State, eventType, request.Condition, request.Action, request.On);
    if (request.Condition != nullptr || request.Action != nullptr) {
        trigger->GetConditionParameters() = std::move(request.ConditionParameters);
        trigger->GetActionParameters() = std::move(request.ActionParameters);
    }
    uniqueID = TakeUniqueID();
    if (m_WatchedCalls != 0) m_RequestedInCalls.push_back(uniqueID);
    trigger->SetUniqueID(uniqueID);
    CScriptTrigger& entered = *m_Triggers.emplace(uniqueID, std::move(trigger)).first->second;
    entered.m_HostBytes = request.HostBytes;
    request.HostBytes = 0;
    AddTypeUser(eventType);
    ListTrigger(*FindTrigger(uniqueID));
    return true;
}

void CLuaStateSpecificTriggerSystem::ListTrigger(CScriptTrigger& trigger) {
    if (trigger.m_Listed || !trigger.IsSwitchedOn()) return;
    // Resolving the action's name may run a script's metamethod, which may
    // change triggers: the trigger counts as running meanwhile.
    const uint32_t id = trigger.GetUniqueID();
    ++trigger.m_Running;
    const bool hasAction = trigger.HasAction();
    --trigger.m_Running;
    if (hasAction && !trigger.m_Listed && trigger.IsSwitchedOn()) {
        m_EventLists[static_cast<uint32_t>(trigger.GetEventType())].push_back(id);
        trigger.m_Listed = true;
    }
    EraseIfIdle(id);
}

// A trigger marked for deletion that stands in no list would never be
// dispatched again: it goes at once, unless one of its functions runs (the
// dispatch that runs it removes it afterwards).
void CLuaStateSpecificTriggerSystem::EraseIfIdle(uint32_t uniqueID) {
    const auto found = m_Triggers.find(uniqueID);
    if (found == m_Triggers.end()) return;
    CScriptTrigger& trigger = *found->second;
    if (!trigger.IsMarkedForDeletion() || trigger.m_Listed || trigger.m_Running != 0) return;
    const int32_t eventType = trigger.GetEventType();
    ReleaseHostBytes(trigger);
    m_Triggers.erase(found);
    RemoveTypeUser(eventType);
}

void CLuaStateSpecificTriggerSystem::SwitchOffStopped(CScriptTrigger& trigger, uint32_t dropped) {
    const uint32_t id = trigger.GetUniqueID();
    if (m_StopReports < kMaxStopReports) {
        Tw::LogPrintf("Script triggers: trigger %u (action \"%s\") was stopped by a script limit and is switched "
                      "off.%s%s\n",
                      id, trigger.GetActionFunc().GetFuncName().c_str(), DroppedTriggersNote(dropped).c_str(),
                      m_StopReports + 1 == kMaxStopReports ? " Further ones are switched off without a report." : "");
        ++m_StopReports;
    }
    DisableTrigger(id);
}

size_t CLuaStateSpecificTriggerSystem::BeginWatchedCall() {
    ++m_WatchedCalls;
    return m_RequestedInCalls.size();
}

uint32_t CLuaStateSpecificTriggerSystem::EndWatchedCall(size_t mark, bool stopped) {
    if (m_WatchedCalls > 0) --m_WatchedCalls;
    if (mark > m_RequestedInCalls.size()) mark = m_RequestedInCalls.size();
    uint32_t dropped = 0;
    if (stopped) {
        // Taken out first: unrequesting may run nothing of a script, but the
        // list must not change under the loop whatever happens.
        const std::vector<uint32_t> requested(m_RequestedInCalls.begin() + static_cast<std::ptrdiff_t>(mark),
                                              m_RequestedInCalls.end());
        m_RequestedInCalls.resize(mark);
        for (uint32_t id : requested) {
            if (FindTrigger(id) == nullptr) continue;
            UnrequestTrigger(id);
            ++dropped;
        }
    }
    // An outer watched call keeps what its nested calls requested.
    if (m_WatchedCalls == 0) m_RequestedInCalls.clear();
    return dropped;
}

void CLuaStateSpecificTriggerSystem::ReportHostMemoryRefusal(size_t bytes) {
    if (m_MemoryReported) return;
    Tw::LogPrintf("Script triggers: a request that would keep %zu bytes passes the state's limit of what the host "
                  "keeps for its scripts; it is refused, as are further ones that do not fit.\n",
                  bytes);
    m_MemoryReported = true;
}

void CLuaStateSpecificTriggerSystem::UnrequestTrigger(uint32_t uniqueID) {
    CScriptTrigger* trigger = FindTrigger(uniqueID);
    if (trigger == nullptr) return;
    trigger->MarkForDeletion();
    EraseIfIdle(uniqueID);
}

void CLuaStateSpecificTriggerSystem::EnableTrigger(uint32_t uniqueID) {
    CScriptTrigger* trigger = FindTrigger(uniqueID);
    if (trigger == nullptr) return;
    trigger->SetSwitch(true);
    ListTrigger(*trigger);
}

void CLuaStateSpecificTriggerSystem::DisableTrigger(uint32_t uniqueID) {
    CScriptTrigger* trigger = FindTrigger(uniqueID);
    if (trigger == nullptr) return;
    trigger->SetSwitch(false);
    // Taken out of its event's list; a dispatch that holds it in its working
    // list drops it when its turn comes.
    const auto list = m_EventLists.find(static_cast<uint32_t>(trigger->GetEventType()));
    if (list != m_EventLists.end()) {
        std::vector<uint32_t>& ids = list->second;
        const auto end = std::remove(ids.begin(), ids.end(), uniqueID);
        if (end != ids.end()) {
            ids.erase(end, ids.end());
            trigger->m_Listed = false;
        }
    }
    EraseIfIdle(uniqueID);
}

void CLuaStateSpecificTriggerSystem::DisableTriggerSystem(int32_t value) {
    if (value < 0) {
        m_Disabled = !m_Disabled;
    } else {
        m_Disabled = value > 0;
    }
}

bool CLuaStateSpecificTriggerSystem::IsTriggerEnabled(uint32_t uniqueID) const {
    const CScriptTrigger* trigger = FindTrigger(uniqueID);
    return trigger != nullptr && trigger->IsSwitchedOn();
}

// --- dispatch ---------------------------------------------------------------------------

// The event's list is taken out into a working list, so that triggers listed
// while it runs wait for the next event of the type.  The working list is
// walked by position: a trigger marked for deletion is destroyed and the
// last one moved into its place (the position is examined again); one
// switched off meanwhile is dropped the same way; any other is called: its
// condition (none counts as holding), then, when that held, its action; an
// action answering 1 marks its trigger, which goes at once.  Afterwards the
// triggers listed meanwhile follow the working list, which becomes the list
// again.
void CLuaStateSpecificTriggerSystem::Dispatch(Tw::CEvent& event, uint32_t* callsLeft) {
    if (m_Disabled || m_State == nullptr) return;
    const uint32_t type = event.GetEventId();
    const auto found = m_EventLists.find(type);
    if (found == m_EventLists.end() || found->second.empty()) return;
    lua_State* L = m_State->GetLua();
    CScriptTurnScope turn(L);
    std::vector<uint32_t> work;
    work.swap(found->second);
    ++m_Dispatching;
    size_t i = 0;
    while (i < work.size()) {
        const uint32_t id = work[i];
        CScriptTrigger* trigger = FindTrigger(id);
        const bool drop = trigger == nullptr || trigger->IsMarkedForDeletion() || !trigger->IsSwitchedOn() ||
                          static_cast<uint32_t>(trigger->GetEventType()) != type;
        if (drop) {
            work[i] = work.back();
            work.pop_back();
            if (trigger != nullptr) {
                trigger->m_Listed = false;
                EraseIfIdle(id);
            }
            continue;
        }
        if (callsLeft != nullptr) {
            if (*callsLeft == 0) break;
            --*callsLeft;
        }
        const uint32_t stopsBefore = GetScriptLimitStops(L);
        const size_t mark = BeginWatchedCall();
        ++trigger->m_Running;
        const bool holds = !trigger->HasCondition() || trigger->CallCondition();
        const bool done = holds && trigger->CallAction();
        --trigger->m_Running;
        const bool stopped = GetScriptLimitStops(L) != stopsBefore;
        const uint32_t dropped = EndWatchedCall(mark, stopped);
        if (done) {
            trigger->MarkForDeletion();
            continue;
        }
        if (stopped) {
            SwitchOffStopped(*trigger, dropped);
            continue;  // dropped at this position now
        }
        ++i;
    }
    --m_Dispatching;
    std::vector<uint32_t>& list = m_EventLists[type];
    work.insert(work.end(), list.begin(), list.end());
    list.swap(work);
    DropListIfUnused(type);
}

// --- the stored form -----------------------------------------------------------------

Tw::CMemberTable& CLuaStateSpecificTriggerSystem::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLuaStateSpecificTriggerSystem, m_Disabled),
                               "TriggerSystemDisabled", 0);
        Tw::InitMemberDescMemberObject<CUniqueTriggerID>(
            b.Next(), TW_MEMBER_OFFSET(CLuaStateSpecificTriggerSystem, m_NextUniqueID), "UniqueTriggerID", 0);
    });
    return table;
}

void CLuaStateSpecificTriggerSystem::WriteTriggers(Tw::ISerializer* serializer) {
    serializer->BeginOfCollection("ScriptTriggerMap", static_cast<uint32_t>(m_Triggers.size()), 0);
    for (auto& entry : m_Triggers) {
        serializer->BeginOfBlock("MapEntry", 1, 1, 0);
        Tw::CUniqueID id;
        id.UniqueID = entry.first;
        const uint32_t version = serializer->BeginOfBlock("ID", 1, 1, 0);
        id.Serialize(serializer, version);
        serializer->EndOfBlock();
        serializer->WriteObject(entry.second.get(), "Data", 0);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CLuaStateSpecificTriggerSystem::ReadTriggers(Tw::ISerializer* serializer, TTriggerMap& triggers) {
    const uint32_t count = serializer->BeginOfCollection("ScriptTriggerMap", 0, 0);
    if (count > kMaxTriggersPerState || count > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("%u script triggers in one state, at most %u are allowed", count,
                                kMaxTriggersPerState);
    }
    for (uint32_t i = 0; i < count; ++i) {
        serializer->BeginOfBlock("MapEntry", 1, 1, 0);
        Tw::CUniqueID id;
        const uint32_t idVersion = serializer->BeginOfBlock("ID", 1, 1, 0);
        id.Serialize(serializer, idVersion);
        serializer->EndOfBlock();
        if (id.UniqueID == 0 || triggers.count(id.UniqueID) != 0) {
            Tw::ThrowFormattedError("The script trigger number %u is not a free trigger number", id.UniqueID);
        }
        // Only a trigger is made from the stored class: no other class of the
        // factory is created from a saved trigger part.
        uint32_t classId = 0;
        const uint32_t version = serializer->BeginOfClassFactoryBlock("Data", classId, 0, 0);
        if (classId != CScriptTrigger::kClassId) {
            Tw::ThrowFormattedError("Script trigger %u is stored as class 0x%08x, not as a trigger", id.UniqueID,
                                    classId);
        }
        auto trigger = std::make_unique<CScriptTrigger>();
        trigger->Serialize(serializer, version);
        serializer->EndOfClassFactoryBlock();
        triggers.emplace(id.UniqueID, std::move(trigger));
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

void CLuaStateSpecificTriggerSystem::Serialize(Tw::ISerializer* serializer, uint32_t) {
    if (!serializer->IsReading()) {
        MemberTable().Serialize(serializer, this);
        WriteTriggers(serializer);
        return;
    }
    bool running = m_Dispatching != 0;
    for (const auto& entry : m_Triggers) running = running || entry.second->m_Running != 0;
    if (running) Tw::ThrowFormattedError("Script triggers cannot be loaded while one of them runs");

    CLuaStateSpecificTriggerSystem loaded;
    MemberTable().Serialize(serializer, &loaded);
    ReadTriggers(serializer, loaded.m_Triggers);

    // Everything was read: the loaded triggers replace the old ones.
    for (auto& entry : m_Triggers) ReleaseHostBytes(*entry.second);
    m_Disabled = loaded.m_Disabled;
    m_NextUniqueID.UniqueID = loaded.m_NextUniqueID.UniqueID != 0 ? loaded.m_NextUniqueID.UniqueID : 1;
    m_Triggers.swap(loaded.m_Triggers);
    m_EventLists.clear();
    m_TypeUsers.clear();
    m_FullReported = false;
    m_StopReports = 0;
    m_MemoryReported = false;
    std::vector<uint32_t> ids;
    ids.reserve(m_Triggers.size());
    for (auto& entry : m_Triggers) {
        CScriptTrigger& trigger = *entry.second;
        trigger.SetUniqueID(entry.first);
        trigger.BindToState(m_State);
        trigger.m_Listed = false;
        trigger.m_Running = 0;
        ids.push_back(entry.first);
        // Every loaded trigger's type is taken, also while it is off.
        m_EventLists[static_cast<uint32_t>(trigger.GetEventType())];
        AddTypeUser(trigger.GetEventType());
    }
    // Listing resolves the actions' names; a metamethod that runs meanwhile
    // may change the triggers, so each is looked up again.
    for (uint32_t id : ids) {
        if (CScriptTrigger* trigger = FindTrigger(id)) {
            ListTrigger(*trigger);
            EraseIfIdle(id);
        }
    }
}

void SerializeTriggerSystemPart(Tw::ISerializer* serializer, CLuaStateSpecificTriggerSystem& system) {
    const uint32_t version = serializer->BeginOfBlock("ScriptTriggerSystem", 1, system.GetSerializationVersion(), 0);
    system.Serialize(serializer, version);
    serializer->EndOfBlock();
}

}  // namespace EScr
