/*
 * Two walking commands share one Execute, which looks for an enemy before each step of the walk.
 * Depending on how the enemy lies, it starts a battle, queues a chase on the fight behavior, or
 * falls through to the plain path command. The defending variant changes only where the search is
 * centred and which chase is queued. Both need a CStationaryFightBehavior as owner; with any other
 * the command finishes at once.
 */
#include "EGameLogic/Military/Commands/MilCommandAlertPathToPos.h"

#include <cmath>

#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandAlertPathToPos, EGL::CMilCommandAlertPathToPos::kClassId);
TW_REGISTER_CLASS(EGL::CMilCommandDefendPathToPos, EGL::CMilCommandDefendPathToPos::kClassId);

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
    // Checked only when reading: NaN or an infinite range is refused, while zero and negative
    // ranges pass.
    if (serializer->IsReading() && !std::isfinite(AlertRange)) {
        Tw::ThrowFormattedError("An attack-move's alert range is no number");
    }
}

// The position is read anew at each call, so the searched area moves along with the unit.
bool CMilCommandAlertPathToPos::GetSearchCentre(C2DVector& centre) const {
    const CMovingEntity* entity = GetEntity();
    if (entity == nullptr) return false;
    centre = entity->Position;
    return true;
}

// The chase gets this command's own move task list and alert range. A false return makes Execute
// walk on.
bool CMilCommandAlertPathToPos::ChaseTarget(uint32_t target, const SAttackChoice& choice) {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    return fight != nullptr &&
           fight->QueueAlertPathToTargetCommand(MoveTL, target, choice.TargetCategory, choice.AttackMode, AlertRange);
}

int32_t CMilCommandAlertPathToPos::Execute(int32_t budget) {
    C2DVector centre;
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    if (fight == nullptr || !GetSearchCentre(centre)) {
        State = StateFinished;
        return 0;
    }
    SAttackChoice choice;
    // An enemy already attacking the unit comes first; the area around the centre is searched only
    // without one. Both calls get the same choice, which then tells how the target lies.
    uint32_t target = fight->ChooseAmongAttackers(choice);
    if (target == 0) target = FindTargetInRange(choice, centre, AlertRange);
    if (target != 0 && choice.Result == CBaseFightBehavior::kRangeInRange) {
        fight->StartBattle(target, choice.TargetCategory, choice.AttackMode, CStationaryFightBehavior::kKindAutomatic);
        // Suspended and not finished, as the position has not been reached yet.
        State = StateSuspended;
        return 0;
    }
    // Too near and too far are treated alike: either way the unit has to move before it can
    // strike.
    if (target != 0 && (choice.Result == CBaseFightBehavior::kRangeTooNear ||
                        choice.Result == CBaseFightBehavior::kRangeTooFar)) {
        if (ChaseTarget(target, choice)) {
            State = StateSuspended;
            return 0;
        }
    }
    // Reached without a target, with any other range result, or when no chase could be queued. The
    // budget is still whole, since the search takes nothing from it.
    return CMilCommandPathToPos::Execute(budget);
}

// ---- the defending walk ----------------------------------------------------------------

CMilCommandDefendPathToPos::CMilCommandDefendPathToPos(CBaseFightBehavior* owner, uint32_t moveTaskList,
                                                       const C2DVector& position, const C2DVector& defendCentre,
                                                       float alertRange)
    : CMilCommandAlertPathToPos(owner, moveTaskList, position, alertRange), DefendCenter(defendCentre) {}

void CMilCommandDefendPathToPos::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using C = CMilCommandDefendPathToPos;
        Tw::InitMemberDescBaseClass<C, CMilCommandAlertPathToPos>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(C, DefendCenter), "DefendCenter", 0);
    });
    table.Serialize(serializer, this);
    // One coordinate that is NaN or infinite is enough to refuse the data.
    if (serializer->IsReading() && !(std::isfinite(DefendCenter.X) && std::isfinite(DefendCenter.Y))) {
        Tw::ThrowFormattedError("A defend walk's centre is no position");
    }
}

// The centre does not depend on the unit, but a missing unit must still give false so that Execute
// ends the command.
bool CMilCommandDefendPathToPos::GetSearchCentre(C2DVector& centre) const {
    if (GetEntity() == nullptr) return false;
    centre = DefendCenter;
    return true;
}

// Unlike the attack-move's chase, this one also carries the defended centre, so the range can be
// measured from that place and not from the unit.
bool CMilCommandDefendPathToPos::ChaseTarget(uint32_t target, const SAttackChoice& choice) {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    return fight != nullptr && fight->QueueDefendPathToTargetCommand(MoveTL, target, choice.TargetCategory,
                                                                     choice.AttackMode, DefendCenter, AlertRange);
}

}  // namespace EGL
