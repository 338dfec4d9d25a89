// The player's orders that send a battalion to guard an entity, crew a war
// machine or open a gate, the leader's operations that set it to do so, and
// the capture of what it was sent to attack.

#include "EGameLogic/Civil/GuardableBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/AttachableWarMachineBehavior.h"
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"
#include "EGameLogic/Military/Commands/MilCommandGuard.h"
#include "EGameLogic/Military/Commands/MilCommandPathToGuardTarget.h"
#include "EGameLogic/Military/Commands/MilCommandWarMachine.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallManager.h"

namespace EGL {

namespace {

// A merchant's cart answers this with true.
constexpr uint32_t kQueryIsMerchant = 0x20042;

// The answer is read as soon as HandleEvent returns, so the entity has to fill in Result during
// the call; an answer given later would be lost.
bool AskTargetBool(CEntity& entity, uint32_t query) {
    CEventGetValueBool event(query);
    entity.HandleEvent(event);
    return event.Result;
}

// Value starts at -1, so an entity that leaves the query alone counts as not guardable. Only
// exactly 1 is a yes.
bool IsGuardableNow(CEntity& entity) {
    CEventGuardableQuery query(CGuardableBehavior::kEventGuardableQuery);
    query.Value = -1;
    entity.HandleEvent(query);
    return query.Value == 1;
}

bool IsAliveEntity(const CEntity* entity) { return entity != nullptr && !entity->IsRemoved() && entity->Health > 0; }

// The segment shares a turret with the gate.
bool SharesTurret(uint32_t segmentId, const CWallSegmentBase& gate) {
    // Segment ID 0 means no segment and skips the lookup; an ID the wall manager can't resolve
    // ends the same way, with false.
    const CWallSegmentBase* segment = segmentId != 0 ? CWallManager::GetWallSegmentBaseByID(segmentId) : nullptr;
    if (segment == nullptr) return false;
    for (uint32_t turret : {segment->GetFirstTurret(), segment->GetSecondTurret()}) {
        // Turret 0 stands for no turret and must not match, or two open ends would count as
        // shared. A segment with turrets 5 and 7 shares one with a gate that has 7 and 9; a
        // segment with 5 and 0 shares none with a gate that has 9 and 0.
        if (turret != 0 && (turret == gate.GetFirstTurret() || turret == gate.GetSecondTurret())) return true;
    }
    return false;
}

}  // namespace

// --- the orders -----------------------------------------------------------------------------------

void CLeaderFightBehavior::OrderGuard(uint32_t targetId) {
    CEntity* target = GetEntityIfValid(targetId);
    // Asked when the order is carried out, since the handler that leads here checks only that the
    // entity exists. A target that is dead, removed or not guardable at this moment gets no
    // command at all.
    if (!IsAliveEntity(target) || !IsGuardableNow(*target)) return;
    RouteOrder(target->Position, new CMilCommandPathToGuardTarget(this, GetMoveTaskList(), targetId));
}

void CLeaderFightBehavior::OrderManWarMachine(uint32_t machineId) {
    CEntity* machine = GetEntityIfValid(machineId);
    // Unlike a guard target, a machine is not asked whether it is guardable; being alive is enough
    // here.
    if (!IsAliveEntity(machine)) return;
    RouteOrder(machine->Position, new CMilCommandPathToWarMachine(this, GetMoveTaskList(), machineId));
}

void CLeaderFightBehavior::OrderOpenGate(uint32_t gateId) {
    CEntity* leader = GetEntity();
    // The cast gives null both for a missing entity and for one that is not a gate, so the test
    // below covers both.
    auto* gate = dynamic_cast<CWallGate*>(GetEntityIfValid(gateId));
    if (leader == nullptr || gate == nullptr) return;
    // The short way needs all three: the leader is on a wall, is bound to no guard target or war
    // machine, and his segment meets the gate at a turret. The blocked segment is looked up only
    // once the first two hold.
    if (leader->IsOnWallSegment() && !HasGuardTargetOrWarMachine() &&
        SharesTurret(leader->GetBlockedWallSegmentID(), *gate)) {
        // Through the shared turret, without coming down first.
        SetCommand(new CMilCommandOpenGate(this, GetMoveTaskList(), gateId));
        return;
    }
    RouteOrder(gate->Position, new CMilCommandOpenGate(this, GetMoveTaskList(), gateId));
}

// Shared body of the guard and war machine handlers. The two attachment types tell whether the
// battalion already has this target or is on its way there, and obey is the order method run once
// the order is taken.
void CLeaderFightBehavior::HandleLinkedTargetOrder(Tw::CEvent& event, int32_t linked, int32_t approaching,
                                                   void (CLeaderFightBehavior::*obey)(uint32_t)) {
    auto* order = dynamic_cast<CQueuedEventEntityID*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesStructureOrder()) return;
    const auto targetId = static_cast<uint32_t>(order->EntityID);
    // Already guarded or crewed by this battalion, or on the way to it.
    if (GetEntityIfValid(targetId) == nullptr || leader->ObservesEntity(linked, targetId) ||
        leader->ObservesEntity(approaching, targetId)) {
        return;
    }
    if (TakeStructureOrder(*order, true)) (this->*obey)(targetId);
}

