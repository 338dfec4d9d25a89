// The task and event machinery of EGL::CEntity: handlers, the task-list
// stack, the per-turn update with its time budget and the behaviors.

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/SpouseBehaviors.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Core/RandomSource.h"
#include "EGameLogic/Props/TaskCategoryProps.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EGL {
namespace {

// Each turn ExecuteTurn runs the handler of the current task state, then tasks of the list on top
// of the stack, then the behaviors and, when due, the every-second event. A handler may change the
// state, replace or push lists or unregister the entity, so the loops compare the two change
// counters and test IsRegistered and the stack depth before they touch a list item again. The
// result of HandleTask steers them: 0 goes on with the next task, 1 ends the loop after moving the
// index on, 2 ends it with the index left alone because the lists changed. Code that alters what
// the entity will do calls WakeUp, since the manager skips idle entities.
constexpr const char* kPushRandomTLCaller =
    "void __thiscall EGL::CEntity::HandleTaskPushRandomTL(class EGL::CTaskArgsTaskListIDs &)";
constexpr int32_t kEntityMaxStateHandlers = 4096;

// Identifier 0 stands for no list, and the answer is also null while no list source is set, so
// callers test the result.
const CTaskList* EntityTaskList(uint32_t id) {
    ITaskListSource* lists = GetEntityServices().TaskLists;
    return lists != nullptr && id != 0 ? lists->GetTaskList(id) : nullptr;
}

// Compares addresses, not contents: an equal task held elsewhere does not count. The abort task
// belongs to the list as well, although GetTaskCount does not cover it.
bool EntityListContains(const CTaskList* list, const CTaskArgs* task) {
    if (list == nullptr) return false;
    for (uint32_t i = 0; i < list->GetTaskCount(); ++i) {
        if (list->GetTask(i) == task) return true;
    }
    return list->GetAbortTask() == task;
}

}  // namespace

// ---- handlers --------------------------------------------------------

void CEntity::RegisterBuiltInHandlers() {
    m_TaskHandlers.Replace(TASK_RESET_TASK_LIST_TIMER,
                           NewHandler<CTaskArgs>(this, &CEntity::HandleTaskResetTaskListTimer));
    m_TaskHandlers.Replace(TASK_SET_MODEL, NewHandler<CTaskArgs>(this, &CEntity::HandleTaskSetModel));
    m_TaskHandlers.Replace(TASK_PLAY_SOUND, NewHandler<CTaskArgs>(this, &CEntity::HandleTaskPlaySound));
    m_TaskHandlers.Replace(TASK_STOP_SOUND, NewHandler<CTaskArgs>(this, &CEntity::HandleTaskStopSound));
    m_TaskHandlers.Replace(TASK_PUSH_RANDOM_TL, NewHandler<CTaskArgs>(this, &CEntity::HandleTaskPushRandomTL));
    m_TaskHandlers.Replace(TASK_SET_TASK_LIST, NewHandler<CTaskArgs>(this, &CEntity::HandleTaskSetTaskList));
    SetStateHandler(kTaskStateSetTaskList, new TStateHandler<CEntity>(this, &CEntity::HandleStateSetTaskList));
}

// A registered abort handler is what makes HandleTask remember a task as pending. Passing null
// here leaves an abort handler registered earlier for the same task in place.
void CEntity::AddTaskHandler(uint32_t taskId, ITaskHandler* handler, ITaskHandler* abortHandler) {
    m_TaskHandlers.Replace(static_cast<int32_t>(taskId), handler);
    if (abortHandler != nullptr) m_AbortHandlers.Replace(static_cast<int32_t>(taskId), abortHandler);
}

// Every-second handlers are kept in a vector of their own, which HandleEvent walks and
// GetTaskIdleUntil checks to find the next due turn. HasEventHandler looks only in the other table
// and does not see them.
void CEntity::AddEventHandler(uint32_t eventId, IEventHandler* handler) {
    if (handler == nullptr) return;
    if (eventId == EVENT_ENTITY_EVERY_SECOND) {
        WakeUp();
        m_EverySecondHandlers.push_back(handler);
        return;
    }
    m_EventHandlers.Add(static_cast<int32_t>(eventId), handler);
}

bool CEntity::HasEventHandler(uint32_t eventId) const {
    return m_EventHandlers.Find(static_cast<int32_t>(eventId)) != nullptr;
}

