/*
 * Chooses the entity to attack afresh on each Execute, then either starts a battle with it and
 * suspends, or finishes. Since the command is suspended rather than finished, it can choose again
 * after that battle. AttackFlags goes unchanged into both the feasibility tests and the battle.
 */
#include "EGameLogic/Military/Commands/MilCommandStationaryTargetAttack.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandStationaryTargetAttack, EGL::CMilCommandStationaryTargetAttack::kClassId);

namespace EGL {

CMilCommandStationaryTargetAttack::CMilCommandStationaryTargetAttack(CBaseFightBehavior* owner, uint32_t target,
                                                                     int32_t kind)
    : TargetID(static_cast<int32_t>(target)), AttackFlags(kind) {
    m_Owner = owner;
}

void CMilCommandStationaryTargetAttack::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandStationaryTargetAttack;
        Tw::InitMemberDescBaseClass<C, CMilCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, TargetID), "TargetID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C, AttackFlags), "AttackFlags", 0);
    });
    table.Serialize(serializer, this);
}

// Works in steps: test the ordered target, let the fight behavior redirect a leader to another
// entity, then switch to a guard if the choice names one. The result is null unless the choice
// ends up valid.
CEntity* CMilCommandStationaryTargetAttack::ChooseTarget(SAttackChoice& choice) {
    choice.Reset();
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    CEntity* target = CBehavior::GetEntityIfValid(static_cast<uint32_t>(TargetID));
    if (fight == nullptr || target == nullptr) return nullptr;
    fight->TestAttackFeasibility(*target, AttackFlags, &choice);
    CEntity* unit = GetEntity();
    // The redirection needs the unit's position; without a unit the ordered target itself is kept.
    const uint32_t attacked =
        unit != nullptr ? fight->RedirectLeaderTarget(*target, choice, unit->Position) : target->GetID();
    CEntity* chosen = CBehavior::GetEntityIfValid(attacked);
    if (chosen != nullptr && choice.TargetID != 0) {
        if (CEntity* guard = CBehavior::GetEntityIfValid(choice.TargetID)) {
            // The test is repeated for the guard so that category, mode and range result describe
            // the guard and not the entity it protects. A guard that no longer exists leaves the
            // chosen entity in place.
            fight->TestAttackFeasibility(*guard, AttackFlags, &choice);
            chosen = guard;
        }
    }
    return chosen != nullptr && choice.IsValid() ? chosen : nullptr;
}

int32_t CMilCommandStationaryTargetAttack::Execute(int32_t /*budget*/) {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    SAttackChoice choice;
    CEntity* chosen = ChooseTarget(choice);
    // A target out of range or a war machine short of crew ends the command; it neither approaches
    // nor waits.
    if (chosen != nullptr && fight != nullptr && fight->HasEnoughWarMachineCrew() &&
        choice.Result == CBaseFightBehavior::kRangeInRange) {
        StartBattle(chosen->GetID(), choice.TargetCategory, choice.AttackMode);
        State = StateSuspended;
    } else {
        State = StateFinished;
    }
    return 0;
}

void CMilCommandStationaryTargetAttack::StartBattle(uint32_t target, int32_t category, int32_t mode) {
    if (auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner)) {
        fight->StartStationaryBattle(target, category, mode, AttackFlags);
    }
}

}  // namespace EGL
