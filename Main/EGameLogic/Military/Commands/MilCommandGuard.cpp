/*
 * Makes a battalion accompany a guarded entity, or hold a gate. The guard command ties itself to
 * its target in Start: link, formation, speed and sector type are taken over, and Execute then
 * keeps the leader on the target's position while it has no enemy. A battle interrupts this and
 * Resume sets it up again. EndGuarding puts the leader down beside the target, and the destructor
 * gives back what was borrowed. The gate command wraps the stationary defence and lasts as long as
 * its gate lives.
 */
#include "EGameLogic/Military/Commands/MilCommandGuard.h"

#include <cfloat>
#include <vector>

#include "EGameLogic/Attachments/AttachmentSupport.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/GuardableBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Military/Commands/GuardCommandSupport.h"
#include "EGameLogic/Military/Commands/MountCommandSupport.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/LeaderFightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallGate.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandGuard, EGL::CMilCommandGuard::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandGuardGate, EGL::CMilCommandGuardGate::kClassId);

namespace EGL {

namespace {

// Squares searched around the leave position, first near, then further.
constexpr float kGuardLeaveNearSquares = 2.0f;
// EndGuarding multiplies both by 100, so it searches within 200 first and within 1000 if that
// finds nothing.
constexpr float kGuardLeaveFarSquares = 10.0f;
constexpr float kGuardSamePosition = 1e-10f;

}  // namespace

// --- guard ----------------------------------------------------------------------------------------

CMilCommandGuard::CMilCommandGuard(CBaseFightBehavior* owner, uint32_t taskList, uint32_t guardTarget)
    : CMilCommandAutoAttack(owner, taskList, false), GuardTargetID(static_cast<int32_t>(guardTarget)) {}

// The last argument is ignored; both constructors give the same command.
CMilCommandGuard::CMilCommandGuard(CBaseFightBehavior* owner, uint32_t taskList, uint32_t guardTarget, bool /*flag*/)
    : CMilCommandGuard(owner, taskList, guardTarget) {}

// The sector type is given back before the test for the unit, since the guarded entity may outlive
// its guards. The rest needs a unit that is still in the world.
CMilCommandGuard::~CMilCommandGuard() {
    RestoreSectorType();
    if (!IsUnitInWorld()) return;
    RestoreSpeeds();
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) return;
    // Detached only if the link is there: Start may have finished without making it.
    if (GuardTargetID != 0 && leader->ObservesEntity(ATTACHMENT_LEADER_GUARDTARGET, static_cast<uint32_t>(GuardTargetID))) {
        leader->DetachEntity(ATTACHMENT_LEADER_GUARDTARGET, static_cast<uint32_t>(GuardTargetID), false);
    }
    // Undoes the clearing in Start. It is set whether or not Start got that far.
    leader->EntityFlags |= kEntityFlagSelectable;
}

// The sector type is saved together with its flag, so a guard loaded from a saved game can still
// give the target its own type back.
void CMilCommandGuard::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandGuard;
        Tw::InitMemberDescBaseClass<C, CMilCommandAutoAttack>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, GuardTargetID), "GuardTargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, GuardTargetPlayerSectorType),
                                "GuardTargetPlayerSectorType", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, RememberedGuardTargetPlayerSectorType),
                               "RememberedGuardTargetPlayerSectorType", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, OnlyFightBacks), "OnlyFightBacks", 0);
    });
    table.Serialize(serializer, this);
}

CLeaderFightBehavior* CMilCommandGuard::GetLeaderFight() const { return dynamic_cast<CLeaderFightBehavior*>(m_Owner); }

CEntity* CMilCommandGuard::FindGuardTarget() const {
    return GuardSupport::FindGuardTarget(*this, static_cast<uint32_t>(GuardTargetID));
}

// Null both for a missing target and for one that cannot be guarded. The other methods use it as
// their test for a valid charge.
CGuardableBehavior* CMilCommandGuard::GetGuardable() const {
    CEntity* target = FindGuardTarget();
    return target != nullptr ? target->GetBehavior<CGuardableBehavior>() : nullptr;
}

// The old type is remembered once only, because Resume calls this again. With a target of type 1
// and a leader of type 2, Start stores 1 and sets 2; Resume then finds 2 on the target, and
// storing that would lose the 1.
void CMilCommandGuard::TakeOverSectorType(CEntity& guarded) {
    const CMovingEntity* leader = GetEntity();
    if (leader == nullptr) return;
    if (!RememberedGuardTargetPlayerSectorType) {
        GuardTargetPlayerSectorType = guarded.PlayerSectorType;
        RememberedGuardTargetPlayerSectorType = true;
    }
    guarded.PlayerSectorType = leader->GetPlayerSectorType();
}

