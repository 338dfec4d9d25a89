/*
 * Walks a unit to a place from which it can attack its target and starts the battle once it is in
 * range on free ground. Each Execute first tests the attack, then plans a new place if the old one
 * no longer serves, and only then lets the inherited path step move the unit. The movement's speed
 * factor is kept in OriginalSpeed during the walk and handed back when the walk ends or is
 * suspended. The alert walk puts a choice of target in front of this, searching around the unit;
 * the defend walk searches around a fixed centre and drops targets that stray from it.
 */
#include "EGameLogic/Military/Commands/MilCommandPathToTarget.h"

#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Fight/AttackMode.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandPathToTarget, EGL::CMilCommandPathToTarget::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandAlertPathToTarget, EGL::CMilCommandAlertPathToTarget::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandDefendPathToTarget, EGL::CMilCommandDefendPathToTarget::kClassId);

namespace EGL {

namespace {

bool IsFinite(const C2DVector& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

}  // namespace

// No place to walk to is known yet; Start looks for it, so the command must be started before it
// is executed.
CMilCommandPathToTarget::CMilCommandPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList, uint32_t target,
                                                 int32_t category, int32_t mode, int32_t attackFlags)
    : CMilCommandPathToPos(owner, moveTaskList, C2DVector()),
      TargetID(static_cast<int32_t>(target)),
      TargetCategoryIdx(category),
      AttackModeIdx(mode),
      AttackFlags(attackFlags) {}

// Runs before the inherited destructor, which stops the unit if it is still moving.
CMilCommandPathToTarget::~CMilCommandPathToTarget() {
    if (IsUnitInWorld()) RestoreSpeed();
}

void CMilCommandPathToTarget::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandPathToTarget;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetCategoryIdx), "TargetCategoryIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackModeIdx), "AttackModeIdx", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackFlags), "AttackFlags", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, MarkerPos), "MarkerPos", 1);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, OriginalSpeed), "OriginalSpeed", 1);
    });
    table.Serialize(serializer, this);
    // Both values are used unchecked later: OriginalSpeed goes back to the movement behaviour and
    // MarkerPos is handed out as the formation's position.
    if (serializer->IsReading() && (!IsFinite(MarkerPos) || !std::isfinite(OriginalSpeed))) {
        Tw::ThrowFormattedError("A walk to a target holds no number");
    }
}

CStationaryFightBehavior* CMilCommandPathToTarget::GetFight() const {
    return dynamic_cast<CStationaryFightBehavior*>(m_Owner);
}

// An entity with no health left counts as gone even while its ID is still valid.
CEntity* CMilCommandPathToTarget::GetTarget() const {
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    return target != nullptr && target->Health > 0 ? target : nullptr;
}

// Answers for the unit's present position, not for the planned place. The result is either kNone
// or kImpossible, which end the walk, or one of the range results, which Execute and NeedsNewPlan
// tell apart. Anything missing, or a target that may not be attacked, gives kNone.
int32_t CMilCommandPathToTarget::TestAttack() {
    CEntity* target = GetTarget();
    CStationaryFightBehavior* fight = GetFight();
    const CMovingEntity* unit = GetEntity();
    if (target == nullptr || fight == nullptr || unit == nullptr) return SAttackChoice::kNone;
    if (!fight->IsAttackableTarget(*target)) return SAttackChoice::kNone;
    return fight->TestMode(unit->Position, *target, TargetCategoryIdx, AttackModeIdx, AttackFlags);
}

bool CMilCommandPathToTarget::PlanAttackPath() {
    auto* fight = dynamic_cast<CFightBehavior*>(m_Owner);
    CEntity* target = GetTarget();
    if (fight == nullptr || target == nullptr || GetEntity() == nullptr) return false;
    const C2DVector position = fight->FindAttackPosition(*target, TargetCategoryIdx, AttackModeIdx, AttackFlags);
    // The map origin stands for "no place found". The old path target and marker then stay
    // untouched, and false leaves it to the caller to give up.
    if (position.X == 0.0f && position.Y == 0.0f) return false;
    SetPathTarget(position);
    // Remembers where the target stood at planning time; GetFormation hands this out.
    MarkerPos = target->Position;
    return true;
}

// The three target fields change even when no place is found for the new target; only the path
// target then stays the old one.
bool CMilCommandPathToTarget::Retarget(uint32_t target, int32_t category, int32_t mode) {
    TargetID = static_cast<int32_t>(target);
    TargetCategoryIdx = category;
    AttackModeIdx = mode;
    return PlanAttackPath();
}

bool CMilCommandPathToTarget::IsTakenForUnit(const C2DVector& position) const {
    CMovingEntity* unit = GetEntity();
    if (unit == nullptr) return false;
    const bool listed = unit->IsInOccupationGrid();
    // The unit must be off the grid during the test, or it would find itself standing there and
    // report its own place as taken. It is put back only if it was listed before, so the grid ends
    // up as it was.
    unit->EnsureOutOfOccupationGrid();
    const bool taken =
        CMilitaryUnitPath::IsOccupiedByStandingUnit(unit->GetBlockSize(), unit->GetBlockRadius(), position);
    if (listed) unit->EnsureInOccupationGrid();
    return taken;
}

