#pragma once
// EGL::CMilCommandSoldierFollowLeader: keeps a soldier on its place in its
// leader's formation: it walks there (faster for a while when the leader
// runs ahead), turns to the slot's orientation and idles with the right
// task list.  It is the soldier's default command and the base of the
// soldier's battle commands.
//
// EGL::CMilCommandSoldierRaiseShield follows the leader with raised shield
// while someone attacks the leader.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Fight/MilCommand.h"

namespace EGL {

class CEntity;
class CLeaderFightBehavior;
class CMilitaryLeader;
class CMovementBehaviorBase;
class CSoldierFightBehavior;

class CMilCommandSoldierFollowLeader : public CMilCommand {
public:
    static constexpr uint32_t kClassId = 0xC7DF9C35u;
    // Interrupted moves are planned again on every this many checks.
    static constexpr uint32_t kReplanChecks = 10;
    static constexpr float kSpeedUpLimit = 1.25f;

    CMilCommandSoldierFollowLeader() = default;
    explicit CMilCommandSoldierFollowLeader(CBaseFightBehavior* owner) { m_Owner = owner; }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierFollowLeader(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override { return FollowExecute(budget); }
    void Resume() override { IsRefereePositionalInformationValid = false; }
    // A soldier without a leader, standing in its idle list, waits until an
    // order, an attacker or a leader reaches it (each wakes it); every other
    // soldier follows on every turn.
    int32_t GetIdleUntil(int32_t turn) const override;

    virtual void UpdateTargetPosition() { ComputeFormationTarget(); }
    virtual void UpdateTargetOrientation() { ComputeFormationTarget(); }
    void ChooseIdleTaskList();

    uint32_t IdleTL = 0;
    uint32_t StandToArmsTL = 0;
    uint32_t MoveTL = 0;
    uint32_t WalkTL = 0;
    uint32_t AttackRunTL = 0;
    uint32_t RaiseShieldTL = 0;
    uint32_t RaiseShieldRunTL = 0;
    uint32_t LastTL = 0;
    uint32_t MoveInterruptedCounter = 0;
    C2DVector TargetPosition;
    float TargetOrientation = 0.0f;
    C2DVector SoldierOffsetRotated;
    C2DVector LastRefereePosition;
    float LastRefereeOrientation = 0.0f;
    bool IsRefereePositionalInformationValid = false;
    int32_t ReservedGridXY = 0;
    int32_t LastTurnRefereePositionalInformationValidated = 0;

protected:
    CSoldierFightBehavior* GetSoldierFight() const;
    CMilitaryLeader* GetLeader() const;
    CLeaderFightBehavior* GetLeaderFight() const;
    CMovementBehaviorBase* GetMovement() const;
    // Someone is attached to the leader as its attacker.
    bool IsLeaderUnderAttack() const;
    void SetTaskListIfChanged(uint32_t taskList);
    void ChooseMoveTaskList();
    void UpdateRefereeInformation(const C2DVector& position, float orientation);
    void ComputeFormationTarget();
    // The soldier's slot around the referee (the leader, or what the soldier
    // keeps its place at instead); a reserved target is kept unless a big
    // unit is near.
    void ComputeFormationTargetAround(const CEntity& referee, bool bigUnitNear);
    void SetTargetPosition(const C2DVector& position);
    // The square is free for the soldier (size, sector, standing units and
    // the places the leader keeps for the other soldiers).
    bool IsSquareFree(int32_t column, int32_t row) const;
    // A free square around the centre within the radius (in squares),
    // nearest first; false when none.
    bool FindFreeSquare(const C2DVector& centre, int32_t radius, C2DVector& found) const;
    // Else a free square near the centre; else where the soldier stands.
    void FindFreeFormationPosition(C2DVector& target, const C2DVector& centre);
    bool IsFacing() const;
    int32_t TurnToTargetOrientation(int32_t budget);
    bool HasReachedTarget() const;
    bool CheckTargetReached();
    int32_t MoveTowardsTarget(int32_t budget);
    int32_t MoveStep(int32_t budget);
    // The follow-leader Execute, which the derived commands fall back on.
    int32_t FollowExecute(int32_t budget);
    // Faces the entity; without it the formation target.
    void FaceEntity(uint32_t target);
    // Starts the task lists from the soldier's props.
    void StartFollowing();
};

class CMilCommandSoldierRaiseShield : public CMilCommandSoldierFollowLeader {
public:
    static constexpr uint32_t kClassId = 0xD6F73FB5u;

    CMilCommandSoldierRaiseShield() = default;
    explicit CMilCommandSoldierRaiseShield(CBaseFightBehavior* owner) : CMilCommandSoldierFollowLeader(owner) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandSoldierRaiseShield(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
};

}  // namespace EGL
