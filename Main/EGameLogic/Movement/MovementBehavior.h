#pragma once
// The roots of the movement behaviors, of which every walking entity
// carries one.
//
// EGL::CMovementBehaviorBase keeps the speeds (the normal speed, a factor
// on whichever speed is in force and a speed imposed from outside), the
// waypoint being walked to, the sector test used while stepping, the
// request entry CommandMoveToPosition and the placement record the display
// reads.
//
// EGL::CMovementBehavior is the state machine of civil and animal
// movement: entity state 4 walks from waypoint to waypoint inside each
// turn's budget (turning before walking), state 7 turns on the spot.  The
// path itself comes from three operations its subclasses give:
// GetNextWaypoint, GetDistancePerTurn and TurnTowards.  Budgets are
// thousandths of a turn; a state handler answers the part it used, -1
// (turn used up, stay) or -2 (state done, turn used up).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/MovingEntities/MovementSpeed.h"
#include "EGameLogic/Settlers/SettlerMovement.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CBehaviorAnimation;
class CMovementBehaviorBaseProps;
class CMovementBehaviorProps;
class CMovingEntity;
class CTaskArgs;
class CTaskArgsFloat;
class CTaskArgsRandomPosition;
class CTaskArgsTargetType;

// What the display reads of a moving entity: its placement at the start of
// the turn and, when asked for, the debug lists of its paths.
struct SSlotArgsMovingEntity {
    float X = 0.0f;
    float Y = 0.0f;
    float Orientation = 0.0f;
    std::vector<C2DVector> CoarseWaypoints;
    std::vector<C2DVector> FineWaypoints;
    std::vector<C2DVector> MarkedWaypoints;
};

using CMovingEntitySlot = TSlot<SSlotArgsMovingEntity, 1383452519>;

class CMovementBehaviorBase : public CBehavior, public CMovementSpeed, public CMovingEntitySlot {
public:
    static constexpr uint32_t kClassId = 0x02AC4765u;
    static constexpr uint32_t kSlotId = 0x5275CF67u;
    static constexpr float kFacingTolerance = 0.00001f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // Thousandths used, -1 or -2.
    virtual int32_t Move(int32_t thousandths) = 0;
    virtual int32_t MoveStraight(int32_t thousandths) = 0;
    virtual int32_t Turn(int32_t thousandths) = 0;
    virtual float GetCurrentSpeed() const { return GetSpeed(); }
    virtual void SetSpeedFactor(float factor) { CMovementSpeed::SetSpeedFactor(factor); }
    virtual float GetCurrentRotationSpeed() const = 0;
    virtual void GetDebugCoarseWaypoints(std::vector<C2DVector>& /*out*/) const {}
    virtual void GetDebugFineWaypoints(std::vector<C2DVector>& /*out*/) const {}
    virtual void GetDebugMarkedWaypoints(std::vector<C2DVector>& /*out*/) const {}
    // Keeps the entity's task waiting (in the turning state) while it does
    // not face its target orientation; nothing for a movement that cannot
    // turn on the spot.
    virtual void SetTaskStateWhileTurning() {}

    // Moves the entity to the target; at the target already, the move ends
    // as reached at once.
    void CommandMoveToPosition(const C2DVector& target);
    bool IsFacing(float radians) const;
    bool IsFacingTargetOrientation() const;
    // The player sector under the position for the entity's player,
    // player-sector kind and block size.
    int32_t GetEntitySectorAt(const C2DVector& position) const;
    bool HasReachedTarget() const;
    // The slot query: the placement at the turn's start, the debug lists
    // when DbgPrintPaths is set.
    void FillSlotArgs(SSlotArgsMovingEntity& args) const;
    void CopyArgs(SSlotArgsMovingEntity& args) const override { FillSlotArgs(args); }

    CMovingEntity* GetMovingEntity() const;
    const CMovementBehaviorBaseProps* GetMovementProps() const { return m_MovementProps; }

    C2DVector NextWaypoint;
    float NextWaypointOrientation = 0.0f;
    bool CollisionFlag = false;
    bool DbgPrintPaths = false;

protected:
    // Stores the props; deletes the entity when they are of another class.
    bool CheckProps(CBehaviorProps* props);
    virtual bool AcceptsProps(const CBehaviorProps* props) const;
    void DeleteEntity();