// The flag is cleared even if the target is gone, so a second call does nothing.
void CMilCommandGuard::RestoreSectorType() {
    if (!RememberedGuardTargetPlayerSectorType) return;
    if (CEntity* guarded = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GuardTargetID))) {
        guarded->PlayerSectorType = GuardTargetPlayerSectorType;
    }
    RememberedGuardTargetPlayerSectorType = false;
}

// The link comes first and the outward notices last, so that the AI and the script hear of a guard
// already in place.
void CMilCommandGuard::Start() {
    CMovingEntity* leader = GetEntity();
    CEntity* target = FindGuardTarget();
    // Without a target the first pass ends the command.
    if (target == nullptr) return;
    if (GetGuardable() == nullptr || leader == nullptr || GetLeaderFight() == nullptr) {
        State = StateFinished;
        return;
    }
    const auto targetId = static_cast<uint32_t>(GuardTargetID);
    // A leader that already has a guard target link keeps it; no second one is added.
    if (leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_GUARDTARGET) == 0) {
        leader->AttachEntity(ATTACHMENT_LEADER_GUARDTARGET, targetId, 0, kEventGuardLinkEnded);
    }
    GuardSupport::DetachObserversOfType(*target, ATTACHMENT_LEADER_APPROACHING_GUARDTARGET);
    // Looked up again after the links are cut, in case detaching them had an effect on the target.
    target = FindGuardTarget();
    if (target == nullptr) return;
    TakeGuardFormation(*target, false);
    MatchGuardedSpeed();
    TakeOverSectorType(*target);
    MountSupport::StopOnTheSpot(*this);
    StartTaskListOnUnit(TaskList);
    // Guards of the player's own entity can no longer be selected by themselves. Those guarding
    // for another player stay selectable.
    if (target->PlayerID == leader->PlayerID) {
        GuardSupport::PostFeedback(kFeedbackGuarding, leader->PlayerID, leader->GetID());
        leader->EntityFlags &= ~kEntityFlagSelectable;
    }
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnGuardStarted(target->PlayerID, targetId, leader->GetID());
    if (ILogicForEntities* logic = GetEntityServices().Logic) {
        logic->CallScriptCallback4("GameCallback_Feedback_StartGuarding", static_cast<int32_t>(leader->GetID()),
                                   leader->PlayerID, GuardTargetID, target->PlayerID, true);
    }
}

// Speeds are restored before EndGuarding on both ways out, so neither the soldiers nor the target
// keep the matched speed.
int32_t CMilCommandGuard::Execute(int32_t budget) {
    CMovingEntity* leader = GetEntity();
    CEntity* target = FindGuardTarget();
    if (leader == nullptr || leader->Health <= 0 || target == nullptr || GetGuardable() == nullptr) {
        RestoreSpeeds();
        EndGuarding(StateFinished);
        return 0;
    }
    if (CBaseFightBehavior::IsBlockedOrInsideBuilding(*target)) {
        // Into a building, onto a wall or a mountable building: the guard ends.
        RestoreSpeeds();
        EndGuarding(StateFinished);
        return budget;
    }
    const CStationaryFightBehavior* fight = GetFight();
    // Without an enemy the leader is set straight onto the target's position and direction,
    // without walking there. In a fight it stays where the fight has taken it.
    if (fight != nullptr && fight->GetCurrentTarget() == 0) {
        if (!leader->Position.IsNearlyEqual(target->Position, kGuardSamePosition)) leader->SetPosition(target->Position);
        if (leader->Orientation != target->Orientation) leader->SetOrientation(target->Orientation);
    }
    // The search for enemies runs after the move, so it starts from where the target is now.
    return CMilCommandAutoAttack::Execute(budget);
}

// Repeats the setup of Start, as a battle has restored the speeds and may have broken the
// formation. Link, feedback and callbacks are left out, since the guard has not begun anew.
void CMilCommandGuard::Resume() {
    CEntity* target = FindGuardTarget();
    if (target == nullptr || GetGuardable() == nullptr) {
        EndGuarding(StateFinished);
        return;
    }
    TakeGuardFormation(*target, false);
    MatchGuardedSpeed();
    TakeOverSectorType(*target);
    MountSupport::StopOnTheSpot(*this);
    StartTaskListOnUnit(TaskList);
}

