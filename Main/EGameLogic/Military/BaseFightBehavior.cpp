/*
 * Runs a unit's military orders as a stack of commands and gives those commands their range tests,
 * damage, cooldown, ammunition and target checks. The entity's fight state calls HandleStateFight
 * with a time budget, and ExecuteCommands runs the top command again and again until the time is
 * spent or the command stops. New orders reach the stack directly or through ScheduleStack; while
 * a command is running (m_Executing) they wait there, so that the stack does not change under it.
 * Queued events are handled only when the top command is idle or there is none. The movement
 * behavior is known only after the initialization-complete event, so speed changes before it have
 * no effect.
 */
#include "EGameLogic/Military/BaseFightBehavior.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Fight/Damage.h"
#include "EGameLogic/Military/BaseFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Search/EntityTests.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CBaseFightBehavior, EGL::CBaseFightBehavior::kClassId);

namespace EGL {

namespace {

using CEventConstructionDelayStart = CEventValue<int32_t, static_cast<uint32_t>(-27574121)>;
using CEventQueryConstructionDelay = CEventGetValue<bool, 1709081367u>;
using CEventQueryConstructionProgress = CEventGetValue<float, 1468983543u>;

// Holds no state and reads the logic turn anew at each call, so one static instance can serve all
// timers.
struct STurnsOfLogic final : ITurnSource {
    uint32_t GetCurrentTurn() const override { return static_cast<uint32_t>(GetLogicTurn()); }
};

const ITurnSource& LogicTurns() {
    static STurnsOfLogic turns;
    return turns;
}

int32_t DiplomacyState(int32_t player, int32_t towards) {
    const IPlayersForEntities* players = GetEntityServices().Players;
    // Without the players service each relation is 0, which differs from kHostile, so nobody
    // counts as hostile.
    return players != nullptr ? players->GetDiplomacyState(player, towards) : 0;
}

constexpr int32_t kHostile = 3;

// Task state 9: the command loop.
class CFightStateHandler final : public IStateHandler {
public:
    // Keeps a plain pointer and does not own the behavior, which must therefore outlive the
    // handler.
    explicit CFightStateHandler(CBaseFightBehavior* owner) : m_Owner(owner) {}
    int32_t Handle(int32_t budget) override { return m_Owner->HandleStateFight(budget); }
    int32_t GetIdleUntil(int32_t turn) const override { return m_Owner->GetFightIdleUntil(turn); }

private:
    CBaseFightBehavior* m_Owner;
};

}  // namespace

// --- serialization and attachment -----------------------------------------------------------

void CBaseFightBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using B = CBaseFightBehavior;
        Tw::InitMemberDescBaseClass<B, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, AmmunitionAmount), "AmmunitionAmount", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(B, CurrentGameTurn), "CurrentGameTurn", 0);
        Tw::InitMemberDescMemberObject<CCooldown>(b.Next(), TW_MEMBER_OFFSET(B, Cooldown), "Cooldown", 0);
        Tw::InitMemberDescMemberObject<CMilEventQueue>(b.Next(), TW_MEMBER_OFFSET(B, EventQueue), "EventQueue", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(B, EventQueueIdx), "EventQueueIdx", 0);
        Tw::InitMemberDescMemberObject<CMilCommandStack>(b.Next(), TW_MEMBER_OFFSET(B, CommandStack), "CommandStack",
                                                         0);
        Tw::InitMemberDescMemberObject<CMilCommandStack>(b.Next(), TW_MEMBER_OFFSET(B, ScheduleStack),
                                                         "ScheduleStack", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(B, MustClearProcessStack), "MustClearProcessStack", 0);
        Tw::InitMemberDescMemberObject<CTimer>(b.Next(), TW_MEMBER_OFFSET(B, ConstructionDelay), "ConstructionDelay",
                                               0);
    });
    table.Serialize(serializer, this);
    // An index equal to the number of events means that none is waiting. A saved index of 5 with
    // only 3 events becomes 3; left at 5, it would pass over the next two events added.
    if (serializer->IsReading() && EventQueueIdx > EventQueue.GetEvents().size()) {
        EventQueueIdx = static_cast<uint32_t>(EventQueue.GetEvents().size());
    }
}

