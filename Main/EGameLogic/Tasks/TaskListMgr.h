#pragma once
// EGL::CTaskListMgr: owns every loaded task list, indexed by its number in
// the task-list ID manager (names from Config\TLList.xml and TLListEx.xml),
// and the task-type ID manager filled from the task-type registry.  The
// game logic makes one, runs its load pass once and deletes it with
// itself.  Each list comes from "Config\TaskLists\<name>.xml".

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
class CStr;
class IFileSystem;
}  // namespace Tw

namespace EGL {

class CTaskListMgr final : public Tw::IObject, public ITaskListSource {
public:
    static constexpr uint32_t kClassId = 0x36ECCE18u;
    static constexpr uint32_t kTaskListNamesKey = 0x044356DDu;
    static constexpr uint32_t kReservedIDManagerKey = 0xD5F3534Du;

    // Registers the task-type and the reserved ID managers and fills the
    // task-type one from the registry; the ID manager's exception for a
    // name or number that comes twice passes on (nothing stays registered).
    // fileSystem: where the lists are read (null: the process-wide one).
    explicit CTaskListMgr(Tw::IFileSystem* fileSystem = nullptr);
    CTaskListMgr(const CTaskListMgr&) = delete;
    CTaskListMgr& operator=(const CTaskListMgr&) = delete;
    ~CTaskListMgr() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The manager stores nothing of its own.
    void Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) override {}

    // Reads every list named in the task-list ID manager.  A missing or
    // unreadable file leaves its entry empty and is told once in the log;
    // any other error ends the pass with its exception.  Afterwards the
    // task-list ID manager is locked.
    void LoadAllTaskLists();

    // The list of a number, read on demand; none for 0, numbers beyond the
    // names and lists that could not be read (told once in the log, never
    // read again).  Never throws, so no entity's turn stops at a bad list.
    const CTaskList* GetTaskList(uint32_t number) override;
    CTaskList* GetTaskListByName(const char* name);
    // Puts list in place of the list of the name (it keeps the old list's
    // Script) and answers the number.  Entities may still hold pending
    // tasks of the old list: it stays alive until the manager goes.
    uint32_t ReplaceTaskList(const char* name, CTaskList* list);

    bool IsGoToTaskType(uint32_t taskType) const override { return ::EGL::IsGoToTaskType(taskType); }
    // Logs each task type without a handler once (a list whose tasks all
    // have handlers once by its name), whatever the entity type.
    void ReportStalledTaskList(const CTaskList& list, uint32_t entityType,
                               const std::vector<uint32_t>& unhandledTaskTypes) override;
    void CollectPreloadHints(SPreloadHints& hints) const override;

    // The task-type queries of the editing interface.
    uint32_t GetArgsClassOfTaskType(const char* name) const { return GetTaskArgsClassOfTaskType(name); }
    std::vector<STaskTypeEntry> GetAllTaskTypes() const { return GetTaskTypeRegistry(); }

    Tw::CIDManager* GetTaskTypeIDManager() const { return m_TaskTypes.get(); }
    Tw::CIDManager* GetTaskListIDManager() const { return m_TaskListNames; }
    uint32_t GetListSlotCount() const { return static_cast<uint32_t>(m_Lists.size()); }
    // The list held for a number without reading anything; none when it
    // has not been read.
    const CTaskList* GetLoadedTaskList(uint32_t number) const {
        return number < m_Lists.size() ? m_Lists[number].get() : nullptr;
    }

private:
    // Reads the list of a number from its file (throws on any error).
    std::unique_ptr<CTaskList> ReadTaskList(uint32_t number) const;
    Tw::CStr PathOf(uint32_t number) const;
    void MarkUnreadable(uint32_t number, const char* reason);
    bool IsUnreadable(uint32_t number) const;

    Tw::IFileSystem* m_FileSystem;
    Tw::CIDManager* m_TaskListNames = nullptr;
    std::unique_ptr<Tw::CIDManager> m_TaskTypes;
    std::unique_ptr<Tw::CIDManager> m_Reserved;
    std::vector<std::unique_ptr<CTaskList>> m_Lists;
    std::vector<std::unique_ptr<CTaskList>> m_Retired;
    std::vector<bool> m_Unreadable;
    std::set<uint32_t> m_StallsTold;      // task types
    std::set<uint32_t> m_StalledListsTold;  // lists without such a task type
};

}  // namespace EGL