// False means that no battle was started. Buildings are refused even when they are in range.
bool CMilCommandGuard::OnTargetInRange(uint32_t target, const SAttackChoice& choice) {
    const CMovingEntity* leader = GetEntity();
    CEntity* entity = CBehavior::GetEntityIfValid(target);
    if (leader == nullptr || entity == nullptr) return false;
    // A battalion walking with its charge fights back only.
    if (leader->IsMoving() && !IsAttackerOfUnit(target)) return false;
    if (dynamic_cast<CBuilding*>(entity) != nullptr) return false;
    // The matched speed is dropped before the battle starts; Resume matches it again afterwards.
    RestoreSpeeds();
    CStationaryFightBehavior* fight = GetFight();
    if (fight == nullptr) return false;
    fight->StartBattle(target, choice.TargetCategory, choice.AttackMode, CStationaryFightBehavior::kKindAutomatic);
    return true;
}

// Sets the leader down beside its charge and then sets the state. Without a valid target the
// leader stays where it is, but the state is set all the same.
void CMilCommandGuard::EndGuarding(int32_t state) {
    CMovingEntity* leader = GetEntity();
    CEntity* target = FindGuardTarget();
    if (leader != nullptr && target != nullptr && GetGuardable() != nullptr) {
        // The two block radii are added up along the leader's direction so that the two do not
        // overlap. With radii of 100 and 50 and an orientation of 0, the place lies 150 further
        // along X.
        C2DVector place = leader->Position +
                          C2DVector(target->GetBlockRadius() + leader->GetBlockRadius(), 0.0f).GetRotated(leader->Orientation);
        // A blocked place is replaced by the nearest one in the leader's own sector, so that it is
        // not put down where it cannot walk on. If both searches fail, the first place is used.
        if (MountSupport::IsBlockedForLeader(*leader, place)) {
            const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
            const int32_t type = leader->GetPlayerSectorType();
            const int32_t size = leader->GetBlockSize();
            const int32_t sector = leader->GetPlayerSectorFor(leader->PlayerID, type, size);
            C2DVector found;
            if (landscape != nullptr &&
                (landscape->FindNearestPositionInPlayerSector(place, leader->PlayerID, type, sector, size,
                                                              kGuardLeaveNearSquares * 100.0f, found) ||
                 landscape->FindNearestPositionInPlayerSector(place, leader->PlayerID, type, sector, size,
                                                              kGuardLeaveFarSquares * 100.0f, found))) {
                place = found;
            }
        }
        const CStationaryFightBehavior* fight = GetFight();
        const bool fighting = fight != nullptr && fight->GetCurrentTarget() != 0;
        // A leader in a fight is not moved, as that would tear it away from its enemy.
        if (!fighting && !leader->Position.IsNearlyEqual(place, kGuardSamePosition)) {
            MountSupport::PutAt(*this, place);
        }
    }
    State = state;
}

// A plain call, or a target that cannot be guarded, gets the default formation and leaves the
// leader in place. Otherwise the leader stops and moves onto the target before the formation is
// built around it.
void CMilCommandGuard::TakeGuardFormation(CEntity& guarded, bool plain) {
    CLeaderFightBehavior* fight = GetLeaderFight();
    CMovingEntity* leader = GetEntity();
    if (fight == nullptr || leader == nullptr) return;
    const CGuardableBehavior* guardable = guarded.GetBehavior<CGuardableBehavior>();
    if (plain || guardable == nullptr) {
        const CLeaderFightBehaviorProps* props = fight->GetLeaderProps();
        fight->ChangeFormation(props != nullptr ? props->DefaultFormation : 0, false);
    } else {
        MountSupport::StopOnTheSpot(*this);
        leader->SetPosition(guarded.Position);
        // Zero means the target asks for no formation of its own, and the soldiers form a circle
        // around it.
        if (const uint32_t formation = guardable->GetGuardFormation()) {
            fight->ChangeFormation(formation, false);
        } else {
            fight->BuildGuardCircle(guarded.GetID());
        }
    }
    // Sent after either choice, so that the soldiers get their new places.
    fight->SendFormationToSoldiers(true);
}

// Slows the target down to the slowest of the group, so that its guards can keep up. With soldiers
// at 300 and 320 and a target at 400, the target is set to 300. A result of FLT_MAX is taken as no
// speed found and changes nothing.
void CMilCommandGuard::MatchGuardedSpeed() {
    const CLeaderFightBehavior* fight = GetLeaderFight();
    CEntity* target = FindGuardTarget();
    if (fight == nullptr || target == nullptr) return;
    std::vector<uint32_t> ids;
    fight->GetSoldierIDs(ids);
    ids.push_back(target->GetID());
    const float slowest = CBaseFightBehavior::GetSlowestSpeed(ids);
    if (slowest < FLT_MAX) GuardSupport::SetMovementSpeed(*target, slowest);
}

