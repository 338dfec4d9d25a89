// Task lists, handlers and the per-turn update of entities.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Entities/tests/TestBehaviors.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"

namespace EntityTest {
namespace {

constexpr uint32_t kTaskCount = 100;  // counts, completes at once
constexpr uint32_t kTaskWait = 101;   // enters the waiting state 30
constexpr uint32_t kTaskRemove = 102;
constexpr int32_t kStateWait = 30;

// Handlers of a test owner, counting their calls and deletions.
class CTaskRecorder {
public:
    void Count(CTaskArgs& task) { Log.push_back(static_cast<int32_t>(task.TaskType)); }
    void Wait(CTaskArgs& task) {
        Log.push_back(static_cast<int32_t>(task.TaskType));
        Entity->SetCurrentTaskState(kStateWait);
    }
    void Remove(CTaskArgs&) { Entity->Delete(false); }
    void Abort(CTaskArgs& task) { Log.push_back(-static_cast<int32_t>(task.TaskType)); }
    void Event(Tw::CEvent& event) { Log.push_back(static_cast<int32_t>(event.GetEventId() & 0xFFF) + Tag); }
    void Event2(Tw::CEvent& event) { Log.push_back(static_cast<int32_t>(event.GetEventId() & 0xFFF) + 2 * Tag); }
    int32_t WaitState(int32_t budget) {
        Budgets.push_back(budget);
        return WaitResult;
    }

    CEntity* Entity = nullptr;
    std::vector<int32_t> Log;
    std::vector<int32_t> Budgets;
    int32_t Tag = 1000;
    int32_t WaitResult = -1;
};

// A handler whose deletion is observed.
class CCountedHandler : public ITaskHandler {
public:
    explicit CCountedHandler(int* deleted) : m_Deleted(deleted) {}
    ~CCountedHandler() override { ++*m_Deleted; }
    void Handle(CTaskArgs&) override {}

private:
    int* m_Deleted;
};

class Tasks : public CEntityWorld {
protected:
    void SetUp() override {
        CEntityWorld::SetUp();
        m_Entity = Create(TypePlain);
        m_Recorder.Entity = m_Entity;
        m_Entity->AddTaskHandler(kTaskCount, NewHandler<CTaskArgs>(&m_Recorder, &CTaskRecorder::Count));
        m_Entity->AddTaskHandler(kTaskWait, NewHandler<CTaskArgs>(&m_Recorder, &CTaskRecorder::Wait));
        m_Entity->AddTaskHandler(kTaskRemove, NewHandler<CTaskArgs>(&m_Recorder, &CTaskRecorder::Remove));
        m_Entity->SetStateHandler(kStateWait, new TStateHandler<CTaskRecorder>(&m_Recorder, &CTaskRecorder::WaitState));
    }
    // A list of the given category with tasks of the given types.
    CTaskList& List(uint32_t id, uint32_t category, std::initializer_list<uint32_t> types) {
        CTaskList& list = m_TaskLists.Add(id, category);
        for (uint32_t type : types) list.AddTask(new CTaskArgs(type, false));
        return list;
    }

