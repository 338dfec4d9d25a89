/*
 * Keeps an entity's place in a task list: it moves the current index and saves it together with
 * the pending tasks. Pending tasks are pointers into the list, so they are stored as indices and
 * looked up again through ITaskListSource on loading. The list id must therefore be read before
 * the indices can be resolved.
 */
#include "EGameLogic/Tasks/TaskListItem.h"

#include "EGameLogic/Tasks/TaskList.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

constexpr uint32_t kTaskListItemTaskListsKey = 0x044356DDu;

Tw::CMemberTable& TaskListItemMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(STaskListItem, TaskListID), kTaskListItemTaskListsKey,
                                   "TaskListID", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STaskListItem, CurrentTaskIndex), "CurrentTaskIndex", 0);
    });
    return table;
}

const CTaskList* TaskListItemList(ITaskListSource* lists, uint32_t id) {
    return lists != nullptr && id != 0 ? lists->GetTaskList(id) : nullptr;
}

}  // namespace

void STaskListItem::RewindToLastGoToTask(ITaskListSource* lists) {
    const CTaskList* list = TaskListItemList(lists, TaskListID);
    if (list == nullptr) return;
    // Walks back from the current task to a go-to task and then one step further. With a go-to
    // task at 2 and the index at 4 it stops at 2 and ends at 1; with none found it ends at 0.
    while (CurrentTaskIndex > 0) {
        const CTaskArgs* task = list->GetTask(CurrentTaskIndex);
        if (task != nullptr && lists->IsGoToTaskType(task->TaskType)) break;
        --CurrentTaskIndex;
    }
    if (CurrentTaskIndex > 0) --CurrentTaskIndex;
}

void STaskListItem::SetToLastTask(ITaskListSource* lists) {
    const CTaskList* list = TaskListItemList(lists, TaskListID);
    // The count is tested first because 0 - 1 would wrap round in unsigned arithmetic. A list of
    // four tasks gives 3, an empty or unknown one 0.
    CurrentTaskIndex = list != nullptr && list->GetTaskCount() > 0 ? list->GetTaskCount() - 1 : 0;
}

void STaskListItem::Serialize(Tw::ISerializer* serializer, ITaskListSource* lists) {
    TaskListItemMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        std::vector<uint32_t> indices;
        const uint32_t count = serializer->BeginOfCollection("TaskArgsIndices", 0, Tw::SerializationFlagOptional);
        // Checked before the loop, so a damaged count cannot make the vector grow without limit.
        if (count > kMaxPendingTasks) {
            Tw::ThrowFormattedError("%u pending tasks in a task-list item, at most %u are allowed", count,
                                    kMaxPendingTasks);
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            serializer->SerializeUInt32(index, "TaskArgsIndex", 0);
            indices.push_back(index);
        }
        serializer->EndOfCollection();
        // The indices are read in full before this test, so the serializer stays in step even if
        // the list is unknown and they are dropped.
        if (const CTaskList* list = TaskListItemList(lists, TaskListID)) {
            // GetTask returns the last task for an index past the end: 7 in a list of three tasks
            // yields task 2.
            for (uint32_t index : indices) PushPendingTask(list->GetTask(index));
        }
        return;
    }
    const CTaskList* list = TaskListItemList(lists, TaskListID);
    if (list == nullptr) return;
    std::vector<uint32_t> indices;
    for (const CTaskArgs* task : PendingTasks) {
        for (uint32_t i = 0; i < list->GetTaskCount(); ++i) {
            // Tasks are matched by address, not by content. A pending task that is not in the
            // sequence, such as the list's abort task, gets no index and is left out.
            if (list->GetTask(i) == task) {
                indices.push_back(i);
                break;
            }
        }
    }
    serializer->BeginOfCollection("TaskArgsIndices", static_cast<uint32_t>(indices.size()), 0);
    for (uint32_t index : indices) serializer->SerializeUInt32(index, "TaskArgsIndex", 0);
    serializer->EndOfCollection();
}

}  // namespace EGL