void CBaseFightBehavior::AttachToEntity(uint32_t entityId) {
    EntityID = static_cast<int32_t>(entityId);
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Null for an entity that does not move. HandleStateFight then runs no commands, and
    // GetFightIdleUntil never lets the entity sleep.
    m_MovingEntity = entity->AsMovingEntity();
    m_IsAnimal = CastToAnimal(entity) != nullptr;
    using B = CBaseFightBehavior;
    entity->AddEventHandler(kEventStop, NewHandler<Tw::CEvent>(this, &B::HandleEventStop));
    entity->AddEventHandler(kEventTakeControl, NewHandler<Tw::CEvent>(this, &B::HandleEventTakeControl));
    entity->AddTaskHandler(kTaskPassControl, NewHandler<CTaskArgs>(this, &B::HandleTaskPassControl));
    entity->SetStateHandler(kTaskStateFight, new CFightStateHandler(this));
    entity->AddEventHandler(kQueryCooldown, NewHandler<Tw::CEvent>(this, &B::HandleQueryCooldown));
    entity->AddEventHandler(kQueryAmmunition, NewHandler<Tw::CEvent>(this, &B::HandleQueryAmmunition));
    entity->AddEventHandler(kEventSetAmmunition, NewHandler<Tw::CEvent>(this, &B::HandleEventSetAmmunition));
    entity->AddEventHandler(kEventStartConstructionDelay,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventStartConstructionDelay));
    entity->AddEventHandler(kQueryConstructionDelayRunning,
                            NewHandler<Tw::CEvent>(this, &B::HandleQueryConstructionDelayRunning));
    entity->AddEventHandler(kQueryConstructionProgress,
                            NewHandler<Tw::CEvent>(this, &B::HandleQueryConstructionProgress));
    entity->AddEventHandler(kEventInitializationComplete,
                            NewHandler<Tw::CEvent>(this, &B::HandleEventInitializationComplete));
    // The cast picks the CSiegeCartSlot base, whose address can differ from that of the behavior
    // itself.
    entity->SetTypeSlotValue(static_cast<CSiegeCartSlot*>(this), static_cast<uint32_t>(SlotIndex));
}

void CBaseFightBehavior::InitFromProperties(CBehaviorProps* props) {
    CBehavior::InitFromProperties(props);
    // Only a unit set up from its properties is filled up; InitAfterLoad leaves the amount that
    // was read from the saved data.
    if (UsesAmmunition()) AmmunitionAmount = GetAmmunitionLimit();
    EnterFightState();
}

void CBaseFightBehavior::InitAfterLoad(CBehaviorProps* props) {
    CBehavior::InitAfterLoad(props);
    // Scheduled commands need their owner as well, since they move to the command stack later.
    SetOwnerOfCommands();
}

void CBaseFightBehavior::OnEntityRemoved(bool keepEffect) {
    if (keepEffect) return;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return;
    // Every attacker lets go of this unit, one after the other.
    const uint32_t self = entity->GetID();
    // The list is searched anew on each pass, because letting go changes it. The guard ends the
    // loop even if a link should refuse to go.
    for (uint32_t guard = 0; guard < 100000; ++guard) {
        const uint32_t attacker = CEntity::GetAttachedEntityOfType(entity->ObserverEntities, ATTACHMENT_ATTACKER_TARGET);
        if (attacker == 0) break;
        if (CEntity* other = GetEntityIfValid(attacker)) {
            other->DetachEntity(ATTACHMENT_ATTACKER_TARGET, self, true);
        } else {
            // An attacker that no longer exists cannot detach itself. Its entry is taken out here,
            // or the same ID would be found on each further pass.
            entity->RemoveObserverEntity(ATTACHMENT_ATTACKER_TARGET, attacker);
        }
    }
}

const CBaseFightBehaviorProps* CBaseFightBehavior::GetFightProps() const {
    return dynamic_cast<const CBaseFightBehaviorProps*>(m_Props);
}

// --- ammunition and construction delay ------------------------------------------------------

bool CBaseFightBehavior::UsesAmmunition() const { return GetAmmunitionType() != 0; }

// Type 0 stands for a unit without ammunition; UsesAmmunition and the ammunition handlers rely on
// that.
uint32_t CBaseFightBehavior::GetAmmunitionType() const {
    const CBaseFightBehaviorProps* props = GetFightProps();
    return props != nullptr ? props->AmmunitionType : 0;
}

int32_t CBaseFightBehavior::GetAmmunitionLimit() const {
    const CBaseFightBehaviorProps* props = GetFightProps();
    return props != nullptr ? props->AmmunitionLimit : 0;
}

void CBaseFightBehavior::StartConstructionDelay(int32_t direction) {
    const CBaseFightBehaviorProps* props = GetFightProps();
    // The EGL:: prefix picks the free function; without it the name would find this method.
    EGL::StartConstructionDelay(ConstructionDelay, props != nullptr ? props->ConstructionDelay : 0, direction,
                                LogicTurns());
}

int32_t CBaseFightBehavior::GetCooldownRemaining(int32_t budget) const {
    // A negative budget is raised to 0 before the cast, as -5 would otherwise turn into
    // 4294967291.
    return Cooldown.GetRemaining(LogicTurns(), static_cast<uint32_t>(std::max(budget, 0)));
}

void CBaseFightBehavior::SetCooldown(int32_t budget, int32_t thousandths) {
    Cooldown.Start(LogicTurns(), static_cast<uint32_t>(std::max(budget, 0)), static_cast<uint32_t>(std::max(thousandths, 0)));
}

bool CBaseFightBehavior::IsConstructionDelayRunning() const {
    const CBaseFightBehaviorProps* props = GetFightProps();
    return EGL::IsConstructionDelayRunning(props != nullptr ? props->ConstructionDelay : 0, ConstructionDelay,
                                           LogicTurns());
}

float CBaseFightBehavior::GetConstructionProgress() const {
    return ConstructionDelay.GetFraction(LogicTurns());
}

SSlotArgsSiegeCart CBaseFightBehavior::GetSiegeCartSlotArgs() const {
    SSlotArgsSiegeCart args;
    args.Progress = GetConstructionProgress();
    args.ConstructionDelayRunning = IsConstructionDelayRunning();
    return args;
}

