#pragma once
// EGL::CMilCommandPathToGuardTarget: a leader walks to an entity his
// battalion is to guard, re-planning while it moves away, and hands over to
// guarding on arrival (capturing the entity first when it belongs to an
// enemy).  A target guarded by another battalion already is not walked to.
//
// EGL::CMilCommandOpenGate: a battalion goes through one of the turrets
// beside a wall gate (the nearer on foot; on equal walks the second), opens
// the gate from inside and stays to guard it.  A battalion standing on the
// wall next to the gate goes down into the turret directly.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

namespace EGL {

class CEntity;
class CWallGate;
class CWallTurret;

class CMilCommandPathToGuardTarget : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0x92BB6555u;
    static constexpr int32_t kEventGuardLinkEnded = 0x200B3;
    // Below this cosine between the way to the target and the way walked,
    // the path is planned anew.
    static constexpr float kReplanCosine = 0.68f;
    static constexpr float kReplanNearDistance = 200.0f;

    CMilCommandPathToGuardTarget() = default;
    CMilCommandPathToGuardTarget(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t targetId);
    CMilCommandPathToGuardTarget(const CMilCommandPathToGuardTarget&) = default;
    CMilCommandPathToGuardTarget& operator=(const CMilCommandPathToGuardTarget&) = delete;
    // The leader's approach link goes.
    ~CMilCommandPathToGuardTarget() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandPathToGuardTarget(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;

    virtual bool IsStillApproaching() const;
    virtual void BeginGuarding();
    virtual void MarkApproaching(CEntity& leader);

    // The target while it can be guarded: alive, not half-way onto a wall or
    // a building, not inside one; else null.
    CEntity* FindTarget() const;
    // The target moved since the path was planned, and so far that the
    // path no longer leads to it.
    bool HasTargetMoved(const CEntity& target) const;

    int32_t GuardTargetID = 0;
    C2DVector SavedPos;
    C2DVector MarkerPos;

protected:
    // The approach link of the type, made unless there is one already.
    void MarkApproachingAs(CEntity& leader, int32_t type, int32_t eventForLeader);
    void DropApproachLink(int32_t type);
};

class CMilCommandOpenGate : public CMilCommandPathToPos {
public:
    static constexpr uint32_t kClassId = 0xD4FE9D05u;
    static constexpr int32_t kEventSoldierLeft = 0x14003;
    enum ECommandState : int32_t {
        CommandNone = 0,
        CommandOnWall = 1,
        CommandEntranceWalk = 2,
        CommandDoorWalk = 3,
        CommandGathering = 4,
        CommandInTurret = 5,
        CommandLeaving = 6,
    };
    // Turns on the wall before the battalion is in the turret, and inside
    // it before it leaves.
    static constexpr int32_t kWaitOnWall = 2;
    static constexpr int32_t kWaitInTurret = 10;

    CMilCommandOpenGate() = default;
    CMilCommandOpenGate(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t gateId);

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    CMilCommand* Clone() const override { return new CMilCommandOpenGate(*this); }
    void Start() override;
    int32_t Execute(int32_t budget) override;
    void Resume() override;

    // The turret of the gate to pass through; 0 for none.
    uint32_t ChooseGateTurret() const;

    int32_t GateID = 0;
    int32_t TurretID = 0;
    int32_t CommandState = CommandNone;
    int32_t WaitTurns = 0;

private:
    CWallGate* GetGate() const;
    CWallTurret* GetTurret() const;
    bool IsUsable() const { return GetGate() != nullptr && GetTurret() != nullptr; }
    // The leader leaves the turret; the command ends.
    int32_t EndStep();
    // The path step; true on arrival (the command then runs on).
    bool Walk(int32_t budget, int32_t& used);
    void WalkTo(const C2DVector& position);
    void StepOffTheWall();
};

}  // namespace EGL