// Takes ownership of the handler: one for a state outside 0 to 4095 is deleted at once, and a
// handler already set for the state is deleted when replaced.
void CEntity::SetStateHandler(int32_t state, IStateHandler* handler) {
    if (state < 0 || state >= kEntityMaxStateHandlers) {
        delete handler;
        return;
    }
    // The idle stretch was worked out from the old handler, so it has to end before the handler
    // changes.
    WakeUp();
    if (m_StateHandlers.size() <= static_cast<size_t>(state)) m_StateHandlers.resize(state + 1, nullptr);
    delete m_StateHandlers[state];
    m_StateHandlers[state] = handler;
}

// True means that the entity is no longer registered and that handlers had been collected for the
// event; the caller must then stop working on the entity. The every-second event answers false in
// either case.
bool CEntity::HandleEvent(Tw::CEvent& event) {
    WakeUp();
    const uint32_t id = event.GetEventId();
    if (id == EVENT_ENTITY_EVERY_SECOND) {
        // The size is read again on each round, so a handler added during this loop is still
        // called for the same event, and walking by index survives the vector growing.
        for (size_t i = 0; i < m_EverySecondHandlers.size() && IsRegistered(); ++i) {
            m_EverySecondHandlers[i]->Handle(event);
        }
        return false;
    }
    // Collected first: a handler added during the dispatch is not called
    // for this event.
    THandlerList<IEventHandler> handlers;
    m_EventHandlers.Collect(static_cast<int32_t>(id), handlers);
    for (uint32_t i = 0; i < handlers.Size(); ++i) {
        if (!IsRegistered()) return true;
        handlers[i]->Handle(event);
    }
    return !IsRegistered() && handlers.Size() != 0;
}

// The order of the tests matters: a task that changes both the list and the state answers 2, not
// 1, because the caller must not advance the index of a list that was replaced or pushed over.
int32_t CEntity::TaskResult(uint32_t stateCounter, uint32_t listCounter) const {
    if (IsRemoved()) return 1;
    if (TaskListChangeCounter != listCounter) return 2;
    if (StateChangeCounter != stateCounter) return 1;
    return 0;
}

int32_t CEntity::HandleTask(CTaskArgs& task) {
    const STaskListWatchHooks& watch = GetTaskListWatchHooks();
    if (watch.Watch != nullptr && watch.TaskAboutToRun != nullptr) {
        const CTaskList* list = GetCurrentTaskList();
        if (watch.Watch(list, m_EntityID)) {
            const STaskListItem* item = m_TaskListStack.empty() ? nullptr : &m_TaskListStack.back();
            watch.TaskAboutToRun(list, list != nullptr && item != nullptr ? list->GetTask(item->CurrentTaskIndex) : nullptr,
                                 m_EntityID);
        }
    }
    // A task without a handler counts as done at once and the list goes on. The depth limit is
    // needed because handlers nest: a task may push a list, and StartTaskList runs that list's
    // first tasks inside the same call.
    ITaskHandler* handler = m_TaskHandlers.Find(static_cast<int32_t>(task.TaskType));
    if (handler == nullptr) return 0;
    if (m_TaskDepth >= kMaxTaskDepth) return 1;
    const uint32_t stateCounter = StateChangeCounter;
    const uint32_t listCounter = TaskListChangeCounter;
    // The task is recorded before its handler runs. If the handler itself replaces or leaves the
    // list, PopTaskList already finds the abort handler that is owed.
    if (!m_TaskListStack.empty() && m_AbortHandlers.Find(static_cast<int32_t>(task.TaskType)) != nullptr) {
        // Only tasks of the running list are kept: a task built on the stack
        // for one call is gone afterwards.
        STaskListItem& item = m_TaskListStack.back();
        if (item.PendingTasks.size() < STaskListItem::kMaxPendingTasks &&
            EntityListContains(EntityTaskList(item.TaskListID), &task)) {
            item.PushPendingTask(&task);
        }
    }
    ++m_TaskDepth;
    handler->Handle(task);
    --m_TaskDepth;
    const int32_t result = TaskResult(stateCounter, listCounter);
    // With result 0 the task is finished, so its abort handler runs right here. Otherwise the task
    // stays pending until RunTaskMachinery sees its state finish or PopTaskList leaves the list.
    return result != 0 ? result : ProcessPendingAbortTasks();
}