// --- movement -------------------------------------------------------------------------------

CMovingEntity* CBaseFightBehavior::GetMovingEntity() const { return GetEntity() != nullptr ? m_MovingEntity : nullptr; }

CMovementBehaviorBase* CBaseFightBehavior::GetMovementBehavior() const {
    // Null until the initialization-complete event has stored the pointer, and null again once the
    // entity can no longer be found.
    return GetEntity() != nullptr ? m_MovementBehavior : nullptr;
}

void CBaseFightBehavior::UpdateSpeed() {
    CMovementBehaviorBase* movement = GetMovementBehavior();
    if (movement == nullptr) return;
    const auto* props = dynamic_cast<const CMovementBehaviorBaseProps*>(movement->GetProps());
    // Goes back to the speed in the movement properties and so undoes an earlier SetSpeed. The
    // sign is dropped in both methods.
    if (props != nullptr) movement->SetSpeed(std::fabs(props->Speed));
}

void CBaseFightBehavior::SetSpeed(float speed) {
    if (CMovementBehaviorBase* movement = GetMovementBehavior()) movement->SetSpeed(std::fabs(speed));
}

float CBaseFightBehavior::GetSlowestSpeed(const std::vector<uint32_t>& entityIds) {
    // Starts at the largest float, which is also the answer for an empty list or one where no
    // entity has a movement behavior. Callers must be ready for it: speeds 400 and 360 give 360,
    // no speeds give 3.4e38.
    float slowest = 3.4028235e38f;
    for (uint32_t id : entityIds) {
        CEntity* entity = GetEntityIfValid(id);
        const CMovementBehaviorBase* movement =
            entity != nullptr ? entity->GetBehavior<CMovementBehaviorBase>() : nullptr;
        if (movement != nullptr) slowest = std::min(slowest, movement->GetSpeed());
    }
    return slowest;
}

// --- commands -------------------------------------------------------------------------------

void CBaseFightBehavior::SetCommand(CMilCommand* command) {
    WakeEntity();
    // Replaces all orders. While a command runs, the new one waits alone on ScheduleStack, and the
    // flag makes the loop drop the old stack before it moves the new command in.
    if (m_Executing) {
        ScheduleStack.Clear();
        ScheduleStack.PushTop(command);
        MustClearProcessStack = true;
        return;
    }
    ScheduleStack.Clear();
    CommandStack.Clear();
    CommandStack.PushTop(command);
    // Outside the loop the stack is replaced at once. The unit may have left the fight state by
    // then, and its commands run only in that state.
    EnterFightState();
}

void CBaseFightBehavior::PushCommand(CMilCommand* command) {
    WakeEntity();
    // Goes to the schedule even when no command is running. The loop puts it on top of the present
    // stack, so the commands beneath stay and go on after it.
    ScheduleStack.PushTop(command);
}

void CBaseFightBehavior::ScheduleCommand(CMilCommand* command) {
    WakeEntity();
    // While a command runs this replaces the stack, as the flag has the loop clear it first;
    // otherwise the command is put on top and the others stay. PushCommand keeps the others in
    // both cases, unless a clearing is already due.
    if (m_Executing) {
        ScheduleStack.PushTop(command);
        MustClearProcessStack = true;
    } else {
        CommandStack.PushTop(command);
    }
}

void CBaseFightBehavior::ClearCommands() {
    WakeEntity();
    // The running command may still be using its own object, so only the schedule is emptied now;
    // the command stack follows when the loop comes round. Queued events are not touched.
    if (m_Executing) {
        ScheduleStack.Clear();
        MustClearProcessStack = true;
        return;
    }
    ScheduleStack.Clear();
    CommandStack.Clear();
    MustClearProcessStack = false;
}

void CBaseFightBehavior::SetOwnerOfCommands() {
    CommandStack.SetOwner(this);
    ScheduleStack.SetOwner(this);
}

bool CBaseFightBehavior::QueueEvent(const CQueuedEvent& event, int32_t kind) {
    WakeEntity();
    return EventQueue.Add(event, kind);
}

// The entity may be sleeping until the turn GetFightIdleUntil named. Without this call a new order
// or event would lie there until then.
void CBaseFightBehavior::WakeEntity() const {
    if (CEntity* entity = GetEntity()) entity->WakeUp();
}

void CBaseFightBehavior::ClearEventQueue() {
    // Index and queue have to be reset together: an index of 4 left on an empty queue would hide
    // the next four events.
    EventQueueIdx = 0;
    EventQueue.Clear();
}

CQueuedEvent* CBaseFightBehavior::GetNextQueuedEvent() const {
    const auto& events = EventQueue.GetEvents();
    return EventQueueIdx < events.size() ? events[EventQueueIdx] : nullptr;
}

void CBaseFightBehavior::AdvanceEventQueue() {
    // Moves only the index and removes nothing from the queue; the index stops at the number of
    // events.
    if (EventQueueIdx < EventQueue.GetEvents().size()) ++EventQueueIdx;
}

// --- the command loop -----------------------------------------------------------------------

uint32_t CBaseFightBehavior::CurrentTurn() const { return LogicTurns().GetCurrentTurn(); }