// A standing target keeps its plan unless another unit has come to stand on the chosen place. For
// a moving target the plan holds while it is within the mode's greatest range, and otherwise as
// long as the way to the place still leads roughly towards the target.
bool CMilCommandPathToTarget::NeedsNewPlan(int32_t result) {
    CEntity* target = GetTarget();
    const CMovingEntity* unit = GetEntity();
    if (target == nullptr || unit == nullptr) return false;
    const CMovingEntity* walker = target->AsMovingEntity();
    if (walker == nullptr || !walker->IsMoving()) return IsTakenForUnit(TargetPos);
    const CStationaryFightBehavior* fight = GetFight();
    const CAttackMode* mode = fight != nullptr ? fight->GetAttackMode(TargetCategoryIdx, AttackModeIdx) : nullptr;
    if (mode != nullptr && target->Position.GetDistance(unit->Position) <= mode->MaxRange) return false;
    const C2DVector towardsTarget = (target->Position - unit->Position).GetNormalized();
    const C2DVector towardsPlace = (TargetPos - unit->Position).GetNormalized();
    // The dot product of two unit vectors is the cosine of the angle between them. With the target
    // due east, a place due east gives 1, one to the north-east about 0.71 and one due north 0;
    // below kReplanCosine the path is planned anew.
    float cosine = towardsTarget.X * towardsPlace.X + towardsTarget.Y * towardsPlace.Y;
    // A unit that is too near has to walk away from its target. With the target east and the place
    // west the cosine is -1, and the changed sign makes that a perfect 1 instead of a reason to
    // plan again.
    if (result == CBaseFightBehavior::kRangeTooNear) cosine = -cosine;
    return cosine < kReplanCosine;
}

void CMilCommandPathToTarget::RestoreSpeed() {
    // Zero means that no speed is held. Since the value is cleared after use, further calls do
    // nothing, so GiveUp and the destructor can both call this.
    if (OriginalSpeed == 0.0f || CBehavior::GetEntityIfValid(GetEntityID()) == nullptr) return;
    if (CMovementBehaviorBase* movement = m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr) {
        movement->SetSpeedFactor(OriginalSpeed);
    }
    OriginalSpeed = 0.0f;
}

// The 0 is the used budget, which Execute passes straight on to its caller.
int32_t CMilCommandPathToTarget::GiveUp() {
    RestoreSpeed();
    State = StateFinished;
    return 0;
}

// Replaces the inherited Start completely, and the inherited Resume and Execute call it too. After
// a blocked wait or a battle the attack is therefore tested again and a fresh place looked for,
// instead of the old one being walked to. BlockWaitTurns is kept here too, so that waits can grow.
void CMilCommandPathToTarget::Start() {
    BlockWaitCounter = 0;
    UsePathing = true;
    auto* fight = dynamic_cast<CFightBehavior*>(m_Owner);
    CEntity* target = GetTarget();
    const int32_t result = TestAttack();
    if (fight == nullptr || target == nullptr || GetEntity() == nullptr || result == SAttackChoice::kNone ||
        result == SAttackChoice::kImpossible) {
        State = StateFinished;
        return;
    }
    const C2DVector position = fight->FindAttackPosition(*target, TargetCategoryIdx, AttackModeIdx, AttackFlags);
    if (position.X == 0.0f && position.Y == 0.0f) {
        // Nowhere to attack from: the unit is not sent off to the corner of
        // the map on its way out.
        State = StateFinished;
        return;
    }
    StartTaskListOnUnit(MoveTL);
    SetPathTarget(position);
    MarkerPos = target->Position;
    if (CMovementBehaviorBase* movement = fight->GetMovementBehavior()) {
        // Stored only if nothing is held yet: Start can run several times in one walk, and a later
        // reading must not replace the first. After RestoreSpeed the field is 0 again, so a
        // resumed walk reads the factor anew.
        if (OriginalSpeed == 0.0f) OriginalSpeed = movement->GetSpeedFactor();
        movement->SetSpeedFactor(OriginalSpeed);
    }
}

int32_t CMilCommandPathToTarget::Execute(int32_t budget) {
    if (GetTarget() == nullptr) return GiveUp();
    const int32_t result = TestAttack();
    if (result == SAttackChoice::kNone || result == SAttackChoice::kImpossible) return GiveUp();
    CMovingEntity* unit = GetEntity();
    // Being in range is not enough: if another unit stands on the same ground, the walk goes on
    // towards a free place.
    if (result == CBaseFightBehavior::kRangeInRange && unit != nullptr && !IsTakenForUnit(unit->Position)) {
        // The speed is handed back before the battle starts, so the battle does not begin with the
        // walk's factor.
        RestoreSpeed();
        if (CStationaryFightBehavior* fight = GetFight()) {
            fight->StartBattle(GetTargetID(), TargetCategoryIdx, AttackModeIdx, AttackFlags);
        }
        // The walk is finished, not suspended, so it is not taken up again after this battle.
        State = StateFinished;
        return 0;
    }
    // Planning is tried only when it is needed; if it then finds no place, there is nowhere to
    // attack from and the walk ends.
    if (NeedsNewPlan(result) && !PlanAttackPath()) return GiveUp();
    const int32_t used = CMilCommandPathToPos::Execute(budget);
    // The path step may have finished the command or suspended it for a battle with an attacker.
    // In both cases the speed goes back now; on resuming, Start takes hold of it again.
    if (State != StateRunning) RestoreSpeed();
    return used;
}

