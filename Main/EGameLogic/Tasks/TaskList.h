#pragma once
// EGL::CTaskList: a numbered sequence of tasks with a task category, an
// optional task for the case that the list is left before its end, and an
// optional script text.  The list owns its tasks.
//
// EGL::ITaskListSource: where entities find task lists by number and learn
// which task types are go-to tasks (the task-list manager and the task-type
// registry).

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Tasks/TaskArgs.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

struct SPreloadHints;

class CTaskList : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xA7170A28u;
    // The task-category ID manager's key.
    static constexpr uint32_t kTaskCategoriesKey = 0x32491EC5u;

    explicit CTaskList(uint32_t number = 0) : m_Number(number) {}
    CTaskList(const CTaskList&) = delete;
    CTaskList& operator=(const CTaskList&) = delete;
    ~CTaskList() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The task-list file's content below "root": Script, Category, Tasks
    // (one class-factory block per task) and OnAbort.  A task of a class
    // the factory does not know, or of another class than its task type
    // carries, fails the reading.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t GetNumber() const { return m_Number; }
    void SetNumber(uint32_t number) { m_Number = number; }
    uint32_t GetTaskCount() const { return static_cast<uint32_t>(m_Tasks.size()); }
    // The task at the index; the last one for an index at or beyond the end,
    // none for a list without tasks.
    CTaskArgs* GetTask(uint32_t index) const {
        if (m_Tasks.empty()) return nullptr;
        return index < m_Tasks.size() ? m_Tasks[index].get() : m_Tasks.back().get();
    }
    CTaskArgs* GetAbortTask() const { return m_AbortTask.get(); }
    uint32_t GetCategory() const { return m_Category; }
    uint32_t GetReserved() const { return 0; }
    const Tw::CStr& GetScript() const { return m_Script; }

    void AddTask(CTaskArgs* task) { m_Tasks.emplace_back(task); }
    void SetAbortTask(CTaskArgs* task) { m_AbortTask.reset(task); }
    void SetCategory(uint32_t category) { m_Category = category; }
    void SetScript(const Tw::CStr& script) { m_Script = script; }
    // Deletes the tasks from the last to the first.
    void ClearTasks() {
        while (!m_Tasks.empty()) m_Tasks.pop_back();
    }

private:
    std::vector<std::unique_ptr<CTaskArgs>> m_Tasks;
    uint32_t m_Number;
    uint32_t m_Category = 0;
    std::unique_ptr<CTaskArgs> m_AbortTask;
    Tw::CStr m_Script;
};

class ITaskListSource {
public:
    virtual ~ITaskListSource() = default;
    // The list of a number, none for 0 and unknown numbers.
    virtual const CTaskList* GetTaskList(uint32_t taskListId) = 0;
    // The task type is one of the go-to and move-to tasks.
    virtual bool IsGoToTaskType(uint32_t taskType) const = 0;
    // Adds what the loaded lists use (effects, animations, goods, sounds).
    virtual void CollectPreloadHints(SPreloadHints& /*hints*/) const {}
    // A list ran through without progress on an entity of the type; the
    // task types are those of its tasks that have no handler there.
    virtual void ReportStalledTaskList(const CTaskList& /*list*/, uint32_t /*entityType*/,
                                       const std::vector<uint32_t>& /*unhandledTaskTypes*/) {}
};

// Whether an argument class is the class or derives from it (both among the
// task-argument classes).
bool IsTaskArgsClassOrDerived(uint32_t classId, uint32_t baseClassId);

}  // namespace EGL