int32_t CBaseFightBehavior::GetPlayerID() const {
    const CEntity* entity = GetEntity();
    return entity != nullptr ? entity->PlayerID : 0;
}

namespace {

// A dying unit plays its dying list to the end: the fight neither takes
// control of it nor gives it a list of its own (its commands no longer
// run, so it would never leave the world).
bool IsDying(const CEntity& entity) { return entity.CurrentEntityState == CEntity::kEntityStateBusyNotAlive; }

}  // namespace

void CBaseFightBehavior::EnterFightState() {
    CEntity* entity = GetEntity();
    // A dying unit stays in its present state, so a take-control event or a new command cannot
    // break off its dying.
    if (entity != nullptr && !IsDying(*entity)) entity->SetCurrentTaskState(kTaskStateFight);
}

void CBaseFightBehavior::LeaveFightState() {
    CEntity* entity = GetEntity();
    // A state that something else has set in the meantime is kept.
    if (entity != nullptr && entity->CurrentTaskState == kTaskStateFight) entity->SetCurrentTaskState(kTaskStateLeft);
}

int32_t CBaseFightBehavior::HandleStateFight(int32_t budget) {
    CEntity* entity = GetEntity();
    // A unit without health or one that cannot move runs no command and reports the whole budget
    // as used.
    if (entity == nullptr || m_MovingEntity == nullptr || entity->Health < 1) return budget;
    const int32_t turn = static_cast<int32_t>(CurrentTurn());
    // The entity may call several times in one turn, but the hooks before and after the commands
    // run only on the first call.
    const bool firstCall = turn != CurrentGameTurn;
    if (firstCall) BeforeCommandsOfTurn();
    const int32_t result = ExecuteCommands(budget);
    if (firstCall) {
        AfterCommandsOfTurn();
        // Written last, so the hooks and commands of the first call still find the earlier turn in
        // it.
        CurrentGameTurn = turn;
    }
    return result;
}

// Names the turn up to which the entity may skip its calls; turn + 1 means no sleep at all. Sleep
// is possible only when this turn's hooks have run, nothing is scheduled, queued or due to be
// cleared, and the top command is in its running state.
int32_t CBaseFightBehavior::GetFightIdleUntil(int32_t turn) const {
    const CEntity* entity = GetEntity();
    // Animals hidden from every player skip turns of their own.
    if (entity == nullptr || m_MovingEntity == nullptr || entity->Health < 1 || m_IsAnimal || m_Executing ||
        CurrentGameTurn != turn || m_EmptyPasses > kMaxEmptyPasses || MustClearProcessStack ||
        ScheduleStack.GetTop() != nullptr || GetNextQueuedEvent() != nullptr) {
        return turn + 1;
    }
    // A command that is not idle answers for itself (most run on every
    // turn; a soldier standing alone or a machine without its crew waits
    // for something that wakes the entity).
    const CMilCommand* top = CommandStack.GetTop();
    if (top == nullptr || top->State != CMilCommand::StateRunning) return turn + 1;
    // The earlier of the command's and the hooks' wishes wins, but never a turn already reached.
    // In turn 100, wishes of 140 and 120 give 120, while 90 and 120 give 101.
    return std::max(std::min(top->GetIdleUntil(turn), GetTurnHooksIdleUntil(turn)), turn + 1);
}

void CBaseFightBehavior::CatchUpIdleTurns(int32_t /*turns*/, int32_t lastTurn) {
    // Each of the turns began the loop's turn.
    const CEntity* entity = GetEntity();
    if (entity != nullptr && m_MovingEntity != nullptr && entity->Health >= 1 &&
        entity->CurrentTaskState == kTaskStateFight) {
        // Leaves the turn mark as if the loop had been called on each skipped turn, so that the
        // next turn counts as a first call again. The hooks themselves are not made up for.
        CurrentGameTurn = lastTurn;
    }
}

// Answers the next turn after the given one that has the same remainder by the period as the
// entity ID. This spreads periodic work of many entities over the turns. Entity 7 with period 4
// has remainder 3: from turn 10 the answer is 11, from turn 11 it is 15.
int32_t CBaseFightBehavior::NextTurnOfPhase(int32_t turn, uint32_t entityId, int32_t period) {
    // A period below 1 has no phase and would break the divisions below; a turn too close to the
    // integer limit would overflow when the period is added.
    if (period < 1 || turn >= INT32_MAX - period) return turn + 1;
    const int64_t next = int64_t{turn} + 1;
    // Adding the period before the last division keeps the distance from going negative. For
    // entity 7, period 4 and next turn 12 it is (3 - 0 + 4) % 4 = 3.
    const int64_t ahead = (static_cast<int64_t>(entityId % static_cast<uint32_t>(period)) - next % period + period) % period;
    return static_cast<int32_t>(next + ahead);
}