    CEntity* m_Entity = nullptr;
    CTaskRecorder m_Recorder;
};

TEST_F(Tasks, PriorityDecidesWhichListReplacesTheRunningOne) {
    // Categories 1, 2, 3 have priorities 3, 5, 7.
    List(1, 2, {kTaskWait});
    List(2, 1, {kTaskWait});
    List(3, 2, {kTaskWait});
    List(4, 3, {kTaskWait});
    struct {
        uint32_t list;
        bool force;
        bool accepted;
    } cases[] = {{2, false, true}, {3, false, false}, {4, false, false}, {3, true, true}, {4, true, true}};
    for (const auto& c : cases) {
        m_Entity->ClearTaskListStack();
        m_Entity->CurrentTaskPriority = 0;
        ASSERT_TRUE(m_Entity->SetTaskList(1, false, false));  // anything goes over priority 0
        ASSERT_EQ(m_Entity->CurrentTaskPriority, 5);
        EXPECT_EQ(m_Entity->SetTaskList(c.list, false, c.force), c.accepted) << c.list << " " << c.force;
        EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, c.accepted ? c.list : 1u);
    }
    EXPECT_FALSE(m_Entity->SetTaskList(77, false, true));  // unknown lists are ignored
}

TEST_F(Tasks, BusyEntitiesRefuseListsThatRespectIt) {
    List(1, 1, {kTaskWait});
    List(2, 1, {kTaskWait});
    for (int32_t state : {0x10001, 0x10002}) {
        m_Entity->SetCurrentEntityState(state);
        const uint32_t changes = m_Entity->TaskListChangeCounter;
        EXPECT_FALSE(m_Entity->SetTaskList(1, true, true));
        m_Entity->PushTaskList(2, true, false);
        EXPECT_EQ(m_Entity->TaskListChangeCounter, changes);
        EXPECT_EQ(m_Entity->GetTaskListStackDepth(), 0u);
        EXPECT_TRUE(m_Entity->SetTaskList(1, false, true));
        m_Entity->ClearTaskListStack();
    }
}

TEST_F(Tasks, TaskHandlersAreReplacedWhileEventHandlersAccumulate) {
    int deleted = 0;
    m_Entity->AddTaskHandler(200, new CCountedHandler(&deleted));
    m_Entity->AddTaskHandler(200, new CCountedHandler(&deleted));
    // A replaced handler that was still waiting for its place is released
    // when the table is next read.
    EXPECT_TRUE(m_Entity->HasTaskHandler(200));
    EXPECT_EQ(deleted, 1);

    CTaskRecorder other;
    other.Tag = 2000;
    m_Entity->AddEventHandler(0x20500, NewHandler<Tw::CEvent>(&m_Recorder, &CTaskRecorder::Event));
    m_Entity->AddEventHandler(0x20400, NewHandler<Tw::CEvent>(&m_Recorder, &CTaskRecorder::Event2));
    m_Entity->AddEventHandler(0x20500, NewHandler<Tw::CEvent>(&m_Recorder, &CTaskRecorder::Event2));
    m_Entity->AddEventHandler(0x20500, NewHandler<Tw::CEvent>(&other, &CTaskRecorder::Event));
    Tw::CEvent event(0x20500);
    m_Entity->HandleEvent(event);
    // Equal ids keep the order of registration.
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{0x500 + 1000, 0x500 + 2000}));
    EXPECT_EQ(other.Log, (std::vector<int32_t>{0x500 + 2000}));
}

TEST_F(Tasks, AfterRemovalNewHandlersAreDeletedAndTasksFindNone) {
    m_Entity->Delete(false);
    int deleted = 0;
    m_Entity->AddTaskHandler(201, new CCountedHandler(&deleted), new CCountedHandler(&deleted));
    EXPECT_EQ(deleted, 2);
    m_Entity->AddEventHandler(0x20500, NewHandler<Tw::CEvent>(&m_Recorder, &CTaskRecorder::Event));
    Tw::CEvent event(0x20500);
    m_Entity->HandleEvent(event);
    CTaskArgs task(kTaskCount, false);
    EXPECT_EQ(m_Entity->HandleTask(task), 0);
    EXPECT_TRUE(m_Recorder.Log.empty());
}

TEST_F(Tasks, PushRandomTLWithOneListStillDrawsOnce) {
    List(1, 1, {kTaskWait, kTaskWait, kTaskWait});
    List(9, 1, {kTaskCount, kTaskWait});
    m_Entity->SetTaskList(1, false, false);
    Tw::CRandom16& random = GetLogicRandom16("test");
    random.Seed = 1000;
    CTaskArgsTaskListIDs task;
    task.TaskType = TASK_PUSH_RANDOM_TL;
    task.TaskLists.push_back({9, 0});
    EXPECT_EQ(m_Entity->HandleTask(task), 2);
    EXPECT_EQ(random.Seed, 1000u * Tw::CRandom16::kMultiplier + 1u);
    EXPECT_EQ(m_Entity->LastRandomTaskListFallback, 9);
    ASSERT_EQ(m_Entity->GetTaskListStackDepth(), 2u);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, 9u);

    // Mode 0 among several lists picks by the drawn value.
    random.Seed = 1000;
    const uint32_t expected = (1000u * Tw::CRandom16::kMultiplier + 1u) >> 16;
    task.TaskLists = {{9, 0}, {1, 0}, {9, 0}};
    const uint32_t index = expected % 3;
    m_Entity->HandleTask(task);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, task.TaskLists[index].Name);
}

// A building of a given level, for the workplace checks.
class CLevelledBuilding : public CEntity {
public:
    int32_t GetBuildingLevel() const override { return Level; }
    int32_t Level = 0;
};

std::vector<std::string>& TaskDrawCallers() {
    static std::vector<std::string> callers;
    return callers;
}

Tw::CRandom16& TaskDrawRecorder(const char* caller) {
    static Tw::CRandom16 random;
    TaskDrawCallers().push_back(caller);
    return random;
}