int32_t CEntity::RunAbortHandler(const CTaskArgs& task) {
    ITaskHandler* handler = m_AbortHandlers.Find(static_cast<int32_t>(task.TaskType));
    if (handler == nullptr) return 0;
    if (m_TaskDepth >= kMaxTaskDepth) return 1;
    const uint32_t stateCounter = StateChangeCounter;
    const uint32_t listCounter = TaskListChangeCounter;
    ++m_TaskDepth;
    handler->Handle(const_cast<CTaskArgs&>(task));
    --m_TaskDepth;
    return TaskResult(stateCounter, listCounter);
}

// Each task is taken off the pending ones before its abort handler runs, so it cannot run twice.
// The top of the stack is looked up anew every round because an abort handler may change it; a
// result other than 0 leaves the remaining tasks pending.
int32_t CEntity::ProcessPendingAbortTasks() {
    int32_t result = 0;
    while (result == 0 && !m_TaskListStack.empty()) {
        const CTaskArgs* task = m_TaskListStack.back().PopPendingTask();
        if (task == nullptr) break;
        result = RunAbortHandler(*task);
    }
    return result;
}

// The counter rises even when the same state is set again, so TaskResult reports that as a change
// too. The queue event goes out before the assignment, and its handlers still read the queued
// state.
void CEntity::SetCurrentTaskState(int32_t state) {
    WakeUp();
    ++StateChangeCounter;
    if (CurrentTaskState == kTaskStateQueued && state != kTaskStateQueued && state != kTaskStateKeepsQueue) {
        CQueuedEvent event(EVENT_QUEUED_TASK_STATE_LEFT, 0);
        HandleEvent(event);
    }
    CurrentTaskState = state;
}

// ---- built-in tasks --------------------------------------------------

void CEntity::HandleTaskResetTaskListTimer(CTaskArgs& /*task*/) { TaskListStart = GetLogicTurn(); }

void CEntity::HandleTaskSetModel(CTaskArgsModelID& task) { SetModel(task.Model); }

void CEntity::HandleTaskPlaySound(CTaskArgsSound& task) {
    if (!IsInRegionLists()) return;
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    PostSound(task.SoundID, true, Position.X, Position.Y,
              landscape != nullptr ? landscape->GetHeightAtPosition(Position) : 0, task.Looped, task.Volume);
}

// Unlike playing, stopping does not ask for the region lists, so the stop is posted even after the
// entity has left them.
void CEntity::HandleTaskStopSound(CTaskArgsSound& task) {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    PostSound(task.SoundID, false, Position.X, Position.Y,
              landscape != nullptr ? landscape->GetHeightAtPosition(Position) : 0, task.Looped, task.Volume);
}

void CEntity::HandleTaskSetTaskList(CTaskArgsTaskListID& task) { SetTaskList(task.TaskList, true, true); }

// The list is forced past the priority test, while the busy test follows the flag stored by
// SetTaskListDeferred. Answering -1 uses up the budget, so RunTaskMachinery runs no further task
// this turn beyond those SetTaskList started.
int32_t CEntity::HandleStateSetTaskList(int32_t /*budget*/) {
    SetTaskList(static_cast<uint32_t>(TaskListToSet), (EntityFlags & kFlagRespectBusy) != 0, true);
    return -1;
}

