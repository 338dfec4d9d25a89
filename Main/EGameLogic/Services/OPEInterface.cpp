/*
 * Serves task-list tooling from process-wide state: the task type registry, the task-list name
 * IDs, the task-list manager and the set of watch hooks. The object holds no data itself, so every
 * instance acts on the same state. Most calls look up what they need and quietly do nothing, or
 * answer 0, when it is absent. The largest one puts a building's workers to work directly, without
 * waiting for them to walk there.
 */
#include "EGameLogic/Services/OPEInterface.h"

#include <cstring>
#include <memory>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/GameLogic/ScriptState.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Settlers/Settler.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

// Null when no manager is set or when the one set is of another class; callers check for it.
CTaskListMgr* TaskListManager() { return dynamic_cast<CTaskListMgr*>(GetLogicPointers().TaskListManager); }

}  // namespace

bool CIsBuildingPredicate::Test(CEntity* entity) const {
    return entity != nullptr && entity->CastToBuilding() != nullptr;
}

std::vector<STaskTypeEntry>& COPEInterface::GetTaskTypes(std::vector<STaskTypeEntry>& out) {
    out = GetTaskTypeRegistry();
    return out;
}

std::vector<std::string>& COPEInterface::GetTaskListNames(std::vector<std::string>& out) {
    out.clear();
    const Tw::CIDManager* names = Tw::GetIDManagerByKey(CTaskListMgr::kTaskListNamesKey);
    if (names == nullptr) return out;
    // ID 0 is left out, and the count is an exclusive bound: a count of 4 gives the names of IDs 1
    // to 3, so the name of an ID stands at index ID - 1.
    for (uint32_t id = 1; id < names->GetNumberOfIDs(); ++id) out.emplace_back(names->GetName(id).c_str());
    return out;
}

uint32_t COPEInterface::GetTaskTypeByName(const char* name) {
    if (name == nullptr) return 0;
    for (const STaskTypeEntry& entry : GetTaskTypeRegistry()) {
        // Entries without a name are passed over, since strcmp must not be given null.
        if (entry.Name != nullptr && std::strcmp(entry.Name, name) == 0) return entry.TaskType;
    }
    return 0;
}

uint32_t COPEInterface::ReplaceTaskList(const char* name, CTaskList* list) {
    // Ownership is taken before the checks, so an early return deletes the list; release() gives
    // it up only in the call to the manager.
    std::unique_ptr<CTaskList> owned(list);
    CTaskListMgr* manager = TaskListManager();
    if (manager == nullptr || name == nullptr || list == nullptr) return 0;
    return manager->ReplaceTaskList(name, owned.release());
}

void COPEInterface::RunTaskListScript(const char* name) {
    CTaskListMgr* manager = TaskListManager();
    CGameLogic* logic = GetGameLogic();
    IScriptState* script = logic != nullptr ? logic->GetGlobalScript() : nullptr;
    if (manager == nullptr || script == nullptr || name == nullptr) return;
    const CTaskList* list = manager->GetTaskListByName(name);
    // An unknown list name or a list with an empty script runs nothing, and the caller is not
    // told.
    if (list != nullptr && !list->GetScript().IsEmpty()) script->DoString(list->GetScript().c_str(), name);
}

IOPEInterface::TListHook COPEInterface::SetTaskListEndHook(TListHook hook) {
    STaskListWatchHooks hooks = GetTaskListWatchHooks();
    hooks.ListStarted = hook;
    SetTaskListWatchHooks(hooks);
    return hook;
}

IOPEInterface::TListHook COPEInterface::SetTaskListCompletionHook(TListHook hook) {
    // The hooks are installed as one set, so the present set is read, one entry changed and the
    // whole written back; starting from a blank set would remove the other hooks. The other
    // setters work the same way.
    STaskListWatchHooks hooks = GetTaskListWatchHooks();
    hooks.ListFinished = hook;
    SetTaskListWatchHooks(hooks);
    return hook;
}

IOPEInterface::TTaskHook COPEInterface::SetTaskHook(TTaskHook hook) {
    STaskListWatchHooks hooks = GetTaskListWatchHooks();
    hooks.TaskAboutToRun = hook;
    SetTaskListWatchHooks(hooks);
    return hook;
}

IOPEInterface::TWatchFilter COPEInterface::SetTaskListWatchFilter(TWatchFilter filter) {
    STaskListWatchHooks hooks = GetTaskListWatchHooks();
    hooks.Watch = filter;
    SetTaskListWatchHooks(hooks);
    return filter;
}

// Returns 0 only when no building was found. Once there is one, its ID comes back even if no
// worker could be started, so a non-zero result does not prove that anything runs.
uint32_t COPEInterface::StartWorkersInFirstBuilding(uint32_t taskListId) {
    CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return 0;
    const CIsBuildingPredicate buildings;
    uint32_t id = 0;
    // Room for one ID is given, so a result other than 1 means that no building was found.
    if (manager->GetEntitiesInArea(&id, C2DVector(), 0.0f, 0, 1, &buildings, false) != 1) return 0;
    CBuilding* building = CEntity::CastEntityToBuilding(manager->LookupEntityByID(id));
    const CBuildingProps* props = building != nullptr ? GetPlacementBuildingProps(building->EntityType) : nullptr;
    const IPlayersForEntities* players = GetEntityServices().Players;
    // From here on the building's ID is known, so missing properties, missing player services or a
    // type without a worker end the call with that ID.
    if (props == nullptr || players == nullptr || props->Worker == 0) return id;
    const std::vector<uint32_t>* workers = players->GetEntitiesOfType(1, props->Worker);
    if (workers == nullptr) return id;
    const std::vector<uint32_t> candidates = *workers;  // the walk changes the lists
    bool first = true;
    for (uint32_t workerId : candidates) {
        auto* settler = dynamic_cast<CSettler*>(manager->LookupEntityByID(workerId));
        if (settler == nullptr) continue;
        // The given list goes to the first settler only; each later one gets what the building
        // offers at that moment, after the earlier ones were added. With taskListId 7 and three
        // settlers, the first runs 7 and the other two run lists from GetFreeWorkTaskList.
        // Entities that are not settlers do not use up the first turn, but a taskListId of 0 does:
        // that settler is skipped.
        const uint32_t list = first ? taskListId : building->GetFreeWorkTaskList();
        first = false;
        if (list == 0) continue;
        // The settler is placed at the door, registered and attached before its list is set, so
        // the list starts with a worker who already counts as inside the building.
        settler->SetPosition(building->GetDoorPosition());
        building->AddWorker(*settler);
        settler->AttachEntity(ATTACHMENT_SETTLER_ENTERED_BUILDING, id, 0, 0);
        settler->CurrentTaskPriority = 0;
        settler->SetTaskList(list, false, true);
    }
    return id;
}

}  // namespace EGL
