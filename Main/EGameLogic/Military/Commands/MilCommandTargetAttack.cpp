/*
 * Turns an attack order into a walk or a battle each time it is executed. Execute chooses target
 * and attack mode afresh, queues a path command when the range is wrong or starts the battle when
 * it fits, and suspends itself meanwhile. It reports no time used in either case.
 */
#include "EGameLogic/Military/Commands/MilCommandTargetAttack.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandTargetAttack, EGL::CMilCommandTargetAttack::kClassId);

namespace EGL {

void CMilCommandTargetAttack::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilCommandTargetAttack, CMilCommandStationaryTargetAttack>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

int32_t CMilCommandTargetAttack::Execute(int32_t /*budget*/) {
    auto* fight = dynamic_cast<CFightBehavior*>(m_Owner);
    SAttackChoice choice;
    CEntity* chosen = ChooseTarget(choice);
    // Finished is the default outcome: without a target, without enough crew or with another range
    // result the command ends. Only a queued walk or a started battle below replaces it with
    // suspended.
    State = StateFinished;
    if (chosen == nullptr || fight == nullptr || !fight->HasEnoughWarMachineCrew()) return 0;
    // Too near calls for a walk just as too far does.
    if (choice.Result == CBaseFightBehavior::kRangeTooNear || choice.Result == CBaseFightBehavior::kRangeTooFar) {
        fight->QueuePathToTargetCommand(fight->GetMoveTaskList(), chosen->GetID(), choice.TargetCategory,
                                        choice.AttackMode, AttackFlags);
        State = StateSuspended;
    } else if (choice.Result == CBaseFightBehavior::kRangeInRange) {
        StartBattle(chosen->GetID(), choice.TargetCategory, choice.AttackMode);
        State = StateSuspended;
    }
    return 0;
}

void CMilCommandTargetAttack::StartBattle(uint32_t target, int32_t category, int32_t mode) {
    if (auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner)) {
        fight->StartBattle(target, category, mode, AttackFlags);
    }
}

}  // namespace EGL