TEST_F(Tasks, PushRandomTLNarrowsByTheWorkplaceAndNamesItsDraws) {
    for (uint32_t id : {1u, 2u, 3u, 4u}) List(id, 1, {kTaskWait, kTaskWait, kTaskWait});
    m_Entity->SetTaskList(1, false, false);
    const EGL::Random16Getter previous = SetRandom16Getter(&TaskDrawRecorder);
    TaskDrawCallers().clear();
    Tw::CRandom16& random = TaskDrawRecorder("seed");
    TaskDrawCallers().clear();

    auto* workplace = new CLevelledBuilding();
    workplace->Level = 1;
    m_Entity->AttachEntity(CEntityAttachments::kWorkerWorkplace, workplace->GetID(), 0, 0);
    CTaskArgsTaskListIDs task;
    task.TaskType = TASK_PUSH_RANDOM_TL;
    task.TaskLists = {{2, 0}, {3, 0}, {4, 0}};
    task.CheckType = 2;  // level 1: the first two lists
    random.Seed = 5;
    const uint32_t draw = ((5u * Tw::CRandom16::kMultiplier + 1u) >> 16) % 2;
    m_Entity->HandleTask(task);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, task.TaskLists[draw].Name);
    ASSERT_EQ(TaskDrawCallers().size(), 1u);
    EXPECT_EQ(TaskDrawCallers()[0],
              "void __thiscall EGL::CEntity::HandleTaskPushRandomTL(class EGL::CTaskArgsTaskListIDs &)");

    // Spouse animations: the first list and the allowed ones, the first
    // counting twice; without allowed lists the first is taken undrawn.
    auto* anims = new CBuildingSpouseAnimsBehavior();
    workplace->AddBehavior(anims);
    task.CheckType = 1;
    TaskDrawCallers().clear();
    m_Entity->HandleTask(task);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, 2u);
    EXPECT_TRUE(TaskDrawCallers().empty());
    anims->AllowedTaskLists = {4, 2};
    random.Seed = 11;
    const uint32_t pick = ((11u * Tw::CRandom16::kMultiplier + 1u) >> 16) % 3;
    m_Entity->HandleTask(task);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, (std::vector<uint32_t>{2, 2, 4}[pick]));
    EXPECT_EQ(TaskDrawCallers().size(), 1u);
    SetRandom16Getter(previous);
    delete workplace;
}

TEST_F(Tasks, LeavingTheQueuedStateSendsTheQueuedEvent) {
    m_Entity->AddEventHandler(0x30004, NewHandler<Tw::CEvent>(&m_Recorder, &CTaskRecorder::Event));
    const struct {
        int32_t to;
        bool sent;
    } cases[] = {{9, false}, {14, false}, {0, true}, {30, true}};
    for (const auto& c : cases) {
        m_Entity->CurrentTaskState = 9;
        m_Recorder.Log.clear();
        const uint32_t changes = m_Entity->StateChangeCounter;
        m_Entity->SetCurrentTaskState(c.to);
        EXPECT_EQ(m_Entity->StateChangeCounter, changes + 1);
        EXPECT_EQ(m_Recorder.Log.size(), c.sent ? 1u : 0u) << c.to;
    }
}

TEST_F(Tasks, TheTurnRunsTasksUntilOneWaitsAndStateHandlersSpendTheBudget) {
    List(1, 1, {kTaskCount, kTaskCount, kTaskWait, kTaskCount});
    m_Entity->SetTaskList(1, false, false);
    // Started at once: the two counting tasks, then the wait.
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{100, 100, 101}));
    EXPECT_EQ(m_Entity->CurrentTaskState, kStateWait);
    m_Recorder.Log.clear();

    // Waiting (-1) ends the turn at once.
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Budgets, (std::vector<int32_t>{1000}));
    EXPECT_TRUE(m_Recorder.Log.empty());

    // Done after 600: the list goes on (restarting at its end) to the wait,
    // whose handler gets the rest of the budget; done again, the list goes
    // on once more and the spent budget ends the turn.
    m_Recorder.WaitResult = 600;
    m_Recorder.Budgets.clear();
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{100, 100, 100, 101, 100, 100, 100, 101}));
    EXPECT_EQ(m_Recorder.Budgets, (std::vector<int32_t>{1000, 400}));
}

// The passes of the running list are counted per turn (a list that comes
// round more than once in a turn waits for nothing), and the entity tells
// which task types it has handlers for.
TEST_F(Tasks, ListPassesAreCountedPerTurn) {
    EXPECT_TRUE(m_Entity->HasTaskHandler(kTaskCount));
    EXPECT_FALSE(m_Entity->HasTaskHandler(555));
    List(1, 1, {kTaskCount, kTaskCount, kTaskWait, kTaskCount});
    m_Logic.Turn = 1;
    m_Entity->SetTaskList(1, false, false);
    EXPECT_EQ(m_Entity->GetListPassesThisTurn(), 0u);
    // The wait ends twice in this turn: the list comes round twice.
    m_Recorder.WaitResult = 600;
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Entity->GetListPassesThisTurn(), 2u);
    // The next turn counts afresh; a turn spent waiting counts none.
    m_Logic.Turn = 2;
    EXPECT_EQ(m_Entity->GetListPassesThisTurn(), 0u);
    m_Recorder.WaitResult = -1;
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Entity->GetListPassesThisTurn(), 0u);
    m_Logic.Turn = 3;
    m_Recorder.WaitResult = 1000;
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Entity->GetListPassesThisTurn(), 1u);
}

