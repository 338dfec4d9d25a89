#pragma once
// EGL::CBaseFightBehavior: the military mind of an entity.  It owns the
// unit's command stack, a stack of commands scheduled for the next pass,
// the queue of military orders waiting until the unit is idle, a cooldown,
// the construction-delay timer and the ammunition, and runs the command
// loop: while the entity is in task state 9 its state handler spends the
// turn's budget on the top command.  Every fighting behavior derives from
// it.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Fight/Cooldown.h"
#include "EGameLogic/Fight/FightTimer.h"
#include "EGameLogic/Fight/MilCommandStack.h"
#include "EGameLogic/Fight/MilEventQueue.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CAttackMode;
class CBaseFightBehaviorProps;
class CEntity;
class CMovementBehaviorBase;
class CMovingEntity;
class CQueuedEvent;
class CStationaryFightBehavior;
class CTaskArgs;

// What the display reads of a unit under construction.
struct SSlotArgsSiegeCart {
    float Progress = 0.0f;
    bool ConstructionDelayRunning = false;
};
using CSiegeCartSlot = TSlot<SSlotArgsSiegeCart, -1548086379>;

// Offers the display how far a unit under construction is built.
class CBaseFightBehavior : public CBehavior, public CSiegeCartSlot {
public:
    static constexpr uint32_t kClassId = 0x63D81815u;
    static constexpr int32_t kTaskStateFight = 9;
    static constexpr int32_t kTaskStateLeft = 14;
    static constexpr uint32_t kTaskPassControl = 0x1BB;
    static constexpr uint32_t kEventStop = 0x2008E;
    static constexpr uint32_t kEventTakeControl = 0x2008F;
    static constexpr uint32_t kQueryCooldown = 0x200D3;
    static constexpr uint32_t kQueryAmmunition = 0x20039;
    static constexpr uint32_t kEventSetAmmunition = 0x2003A;
    static constexpr uint32_t kEventStartConstructionDelay = 0x200FF;
    static constexpr uint32_t kQueryConstructionDelayRunning = 0x20100;
    static constexpr uint32_t kQueryConstructionProgress = 0x20101;
    static constexpr uint32_t kEventInitializationComplete = 0x20115;
    static constexpr uint32_t kQueryGuardable = 0x200A0;
    // After this many passes in a row that used no time the loop stops for
    // the life of the object.
    static constexpr int32_t kMaxEmptyPasses = 300;
    // The most runs of commands that use no time in one call of the loop.
    static constexpr int32_t kMaxZeroTimeRuns = 1000;
    static constexpr uint32_t kTrapBehaviorClassId = 0xE8325E75u;
    static constexpr uint32_t kSoldierClassId = 0xC1CB41A5u;
    static constexpr uint32_t kLeaderClassId = 0x82FB5DE5u;
    // Range test results.
    static constexpr int32_t kRangeNone = 1;
    static constexpr int32_t kRangeTooNear = 16;
    static constexpr int32_t kRangeTooFar = 32;
    static constexpr int32_t kRangeInRange = 64;

    CBaseFightBehavior() = default;
    CBaseFightBehavior(const CBaseFightBehavior&) = delete;
    CBaseFightBehavior& operator=(const CBaseFightBehavior&) = delete;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void OnEntityRemoved(bool keepEffect) override;

    virtual bool UsesAmmunition() const;
    virtual uint32_t GetAmmunitionType() const;
    virtual int32_t GetAmmunitionAmount() const { return AmmunitionAmount; }
    virtual int32_t GetAmmunitionLimit() const;
    virtual void StartConstructionDelay(int32_t direction);
    virtual void UpdateSpeed();
    virtual bool IsAttackableTarget(CEntity& entity);
    virtual void CreateDefaultCommand() {}
    virtual void OnCommandStarted(CMilCommand* /*command*/) {}
    virtual void OnCommandResumed(CMilCommand* /*command*/) {}
    virtual void BeforeCommandsOfTurn() {}
    virtual void AfterCommandsOfTurn() {}
    // The first turn from which the two above may do anything.
    virtual int32_t GetTurnHooksIdleUntil(int32_t /*turn*/) const { return INT32_MAX; }
    // The behavior as one that chooses its own targets (the stationary
    // fight behavior and every behavior built on it); null for the others,
    // a soldier's among them, which fight what their leader gives them.
    virtual CStationaryFightBehavior* AsStationaryFight() { return nullptr; }

    // Commands; each passes ownership of the command to the stacks.
    void SetCommand(CMilCommand* command);
    void PushCommand(CMilCommand* command);
    void ScheduleCommand(CMilCommand* command);
    void ClearCommands();
    // Queued orders.
    bool QueueEvent(const CQueuedEvent& event, int32_t kind);
    void ClearEventQueue();
    // The next order to hand out (still owned by the queue), or null.
    CQueuedEvent* GetNextQueuedEvent() const;
    void AdvanceEventQueue();

