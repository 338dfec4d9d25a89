#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"

#include <cmath>

#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandAlertPathToPos, EGL::CMilCommandAlertPathToPos::kClassId);

namespace EGL {

CMilCommandAlertPathToPos::CMilCommandAlertPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                     const C2DVector& position, float alertRange)
    : CMilCommandPathToPos(owner, moveTaskList, position), AlertRange(alertRange) {}

void CMilCommandAlertPathToPos::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandAlertPathToPos;
        Tw::InitMemberDescBaseClass<C, CMilCommandPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(C, AlertRange), "AlertRange", 1);
    });
    table.Serialize(serializer, this);
    if (serializer->IsReading() && !std::isfinite(AlertRange)) {
        Tw::ThrowFormattedError("An attack-move's alert range is no number");
    }
}

bool CMilCommandAlertPathToPos::GetSearchCentre(C2DVector& centre) const {
    const CMovingEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    centre = entity->Position;
    return true;
}

int32_t CMilCommandAlertPathToPos::Execute(int32_t budget) {
    C2DVector centre;
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    if (fight == nullptr || !GetSearchCentre(centre)) {
        State = StateFinished;
        return 0;
    }
    SAttackChoice choice;
    uint32_t target = fight->ChooseAmongAttackers(choice);
    if (target == 0) target = FindTargetInRange(choice, centre, AlertRange);
    if (target != 0 && choice.Result == CBaseFightBehavior::kRangeInRange) {
        fight->StartBattle(target, choice.TargetCategory, choice.AttackMode, CStationaryFightBehavior::kKindAutomatic);
        State = StateSuspended;
        return 0;
    }
    if (target != 0 && (choice.Result == CBaseFightBehavior::kRangeTooNear ||
                        choice.Result == CBaseFightBehavior::kRangeTooFar)) {
        if (fight->QueueAlertPathToTargetCommand(MoveTL, target, choice.TargetCategory, choice.AttackMode,
                                                 AlertRange)) {
            State = StateSuspended;
            return 0;
        }
    }
    return CMilCommandPathToPos::Execute(budget);
}

}  // namespace EGL