void CEntity::HandleTaskPushRandomTL(CTaskArgsTaskListIDs& task) {
    const std::vector<CTaskListWithProps>& lists = task.TaskLists;
    if (lists.empty()) return;
    const uint32_t first = lists[0].Name;
    // Remembered for PushTaskListFallback, whichever list is drawn below.
    LastRandomTaskListFallback = static_cast<int32_t>(first);
    uint32_t chosen = first;
    const uint32_t count = static_cast<uint32_t>(lists.size());
    if (task.CheckType == 1 || task.CheckType == 2) {
        const int32_t link = GetSpouseBehavior() != nullptr ? kSpouseWorkplace : kWorkerWorkplace;
        CEntityManager* manager = GetEntityManager();
        CEntity* workplace = manager != nullptr ? manager->LookupEntityByID(GetAttachedEntityOfType(link)) : nullptr;
        if (task.CheckType == 1) {
            CBuildingSpouseAnimsBehavior* anims =
                workplace != nullptr ? workplace->GetBuildingSpouseAnimsBehavior() : nullptr;
            if (anims != nullptr && !anims->AllowedTaskLists.empty()) {
                // The first list is always a candidate and enters a second time when it is allowed
                // too, which doubles its chance. With lists 10, 11, 12 and 10 and 12 allowed, the
                // draw is among 10, 10, 12; with none allowed only 10 is left.
                std::vector<uint32_t> candidates{first};
                for (const CTaskListWithProps& entry : lists) {
                    const auto& allowed = anims->AllowedTaskLists;
                    if (std::find(allowed.begin(), allowed.end(), entry.Name) != allowed.end()) {
                        candidates.push_back(entry.Name);
                    }
                }
                chosen = candidates[GetLogicRandom16(kPushRandomTLCaller)
                                        .Random(static_cast<uint32_t>(candidates.size()))];
            }
        } else if (workplace != nullptr && workplace->GetBuildingLevel() >= 0) {
            // The building level limits the draw to the first level + 1 lists: level 0 gives only
            // the first, level 2 of five lists draws among three, and level 5 of three lists is
            // capped at three. Without a workplace, or with a negative level, the first list stays
            // chosen.
            const uint32_t n = static_cast<uint32_t>(workplace->GetBuildingLevel()) + 1;
            chosen = lists[GetLogicRandom16(kPushRandomTLCaller).Random(std::min(count, n))].Name;
        }
    } else {
        chosen = lists[GetLogicRandom16(kPushRandomTLCaller).Random(count)].Name;
    }
    // Skipping the current task moves the running list past this push, so that it resumes with the
    // following task instead of drawing again.
    PushTaskList(chosen, true, true);
}

// ---- task lists ------------------------------------------------------

const CTaskList* CEntity::GetCurrentTaskList() const {
    return m_TaskListStack.empty() ? nullptr : EntityTaskList(m_TaskListStack.back().TaskListID);
}

// Runs for a fresh start and for every wrap to the beginning, so the watch hook and
// OnTaskListStarted are called once per pass, not once per list.
void CEntity::RestartTaskList(STaskListItem& item, const CTaskList* list) {
    item.CurrentTaskIndex = 0;
    // A pass is counted for the bottom list only: pushed lists return to it.
    if (m_TaskListStack.size() == 1) m_PassStateCounter = StateChangeCounter;
    const STaskListWatchHooks& watch = GetTaskListWatchHooks();
    if (watch.Watch != nullptr && watch.ListStarted != nullptr && watch.Watch(list, m_EntityID)) {
        watch.ListStarted(list, m_EntityID);
    }
    OnTaskListStarted();
}

void CEntity::StartTaskList(uint32_t taskListId) {
    if (m_TaskListStack.size() >= kMaxTaskListStack) return;
    SetModel(DefaultModelID);
    if ((EntityFlags & kFlagClearSlaveModel) != 0) {
        SlaveModelID = 0;
        EntityFlags &= ~kFlagClearSlaveModel;
    }
    // Raised before the new item is pushed: handlers still see the stack without it, empty after
    // SetTaskList or topped by the interrupted list after a push.
    Tw::CEvent started(EVENT_TASK_LIST_STARTED);
    HandleEvent(started);
    TaskListStart = GetLogicTurn();
    WakeUp();
    m_TaskListStack.push_back(STaskListItem{taskListId, 0, {}});
    const size_t depth = m_TaskListStack.size();
    const CTaskList* list = EntityTaskList(taskListId);
    if (list == nullptr) return;
    RestartTaskList(m_TaskListStack.back(), list);
    // Run its tasks at once: until one waits, changes the list, or the list
    // has run through once.
    int32_t result = 0;
    // Depth was taken after the push, so this list's item stays at depth - 1 even when a task
    // pushes more lists above it. A smaller stack means the item is gone and must not be touched.
    while (result == 0 && IsRegistered() && list->GetTaskCount() != 0 && m_TaskListStack.size() >= depth) {
        result = HandleTask(*list->GetTask(m_TaskListStack[depth - 1].CurrentTaskIndex));
        if (m_TaskListStack.size() < depth) break;
        // A task that waits has its index moved on as well, so the list later resumes behind it.
        // Only result 2 leaves the index, which PushTaskList has already set as needed.
        if (result != 2) {
            STaskListItem& item = m_TaskListStack[depth - 1];
            if (++item.CurrentTaskIndex >= list->GetTaskCount()) {
                if (depth == 1) OnListPassEnded(*list);
                RestartTaskList(m_TaskListStack[depth - 1], list);
                result = 1;
            }
        }
    }
}