void CLeaderFightBehavior::HandleOrderGuard(Tw::CEvent& event) {
    HandleLinkedTargetOrder(event, ATTACHMENT_LEADER_GUARDTARGET, ATTACHMENT_LEADER_APPROACHING_GUARDTARGET,
                            &CLeaderFightBehavior::OrderGuard);
}

void CLeaderFightBehavior::HandleOrderManWarMachine(Tw::CEvent& event) {
    HandleLinkedTargetOrder(event, ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE, ATTACHMENT_LEADER_APPROACHING_WAR_MACHINE,
                            &CLeaderFightBehavior::OrderManWarMachine);
}

void CLeaderFightBehavior::HandleOrderOpenGate(Tw::CEvent& event) {
    auto* order = dynamic_cast<CQueuedEventEntityID*>(&event);
    CEntity* leader = GetEntity();
    if (order == nullptr || leader == nullptr || RefusesStructureOrder()) return;
    const auto gateId = static_cast<uint32_t>(order->EntityID);
    if (GetEntityIfValid(gateId) == nullptr) return;
    // A gate order leaves no attachment to test, so a repeat is recognised by the command on top
    // of the stack. Only the top counts: a command for the same gate further down does not stop
    // the new order.
    const auto* top = dynamic_cast<const CMilCommandOpenGate*>(CommandStack.GetTop());
    if (top != nullptr && static_cast<uint32_t>(top->GateID) == gateId) return;
    if (TakeStructureOrder(*order, true, kTagOpenGate)) OrderOpenGate(gateId);
}

// --- capturing instead of fighting ----------------------------------------------------------------

bool CLeaderFightBehavior::TakeCapturableTarget(uint32_t target) {
    CEntity* leader = GetEntity();
    CEntity* entity = GetEntityIfValid(target);
    if (leader == nullptr || entity == nullptr || HasGuardTargetOrWarMachine() || !CanCapture(target)) return false;
    // The order of the cases matters: a war machine is crewed and a merchant's cart guarded, each
    // by walking up to it first, and only what is neither is captured on the spot.
    if (AskTargetBool(*entity, CAttachableWarMachineBehavior::kQueryIsAttachableWarMachine)) {
        PushCommand(new CMilCommandPathToWarMachine(this, GetMoveTaskList(), target));
    } else if (AskTargetBool(*entity, kQueryIsMerchant)) {
        PushCommand(new CMilCommandPathToGuardTarget(this, GetMoveTaskList(), target));
    } else {
        // The captured entity is made anew under a new ID (it counts as
        // live from the end of the turn); whether it may be guarded is
        // asked of the one taken.
        const bool guardable = IsGuardableNow(*entity);
        const uint32_t captured = GuardSupport::Capture(*leader, target);
        if (guardable && captured != 0) {
            PushCommand(new CMilCommandPathToGuardTarget(this, GetMoveTaskList(), captured));
        }
    }
    // Also true when Capture gave 0 or the entity was not guardable, so true does not promise that
    // a command was pushed.
    return true;
}

void CLeaderFightBehavior::PushGuardCommand(uint32_t guardedId) {
    CEntity* leader = GetEntity();
    CEntity* guarded = GetEntityIfValid(guardedId);
    if (leader == nullptr) return;
    // The feedback is for the player's own entities only, and only while the battalion stands to
    // arms. The guard command below is pushed in any case, even if the ID no longer resolves.
    if (IsStandToArms() && guarded != nullptr && guarded->PlayerID == leader->PlayerID) {
        GuardSupport::PostFeedback(kFeedbackLeaderPlaced, leader->PlayerID, guardedId);
    }
    PushCommand(new CMilCommandGuard(this, GetMoveTaskList(), guardedId, false));
}

void CLeaderFightBehavior::TakeWarMachine(uint32_t machineId) {
    CEntity* leader = GetEntity();
    if (leader == nullptr) return;
    // The feedback names the leader, not the machine, and goes out before the command is pushed.
    GuardSupport::PostFeedback(kFeedbackSoldierLeft, leader->PlayerID, leader->GetID());
    PushCommand(new CMilCommandAttachedToWarMachine(this, GetMoveTaskList(), machineId));
}

void CLeaderFightBehavior::PushGuardGateCommand(uint32_t gateId) {
    const CStationaryFightBehaviorProps* props = GetStationaryProps();
    // Without stationary props the command gets 0 in place of DefendTL and is pushed all the same.
    PushCommand(new CMilCommandGuardGate(this, props != nullptr ? props->DefendTL : 0, gateId));
}

}  // namespace EGL