int32_t CBaseFightBehavior::ExecuteCommands(int32_t budget) {
    // After too many passes without time used the loop stays off and reports the budget as spent,
    // until ReviveCommandLoop resets the count.
    if (m_EmptyPasses > kMaxEmptyPasses) return budget;
    int32_t used = 0;
    int32_t remaining = budget;
    // Commands that keep running without using time would hold the loop
    // for ever: after this many such runs the call ends as if they had
    // suspended themselves (the entity calls again next turn).
    int32_t zeroTimeRuns = 0;
    for (;;) {
        // Finished commands go first, so that the one beneath them carries on.
        while (CommandStack.GetTop() != nullptr && CommandStack.GetTop()->State == CMilCommand::StateFinished) {
            CommandStack.PopTop();
        }
        // The clearing must come before the scheduled commands move in. The other way round, the
        // order that asked for the clearing would be thrown away with the old ones.
        if (MustClearProcessStack) {
            CommandStack.Clear();
            MustClearProcessStack = false;
        }
        CommandStack.MoveAllFrom(ScheduleStack);
        CMilCommand* top = CommandStack.GetTop();
        // A command that is busy keeps queued orders waiting; only an idle one or an empty stack
        // lets the next event through.
        if (top == nullptr || top->IsIdle()) {
            CQueuedEvent* order = GetNextQueuedEvent();
            CEntity* entity = GetEntity();
            if (order != nullptr && entity != nullptr) {
                // Advanced before the event is handled, so that it is not taken again, and so that
                // a handler that clears the queue finds its index reset to 0 afterwards and not
                // moved on.
                AdvanceEventQueue();
                entity->HandleEvent(*order);
                // The handler may have changed both stacks, so the top command has to be looked up
                // again.
                continue;
            }
            if (top == nullptr) {
                CreateDefaultCommand();
                // A default command may only have been scheduled.
                CommandStack.MoveAllFrom(ScheduleStack);
                top = CommandStack.GetTop();
                // With neither an order nor a default command there is nothing to run, and the
                // call ends.
                if (top == nullptr) break;
            }
        }
        // Set only around Run. Event handlers and CreateDefaultCommand work outside it, so the
        // orders they give change the command stack directly.
        m_Executing = true;
        // A command answering less than no time used none (else the time
        // used would shrink and the loop never reach the budget).
        const int32_t spent = std::max(top->Run(remaining), 0);
        m_Executing = false;
        used += spent;
        // Each run gets only what is left: of a budget of 100, a run that takes 30 leaves 70 for
        // the next. A run may take more than it was given, which the test against the budget below
        // allows for.
        remaining = budget - used;
        const int32_t state = top->State;
        if (state == CMilCommand::StateNew || state == CMilCommand::StateRunning) {
            if (used < budget) {
                // This break ends the call without leaving the fight state, so the same command is
                // still on the stack for the next one.
                if (spent == 0 && ++zeroTimeRuns >= kMaxZeroTimeRuns) break;
                continue;
            }
            m_EmptyPasses = 0;
            // Answered in place of the used time when the budget is spent and the command wants to
            // go on.
            return -1;
        }
        if (state == CMilCommand::StateSuspended || state == CMilCommand::StateFinished) {
            // The command stays on the stack. A finished one is popped at the start of the next
            // call, whereas a suspended one is run again once the unit is back in the fight state.
            LeaveFightState();
            break;
        }
        if (state == CMilCommand::StateFinishedDeleteEntity) {
            LeaveFightState();
            // The deletion comes after the state change and ends the loop, so no further command
            // runs in this call.
            if (CEntity* entity = GetEntity()) entity->Delete(false);
            break;
        }
        // Not a state of a command: it is dropped.
        if (CommandStack.GetTop() == top) CommandStack.PopTop();
    }
    // Any time used proves that the commands make progress and resets the count. Calls that end
    // without it add up towards the limit checked at the top.
    if (used != 0) {
        m_EmptyPasses = 0;
    } else {
        ++m_EmptyPasses;
    }
    return used;
}

void CBaseFightBehavior::StartTaskListOnUnit(uint32_t taskList) {
    CEntity* entity = GetEntity();
    if (entity == nullptr || taskList == 0 || IsDying(*entity)) return;
    // The old value is put back and not simply set to false, so a nested start does not clear the
    // mark of the outer one.
    const bool outer = m_StartingTaskList;
    m_StartingTaskList = true;
    // The priority is raised only if the entity took the list; a refused list leaves it as it was.
    if (entity->SetTaskList(taskList, false, true)) entity->CurrentTaskPriority = 1;
    m_StartingTaskList = outer;
}

void CBaseFightBehavior::ReviveCommandLoop() {
    // Logs only if the loop had really been switched off; smaller counts are reset silently.
    if (m_EmptyPasses > kMaxEmptyPasses) {
        Tw::LogPrintf("Entity %d: its military commands ran %d times without using time; a new order runs them again\n",
                      EntityID, m_EmptyPasses);
    }
    m_EmptyPasses = 0;
}

// --- handlers -------------------------------------------------------------------------------

void CBaseFightBehavior::HandleEventStop(Tw::CEvent& /*event*/) {
    // If a command is running, its stack is cleared only on the loop's next pass, but the fight
    // state is left at once.
    ClearCommands();
    LeaveFightState();
}

void CBaseFightBehavior::HandleEventTakeControl(Tw::CEvent& /*event*/) { EnterFightState(); }

void CBaseFightBehavior::HandleTaskPassControl(CTaskArgs& /*task*/) { EnterFightState(); }