bool CEntity::HasTaskHandler(uint32_t taskType) const {
    return m_TaskHandlers.Find(static_cast<int32_t>(taskType)) != nullptr;
}

uint32_t CEntity::GetListPassesThisTurn() const { return m_ListPassTurn == GetLogicTurn() ? m_ListPasses : 0; }

void CEntity::OnListPassEnded(const CTaskList& list) {
    const int32_t turn = GetLogicTurn();
    // Passes add up within one turn and start again at 1 in the next: three passes in turn 50 give
    // 3, the first in turn 51 gives 1.
    m_ListPasses = m_ListPassTurn == turn ? m_ListPasses + 1 : 1;
    m_ListPassTurn = turn;
    // An unchanged state counter means that no task of the pass made the entity wait, so another
    // pass could spin on in the same way. The stalled flag ends both update loops until
    // ExecuteTurn clears it, and also keeps the report to one per update.
    if (StateChangeCounter != m_PassStateCounter || m_TaskListStalled) return;
    m_TaskListStalled = true;
    ITaskListSource* lists = GetEntityServices().TaskLists;
    if (lists == nullptr) return;
    std::vector<uint32_t> unhandled;
    for (uint32_t i = 0; i < list.GetTaskCount(); ++i) {
        const uint32_t type = list.GetTask(i)->TaskType;
        if (m_TaskHandlers.Find(static_cast<int32_t>(type)) == nullptr &&
            std::find(unhandled.begin(), unhandled.end(), type) == unhandled.end()) {
            unhandled.push_back(type);
        }
    }
    lists->ReportStalledTaskList(list, EntityType, unhandled);
}

bool CEntity::SetTaskList(uint32_t taskListId, bool respectBusy, bool force) {
    const STaskListWatchHooks& watch = GetTaskListWatchHooks();
    // While watch hooks are set, a running list gives way only to a forced change, and a watched
    // list not even to that.
    if (!m_TaskListStack.empty() && m_TaskListStack.back().TaskListID != 0 && watch.Watch != nullptr) {
        if (!force || watch.Watch(GetCurrentTaskList(), m_EntityID)) return false;
    }
    const CTaskList* list = EntityTaskList(taskListId);
    if (list == nullptr) return false;
    const CTaskCategoriesProps* categories = GetEntityServices().TaskCategories;
    const int32_t priority =
        categories != nullptr ? categories->GetTaskCategoryProps(list->GetCategory()).Priority : 0;
    // A numerically smaller priority replaces the running list.
    if (!(CurrentTaskPriority > priority || force || CurrentTaskPriority == 0)) return false;
    // Force overrides the priority but not this test; a caller that must get past a busy entity
    // passes respectBusy as false.
    if (respectBusy && (CurrentEntityState == kEntityStateBusy || CurrentEntityState == kEntityStateBusyNotAlive)) {
        return false;
    }
    // The old list is wound down first, so its abort handlers run before any task of the new one.
    // The counter makes an enclosing HandleTask answer 2, and the priority is set before the start
    // because the first tasks may call SetTaskList themselves.
    ClearTaskListStack();
    ++TaskListChangeCounter;
    CurrentTaskPriority = priority;
    StartTaskList(taskListId);
    return true;
}

// The list and the flag are stored before the state is set, as HandleStateSetTaskList reads both
// when it runs. Whether the entity is busy is therefore judged then, not now.
void CEntity::SetTaskListDeferred(uint32_t taskListId, bool respectBusy) {
    TaskListToSet = static_cast<int32_t>(taskListId);
    EntityFlags = respectBusy ? EntityFlags | kFlagRespectBusy : EntityFlags & ~kFlagRespectBusy;
    SetCurrentTaskState(kTaskStateSetTaskList);
}

