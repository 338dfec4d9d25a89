/*
 * Holds tasks in an ordered list that owns them and runs them turn by turn. Removal by name, Clear
 * and a finished read all go through TakeOut and then Retire, so a task has left the list before
 * its OnRemoved runs. RunTasks raises m_RunDepth while tasks execute, and Retire looks at it to
 * choose between destroying a task at once and parking it in m_Retired.
 */
#include "AI/Tasks/TaskPool.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "AI/Tasks/FactoryObjectReader.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI::TS {

namespace {

bool TaskHasName(const CTask& task, const char* name) {
    const char* own = task.GetName();
    // A null on either side matches nothing, so strcmp gets two real strings and GetTask(nullptr)
    // yields null.
    return own != nullptr && name != nullptr && std::strcmp(own, name) == 0;
}

}  // namespace

CTaskPool::~CTaskPool() { Clear(); }

bool CTaskPool::AddTask(std::unique_ptr<CTask>&& task) {
    if (task == nullptr || task->GetName() == nullptr || HasTask(task->GetName())) return false;
    m_Tasks.push_back(std::move(task));
    // The task is listed before OnAdded runs, so a lookup by name from there already finds it.
    m_Tasks.back()->OnAdded();
    return true;
}

CTask* CTaskPool::GetTask(const char* name) const {
    for (const auto& task : m_Tasks) {
        if (TaskHasName(*task, name)) return task.get();
    }
    return nullptr;
}

std::unique_ptr<CTask> CTaskPool::TakeOut(size_t index) {
    std::unique_ptr<CTask> task = std::move(m_Tasks[index]);
    m_Tasks.erase(m_Tasks.begin() + static_cast<std::ptrdiff_t>(index));
    return task;
}

void CTaskPool::Retire(std::unique_ptr<CTask> task) {
    task->OnRemoved();
    // With no run under way the by-value parameter is the last owner, and the task dies as this
    // call returns. During a run its own Execute may still be on the stack, so the object must
    // outlive it.
    if (m_RunDepth > 0) m_Retired.push_back(std::move(task));
}

bool CTaskPool::RemoveTask(const char* name) {
    for (size_t i = 0; i < m_Tasks.size(); ++i) {
        if (TaskHasName(*m_Tasks[i], name)) {
            Retire(TakeOut(i));
            return true;
        }
    }
    return false;
}

void CTaskPool::RunTasks(int32_t turn) {
    // The tasks of this run are fixed when it starts: one added during the
    // run waits for the next, one removed during it is skipped.
    std::vector<CTask*> order;
    order.reserve(m_Tasks.size());
    for (const auto& task : m_Tasks) order.push_back(task.get());
    ++m_RunDepth;
    for (CTask* task : order) {
        // Comparing addresses is enough: removed tasks stay allocated in m_Retired until the run
        // ends, so a task added meanwhile cannot reuse an address held in order.
        const bool present =
            std::any_of(m_Tasks.begin(), m_Tasks.end(), [task](const auto& held) { return held.get() == task; });
        if (!present) continue;
        task->SetCurrentTurn(turn);
        task->Execute(turn);
    }
    // A nested run drops the depth from 2 to 1 and leaves m_Retired alone; the outermost one
    // reaches 0 and destroys the parked tasks.
    if (--m_RunDepth == 0) m_Retired.clear();
}

void CTaskPool::Clear() {
    while (!m_Tasks.empty()) Retire(TakeOut(0));
}

void CTaskPool::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("Tasks", static_cast<uint32_t>(m_Tasks.size()), 0);
        for (const auto& task : m_Tasks) serializer->WriteObject(task.get(), "Task", 0);
        serializer->EndOfCollection();
        return;
    }
    // Read aside, so that a bad file leaves the pool as it was.
    std::vector<std::unique_ptr<CTask>> read;
    const uint32_t count = serializer->BeginOfCollection("Tasks", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CTask> task = ReadFactoryObjectOfKind<CTask>(*serializer, "Task", "AI task");
        if (task == nullptr || task->GetName() == nullptr) continue;
        const bool known = std::any_of(read.begin(), read.end(),
                                       [&task](const auto& held) { return TaskHasName(*held, task->GetName()); });
        if (!known) read.push_back(std::move(task));
    }
    serializer->EndOfCollection();
    Clear();
    m_Tasks = std::move(read);
}

}  // namespace EAI::TS