// Works from the stored ID and not from FindGuardTarget, so it can also run once the target no
// longer qualifies. IDs without an entity are skipped, and the leader's speed is brought up to
// date last.
void CMilCommandGuard::RestoreSpeeds() {
    CLeaderFightBehavior* fight = GetLeaderFight();
    if (fight == nullptr) return;
    std::vector<uint32_t> ids;
    fight->GetSoldierIDs(ids);
    ids.push_back(static_cast<uint32_t>(GuardTargetID));
    for (uint32_t id : ids) {
        if (CEntity* entity = CBehavior::GetEntityIfValid(id)) GuardSupport::RestoreMovementSpeed(*entity);
    }
    fight->UpdateSpeed();
}

// The attack links may name a leader where the caller has one of its soldiers, so the ID is mapped
// first and then looked for among the links on this leader.
bool CMilCommandGuard::IsAttackerOfUnit(uint32_t entityId) const {
    CMovingEntity* leader = GetEntity();
    if (leader == nullptr) return false;
    const uint32_t attacker = CLeaderFightBehavior::GetSoldiersTarget(entityId);
    const SAttachmentEntry* entry = leader->ObserverEntities.FindEntry(ATTACHMENT_ATTACKER_TARGET);
    if (entry == nullptr) return false;
    for (const SAttachmentPair& pair : entry->Pairs) {
        if (static_cast<uint32_t>(pair.ID) == attacker) return true;
    }
    return false;
}

// --- guard gate -----------------------------------------------------------------------------------

CMilCommandGuardGate::CMilCommandGuardGate(CBaseFightBehavior* owner, uint32_t taskList, uint32_t gateId)
    : CMilCommandStationaryDefend(owner, taskList), GateID(static_cast<int32_t>(gateId)) {}

// A leader not linked to this gate leaves it untouched, as after a Start that was refused for want
// of a guarded gate.
CMilCommandGuardGate::~CMilCommandGuardGate() {
    if (!IsUnitInWorld() || GateID == 0) return;
    CMovingEntity* leader = GetEntity();
    const auto gateId = static_cast<uint32_t>(GateID);
    if (leader == nullptr || !leader->ObservesEntity(ATTACHMENT_LEADER_OPEN_GATE, gateId)) return;
    leader->DetachEntity(ATTACHMENT_LEADER_OPEN_GATE, gateId, false);
    auto* gate = dynamic_cast<CWallGate*>(CBehavior::GetEntityIfValid(gateId));
    // The state is tested because the gate may have changed it in the meantime; a gate that is
    // dead or no longer guarded is not touched.
    if (IsGateAlive() && gate != nullptr && gate->GetGateState() == CWallGate::GateGuarded) gate->UnguardGate();
}

// The link to the gate is not in this table; only the ID is, and the other methods find the gate
// by it.
void CMilCommandGuardGate::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandGuardGate;
        Tw::InitMemberDescBaseClass<C, CMilCommandStationaryDefend>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, GateID), "GateID", 0);
    });
    table.Serialize(serializer, this);
}

// A gate with no health left counts as dead even while its entity still exists.
bool CMilCommandGuardGate::IsGateAlive() const {
    const CEntity* gate = CBehavior::GetEntityIfValid(static_cast<uint32_t>(GateID));
    return gate != nullptr && gate->Health > 0;
}

// The gate must already be in the guarded state; this command does not put it there. A leader that
// has a gate link already is refused, so it holds one gate at a time.
void CMilCommandGuardGate::Start() {
    CMovingEntity* leader = GetEntity();
    const auto gateId = static_cast<uint32_t>(GateID);
    const auto* gate = dynamic_cast<const CWallGate*>(CBehavior::GetEntityIfValid(gateId));
    if (leader == nullptr || !IsGateAlive() || gate == nullptr || gate->GetGateState() != CWallGate::GateGuarded ||
        leader->GetAttachedEntityOfType(ATTACHMENT_LEADER_OPEN_GATE) != 0) {
        State = StateFinished;
        return;
    }
    // Linked before the defence starts, since the destructor releases the gate by this link.
    leader->AttachEntity(ATTACHMENT_LEADER_OPEN_GATE, gateId, 0, 0);
    CMilCommandStationaryDefend::Start();
}

// Tested on each pass, so the defence ends without using any time once the gate has fallen.
int32_t CMilCommandGuardGate::Execute(int32_t budget) {
    if (IsGateAlive()) return CMilCommandStationaryDefend::Execute(budget);
    State = StateFinished;
    return 0;
}

// The gate may have fallen while another command was running, so it is tested before the defence
// goes on.
void CMilCommandGuardGate::Resume() {
    if (IsGateAlive()) {
        CMilCommandStationaryDefend::Resume();
    } else {
        State = StateFinished;
    }
}

}  // namespace EGL