void CEntity::PushTaskList(uint32_t taskListId, bool respectBusy, bool skipCurrent) {
    if (taskListId == 0 || EntityTaskList(taskListId) == nullptr) return;
    if (respectBusy && (CurrentEntityState == kEntityStateBusy || CurrentEntityState == kEntityStateBusyNotAlive)) {
        return;
    }
    ++TaskListChangeCounter;
    if (m_TaskListStack.empty()) return;
    STaskListItem& top = m_TaskListStack.back();
    const CTaskList* running = EntityTaskList(top.TaskListID);
    const uint32_t count = running != nullptr ? running->GetTaskCount() : 0;
    // A push from the last task leaves the running list instead of keeping it for a return: with 3
    // tasks and index 2, 2 + 1 reaches 3 and the list is popped, so chained lists do not pile up.
    // At index 0 the skip makes it resume at 1; without the skip the pushing task would run again.
    // PopTaskList erases the item, so top is not valid after it.
    if (top.CurrentTaskIndex + 1 >= count) {
        PopTaskList();
    } else if (skipCurrent) {
        ++top.CurrentTaskIndex;
    }
    StartTaskList(taskListId);
}

void CEntity::PushTaskListFallback(uint32_t taskListId, bool respectBusy, bool skipCurrent) {
    // A remembered value of 0 or less means no fallback, and the list the caller names is not
    // pushed again as its own fallback.
    if (LastRandomTaskListFallback > 0 && static_cast<uint32_t>(LastRandomTaskListFallback) != taskListId) {
        PushTaskList(static_cast<uint32_t>(LastRandomTaskListFallback), respectBusy, skipCurrent);
    }
}

void CEntity::PopTaskList() {
    if (m_TaskListStack.empty()) return;
    const size_t depth = m_TaskListStack.size();
    const CTaskList* list = EntityTaskList(m_TaskListStack.back().TaskListID);
    const uint32_t count = list != nullptr ? list->GetTaskCount() : 0;
    // A list that ran to its end arrives with the index equal to the count, so nothing is owed. A
    // smaller index means it was left early, and its abort task runs below.
    const bool interrupted = count != 0 && m_TaskListStack.back().CurrentTaskIndex < count;
    // The rest of the list: owed abort handlers first, then the tasks that
    // run even when their list is left.
    while (list != nullptr && IsRegistered() && m_TaskListStack.size() == depth &&
           m_TaskListStack[depth - 1].CurrentTaskIndex < count) {
        while (IsRegistered() && m_TaskListStack.size() == depth) {
            const CTaskArgs* pending = m_TaskListStack[depth - 1].PopPendingTask();
            if (pending == nullptr) break;
            // Pending tasks not marked to execute on abort are taken off as well, but dropped
            // without their abort handler being run.
            if (pending->IsExecuteOnAbort()) RunAbortHandler(*pending);
        }
        if (!IsRegistered() || m_TaskListStack.size() != depth) break;
        CTaskArgs* task = list->GetTask(m_TaskListStack[depth - 1].CurrentTaskIndex);
        if (task->IsExecuteOnAbort()) HandleTask(*task);
        if (m_TaskListStack.size() != depth) break;
        ++m_TaskListStack[depth - 1].CurrentTaskIndex;
    }
    if (interrupted && list->GetAbortTask() != nullptr && IsRegistered()) RunAbortHandler(*list->GetAbortTask());
    // Erases this list's own position rather than the top, so a list pushed by one of the handlers
    // above it stays. A shorter stack means the item has already been removed.
    if (m_TaskListStack.size() >= depth) m_TaskListStack.erase(m_TaskListStack.begin() + (depth - 1));
}

void CEntity::ClearTaskListStack() {
    // Tasks run while popping may push lists again; the stack is emptied in
    // any case.
    for (uint32_t pops = 0; !m_TaskListStack.empty() && pops < 4 * kMaxTaskListStack; ++pops) PopTaskList();
    m_TaskListStack.clear();
}

void CEntity::RewindTaskList(uint32_t count) {
    if (!m_TaskListStack.empty()) m_TaskListStack.back().RewindBy(count);
}

void CEntity::RewindToLastGoToTask() {
    if (!m_TaskListStack.empty()) m_TaskListStack.back().RewindToLastGoToTask(GetEntityServices().TaskLists);
}

// ---- the per-turn update ---------------------------------------------

