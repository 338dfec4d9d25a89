/*
 * Brings a leader to a war machine and keeps it there as crew. The path command marks the approach
 * with an attachment, captures the machine on arrival if it belongs to another player, and hands
 * over through TakeWarMachine. The attached command swaps the approach mark for a lasting link,
 * then acts as a guard command for as long as the machine has enough crew. Both find the machine
 * by GuardTargetID at each use, and the attachments on the leader show which stage it is in.
 */
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Military/AttachableWarMachineBehavior.h"
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandPathToWarMachine, EGL::CMilCommandPathToWarMachine::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandAttachedToWarMachine, EGL::CMilCommandAttachedToWarMachine::kClassId);

namespace EGL {

// --- path to the machine --------------------------------------------------------------------------

CMilCommandPathToWarMachine::CMilCommandPathToWarMachine(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                         uint32_t machineId)
    : CMilCommandPathToGuardTarget(owner, moveTaskList, machineId) {}

CMilCommandPathToWarMachine::~CMilCommandPathToWarMachine() {
    DropApproachLink(ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE);
}

void CMilCommandPathToWarMachine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilCommandPathToWarMachine, CMilCommandPathToGuardTarget>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CMilCommandPathToWarMachine::Start() {
    CMilCommandPathToGuardTarget::Start();
    // The base may already have finished the command, and nothing below may disturb that.
    if (State == StateFinished) return;
    if (GetEntity() == nullptr || CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID)) == nullptr) {
        State = StateFinished;
    }
}

// The attachment itself is the sign. When another leader takes the machine,
// CMilCommandAttachedToWarMachine::Start detaches the approach links of that machine, and this
// answers false for those still on their way.
bool CMilCommandPathToWarMachine::IsStillApproaching() const {
    CMovingEntity* leader = GetEntity();
    return leader != nullptr &&
           leader->ObservesEntity(ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, static_cast<uint32_t>(GuardTargetID));
}

void CMilCommandPathToWarMachine::MarkApproaching(CEntity& leader) {
    MarkApproachingAs(leader, ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE, kEventWarMachineLinkEnded);
}

void CMilCommandPathToWarMachine::BeginGuarding() {
    CMovingEntity* leader = GetEntity();
    auto* fight = dynamic_cast<CLeaderFightBehavior*>(m_Owner);
    CEntity* machine = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID));
    if (leader == nullptr || fight == nullptr || machine == nullptr) return;
    if (machine->PlayerID != leader->PlayerID) {
        // The old link goes before the capture, while GuardTargetID still names the machine it was
        // made for.
        DropApproachLink(ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE);
        // Capture answers the id to go on with, or 0 when there is none. From here on the member
        // counts, not the machine pointer fetched above.
        GuardTargetID = static_cast<int32_t>(GuardSupport::Capture(*leader, machine->GetID()));
        if (GuardTargetID == 0) return;
        // After a capture the link is of the guard target type, so IsStillApproaching, which looks
        // for the war machine type, no longer finds one.
        leader->AttachEntity(ATTACHMENT_LEADER_APPROACHING_GUARDTARGET, static_cast<uint32_t>(GuardTargetID), 0,
                             kEventGuardLinkEnded);
    }
    fight->TakeWarMachine(static_cast<uint32_t>(GuardTargetID));
}

// --- attached to the machine ----------------------------------------------------------------------

CMilCommandAttachedToWarMachine::CMilCommandAttachedToWarMachine(CBaseFightBehavior* owner, uint32_t taskList,
                                                                 uint32_t machineId)
    : CMilCommandGuard(owner, taskList, machineId) {}

// Covers endings that skip the crew check in Execute, such as a replaced command or a lost
// machine. The leader becomes selectable again even when no link is left to detach.
CMilCommandAttachedToWarMachine::~CMilCommandAttachedToWarMachine() {
    if (!IsUnitInWorld()) return;
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) return;
    const uint32_t machine = leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE);
    if (machine != 0 && CBehavior::GetEntityIfValid(machine) != nullptr) {
        leader->DetachEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, false);
    }
    leader->EntityFlags |= kEntityFlagSelectable;
}

void CMilCommandAttachedToWarMachine::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilCommandAttachedToWarMachine, CMilCommandGuard>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

CStationaryFightBehavior* CMilCommandAttachedToWarMachine::GetMachineFight() const {
    CEntity* machine = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID));
    return machine != nullptr ? machine->GetBehavior<CStationaryFightBehavior>() : nullptr;
}

void CMilCommandAttachedToWarMachine::Start() {
    CMovingEntity* leader = GetEntity();
    CEntity* machine = FindGuardTarget();
    // The target must have both behaviours: the attachable one marks it as a machine that can be
    // crewed, and the fight behaviour is what Execute asks for the crew.
    if (leader == nullptr || machine == nullptr || machine->GetBehavior<CAttachableWarMachineBehavior>() == nullptr ||
        GetMachineFight() == nullptr) {
        State = StateFinished;
        return;
    }
    const auto machineId = static_cast<uint32_t>(GuardTargetID);
    // Attached only when no such link exists, so a leader that already has one does not get a
    // second.
    if (leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE) == 0) {
        leader->AttachEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machineId, 0, kEventWarMachineLinkEnded);
    }
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnUnitAttachedToWarMachine(leader->GetID(), leader->PlayerID);
    // Ends the approach of each leader still walking to this machine, including this leader's own
    // mark if it is still there. The lasting link is of another type and stays.
    GuardSupport::DetachObserversOfType(*machine, ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE);
    CMilCommandGuard::Start();
    // Set after the base Start, so that false stands whatever the base does with the field.
    OnlyFightBacks = false;
}

int32_t CMilCommandAttachedToWarMachine::Execute(int32_t budget) {
    const CStationaryFightBehavior* machineFight = GetMachineFight();
    // Without the machine there is nothing to step away from; the destructor makes the leader
    // selectable again.
    if (machineFight == nullptr) {
        State = StateFinished;
        return 0;
    }
    if (machineFight->HasEnoughWarMachineCrew()) return CMilCommandGuard::Execute(budget);
    // The crew is short: the battalion leaves the machine.
    CMovingEntity* leader = GetEntity();
    auto* fight = GetLeaderFight();
    if (leader != nullptr && fight != nullptr) {
        const C2DVector place = fight->FindFreePositionNextTo(static_cast<uint32_t>(GuardTargetID));
        // A position of nearly zero stands for no free place found; the leader then stays where it
        // is but is still released.
        if (!place.IsNearlyZero(1e-10f)) MountSupport::PutAt(*this, place);
        leader->EntityFlags |= kEntityFlagSelectable;
        const uint32_t machine = leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE);
        // Detached here already, so the destructor finds no link and only sets the selectable flag
        // once more.
        if (machine != 0) leader->DetachEntity(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, machine, false);
    }
    State = StateFinished;
    return 0;
}

void CMilCommandAttachedToWarMachine::Resume() { CMilCommandGuard::Resume(); }

}  // namespace EGL