// A list that runs through without any task changing the task state makes
// no progress: the update ends after one pass, and the next turn runs it
// once more.
TEST_F(Tasks, AListThatNeverWaitsIsBoundedPerUpdate) {
    List(1, 1, {kTaskCount, kTaskCount, kTaskCount});
    m_Entity->SetTaskList(1, false, false);
    m_Recorder.Log.clear();
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{100, 100, 100}));
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Log.size(), 6u);
    // An empty list and a list of tasks without handlers end the same way.
    List(2, 1, {});
    List(3, 1, {555, 556});
    EXPECT_TRUE(m_Entity->SetTaskList(2, false, true));
    m_Entity->ExecuteTurn();
    EXPECT_TRUE(m_Entity->SetTaskList(3, false, true));
    m_Entity->ExecuteTurn();
    // A list that sets itself from its first task does not recurse without end.
    CTaskList& self = List(4, 1, {});
    auto* again = new CTaskArgsTaskListID();
    again->TaskType = TASK_SET_TASK_LIST;
    again->TaskList = 4;
    self.AddTask(again);
    EXPECT_TRUE(m_Entity->SetTaskList(4, false, true));
    m_Entity->ExecuteTurn();
    EXPECT_TRUE(m_Entity->IsRegistered());
}

TEST_F(Tasks, ARemovedEntityStopsItsTurnAtOnce) {
    std::unique_ptr<CBehaviorProps> journal(NewBehaviorProps(CJournalBehavior::kClassId, 0));
    List(1, 1, {kTaskCount, kTaskRemove, kTaskCount});
    m_Entity->AddBehavior(static_cast<CBehavior*>(Tw::GetClassFactory()->CreateObject(CJournalBehavior::kClassId)));
    CJournalBehavior::Journal().clear();
    m_Entity->SetTaskList(1, false, false);
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{100}));
    EXPECT_FALSE(m_Entity->IsRegistered());
    EXPECT_TRUE(CJournalBehavior::Journal().empty());
}

TEST_F(Tasks, LeavingAListRunsItsAbortTasksAndPushedListsResume) {
    CTaskList& list = List(1, 1, {kTaskCount});
    list.AddTask(new CTaskArgs(kTaskWait, true));   // owes its abort when left
    list.AddTask(new CTaskArgs(kTaskCount, true));  // runs even when the list is left
    list.SetAbortTask(new CTaskArgs(kTaskWait, false));
    m_Entity->AddTaskHandler(kTaskWait, NewHandler<CTaskArgs>(&m_Recorder, &CTaskRecorder::Wait),
                             NewHandler<CTaskArgs>(&m_Recorder, &CTaskRecorder::Abort));
    List(2, 1, {kTaskWait});
    m_Entity->SetTaskList(1, false, false);
    ASSERT_EQ(m_Entity->GetCurrentTaskListItem()->PendingTasks.size(), 1u);  // the wait owes its abort
    m_Recorder.Log.clear();
    EXPECT_TRUE(m_Entity->SetTaskList(2, false, true));
    // The owed abort of the wait, the execute-on-abort task, then the
    // list's abort task's abort handler; then list 2 starts.
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{-101, 100, -101, 101}));

    // A pushed list returns to the one below at its saved index (from
    // outside a task the index already stands after the current task).
    List(3, 1, {kTaskCount, kTaskWait, kTaskCount, kTaskWait});
    m_Entity->SetTaskList(3, false, true);
    m_Entity->PushTaskList(2, false, false);
    ASSERT_EQ(m_Entity->GetTaskListStackDepth(), 2u);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, 2u);
    m_Entity->PopTaskList();
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->TaskListID, 3u);
    EXPECT_EQ(m_Entity->GetCurrentTaskListItem()->CurrentTaskIndex, 2u);
}

TEST_F(Tasks, ADeferredListStartsWithTheNextTurn) {
    List(1, 1, {kTaskCount, kTaskWait});
    m_Entity->SetTaskListDeferred(1, false);
    EXPECT_EQ(m_Entity->CurrentTaskState, CEntity::kTaskStateSetTaskList);
    EXPECT_EQ(m_Entity->GetTaskListStackDepth(), 0u);
    m_Entity->ExecuteTurn();
    EXPECT_EQ(m_Recorder.Log, (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(m_Entity->CurrentTaskState, kStateWait);
}

}  // namespace
}  // namespace EntityTest