// ---- alert and defend walks ------------------------------------------------------------

CMilCommandAlertPathToTarget::CMilCommandAlertPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                           uint32_t target, int32_t category, int32_t mode,
                                                           float alertRange)
    : CMilCommandPathToTarget(owner, moveTaskList, target, category, mode, 2), AlertRange(alertRange) {}

void CMilCommandAlertPathToTarget::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandAlertPathToTarget;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToTarget>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, AlertRange), "AlertRange", 1);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading() && !std::isfinite(AlertRange)) {
        Tw::ThrowFormattedError("An alert walk's range is no number");
    }
}

// The centre moves along with the unit, so the searched area shifts during the walk.
bool CMilCommandAlertPathToTarget::GetSearchCentre(C2DVector& centre) const {
    const CMovingEntity* unit = GetEntity();
    if (unit == nullptr) return false;
    centre = unit->Position;
    return true;
}

// Chooses a target every turn, in this order: an attacker of the unit, another target within
// AlertRange of the centre, and last the present one. The chosen target is then handled by the
// ordinary walk.
int32_t CMilCommandAlertPathToTarget::Execute(int32_t budget) {
    C2DVector centre;
    CStationaryFightBehavior* fight = GetFight();
    if (fight == nullptr || !GetSearchCentre(centre)) return GiveUp();
    // Asked only about a living target. A dead one does not end the walk here, so that another can
    // still take its place below.
    if (CEntity* own = GetTarget(); own != nullptr && !KeepsTarget(*own)) return GiveUp();
    SAttackChoice choice;
    uint32_t target = fight->ChooseAmongAttackers(choice);
    if (target == 0) target = FindTargetInRange(choice, centre, AlertRange);
    if (target == 0) {
        CEntity* own = GetTarget();
        if (own == nullptr) return GiveUp();
        // Neither search has found anything, so the present target is rated again; this can still
        // bring a change to another attack mode.
        fight->TestAttackFeasibility(*own, CStationaryFightBehavior::kKindAutomatic, &choice);
        target = own->GetID();
    }
    // The same target with the same mode keeps its path; planning it again every turn would be
    // wasted. Without a valid choice the old target stays, and the inherited Execute decides
    // whether the walk can go on.
    if (choice.IsValid() && (target != GetTargetID() || choice.AttackMode != AttackModeIdx)) {
        Retarget(target, choice.TargetCategory, choice.AttackMode);
    }
    return CMilCommandPathToTarget::Execute(budget);
}

CMilCommandDefendPathToTarget::CMilCommandDefendPathToTarget(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                             uint32_t target, int32_t category, int32_t mode,
                                                             const C2DVector& defendCentre, float alertRange)
    : CMilCommandAlertPathToTarget(owner, moveTaskList, target, category, mode, alertRange),
      DefendCenter(defendCentre) {}

void CMilCommandDefendPathToTarget::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDefendPathToTarget;
        Tw::InitMemberDescBaseClass<C, CMilCommandAlertPathToTarget>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, DefendCenter), "DefendCenter", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading() && !IsFinite(DefendCenter)) {
        Tw::ThrowFormattedError("A defend walk's centre is no position");
    }
}

// The centre does not depend on where the unit stands, but without a unit the answer is still
// false, which makes Execute give up.
bool CMilCommandDefendPathToTarget::GetSearchCentre(C2DVector& centre) const {
    if (GetEntity() == nullptr) return false;
    centre = DefendCenter;
    return true;
}

// Distance is measured from the defended centre, not from the unit, and against DefendRange, while
// new targets are searched within AlertRange. With a DefendRange of 1000, a target that has fled
// to 3000 from the centre is dropped, unless it is attached to the unit as an attacker. Without
// props the range is 0.
bool CMilCommandDefendPathToTarget::KeepsTarget(CEntity& target) const {
    const CStationaryFightBehavior* fight = GetFight();
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    const float range = props != nullptr ? props->DefendRange : 0.0f;
    if (fight != nullptr && fight->TestRange(DefendCenter, target, 0.0f, range) == CBaseFightBehavior::kRangeInRange) {
        return true;
    }
    CMovingEntity* unit = GetEntity();
    return unit != nullptr &&
           unit->ObserverEntities.Contains(ATTACHMENT_ATTACKER_TARGET, static_cast<int32_t>(target.GetID()));
}

// Gives the target's position at the last planning, where the inherited version gives the place
// walked to.
uint32_t CMilCommandPathToTarget::GetFormation(C2DVector& position) const {
    const uint32_t formation = SoldierFormationOf(m_Owner, &CSoldierFightBehaviorProps::AttackFormation);
    if (formation != 0) position = MarkerPos;
    return formation;
}

}  // namespace EGL
