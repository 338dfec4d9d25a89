/*
 * Lets a trap look for a target on each Execute and fire once. SetOwner takes the reach from the
 * owner's fight behaviour, Execute searches within it around the trap, and the first shot finishes
 * the command.
 */
#include "EGameLogic/Military/Commands/MilCommandTrapDefend.h"

#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandTrapDefend, EGL::CMilCommandTrapDefend::kClassId);

namespace EGL {

CMilCommandTrapDefend::CMilCommandTrapDefend(CBaseFightBehavior* owner, uint32_t taskList)
    : CMilIdleCommand(owner, taskList) {
    // While the base constructor runs, a virtual call cannot reach this class's override, so
    // SetOwner is called here to fill MaxAttackRange.
    SetOwner(owner);
}

void CMilCommandTrapDefend::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandTrapDefend;
        Tw::InitMemberDescBaseClass<C, CMilIdleCommand>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, MaxAttackRange), "MaxAttackRange", 0);
    });
    table.Serialize(serializer, this);
}

void CMilCommandTrapDefend::SetOwner(CBaseFightBehavior* owner) {
    CMilIdleCommand::SetOwner(owner);
    // An owner of another kind leaves the reach as it was; at its initial 0 Execute never
    // searches.
    if (const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(owner)) {
        MaxAttackRange = fight->GetLargestMaxRange();
    }
}

int32_t CMilCommandTrapDefend::Execute(int32_t budget) {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    CMovingEntity* entity = GetEntity();
    SAttackChoice choice;
    if (fight != nullptr && MaxAttackRange > 0.0f && entity != nullptr) {
        fight->FindBestTarget(entity->Position, MaxAttackRange, choice);
        if (choice.Result == CBaseFightBehavior::kRangeInRange) {
            fight->Fire(choice.TargetCategory, choice.AttackMode);
            State = StateFinished;
        }
    }
    // The whole budget is used up whether the trap fired or not, so waiting takes the turn.
    return budget;
}

}  // namespace EGL