void CEntity::RunTaskList() {
    if (m_TaskListStack.empty()) {
        SetCurrentTaskState(0);
        return;
    }
    int32_t result = 0;
    while (result == 0 && IsRegistered() && !m_TaskListStack.empty() && m_StepsLeft > 0 && !m_TaskListStalled) {
        const size_t depth = m_TaskListStack.size();
        const CTaskList* list = EntityTaskList(m_TaskListStack.back().TaskListID);
        if (list == nullptr || list->GetTaskCount() == 0) break;
        const uint32_t count = list->GetTaskCount();
        STaskListItem& item = m_TaskListStack.back();
        // An index beyond the end falls back to the last task: 5 in a list of 3 becomes 2. The
        // count is not 0 here, so the subtraction cannot wrap.
        if (item.CurrentTaskIndex >= count) item.CurrentTaskIndex = count - 1;
        --m_StepsLeft;
        result = HandleTask(*list->GetTask(item.CurrentTaskIndex));
        if (result == 2 || m_TaskListStack.size() < depth) break;
        // Looked up again because the task may have pushed lists and moved the stack's storage,
        // which leaves the earlier reference invalid.
        STaskListItem& current = m_TaskListStack[depth - 1];
        if (++current.CurrentTaskIndex < count) continue;
        const STaskListWatchHooks& watch = GetTaskListWatchHooks();
        if (watch.Watch != nullptr && watch.ListFinished != nullptr && watch.Watch(list, m_EntityID)) {
            watch.ListFinished(list, m_EntityID);
        }
        // The bottom list starts over, while a pushed list is removed and the list below goes on
        // where its index stands.
        if (m_TaskListStack.size() == 1) {
            OnListPassEnded(*list);
            RestartTaskList(m_TaskListStack.back(), list);
        } else if (m_TaskListStack.size() == depth) {
            PopTaskList();
        }
    }
}

// The budget bounds the time states may use, and m_StepsLeft, shared with RunTaskList, bounds the
// rounds, since a state handler may answer that it used nothing.
void CEntity::RunTaskMachinery() {
    int32_t budget = kTurnBudget;
    while (IsRegistered() && budget >= 1 && m_StepsLeft > 0 && !m_TaskListStalled) {
        --m_StepsLeft;
        const int32_t state = CurrentTaskState;
        IStateHandler* handler =
            state >= 0 && static_cast<size_t>(state) < m_StateHandlers.size() ? m_StateHandlers[state] : nullptr;
        if (handler != nullptr) {
            const uint32_t before = StateChangeCounter;
            const int32_t used = handler->Handle(budget);
            // A handler using 30 of a budget of 100 leaves 70 for the next round; a negative
            // answer, or one that reaches the budget, leaves 0.
            budget = used < 0 || used >= budget ? 0 : budget - used;
            // A newly set state gets its own handler in the next round before any list task runs,
            // and -1 means the state is still waiting. Any other answer counts the state as
            // finished, so the list goes on below.
            if ((StateChangeCounter != before && CurrentTaskState != kTaskStateKeepsQueue) || used == -1 ||
                !IsRegistered()) {
                continue;
            }
        } else if (m_TaskListStack.empty()) {
            budget = 0;
            continue;
        }
        // The task that led to the finished state may still owe its abort handler; that runs
        // before the next task, and the list waits if it changes the state or the lists.
        if (ProcessPendingAbortTasks() == 0) RunTaskList();
    }
}

void CEntity::ExecuteTurn() {
    const SEntityServices& services = GetEntityServices();
    if (services.Logic != nullptr) services.Logic->SetCurrentEntity(m_EntityID, this);
    m_StepsLeft = kMaxStepsPerUpdate;
    m_TaskListStalled = false;
    if (IsRegistered()) RunTaskMachinery();
    const int32_t turn = GetLogicTurn();
    for (size_t i = 0; i < m_Behaviors.size() && IsRegistered(); ++i) m_Behaviors[i]->ExecuteTurn(turn);
    if (IsRegistered() && IsScheduledTurn(turn)) {
        Tw::CEvent everySecond(EVENT_ENTITY_EVERY_SECOND);
        HandleEvent(everySecond);
    }
}

int32_t CEntity::GetIdleUntil(int32_t turn) const {
    // Only a plain CEntity is judged here. A derived class may do more in its turn than
    // GetTaskIdleUntil can see, so it answers the next turn and is not skipped.
    return typeid(*this) == typeid(CEntity) ? GetTaskIdleUntil(turn) : turn + 1;
}