void CBaseFightBehavior::HandleQueryCooldown(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventGetCooldown*>(&event)) {
        query->EndTurn = static_cast<uint32_t>(Cooldown.EndTurn);
        query->AdditionalThousandths = Cooldown.AdditionalThousandths;
    }
}

void CBaseFightBehavior::HandleQueryAmmunition(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventGoodAmount*>(&event);
    // A unit without ammunition leaves the event exactly as the sender filled it.
    if (query == nullptr || GetAmmunitionType() == 0) return;
    query->GoodAmount.GoodType = GetAmmunitionType();
    query->GoodAmount.Amount = static_cast<uint32_t>(GetAmmunitionAmount());
}

void CBaseFightBehavior::HandleEventSetAmmunition(Tw::CEvent& event) {
    auto* set = dynamic_cast<CEventGoodAmount*>(&event);
    // A good of another type is ignored. The amount is taken over as given, without comparing it
    // with the limit.
    if (set == nullptr || !UsesAmmunition() || set->GoodAmount.GoodType != GetAmmunitionType()) return;
    AmmunitionAmount = static_cast<int32_t>(set->GoodAmount.Amount);
}

void CBaseFightBehavior::HandleEventStartConstructionDelay(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventConstructionDelayStart*>(&event)) StartConstructionDelay(value->Value);
}

void CBaseFightBehavior::HandleQueryConstructionDelayRunning(Tw::CEvent& event) {
    auto* query = dynamic_cast<CEventQueryConstructionDelay*>(&event);
    // Raises the answer only from false to true, so a yes already given by another handler is
    // kept.
    if (query != nullptr && !query->Result) query->Result = IsConstructionDelayRunning();
}

void CBaseFightBehavior::HandleQueryConstructionProgress(Tw::CEvent& event) {
    if (auto* query = dynamic_cast<CEventQueryConstructionProgress*>(&event)) query->Result = GetConstructionProgress();
}

void CBaseFightBehavior::HandleEventInitializationComplete(Tw::CEvent& /*event*/) {
    CEntity* entity = GetEntity();
    m_MovementBehavior = entity != nullptr ? entity->GetBehavior<CMovementBehaviorBase>() : nullptr;
}

// --- damage ---------------------------------------------------------------------------------

int32_t CBaseFightBehavior::ComputeDamage(const CAttackMode& mode, float heightFactor) {
    // Gathers what ComputeDamagePoints needs: the factor of the attacking player, 1.0 for a unit
    // without an owner, and a bonus that depends on where the attacker stands.
    const SEntityServices& services = GetEntityServices();
    CEntity* entity = GetEntity();
    const int32_t player = entity != nullptr ? entity->PlayerID : 0;
    const float playerFactor = player > 0 && services.Players != nullptr ? services.Players->GetDamageFactor(player)
                                                                         : 1.0f;
    float bonus = 0.0f;
    if (entity != nullptr && services.Territory != nullptr) {
        int32_t column = 0;
        int32_t row = 0;
        // The attacker's own square counts, not the target's.
        entity->GetSquare(column, row);
        const uint32_t territory = services.Territory->GetTerritoryAtSquare(column, row);
        // The bonus is given only in territory whose owner is the attacker's player; elsewhere, or
        // outside any territory, it stays 0.
        if (territory != ITerritoryForEntities::kNoTerritoryID &&
            services.Territory->GetTerritoryOwner(territory) == player) {
            bonus = GetLogicPropertiesOrDefaults().GetTerritoryBonus();
        }
    }
    const int32_t damage = ComputeDamagePoints(mode, playerFactor, bonus, heightFactor);
    // A mode that applies no modifiers records 1.0, so the stored factor matches what the damage
    // was computed with.
    m_LastHeightFactor = mode.ApplyDamageModifiers ? heightFactor : 1.0f;
    return damage;
}

// --- queries of other entities --------------------------------------------------------------

bool CBaseFightBehavior::IsSamePlayer(const CEntity& entity) const { return entity.PlayerID == GetPlayerID(); }

bool CBaseFightBehavior::HasHealth(const CEntity& entity) { return entity.Health > 0; }

bool CBaseFightBehavior::IsMilitaryLeader(const CEntity& entity) {
    return entity.GetClassIdentifier() == kLeaderClassId;
}

bool CBaseFightBehavior::IsMilitarySoldier(const CEntity& entity) {
    return entity.GetClassIdentifier() == kSoldierClassId;
}

int32_t CBaseFightBehavior::GetGuardTargetPlayer(CEntity& entity) {
    const CEntity* guard = entity.GetGuardTarget();
    // -1 means that nobody is guarded. It must not be 0, which is a player ID of its own.
    return guard != nullptr ? guard->PlayerID : -1;
}

bool CBaseFightBehavior::IsBlockedOrInsideBuilding(CEntity& entity) {
    CAttachmentList& observed = entity.ObservedEntities;
    // A blocking link to a wall or a mountable building shuts the entity off only while it is not
    // standing on top; up there it can still be reached.
    if (!entity.IsOnWallSegment() && observed.Count(ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT) != 0) return true;
    if (!entity.IsOnMountableBuilding() && observed.Count(ATTACHMENT_ENTITY_BLOCKING_MOUNTABLE_BUILDING) != 0) {
        return true;
    }
    return observed.Count(ATTACHMENT_SETTLER_ENTERED_BUILDING) != 0 ||
           observed.Count(ATTACHMENT_SETTLER_BUILDING_TO_LEAVE) != 0 ||
           observed.Count(ATTACHMENT_THIEF_BLOCKING_BUILDING) != 0;
}

