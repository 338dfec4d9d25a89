/*
 * Keeps a standing unit watchful: Execute looks for an enemy first, then for a reason to raise the
 * shield, then for repelling ground to leave. Each finding goes to a method that starts a battle
 * or queues another command on the fight behavior. If that succeeds the command normally suspends
 * itself; otherwise the budget is returned unspent. GetIdleUntil follows the same checks to name
 * the next turn worth running, so a new check in Execute needs its counterpart there. The shield
 * command reuses this Execute and finishes when the attack on the unit is over.
 */
#include "EGameLogic/Military/Commands/MilCommandAutoAttack.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Military/Commands/MilCommandRaiseShieldSupport.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Core/Downcast.h"

TW_REGISTER_CLASS(EGL::CMilCommandAutoAttack, EGL::CMilCommandAutoAttack::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandRaiseShield, EGL::CMilCommandRaiseShield::kClassId);

namespace EGL {

CMilCommandAutoAttack::CMilCommandAutoAttack(CBaseFightBehavior* owner, uint32_t taskList, bool finish)
    : CMilIdleCommand(owner, taskList), FinishOnLeavingRepellingGround(finish) {}

void CMilCommandAutoAttack::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandAutoAttack;
        Tw::InitMemberDescBaseClass<C, CMilIdleCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(C, FinishOnLeavingRepellingGround),
                               "FinishOnLeavingRepellingGround", 0);
    });
    table.Serialize(serializer, this);
}

CStationaryFightBehavior* CMilCommandAutoAttack::GetFight() const {
    return Tw::Downcast<CStationaryFightBehavior>(m_Owner);
}

// Missing props give a range of 0.
float CMilCommandAutoAttack::GetDefendRange() const {
    const CStationaryFightBehavior* fight = GetFight();
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    return props != nullptr ? props->DefendRange : 0.0f;
}

void CMilCommandAutoAttack::Start() { StartTaskListOnUnit(TaskList); }

bool CMilCommandAutoAttack::GetSearchCentre(C2DVector& centre) const {
    const CMovingEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    centre = entity->Position;
    return true;
}

// The props' defend range is handed on as the alert range of the chase.
bool CMilCommandAutoAttack::OnTargetTooFar(uint32_t target, const SAttackChoice& choice) {
    CStationaryFightBehavior* fight = GetFight();
    return fight != nullptr && fight->QueueAlertPathToTargetCommand(fight->GetMoveTaskList(), target,
                                                                    choice.TargetCategory, choice.AttackMode,
                                                                    GetDefendRange());
}

bool CMilCommandAutoAttack::OnTargetInRange(uint32_t target, const SAttackChoice& choice) {
    CStationaryFightBehavior* fight = GetFight();
    if (fight == nullptr) return false;
    fight->StartBattle(target, choice.TargetCategory, choice.AttackMode, CStationaryFightBehavior::kKindAutomatic);
    return true;
}

bool CMilCommandAutoAttack::LeaveRepellingGround() {
    CStationaryFightBehavior* fight = GetFight();
    const CMovingEntity* entity = GetEntity();
    if (fight == nullptr || entity == nullptr) return false;
    const C2DVector stand = fight->FindStandPositionNearby();
    // A stand position within 1e-10 of the present one on both axes means there is nowhere else to
    // go, and false lets Execute carry on. A difference of 0.5 on one axis alone is enough to
    // queue the walk.
    if (std::fabs(static_cast<double>(stand.X) - entity->Position.X) < 1e-10 &&
        std::fabs(static_cast<double>(stand.Y) - entity->Position.Y) < 1e-10) {
        return false;
    }
    return fight->QueueAlertPathToPosCommand(fight->GetMoveTaskList(), stand, GetDefendRange());
}

// True tells Execute that the order was given, not that the shield is up.
bool CMilCommandAutoAttack::OnUnderAttack() {
    CStationaryFightBehavior* fight = GetFight();
    if (fight == nullptr) return false;
    fight->OrderRaiseShield();
    return true;
}

