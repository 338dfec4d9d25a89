// The "Logic" functions over settlers' task histories and workers'
// task-time logs, for the on-screen statistics.

#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {
namespace {

// Each key selects the ID manager whose names PushStaticName looks up. The values have to agree
// with the keys those managers are found under, so they cannot be changed here alone.
constexpr uint32_t kHistoryTaskTypesKey = 0xA7159DFDu;
constexpr uint32_t kHistoryTaskFailuresKey = 0xFBDD050Du;
constexpr uint32_t kHistoryFleeReasonsKey = 0x477FA88Du;
constexpr uint32_t kHistoryIdleReasonsKey = 0x603B81CDu;
// The time logger has a name table of its own. A type number from the log must not be named
// through the history's task type table, or the other way round.
constexpr uint32_t kLoggerTaskTypesKey = 0x5D3FBE55u;

int GetNoOfTasksInHistoryScript(lua_State* L) {
    CScriptCall call(L, "GetNoOfTasksInHistory");
    // This is the fixed size of a history, the same for every entity, and not the number of tasks
    // one has done. No argument is read.
    return call.PushNumber(CTaskHistory::kEntryCount);
}

int PushHistoryEntry(CScriptCall& call, const STaskHistoryEntry& entry) {
    // Scripts receive these values by position, so the order is part of the interface. A value
    // added here also needs another zero in the fallback of GetTaskHistoryEntryScript.
    return call.PushNumbers({static_cast<double>(entry.TaskType), static_cast<double>(entry.DestinationEntityType),
                             static_cast<double>(entry.GoodType), static_cast<double>(entry.Amount),
                             static_cast<double>(entry.Failure), static_cast<double>(entry.FleeReason),
                             static_cast<double>(entry.IdleReason)});
}

// GetTaskHistoryEntry(entity, index 0..4): the entry's seven values; seven
// zeros without a history (or for another index); the empty entry's values
// for an entity that does not exist.
int GetTaskHistoryEntryScript(lua_State* L) {
    CScriptCall call(L, "GetTaskHistoryEntry");
    CEntity* entity = call.Entity(1);
    if (entity == nullptr) return PushHistoryEntry(call, STaskHistoryEntry());
    const CTaskHistory* history = entity->GetTaskHistory();
    const int32_t index = call.Int(2);
    // The count is cast to signed so that the comparison stays signed. With the five entries, 0 to
    // 4 pass and 5 or -1 does not.
    if (history == nullptr || !call.IsNumber(2) || index < 0 || index >= static_cast<int32_t>(CTaskHistory::kEntryCount)) {
        // Having no history is an ordinary case and gets no message; only a bad index into an
        // existing history is reported. Both still return seven values, so a script's multiple
        // assignment stays filled.
        if (history != nullptr) call.Fail("%d is no history index", index);
        return call.PushNumbers({0, 0, 0, 0, 0, 0, 0});
    }
    return PushHistoryEntry(call, history->GetEntry(static_cast<uint32_t>(index)));
}

int PushStaticName(lua_State* L, const char* function, uint32_t key) {
    CScriptCall call(L, function);
    const int32_t id = call.Int(1);
    // Zero and negative IDs give an empty name without a lookup; cast to unsigned, -1 would
    // otherwise ask for ID 4294967295.
    return call.PushString(id > 0 ? GetIDName(Tw::GetIDManagerByKey(key), static_cast<uint32_t>(id)) : "");
}

int GetHistoryTaskTypeNameScript(lua_State* L) {
    return PushStaticName(L, "GetHistoryTaskTypeName", kHistoryTaskTypesKey);
}

int GetHistoryTaskFailureNameScript(lua_State* L) {
    return PushStaticName(L, "GetHistoryTaskFailureName", kHistoryTaskFailuresKey);
}

int GetHistoryFleeReasonNameScript(lua_State* L) {
    return PushStaticName(L, "GetHistoryFleeReasonName", kHistoryFleeReasonsKey);
}

int GetHistoryIdleReasonNameScript(lua_State* L) {
    return PushStaticName(L, "GetHistoryIdleReasonName", kHistoryIdleReasonsKey);
}

int GetLoggerTaskTypeNameScript(lua_State* L) { return PushStaticName(L, "GetLoggerTaskTypeName", kLoggerTaskTypesKey); }

// GetTaskLogMonthFractionsUsed(building, older): for the logger types 0 to
// 15 the share of the time its workers spent on each in the previous month
// (older: the month before); no result for no building or no time.
int GetTaskLogMonthFractionsUsedScript(lua_State* L) {
    CScriptCall call(L, "GetTaskLogMonthFractionsUsed");
    CBuilding* building = CEntity::CastEntityToBuilding(call.Entity(1));
    CEntityManager* entities = GetEntityManager();
    if (building == nullptr || entities == nullptr) {
        // A missing entity manager ends here too and is reported with the same message.
        call.Fail("argument 1 is no building");
        return 0;
    }
    // The flag becomes the number of months to go back: 1 for the previous month, 2 for the one
    // before it.
    const uint32_t month = call.NonZero(2) ? 2 : 1;
    std::vector<int32_t> workers;
    CEntity::CollectAttachedIDs(building->ObserverEntities, ATTACHMENT_WORKER_WORKPLACE, workers);
    // The empty braces set all counters to 0, which the sums below rely on. The sums are 64 bits
    // wide, leaving room to add the times of many workers.
    uint64_t counters[CTaskTimeLogger::kLogTypeCount] = {};
    uint64_t total = 0;
    for (int32_t id : workers) {
        CEntity* worker = entities->LookupEntityByID(static_cast<uint32_t>(id));
        const CTaskTimeLogger* logger = worker != nullptr ? worker->GetBehavior<CTaskTimeLogger>() : nullptr;
        // Workers that cannot be found or keep no log are left out of both the counters and the
        // total, so they do not lower the shares.
        if (logger == nullptr) continue;
        const CTaskTimeLogger::CMonthLog& log = logger->GetMonthLog(month);
        for (uint32_t i = 0; i < CTaskTimeLogger::kLogTypeCount; ++i) {
            // Times are pooled over the workers, not averaged per worker. If one spent 30 on type
            // 3 and another 10 on type 3 and 60 on type 5, the total is 100 and the shares are 0.4
            // and 0.6.
            counters[i] += log[i];
            total += log[i];
        }
    }
    // The test for 0 prevents a division by zero below. Room for all 32 values, a type and a share
    // for each of 16 types, is asked for at once, so the script gets the whole list or nothing.
    if (total == 0 || !call.RoomFor(2 * CTaskTimeLogger::kLogTypeCount)) return 0;
    for (uint32_t i = 0; i < CTaskTimeLogger::kLogTypeCount; ++i) {
        // Types without any time are pushed too, with share 0, so the number of results does not
        // vary.
        call.PushNumbers({static_cast<double>(i), static_cast<double>(counters[i]) / static_cast<double>(total)});
    }
    return 2 * CTaskTimeLogger::kLogTypeCount;
}

int GetWorkerLogCurrentTaskScript(lua_State* L) {
    CScriptCall call(L, "GetWorkerLogCurrentTask");
    CEntity* entity = call.Entity(1);
    const CTaskTimeLogger* logger = entity != nullptr ? entity->GetBehavior<CTaskTimeLogger>() : nullptr;
    if (logger == nullptr) {
        // Only an entity that exists but has no logger is reported from here; in both cases the
        // script gets nil.
        if (entity != nullptr) call.Fail("entity %u keeps no task log", entity->GetID());
        return 0;
    }
    return call.PushNumber(logger->GetCurrentTask());
}

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetNoOfTasksInHistory", GetNoOfTasksInHistoryScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetTaskHistoryEntry", GetTaskHistoryEntryScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetHistoryTaskTypeName", GetHistoryTaskTypeNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetHistoryTaskFailureName",
                    GetHistoryTaskFailureNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetHistoryFleeReasonName",
                    GetHistoryFleeReasonNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetHistoryIdleReasonName",
                    GetHistoryIdleReasonNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetLoggerTaskTypeName", GetLoggerTaskTypeNameScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetTaskLogMonthFractionsUsed",
                    GetTaskLogMonthFractionsUsedScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetWorkerLogCurrentTask",
                    GetWorkerLogCurrentTaskScript);

}  // namespace
}  // namespace EGL