C2DVector CBaseFightBehavior::GetAttackPoint(const CEntity& entity, const C2DVector& offset) {
    // Turns the offset by the entity's orientation and adds its position. The offset (2, 0) on an
    // entity at (10, 10) turned by a quarter circle gives (10, 12).
    const float c = std::cos(entity.Orientation);
    const float s = std::sin(entity.Orientation);
    return C2DVector(offset.X * c - offset.Y * s + entity.Position.X, offset.X * s + offset.Y * c + entity.Position.Y);
}

float CBaseFightBehavior::GetInnerRange(const CEntity& entity, float x) const {
    // A least range under 2 means no dead zone at all, so not even the block radii are added. With
    // radii 1 and 3, a range of 1.5 gives 0 and a range of 5 gives 9.
    if (x < 2.0f) return 0.0f;
    const CEntity* self = GetEntity();
    return x + (self != nullptr ? self->GetBlockRadius() : 0.0f) + entity.GetBlockRadius();
}

float CBaseFightBehavior::GetOuterRange(const CEntity& entity, float x) const {
    const CEntity* self = GetEntity();
    return x + (self != nullptr ? self->GetBlockRadius() : 0.0f) + entity.GetBlockRadius();
}

int32_t CBaseFightBehavior::TestRange(const C2DVector& from, const CEntity& target, float minRange, float maxRange,
                                      C2DVector* attackPoint) const {
    const float inner = GetInnerRange(target, std::fabs(minRange));
    const float outer = GetOuterRange(target, std::fabs(maxRange));
    // Squares are compared to do without roots. With radii 1 and 2 and ranges 5 and 20, the limits
    // are 8 and 23, that is 64 and 529: distance 10 (100) is in range, 7 (49) too near and 25
    // (625) too far.
    const float lo = inner * inner;
    const float hi = outer * outer;
    std::vector<C2DVector> offsets;
    target.GetAttackPoints(offsets);
    // A target without attack points is measured at its own position.
    if (offsets.empty()) offsets.emplace_back(0.0f, 0.0f);
    int32_t result = kRangeNone;
    for (const C2DVector& offset : offsets) {
        const C2DVector p = GetAttackPoint(target, offset);
        const float dx = p.X - from.X;
        const float dy = p.Y - from.Y;
        const float d = dx * dx + dy * dy;
        if (lo <= d && d <= hi) {
            // Written only on success: the first point within range decides, not the nearest one.
            if (attackPoint != nullptr) *attackPoint = p;
            return kRangeInRange;
        }
        // Too far outranks too near: if one point is too near and another too far, the answer is
        // too far whatever their order.
        if (d > hi) result = kRangeTooFar;
        if (result != kRangeTooFar && d < lo) result = kRangeTooNear;
    }
    return result;
}

bool CBaseFightBehavior::IsAttackableTarget(CEntity& entity) {
    CEntity* self = GetEntity();
    if (self == nullptr) return false;
    const int32_t player = self->PlayerID;
    if ((entity.EntityFlags & CEntity::kFlagAttackable) == 0 || !entity.IsDetectedBy(player)) return false;
    if (entity.PlayerID == player || entity.Health <= 0 || IsBlockedOrInsideBuilding(entity)) return false;
    // An entity that guards something of this unit's player is spared, whoever owns it.
    if (GetGuardTargetPlayer(entity) == player) return false;
    // A unit with a trap behavior accepts no target here.
    if (self->GetBehaviorByClass(kTrapBehaviorClassId) != nullptr) return false;
    return PassesSecondTargetTest(entity);
}

bool CBaseFightBehavior::PassesSecondTargetTest(CEntity& entity) {
    CEntity* self = GetEntity();
    if (self == nullptr) return false;
    // Animals and targets of player 0 skip the diplomacy test, because no relation is needed for
    // them.
    if (m_IsAnimal || entity.PlayerID == 0) return true;
    // A unit fights back whoever attacks it; a soldier counts as its
    // battalion, that is its leader.
    CEntity* leader = &entity;
    if (IsMilitarySoldier(entity)) {
        leader = GetEntityIfValid(
            CEntity::GetAttachedEntityOfType(entity.ObserverEntities, ATTACHMENT_LEADER_SOLDIER));
        // A soldier whose leader cannot be found is no valid target.
        if (leader == nullptr) return false;
    }
    // The attacker link is looked up under the leader's ID, so being attacked by a battalion
    // allows striking back at each of its soldiers, even without hostile diplomacy.
    if (self->ObserverEntities.Contains(ATTACHMENT_ATTACKER_TARGET, static_cast<int32_t>(leader->GetID()))) {
        return true;
    }
    int32_t targetPlayer = entity.PlayerID;
    if (IsMilitaryLeader(*leader)) {
        if (const CEntity* guarded = GetEntityIfValid(leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_GUARDTARGET))) {
            // A guarding leader and its soldiers are judged by the player they guard. If a
            // battalion of player 3 guards a unit of player 5, the relation to player 5 decides.
            targetPlayer = guarded->PlayerID;
        }
    }
    return DiplomacyState(self->PlayerID, targetPlayer) == kHostile;
}