    // The command loop and the state handler of task state 9: the time
    // used, or -1 when the budget was used up.
    int32_t ExecuteCommands(int32_t budget);
    int32_t HandleStateFight(int32_t budget);
    // Asked after the turn in task state 9: the first turn from which the
    // loop has work, as long as nothing wakes the entity (the running
    // command on top, with nothing scheduled or queued, answers for itself).
    int32_t GetFightIdleUntil(int32_t turn) const;
    void CatchUpIdleTurns(int32_t turns, int32_t lastTurn) override;
    // The first turn after this one that leaves the remainder by the period
    // the entity's identifier leaves (the turns of a check spread over the
    // entities).
    static int32_t NextTurnOfPhase(int32_t turn, uint32_t entityId, int32_t period);
    // After loading: the commands of both stacks belong to this behavior.
    void SetOwnerOfCommands();

    // The cooldown measured from the budget not used yet in this turn: the
    // thousandths still to wait in it (0 once over), -1 when it lasts beyond.
    int32_t GetCooldownRemaining(int32_t budget) const;
    void SetCooldown(int32_t budget, int32_t thousandths);

    bool IsConstructionDelayRunning() const;
    float GetConstructionProgress() const;
    SSlotArgsSiegeCart GetSiegeCartSlotArgs() const;
    void CopyArgs(SSlotArgsSiegeCart& args) const override { args = GetSiegeCartSlotArgs(); }

    // Damage of one hit with the mode (melee: height factor 1).
    int32_t ComputeDamage(const CAttackMode& mode, float heightFactor);
    float GetLastHeightDamageFactor() const { return m_LastHeightFactor; }

    // Queries of other entities.
    bool IsSamePlayer(const CEntity& entity) const;
    bool IsOtherPlayer(const CEntity& entity) const { return !IsSamePlayer(entity); }
    static bool HasHealth(const CEntity& entity);
    static bool IsMilitaryLeader(const CEntity& entity);
    static bool IsMilitarySoldier(const CEntity& entity);
    static int32_t GetGuardTargetPlayer(CEntity& entity);
    static bool IsBlockedOrInsideBuilding(CEntity& entity);
    static C2DVector GetAttackPoint(const CEntity& entity, const C2DVector& offset);
    float GetInnerRange(const CEntity& entity, float x) const;
    float GetOuterRange(const CEntity& entity, float x) const;
    // 64 in range (the attack point is written when asked for), 32 too far,
    // 16 too near, 1 for no attack point.
    int32_t TestRange(const C2DVector& from, const CEntity& target, float minRange, float maxRange,
                      C2DVector* attackPoint = nullptr) const;
    // A military leader may guard the target: a living entity of a player,
    // free, unguarded, willing (query 0x200A0) and not hostile.
    bool CanGuard(uint32_t targetId);
    // A military leader may capture the target: a capturable entity of a
    // hostile player, not under construction, that the leader can reach;
    // goods carts only with goods the leader's player can store.
    bool CanCapture(uint32_t targetId);
    // The target belongs to another player this unit may fight.
    bool IsHostileTarget(CEntity& entity);
    void SetSpeed(float speed);
    static float GetSlowestSpeed(const std::vector<uint32_t>& entityIds);

    CMovingEntity* GetMovingEntity() const;
    CMovementBehaviorBase* GetMovementBehavior() const;
    const CBaseFightBehaviorProps* GetFightProps() const;
    bool IsExecuting() const { return m_Executing; }
    int32_t GetEmptyPassCount() const { return m_EmptyPasses; }
    // Plays the task list on the unit ahead of anything of lower priority
    // (nothing for list 0).  The list's first tasks run at once and may take
    // the unit out of task state 9; the entity's notice of that is no order.
    void StartTaskListOnUnit(uint32_t taskList);
    bool IsStartingTaskList() const { return m_StartingTaskList; }
    // A new order of the player revives a unit whose loop stopped after too
    // many passes that used no time.
    void ReviveCommandLoop();

    int32_t AmmunitionAmount = 0;
    int32_t CurrentGameTurn = 0;
    CCooldown Cooldown;
    CMilEventQueue EventQueue;
    uint32_t EventQueueIdx = 0;
    CMilCommandStack CommandStack;
    CMilCommandStack ScheduleStack;
    bool MustClearProcessStack = false;
    CTimer ConstructionDelay;

protected:
    void LeaveFightState();
    void EnterFightState();
    int32_t GetPlayerID() const;
    uint32_t CurrentTurn() const;

private:
    void HandleEventStop(Tw::CEvent& event);
    void HandleEventTakeControl(Tw::CEvent& event);
    void HandleTaskPassControl(CTaskArgs& task);
    void HandleQueryCooldown(Tw::CEvent& event);
    void HandleQueryAmmunition(Tw::CEvent& event);
    void HandleEventSetAmmunition(Tw::CEvent& event);
    void HandleEventStartConstructionDelay(Tw::CEvent& event);
    void HandleQueryConstructionDelayRunning(Tw::CEvent& event);
    void HandleQueryConstructionProgress(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
    bool PassesSecondTargetTest(CEntity& entity);
    // A change of the commands or orders: the loop runs on the entity's next turn.
    void WakeEntity() const;

    // Not stored.
    CMovingEntity* m_MovingEntity = nullptr;
    CMovementBehaviorBase* m_MovementBehavior = nullptr;
    int32_t m_EmptyPasses = 0;
    bool m_Executing = false;
    bool m_IsAnimal = false;
    bool m_StartingTaskList = false;
    float m_LastHeightFactor = 1.0f;
};

}  // namespace EGL