int32_t CMilCommandAutoAttack::Execute(int32_t budget) {
    CStationaryFightBehavior* fight = GetFight();
    CMovingEntity* entity = GetEntity();
    C2DVector centre;
    if (fight == nullptr || entity == nullptr || !GetSearchCentre(centre)) {
        State = StateFinished;
        return 0;
    }
    // A unit short of crew is handed to the war machine idle command before any target is sought,
    // and this command finishes instead of waiting.
    if (!fight->HasEnoughWarMachineCrew()) {
        fight->QueueWarMachineIdleCommand();
        State = StateFinished;
        return 0;
    }
    SAttackChoice choice;
    // Attackers come first; the defend range is searched only when none is chosen.
    uint32_t target = fight->ChooseAmongAttackers(choice);
    if (target == 0) target = FindTargetInRange(choice, centre, GetDefendRange());
    if (target != 0) {
        bool answered = false;
        // Each method reports whether it acted. With a target present the call ends in this block
        // in every case, so the shield and ground checks below run only without one.
        switch (choice.Result) {
        case CBaseFightBehavior::kRangeTooNear: answered = OnTargetTooNear(target, choice); break;
        case CBaseFightBehavior::kRangeTooFar: answered = OnTargetTooFar(target, choice); break;
        case CBaseFightBehavior::kRangeInRange: answered = OnTargetInRange(target, choice); break;
        default: return budget;
        }
        if (!answered) return budget;
        State = StateSuspended;
        return 0;
    }
    const CStationaryFightBehaviorProps* props = fight->GetStationaryProps();
    // OnUnderAttack must stay last in the condition because it gives the order; the tests before
    // it make sure there is an attack and a task list for the shield.
    if (fight->IsUnderAttack() && props != nullptr && props->RaiseShieldTaskList != 0 && OnUnderAttack()) {
        State = StateSuspended;
        return 0;
    }
    const uint32_t turn = static_cast<uint32_t>(GetLogicTurn());
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    // The ID spreads the ground check over ten turns: entity 47 looks on turns 7, 17, 27 and so
    // on. LeaveRepellingGround comes last because it queues the walk.
    if (turn % 10 == entity->GetID() % 10 && landscape != nullptr && landscape->IsSquareRepelling(column, row) &&
        LeaveRepellingGround()) {
        // The walk is already queued here; the flag only decides whether this command ends or
        // stays suspended.
        State = FinishOnLeavingRepellingGround ? StateFinished : StateSuspended;
        return 0;
    }
    return budget;
}

int32_t CMilCommandAutoAttack::GetIdleUntil(int32_t turn) const {
    const CStationaryFightBehavior* fight = GetFight();
    const CMovingEntity* entity = GetEntity();
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    // In these cases no turn may be skipped. An attack, for example, has to be answered at once,
    // and a unit with an operating soldier count of 1 or more is run every turn.
    if (State != StateRunning || fight == nullptr || entity == nullptr || props == nullptr ||
        props->OperatingSoldierCount >= 1 || fight->IsUnderAttack()) {
        return turn + 1;
    }
    // The ground is looked at on every tenth turn.
    int32_t until = CBaseFightBehavior::NextTurnOfPhase(turn, entity->GetID(), 10);
    if (props->DefendRange > 0.0f) {
        const CAdaptiveSearchRange& search = fight->SearchRange;
        // A search under way or forced needs the very next turn.
        if (search.Searching || search.ForceSearch) return turn + 1;
        // The earlier of the ground check and the search wins, but not before the next turn. For
        // entity 47 at turn 100 the ground is due at 107: a search due at 103 gives 103, one
        // overdue since 98 gives 101.
        if (!search.GetRanges().empty()) until = std::min(until, std::max(search.GetNextSearchTurn(), turn + 1));
    }
    return until;
}

// With false passed on, leaving repelling ground suspends this command and does not finish it.
CMilCommandRaiseShield::CMilCommandRaiseShield(CBaseFightBehavior* owner, uint32_t taskList)
    : CMilCommandAutoAttack(owner, taskList, false) {}

// The flag is cleared on destruction, however the command came to its end, but only while the unit
// is in the world.
CMilCommandRaiseShield::~CMilCommandRaiseShield() {
    if (IsUnitInWorld()) ClearMovingFlag();
}

void CMilCommandRaiseShield::Start() {
    RaiseShieldOnUnit(*this, TaskList);
}

// The shared Execute runs even in the call that finds the attack over, so an enemy can still be
// engaged then, and its outcome may replace the finished state.
int32_t CMilCommandRaiseShield::Execute(int32_t budget) {
    if (!IsUnitUnderAttack(*this)) State = StateFinished;
    return CMilCommandAutoAttack::Execute(budget);
}

}  // namespace EGL