    const CMovementBehaviorBaseProps* m_MovementProps = nullptr;
    CBehaviorAnimation* m_Animation = nullptr;

private:
    void HandleEventTurn(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
};

class CMovementBehavior : public CMovementBehaviorBase, public ISettlerMovement {
public:
    static constexpr uint32_t kClassId = 0xAC0E3657u;
    static constexpr int32_t kStateMoving = 4;
    static constexpr int32_t kStateTurning = 7;
    // Step-loop iterations in one call of Move before the entity is deleted.
    static constexpr int32_t kMaxSteps = 200;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    void ExecuteTurn(int32_t turn) override;
    int32_t GetIdleUntil(int32_t turn) const override;

    // From outside: -1 and -2 answer as a whole turn (1000).
    int32_t Move(int32_t thousandths) override { return WholeTurn(HandleStateMoving(thousandths)); }
    int32_t MoveStraight(int32_t thousandths) override;
    int32_t Turn(int32_t thousandths) override { return WholeTurn(HandleStateTurning(thousandths)); }
    float GetCurrentSpeed() const override { return AvailableSpeed; }
    float GetCurrentRotationSpeed() const override { return AvailableRotationSpeed; }

    // The path hook (the default movement takes the turn radius).
    virtual void SetPathParameter(uint32_t /*value*/) {}
    virtual float GetSpeedModifier() { return FleeSpeedModifier * GetSpeedFactor(); }
    virtual float GetBaseSpeed() const;
    virtual float GetDistancePerTurn() const = 0;
    virtual C2DVector GetNextWaypoint() = 0;
    virtual bool TurnTowards(float radians) = 0;

    // ISettlerMovement: a fleeing settler runs the distance of one turn's
    // walk and lets the movement use the rest of its budget.
    float GetFleeDistance() const override { return GetDistancePerTurn(); }
    void CommandMoveToPosition(const C2DVector& target) override { CMovementBehaviorBase::CommandMoveToPosition(target); }
    void Run(int32_t budget) override { Move(budget); }

    // Moves along a path (or straight) to the position in the task state.
    void MoveToPosition(const C2DVector& position, bool straight, int32_t taskState);
    // Starts turning when the entity does not face its target orientation.
    void StartTurningIfNeeded();
    void SetTaskStateWhileTurning() override { StartTurningIfNeeded(); }

    float FleeSpeedModifier = 1.0f;
    float AvailableSpeed = 0.0f;
    float AvailableRotationSpeed = 0.0f;

protected:
    bool AcceptsProps(const CBehaviorProps* props) const override;
    const CMovementBehaviorProps* GetPathProps() const;
    int32_t HandleStateMoving(int32_t thousandths);
    int32_t HandleStateTurning(int32_t thousandths);
    float StepTowardsWaypoint(float allowed, float perTurn);
    static int32_t WholeTurn(int32_t result) { return result < 0 ? 1000 : result; }

    bool m_Turning = false;
    bool m_Moving = false;

private:
    // Neither moving nor turning: the turn has nothing to do.
    bool IsStill(const CMovingEntity& entity) const;
    void PlaceTowardsWaypoint(float distance);
    void HandleEventMoveToEntity(Tw::CEvent& event);
    void HandleEventMoveRelativeToEntity(Tw::CEvent& event);
    void HandleEventMoveTo(Tw::CEvent& event);
    void HandleEventMoveStraightTo(Tw::CEvent& event);
    void HandleEventRedirect(Tw::CEvent& event);
    void HandleEventMoveToInState(Tw::CEvent& event);
    void HandleEventMoveBudget(Tw::CEvent& event);
    void HandleEventGetMoveTaskList(Tw::CEvent& event);
    void HandleEventStartFlee(Tw::CEvent& event);
    void HandleEventStopFlee(Tw::CEvent& event);
    void HandleEventTurnIfNeeded(Tw::CEvent& event);
    void HandleEventSetTargetOrientation(Tw::CEvent& event);
    void HandleEventSetSpeedFactor(Tw::CEvent& event);
    void HandleTaskTurnToTargetOrientation(CTaskArgs& task);
    void HandleTaskSelfAndObserverTurn(CTaskArgsTargetType& task);
    void HandleTaskSetTargetOrientationRelative(CTaskArgsFloat& task);
    void HandleTaskTurnAfterTask(CTaskArgs& task);
    void HandleTaskStartFlee(CTaskArgs& task);
    void HandleTaskClearFlee(CTaskArgs& task);
    void HandleTaskGoToEntity(CTaskArgsTargetType& task);
    void HandleTaskGoToRandomPosition(CTaskArgsRandomPosition& task);
    int32_t HandleStateMovingFlagged(int32_t thousandths);
};

}  // namespace EGL
