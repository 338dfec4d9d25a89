#pragma once
// EGL::STaskListItem: one level of an entity's task-list stack: the list
// being run, the index of its current task and the tasks whose abort
// handlers are still owed (pending, last in first out).  Pending tasks
// belong to the list; the item stores them as indices into it.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CTaskArgs;
class ITaskListSource;

struct STaskListItem {
    static constexpr uint32_t kMaxPendingTasks = 4096;

    uint32_t TaskListID = 0;
    uint32_t CurrentTaskIndex = 0;
    std::vector<const CTaskArgs*> PendingTasks;

    // Null tasks are ignored.
    void PushPendingTask(const CTaskArgs* task) {
        if (task != nullptr) PendingTasks.push_back(task);
    }
    // The last pending task, or none.
    const CTaskArgs* PopPendingTask() {
        if (PendingTasks.empty()) return nullptr;
        const CTaskArgs* task = PendingTasks.back();
        PendingTasks.pop_back();
        return task;
    }
    void RewindBy(uint32_t count) { CurrentTaskIndex = count > CurrentTaskIndex ? 0 : CurrentTaskIndex - count; }
    // Back to before the last go-to task, so that the next step runs it again.
    void RewindToLastGoToTask(ITaskListSource* lists);
    void SetToLastTask(ITaskListSource* lists);

    // TaskListID (by name) and CurrentTaskIndex, then the collection
    // TaskArgsIndices of the pending tasks' indices in the list.
    void Serialize(Tw::ISerializer* serializer, ITaskListSource* lists);
};

}  // namespace EGL