bool CBaseFightBehavior::CanGuard(uint32_t targetId) {
    CEntity* self = GetEntity();
    if (self == nullptr || !IsMilitaryLeader(*self)) return false;
    CEntity* target = GetEntityIfValid(targetId);
    // A target that guards something itself is refused, so guards cannot form chains or circles.
    if (target == nullptr || target->PlayerID == 0 || !HasHealth(*target) || target->HasGuardTarget()) return false;
    if (IsBlockedOrInsideBuilding(*target) || target->GetBlockedMountableBuildingID() != 0) return false;
    CEventGuardableQuery query(kQueryGuardable);
    // Preset to a value that is no consent: if no handler answers, the target cannot be guarded.
    query.Value = -1;
    target->HandleEvent(query);
    if (query.Value != 1) return false;
    // Anything but hostile will do, so neutral players can be guarded too.
    return DiplomacyState(self->PlayerID, target->PlayerID) != kHostile;
}

namespace {

bool FightAskBool(CEntity& entity, uint32_t query) {
    CEventGetValueBool event(query);
    entity.HandleEvent(event);
    return event.Result;
}

// The player's storehouse stores the good (its out-stock has an entry).
bool StorehouseHoldsGood(uint32_t storehouse, uint32_t good) {
    const IGoodStock* stock = GetPlayerServices().GetOutStock(storehouse);
    bool found = false;
    // The visit cannot be broken off, so a match is remembered while the remaining entries go by.
    if (stock != nullptr) stock->ForEachAvailableAmount([&](uint32_t type, uint32_t) { found = found || type == good; });
    return found;
}

constexpr uint32_t kCaptureQueryCapturable = 0x200C9;
constexpr uint32_t kCaptureQueryBlocksSiegeTower = 0x200DA;
constexpr uint32_t kCaptureQueryCarriesGoods = 0x20042;
constexpr uint32_t kCaptureQueryWarMachine = 0x200BC;
constexpr uint32_t kCaptureCategoryBanditsCamp = 22;

}  // namespace

bool CBaseFightBehavior::CanCapture(uint32_t targetId) {
    CEntity* self = GetEntity();
    CEntity* target = GetEntityIfValid(targetId);
    if (self == nullptr || target == nullptr || !IsMilitaryLeader(*self)) return false;
    if (!FightAskBool(*target, kCaptureQueryCapturable) || target->PlayerID == self->PlayerID) return false;
    if (FightAskBool(*target, kQueryConstructionDelayRunning)) return false;
    // Both must hold to refuse: a battalion link that blocks the siege tower, and a target that
    // says it is blocked by it.
    if (target->ObservedEntities.Count(ATTACHMENT_BATTALION_BLOCKING_SIEGETOWER) != 0 &&
        FightAskBool(*target, kCaptureQueryBlocksSiegeTower)) {
        return false;
    }
    const auto hostile = [&] { return DiplomacyState(self->PlayerID, target->PlayerID) == kHostile; };
    // Sector 0 means that this unit, with its sector type and size, has no way to the target.
    const auto reachable = [&] {
        return target->GetPlayerSectorFor(self->PlayerID, self->GetPlayerSectorType(), self->GetBlockSize()) != 0;
    };
    if (!hostile()) return false;
    if (FightAskBool(*target, kCaptureQueryCarriesGoods)) {
        if (!reachable()) return false;
        CEventGoodAmount goods(kQueryAmmunition);
        // Asks with the same event that reads ammunition; for a target that carries goods it tells
        // type and amount. Nothing carried means nothing to capture.
        target->HandleEvent(goods);
        if (goods.GoodAmount.Amount == 0) return false;
        const IPlayerServices& players = GetPlayerServices();
        const uint32_t storehouse = players.GetStoreHouseID(self->PlayerID);
        CEntity* store = GetEntityIfValid(storehouse);
        // A player with a storehouse but no marketplace can take only goods the storehouse already
        // has an entry for, unless that storehouse belongs to the bandits camp category. Without a
        // valid storehouse this test is skipped.
        if (store != nullptr && players.GetMarketplaceID(self->PlayerID) == 0 &&
            !StorehouseHoldsGood(storehouse, goods.GoodAmount.GoodType)) {
            if (!store->IsInCategory(kCaptureCategoryBanditsCamp)) return false;
        }
    }
    // War machines have to be reachable on foot. A target that neither carries goods nor is a war
    // machine is accepted without a sector test.
    if (FightAskBool(*target, kCaptureQueryWarMachine)) return reachable() && hostile();
    return true;
}

bool CBaseFightBehavior::IsHostileTarget(CEntity& entity) {
    // Leaves out the checks for health, visibility and blocking that IsAttackableTarget makes, and
    // looks only at owner, counter-attack and diplomacy.
    return IsOtherPlayer(entity) && PassesSecondTargetTest(entity);
}

}  // namespace EGL
