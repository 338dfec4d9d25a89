#pragma once
// EAI::TS::CTaskPool: the tasks of one section of an AI player, owned and
// run in the order they were added; names are unique within a pool.
//
// A task's run may call map-script callbacks, and a script may stop tasks
// (or remove the whole AI player) from inside such a callback.  While the
// pool runs, a removed task therefore leaves the list at once but is
// destroyed only when the run is over, and a task removed before its turn
// in this run does not run.
//
// Stored as the collection "Tasks" with one class-factory object "Task" per
// task, in list order.

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/Tasks/Task.h"

namespace Tw {
class ISerializer;
}

namespace EAI::TS {

class CTaskPool {
public:
    CTaskPool() = default;
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;
    ~CTaskPool();

    // Appends the task and runs its OnAdded: true, and the pool owns it
    // (task is left empty).  A null task or one whose name the pool already
    // holds is refused: false, and the caller still owns it.
    bool AddTask(std::unique_ptr<CTask>&& task);
    // The first task of the name runs OnRemoved and is destroyed; nothing
    // when there is none.  True when one was removed.
    bool RemoveTask(const char* name);
    bool HasTask(const char* name) const { return GetTask(name) != nullptr; }
    // Exact, case-sensitive name; null when there is none.
    CTask* GetTask(const char* name) const;
    // Each task in list order: its current turn is set, then it runs.
    void RunTasks(int32_t turn);
    // Every task runs OnRemoved and is destroyed.
    void Clear();

    uint32_t GetCount() const { return static_cast<uint32_t>(m_Tasks.size()); }
    CTask* GetTaskAt(uint32_t index) const { return index < m_Tasks.size() ? m_Tasks[index].get() : nullptr; }

    // Reading replaces the tasks (the old ones leave as by Clear) with those
    // read, without OnAdded; an object that is no task fails the read with
    // the serializer's exception, and a task whose name came earlier in the
    // file is dropped.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

private:
    std::unique_ptr<CTask> TakeOut(size_t index);
    // Destroys a removed task now, or after the run when one is under way.
    void Retire(std::unique_ptr<CTask> task);

    std::vector<std::unique_ptr<CTask>> m_Tasks;
    std::vector<std::unique_ptr<CTask>> m_Retired;  // removed during a run
    int32_t m_RunDepth = 0;
};

}  // namespace EAI::TS
