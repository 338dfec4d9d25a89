/*
 * Brings a unit to a position turn by turn: starting a command hands the target to the movement
 * behaviour and plays the walk task list, and each Execute spends turn budget on moving, then on
 * turning, until the unit stands on the spot and faces the right way. The command's TargetPos is
 * compared with the entity's own TargetPos throughout, because a difference means the two have
 * come apart. The walk with pathing answers that by starting afresh, the straight one by ending.
 * Only the walk with pathing keeps wait counters for blocked steps and may suspend itself for a
 * battle.
 */
#include "EGameLogic/Military/Commands/MilCommandPathToPos.h"

#include <cmath>

#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandPathToPos, EGL::CMilCommandPathToPos::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandMoveWithoutPathing, EGL::CMilCommandMoveWithoutPathing::kClassId);

namespace EGL {

namespace {

// So small that a unit counts as arrived only when it stands practically on the target; one that
// stops a little short is still walking.
constexpr float kPathReachTolerance = 1e-10f;

bool IsOnPathSpot(const C2DVector& a, const C2DVector& b) { return a.IsNearlyEqual(b, kPathReachTolerance); }

bool IsFinitePathTarget(const C2DVector& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// Null for a command without an owner as well as for an owner without a movement behaviour, so
// callers check this one result.
CMovementBehaviorBase* PathCommandMovement(const CMilCommand& command) {
    return command.GetOwner() != nullptr ? command.GetOwner()->GetMovementBehavior() : nullptr;
}

}  // namespace

CMilCommandPathToPos::CMilCommandPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                           const C2DVector& position)
    : MoveTL(moveTaskList), TargetPos(position) {
    SetOwner(owner);
}

// Outside the world the entity is left alone. Otherwise the unit's own position becomes its
// movement target, since the movement order would outlive the command that gave it.
CMilCommandPathToPos::~CMilCommandPathToPos() {
    if (!IsUnitInWorld()) return;
    const CMovingEntity* entity = GetEntity();
    if (entity != nullptr && entity->IsMoving()) SetPathTarget(entity->Position);
}

void CMilCommandPathToPos::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandPathToPos;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPos), "TargetPos", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, UsePathing), "UsePathing", 0);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "BlockWaitTurns", TW_MEMBER_OFFSET(C, BlockWaitTurns),
                                 1, 0, 0, nullptr);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt8, "BlockWaitCounter",
                                 TW_MEMBER_OFFSET(C, BlockWaitCounter), 1, 0, 0, nullptr);
    });
    // The same table serves reading and writing; the checks below concern loaded values only.
    table.Serialize(serializer, this);
    if (serializer->IsReading()) {
        // A stored wait beyond the longest one would hold the unit for ever.
        if (BlockWaitTurns > kLongestBlockWait) BlockWaitTurns = kLongestBlockWait;
        if (!IsFinitePathTarget(TargetPos)) Tw::ThrowFormattedError("A path command's target is no position");
    }
}

// TargetPos is stored before the null checks, so the command remembers the position even when
// there is no unit to send yet.
void CMilCommandPathToPos::SetPathTarget(const C2DVector& position) {
    TargetPos = position;
    const CMovingEntity* entity = GetEntity();
    CMovementBehaviorBase* movement = PathCommandMovement(*this);
    if (entity == nullptr || movement == nullptr) return;
    if (!IsOnPathSpot(entity->TargetPos, position)) movement->CommandMoveToPosition(position);
}

uint32_t CMilCommandPathToPos::GetDefendTaskList() const {
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(m_Owner);
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    return props != nullptr ? props->DefendTL : 0;
}

// Also the way back into a walk: Resume and several branches of Execute call it. BlockWaitTurns is
// deliberately left alone, because the next wait is worked out from it; clearing it here would
// keep every wait at one turn.
void CMilCommandPathToPos::Start() {
    if (const CMovingEntity* entity = GetEntity()) {
        SetPathTarget(TargetPos);
        // A unit already on the spot gets no walk task list, as it may only have to turn.
        if (!IsOnPathSpot(entity->Position, TargetPos)) StartTaskListOnUnit(MoveTL);
    }
    BlockWaitCounter = 0;
    UsePathing = true;
}

// Only an attacker that can be hit from where the unit stands is taken; one too near or too far is
// ignored, not chased. On true the battle has been started, and the caller must suspend this
// command and clear its wait.
bool CMilCommandPathToPos::TryEngage() {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    if (fight == nullptr) return false;
    SAttackChoice choice;
    const uint32_t target = fight->ChooseAmongAttackers(choice);
    if (target == 0 || choice.Result != CBaseFightBehavior::kRangeInRange) return false;
    fight->StartBattle(target, choice.TargetCategory, choice.AttackMode, CStationaryFightBehavior::kKindOrdered);
    return true;
}

