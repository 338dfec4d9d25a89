#pragma once
// EGL::IOPEInterface: what the task-list tooling asks of the logic: the
// task types and task-list names, a task list replaced or its script run,
// the four observer hooks on task-list execution, and a test start of the
// workers of the building nearest the world origin.

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityPredicate.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {

class CTaskArgs;
class CTaskList;

// Accepts buildings.
class CIsBuildingPredicate final : public IEntityPredicate {
public:
    bool Test(CEntity* entity) const override;
};

class IOPEInterface {
public:
    using TWatchFilter = bool (*)(const CTaskList* list, uint32_t entityId);
    using TTaskHook = void (*)(const CTaskList* list, const CTaskArgs* task, uint32_t entityId);
    using TListHook = void (*)(const CTaskList* list, uint32_t entityId);

    virtual ~IOPEInterface() = default;
    virtual std::vector<STaskTypeEntry>& GetTaskTypes(std::vector<STaskTypeEntry>& out) = 0;
    virtual std::vector<std::string>& GetTaskListNames(std::vector<std::string>& out) = 0;
    // The task type of the first registered name equal to the name
    // (case-sensitive); 0 when none is.
    virtual uint32_t GetTaskTypeByName(const char* name) = 0;
    // The manager takes the list; 0 (and the list deleted) without a manager
    // or name.
    virtual uint32_t ReplaceTaskList(const char* name, CTaskList* list) = 0;
    virtual void RunTaskListScript(const char* name) = 0;
    virtual TListHook SetTaskListEndHook(TListHook hook) = 0;
    virtual TListHook SetTaskListCompletionHook(TListHook hook) = 0;
    virtual TTaskHook SetTaskHook(TTaskHook hook) = 0;
    virtual TWatchFilter SetTaskListWatchFilter(TWatchFilter filter) = 0;
    virtual uint32_t StartWorkersInFirstBuilding(uint32_t taskListId) = 0;
    virtual void Unused(uint32_t) = 0;
};

class COPEInterface final : public IOPEInterface {
public:
    std::vector<STaskTypeEntry>& GetTaskTypes(std::vector<STaskTypeEntry>& out) override;
    std::vector<std::string>& GetTaskListNames(std::vector<std::string>& out) override;
    uint32_t GetTaskTypeByName(const char* name) override;
    uint32_t ReplaceTaskList(const char* name, CTaskList* list) override;
    void RunTaskListScript(const char* name) override;
    TListHook SetTaskListEndHook(TListHook hook) override;
    TListHook SetTaskListCompletionHook(TListHook hook) override;
    TTaskHook SetTaskHook(TTaskHook hook) override;
    TWatchFilter SetTaskListWatchFilter(TWatchFilter filter) override;
    uint32_t StartWorkersInFirstBuilding(uint32_t taskListId) override;
    void Unused(uint32_t) override {}
};

}  // namespace EGL
