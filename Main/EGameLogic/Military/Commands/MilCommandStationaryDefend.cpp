/*
 * Holds a unit in place and decides on each Execute between three answers: a battle with an
 * attacker, a battle with something in range, or a raised shield. Battles and shield are started
 * through the owner's fight behavior, and this command suspends itself beneath them.
 * MaxAttackRange, taken from the owner, bounds the search and also tells GetIdleUntil whether
 * searching makes sense at all.
 */
#include "EGameLogic/Military/Commands/MilCommandStationaryDefend.h"

#include <algorithm>
#include <climits>

#include "EGameLogic/Military/SoldierFightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Movement/MovementBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandStationaryDefend, EGL::CMilCommandStationaryDefend::kClassId);

namespace EGL {

CMilCommandStationaryDefend::CMilCommandStationaryDefend(CBaseFightBehavior* owner, uint32_t taskList)
    : CMilIdleCommand(owner, taskList) {
    // The base constructor cannot reach this class's override, so without this call MaxAttackRange
    // would stay 0.
    SetOwner(owner);
}

void CMilCommandStationaryDefend::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandStationaryDefend;
        Tw::InitMemberDescBaseClass<C, CMilIdleCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, MaxAttackRange), "MaxAttackRange", 0);
    });
    table.Serialize(serializer, this);
}

CStationaryFightBehavior* CMilCommandStationaryDefend::GetStationaryOwner() const {
    return dynamic_cast<CStationaryFightBehavior*>(m_Owner);
}

void CMilCommandStationaryDefend::SetOwner(CBaseFightBehavior* owner) {
    CMilIdleCommand::SetOwner(owner);
    if (const CStationaryFightBehavior* fight = GetStationaryOwner()) MaxAttackRange = fight->GetLargestMaxRange();
}

// Resume comes here too, so the task list starts again after a battle or shield command above this
// one has ended.
void CMilCommandStationaryDefend::Start() {
    // Whatever movement runs ends here, as reached.
    CMovingEntity* entity = GetEntity();
    CMovementBehaviorBase* movement = m_Owner != nullptr ? m_Owner->GetMovementBehavior() : nullptr;
    if (entity != nullptr && movement != nullptr) movement->CommandMoveToPosition(entity->Position);
    StartTaskListOnUnit(TaskList);
}

int32_t CMilCommandStationaryDefend::Execute(int32_t budget) {
    CStationaryFightBehavior* fight = GetStationaryOwner();
    CMovingEntity* entity = GetEntity();
    if (fight == nullptr || entity == nullptr) return budget;
    SAttackChoice choice;
    uint32_t target = fight->ChooseAmongAttackers(choice);
    // Attackers come first; the search runs only when none was chosen. An attacker chosen but out
    // of range is not replaced by a search, and the unit goes on to the shield check.
    if (target == 0) target = FindTargetInRange(choice, entity->Position, MaxAttackRange);
    if (target != 0 && choice.Result == CBaseFightBehavior::kRangeInRange) {
        fight->StartStationaryBattle(target, choice.TargetCategory, choice.AttackMode,
                                     CStationaryFightBehavior::kKindAutomatic);
        State = StateSuspended;
        return 0;
    }
    const CStationaryFightBehaviorProps* props = fight->GetStationaryProps();
    // QueueRaiseShield stands last because it has an effect and may only run once the other
    // conditions hold. If it returns false, the command stays running and uses the budget.
    if (fight->IsUnderAttack() && props != nullptr && props->RaiseShieldTaskList != 0 && QueueRaiseShield()) {
        State = StateSuspended;
        return 0;
    }
    return budget;
}

// Returning turn + 1 means no turn is skipped. INT32_MAX means no turn is set, as a unit without
// reach has nothing to search for.
int32_t CMilCommandStationaryDefend::GetIdleUntil(int32_t turn) const {
    const CStationaryFightBehavior* fight = GetStationaryOwner();
    if (State != StateRunning || fight == nullptr || GetEntity() == nullptr || fight->IsUnderAttack()) {
        return turn + 1;
    }
    if (MaxAttackRange <= 0.0f) return INT32_MAX;
    const CAdaptiveSearchRange& search = fight->SearchRange;
    if (search.Searching || search.ForceSearch || search.GetRanges().empty()) return turn + 1;
    // The result is never the current turn or earlier: at turn 200 a next search at 230 gives 230,
    // while one at 150 gives 201.
    return std::max(search.GetNextSearchTurn(), turn + 1);
}

bool CMilCommandStationaryDefend::QueueRaiseShield() {
    CStationaryFightBehavior* fight = GetStationaryOwner();
    if (fight == nullptr) return false;
    fight->QueueRaiseShieldCommand();
    return true;
}

uint32_t CMilCommandStationaryDefend::GetFormation(C2DVector& /*position*/) const {
    return SoldierFormationOf(m_Owner, &CSoldierFightBehaviorProps::StationaryDefendFormation);
}

}  // namespace EGL