int32_t CEntity::GetTaskIdleUntil(int32_t turn) const {
    // The due turn worked out below is at most turn + kTurnsPerEverySecondEvent, and this test
    // keeps that sum below INT32_MAX. INT32_MAX itself stands for idle until woken.
    if (!IsRegistered() || turn >= INT32_MAX - static_cast<int32_t>(kTurnsPerEverySecondEvent)) return turn + 1;
    int32_t until = INT32_MAX;
    // The task machinery: a state handler that only answers "wait", or no
    // handler and no task list.
    const int32_t state = CurrentTaskState;
    IStateHandler* handler =
        state >= 0 && static_cast<size_t>(state) < m_StateHandlers.size() ? m_StateHandlers[state] : nullptr;
    if (handler != nullptr) {
        until = handler->GetIdleUntil(turn);
    } else if (!m_TaskListStack.empty()) {
        return turn + 1;
    }
    if (!m_EverySecondHandlers.empty()) {
        const uint32_t next = static_cast<uint32_t>(turn) + 1;
        // The turns from the next one to the first whose remainder equals the identifier's. Were
        // the interval 10, identifier 23 in turn 40 would give (3 + 10 - 1) % 10 = 2, so turn 43.
        // Adding the interval keeps the unsigned subtraction from wrapping.
        const uint32_t ahead = (m_EntityID % kTurnsPerEverySecondEvent + kTurnsPerEverySecondEvent -
                                next % kTurnsPerEverySecondEvent) % kTurnsPerEverySecondEvent;
        until = std::min(until, GetEverySecondIdleUntil(static_cast<int32_t>(next + ahead)));
    }
    for (const CBehavior* behavior : m_Behaviors) until = std::min(until, behavior->GetIdleUntil(turn));
    return until;
}

// Call this before changing anything the idle stretch depends on: the skipped turns are made up
// for with the state the entity had while idle.
void CEntity::WakeUp() {
    CEntityManager* manager = GetEntityManager();
    int32_t lastTurn = 0;
    const int32_t skipped = manager != nullptr ? manager->WakeEntity(m_EntityID, &lastTurn) : 0;
    if (skipped > 0) CatchUpIdleTurns(skipped, lastTurn);
}

// An idle turn that really ran would take one round of RunTaskMachinery, which is why one step is
// missing from the maximum.
void CEntity::CatchUpIdleTurns(int32_t turns, int32_t lastTurn) {
    // What the last idle turn leaves.
    m_StepsLeft = kMaxStepsPerUpdate - 1;
    m_TaskListStalled = false;
    for (CBehavior* behavior : m_Behaviors) behavior->CatchUpIdleTurns(turns, lastTurn);
}

// ---- behaviors -------------------------------------------------------

void CEntity::AddBehavior(CBehavior* behavior) {
    // Takes ownership, so after a refusal the caller's pointer is no longer valid.
    if (behavior == nullptr) return;
    // A second behavior of a class is refused; nobody else holds it.
    if (GetBehaviorByClass(behavior->GetClassIdentifier()) != nullptr) {
        delete behavior;
        return;
    }
    // Waking comes before the new behavior joins the list, otherwise CatchUpIdleTurns would charge
    // it with turns skipped before it was attached.
    WakeUp();
    m_BehaviorCache.clear();
    m_Behaviors.push_back(behavior);
    behavior->AttachToEntity(m_EntityID);
}

CBehavior* CEntity::GetBehaviorByClass(uint32_t classId) const {
    for (CBehavior* behavior : m_Behaviors) {
        if (behavior->GetClassIdentifier() == classId) return behavior;
    }
    return nullptr;
}

// Searches by interface rather than class identifier, so any behavior implementing it is found;
// with several, the one added first is returned.
ISpouseBehavior* CEntity::GetSpouseBehavior() {
    for (CBehavior* behavior : m_Behaviors) {
        if (auto* spouse = dynamic_cast<ISpouseBehavior*>(behavior)) return spouse;
    }
    return nullptr;
}

CBuildingSpouseAnimsBehavior* CEntity::GetBuildingSpouseAnimsBehavior() {
    return GetBehavior<CBuildingSpouseAnimsBehavior>();
}

}  // namespace EGL
