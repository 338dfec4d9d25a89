/*
 * Keeps a soldier on a war machine by reusing the follow command with the machine as its centre.
 * Start links soldier and machine through an attachment, and the destructor removes that link. In
 * between, Execute checks that soldier, machine and the leader's machine link still hold before it
 * hands the budget to FollowExecute. The two Update overrides take place and facing from the
 * machine.
 */
#include "EGameLogic/Military/Commands/MilCommandSoldierOperateWarMachine.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandSoldierOperateWarMachine, EGL::CMilCommandSoldierOperateWarMachine::kClassId);

namespace EGL {

CMilCommandSoldierOperateWarMachine::CMilCommandSoldierOperateWarMachine(CBaseFightBehavior* owner,
                                                                         uint32_t warMachineId,
                                                                         uint32_t operateTaskList, int32_t waitTurns)
    : CMilCommandSoldierFollowLeader(owner),
      WarMachineID(static_cast<int32_t>(warMachineId)),
      OperateTL(operateTaskList),
      WaitTurns(waitTurns) {}

// The link is tested first because Start may never have run, or may have finished without
// attaching. A command without an entity has nothing to detach.
CMilCommandSoldierOperateWarMachine::~CMilCommandSoldierOperateWarMachine() {
    CMovingEntity* soldier = GetEntity();
    const auto machine = static_cast<uint32_t>(WarMachineID);
    if (soldier != nullptr && soldier->ObservesEntity(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine)) {
        soldier->DetachEntity(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine, false);
    }
}

void CMilCommandSoldierOperateWarMachine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Built once, on the first call. It holds member offsets rather than values, so one table
    // serves all instances.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandSoldierOperateWarMachine;
        Tw::InitMemberDescBaseClass<C, CMilCommandSoldierFollowLeader>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WarMachineID), "WarMachineID", 1);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, OperateTL), kTaskListsIDManagerKey, "OperateTL", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, WaitTurns), "WaitTurns", 1);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, CooldownTurn), "CooldownTurn", 1);
    });
    table.Serialize(serializer, this);
}

CEntity* CMilCommandSoldierOperateWarMachine::GetWarMachine() const {
    return CBehavior::GetEntityIfValid(static_cast<uint32_t>(WarMachineID));
}

// A non-zero ID is enough here; it is not compared with WarMachineID.
bool CMilCommandSoldierOperateWarMachine::IsLeaderAtWarMachine() const {
    CMilitaryLeader* leader = GetLeader();
    return leader != nullptr && leader->GetWarMachineID() != 0;
}

void CMilCommandSoldierOperateWarMachine::Start() {
    CMovingEntity* soldier = GetEntity();
    if (soldier == nullptr || GetWarMachine() == nullptr) {
        State = StateFinished;
        return;
    }
    const auto machine = static_cast<uint32_t>(WarMachineID);
    // A soldier that already observes this machine is not attached a second time, for example when
    // Start runs again.
    if (!soldier->ObservesEntity(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine)) {
        soldier->AttachEntity(ATTACHMENT_SOLDIER_OPERATE_WAR_MACHINE, machine, 0, 0);
    }
    StartFollowing();
}

int32_t CMilCommandSoldierOperateWarMachine::Execute(int32_t budget) {
    const CMovingEntity* soldier = GetEntity();
    // The conditions are tested anew on each call, so the command ends at the first Execute after
    // one of them fails, without a further follow step.
    if (soldier == nullptr || soldier->Health <= 0 || GetWarMachine() == nullptr || !IsLeaderAtWarMachine()) {
        State = StateFinished;
        return 0;
    }
    return FollowExecute(budget);
}

void CMilCommandSoldierOperateWarMachine::UpdateTargetPosition() {
    const CEntity* machine = GetWarMachine();
    const CMilitaryLeader* leader = GetLeader();
    // If machine or leader is missing, the last target position stays as it was.
    if (machine != nullptr && leader != nullptr) ComputeFormationTargetAround(*machine, leader->BigUnitNear);
}

void CMilCommandSoldierOperateWarMachine::UpdateTargetOrientation() {
    if (const CEntity* machine = GetWarMachine()) TargetOrientation = machine->Orientation;
}

}  // namespace EGL