// Returns how much of the budget was used: the full budget ends the unit's turn, 0 leaves it all.
// The order matters: a wait comes before everything else, and the target is brought into line
// before any step is made.
int32_t CMilCommandPathToPos::Execute(int32_t budget) {
    CMovingEntity* entity = GetEntity();
    CMovementBehaviorBase* movement = PathCommandMovement(*this);
    if (entity == nullptr || movement == nullptr) {
        State = StateFinished;
        return 0;
    }
    // With BlockWaitTurns at 2, two calls end here, raising the counter to 1 and then 2; the third
    // call goes past and tries to walk again.
    if (BlockWaitCounter < BlockWaitTurns) {
        ++BlockWaitCounter;
        if (TryEngage()) {
            BlockWaitCounter = 0;
            BlockWaitTurns = 0;
            State = StateSuspended;
            return 0;
        }
        return budget;
    }
    // A counter above zero here means a wait has just run out. Start clears it and puts the walk
    // task list back in place of the defend list played while waiting.
    if (BlockWaitCounter != 0) Start();
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(m_Owner);
    if (fight != nullptr && !fight->HasEnoughWarMachineCrew()) {
        // Making the present position the target stops the unit before the command ends.
        SetPathTarget(entity->Position);
        State = StateFinished;
        return 0;
    }
    if (!entity->IsInCategory(CFightBehavior::kHeroCategory) && entity->GetGuardTarget() != nullptr) {
        // The escort fights off one of the unit's attackers: the unit waits
        // for it, and walks on once the fight is over.
        const STaskListItem* item = entity->GetCurrentTaskListItem();
        const bool walking = item != nullptr && item->TaskListID == MoveTL;
        if (CFightBehavior::IsEscortFightingFor(*entity)) {
            if (walking) {
                SetPathTarget(entity->Position);
                StartTaskListOnUnit(GetDefendTaskList());
            }
            return budget;
        }
        if (!walking) Start();
    }
    // The entity's target may have been changed from outside since the last turn; this sends the
    // unit back to the command's own target.
    if (!IsOnPathSpot(TargetPos, entity->TargetPos)) Start();
    if (!IsOnPathSpot(entity->Position, entity->TargetPos)) {
        int32_t used = UsePathing ? movement->Move(budget) : movement->MoveStraight(budget);
        const uint32_t end = entity->GetMovementState();
        if (end == CMovingEntity::StateBrokenOff) {
            // Repeated blocks take the value from 0 to 1, 2, 4, 8 and 16, where it stays. Doubling
            // stops below 9, so the result is at most 16 and fits the byte.
            if (BlockWaitTurns == 0) {
                BlockWaitTurns = 1;
            } else if (BlockWaitTurns < 9) {
                BlockWaitTurns = static_cast<uint8_t>(BlockWaitTurns * 2);
            } else {
                BlockWaitTurns = kLongestBlockWait;
            }
            StartTaskListOnUnit(GetDefendTaskList());
            if (TryEngage()) {
                // With the wait cleared, the walk goes on at once when the command is resumed
                // after the battle.
                BlockWaitCounter = 0;
                BlockWaitTurns = 0;
                State = StateSuspended;
            }
            return used;
        }
        // Unlike a block, a failure sets no wait: the rest of the turn is given up, the state
        // stays running and the next call tries again.
        if (end == CMovingEntity::StateFailed) {
            StartTaskListOnUnit(GetDefendTaskList());
            used = budget;
        }
        // The step was not blocked, so the next block begins again with a wait of one turn.
        BlockWaitCounter = 0;
        BlockWaitTurns = 0;
        // Takes over whatever target the movement holds after the step. Without this, a target
        // adjusted by the movement would look like a foreign order next turn and restart the walk.
        TargetPos = entity->TargetPos;
        return used;
    }
    // Reached only on the spot. Turning may take several calls, and the command finishes in the
    // first one that finds the unit facing the right way.
    if (!movement->IsFacingTargetOrientation()) return movement->Turn(budget);
    State = StateFinished;
    return 0;
}

// The position is written only when there is a formation; on 0 the caller's value stays as it was.
uint32_t CMilCommandPathToPos::GetFormation(C2DVector& position) const {
    const uint32_t formation = SoldierFormationOf(m_Owner, &CSoldierFightBehaviorProps::WalkFormation);
    if (formation != 0) position = TargetPos;
    return formation;
}

// ---- move without pathing ----------------------------------------------------------

CMilCommandMoveWithoutPathing::CMilCommandMoveWithoutPathing(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                             const C2DVector& position)
    : MoveTL(moveTaskList), TargetPos(position) {
    SetOwner(owner);
}

void CMilCommandMoveWithoutPathing::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandMoveWithoutPathing;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(C, MoveTL), kTaskListsIDManagerKey, "MoveTL", 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, TargetPos), "TargetPos", 0);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading() && !IsFinitePathTarget(TargetPos)) {
        Tw::ThrowFormattedError("A straight move's target is no position");
    }
}

// On the spot already, neither the task list nor the movement target is touched.
void CMilCommandMoveWithoutPathing::Start() {
    const CMovingEntity* entity = GetEntity();
    CMovementBehaviorBase* movement = PathCommandMovement(*this);
    if (entity == nullptr || movement == nullptr || IsOnPathSpot(entity->Position, TargetPos)) return;
    StartTaskListOnUnit(MoveTL);
    movement->CommandMoveToPosition(TargetPos);
}

int32_t CMilCommandMoveWithoutPathing::Execute(int32_t budget) {
    const CMovingEntity* entity = GetEntity();
    CMovementBehaviorBase* movement = PathCommandMovement(*this);
    if (entity == nullptr || movement == nullptr) return budget;
    // Must come before the step: moving first would carry the unit along somebody else's order.
    // The command ends without stopping the unit, so the new order stays in force.
    if (!IsOnPathSpot(entity->TargetPos, TargetPos)) {
        // Someone else sent the unit elsewhere.
        State = StateFinished;
        return budget;
    }
    // The movement state is not looked at afterwards, so a step that gets nowhere is simply tried
    // again next turn, without growing waits.
    if (!IsOnPathSpot(entity->Position, TargetPos)) return movement->MoveStraight(budget);
    if (!movement->IsFacingTargetOrientation()) return movement->Turn(budget);
    State = StateFinished;
    return 0;
}

}  // namespace EGL
