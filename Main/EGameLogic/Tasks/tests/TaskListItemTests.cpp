// Task lists and the items of an entity's task-list stack.

#include <gtest/gtest.h>

#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskListItem.h"

namespace {

using EGL::CTaskArgs;
using EGL::CTaskList;
using EGL::STaskListItem;

// The one type COneListSource answers as a go-to task; the ordinary types 10 to 14 used below must
// stay different from it.
constexpr uint32_t kGoToHQ = 3;

// Serves its member list under number 7 and null for any other number, so an item naming list 9
// takes the missing-list path. The pointer handed out is to a member and is valid only while the
// source lives.
class COneListSource : public EGL::ITaskListSource {
public:
    const CTaskList* GetTaskList(uint32_t id) override { return id == List.GetNumber() ? &List : nullptr; }
    bool IsGoToTaskType(uint32_t type) const override { return type == kGoToHQ; }
    CTaskList List{7};
};

TEST(TaskList, GetTaskAnswersTheLastTaskBeyondTheEndAndNoneWhenEmpty) {
    CTaskList list(1);
    EXPECT_EQ(list.GetTask(0), nullptr);
    for (uint32_t type : {10u, 11u, 12u}) list.AddTask(new CTaskArgs(type, false));
    EXPECT_EQ(list.GetTask(7)->TaskType, 12u);
    EXPECT_EQ(list.GetTask(1)->TaskType, 11u);
}

TEST(TaskListItem, RewindsToBeforeTheLastGoToTask) {
    COneListSource lists;
    for (uint32_t type : {10u, 11u, kGoToHQ, 12u, 13u}) lists.List.AddTask(new CTaskArgs(type, false));
    STaskListItem item{7, 4, {}};
    // The go-to task sits at index 2 and the item lands one before it, 2 - 1 = 1, not on it.
    item.RewindToLastGoToTask(&lists);
    EXPECT_EQ(item.CurrentTaskIndex, 1u);

    COneListSource plain;
    for (uint32_t type : {10u, 11u, 12u, 13u, 14u}) plain.List.AddTask(new CTaskArgs(type, false));
    STaskListItem other{7, 4, {}};
    other.RewindToLastGoToTask(&plain);
    EXPECT_EQ(other.CurrentTaskIndex, 0u);

    // Unknown lists leave the index alone.
    STaskListItem unknown{9, 4, {}};
    unknown.RewindToLastGoToTask(&plain);
    EXPECT_EQ(unknown.CurrentTaskIndex, 4u);
}

TEST(TaskListItem, StepsBackPendingTasksAndTheLastTask) {
    COneListSource lists;
    for (uint32_t type : {10u, 11u, 12u}) lists.List.AddTask(new CTaskArgs(type, false));
    STaskListItem item{7, 2, {}};
    // Three steps back from index 2 would pass below zero; the index stops at 0.
    item.RewindBy(3);
    EXPECT_EQ(item.CurrentTaskIndex, 0u);
    item.SetToLastTask(&lists);
    EXPECT_EQ(item.CurrentTaskIndex, 2u);
    EXPECT_EQ(item.PopPendingTask(), nullptr);
    item.PushPendingTask(nullptr);
    item.PushPendingTask(lists.List.GetTask(0));
    item.PushPendingTask(lists.List.GetTask(2));
    // Pending tasks come back last in, first out.
    EXPECT_EQ(item.PopPendingTask(), lists.List.GetTask(2));
    EXPECT_EQ(item.PopPendingTask(), lists.List.GetTask(0));
    EXPECT_EQ(item.PopPendingTask(), nullptr);
}

}  // namespace
