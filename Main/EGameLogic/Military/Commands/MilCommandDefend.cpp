/*
 * Keeps a walking unit at the place where Start found it. The inherited Execute looks for targets
 * around that place and reports them through the OnTarget methods, which queue a matching walk on
 * the owner. If nothing was queued and the unit stands elsewhere, Execute sends it back and
 * suspends until it is resumed. DefendCenter is shared by the search, the walks and the way home.
 */
#include "EGameLogic/Military/Commands/MilCommandDefend.h"

#include <cmath>

#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilCommandDefend, EGL::CMilCommandDefend::kClassId);

namespace EGL {

void CMilCommandDefend::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMilCommandDefend, CMilCommandAutoAttack>(b.Next(), nullptr, 0);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CMilCommandDefend, DefendCenter),
                                                  "DefendCenter", 0);
    });
    table.Serialize(serializer, this);
    // Checked on reading, because a NaN differs from every position and the unit would keep trying
    // to walk back to it.
    if (serializer->IsReading() && !(std::isfinite(DefendCenter.X) && std::isfinite(DefendCenter.Y))) {
        Tw::ThrowFormattedError("A defended place is no position");
    }
}

CFightBehavior* CMilCommandDefend::GetWalker() const { return dynamic_cast<CFightBehavior*>(m_Owner); }

// Only Start sets the place. Resume leaves it alone, or a unit returning from a chase would defend
// the spot where the chase ended.
void CMilCommandDefend::Start() {
    CMilCommandAutoAttack::Start();
    if (const CMovingEntity* unit = GetEntity()) DefendCenter = unit->Position;
}

bool CMilCommandDefend::GetSearchCentre(C2DVector& centre) const {
    if (GetEntity() == nullptr) return false;
    centre = DefendCenter;
    return true;
}

// False tells the caller that no walk was queued, as when the owner cannot walk.
bool CMilCommandDefend::OnTargetTooNear(uint32_t target, const SAttackChoice& choice) {
    CFightBehavior* walker = GetWalker();
    if (walker == nullptr) return false;
    walker->QueuePathToTargetCommand(walker->GetMoveTaskList(), target, choice.TargetCategory, choice.AttackMode,
                                     CStationaryFightBehavior::kKindAutomatic);
    return true;
}

// This walk gets the defend range but, unlike the one for targets too far away, not the centre.
bool CMilCommandDefend::OnTargetUnreachable(uint32_t target, const SAttackChoice& choice) {
    CFightBehavior* walker = GetWalker();
    if (walker == nullptr) return false;
    walker->QueueAlertPathToTargetCommand(walker->GetMoveTaskList(), target, choice.TargetCategory,
                                          choice.AttackMode, GetDefendRange());
    return true;
}

bool CMilCommandDefend::OnTargetTooFar(uint32_t target, const SAttackChoice& choice) {
    CFightBehavior* walker = GetWalker();
    if (walker == nullptr) return false;
    walker->QueueDefendPathToTargetCommand(walker->GetMoveTaskList(), target, choice.TargetCategory,
                                           choice.AttackMode, DefendCenter, GetDefendRange());
    return true;
}

// The comparison is exact: a unit off its place by any amount runs again next turn.
int32_t CMilCommandDefend::GetIdleUntil(int32_t turn) const {
    const CMovingEntity* unit = GetEntity();
    if (unit == nullptr || unit->Position != DefendCenter) return turn + 1;
    return CMilCommandAutoAttack::GetIdleUntil(turn);
}

int32_t CMilCommandDefend::Execute(int32_t budget) {
    const CMovingEntity* unit = GetEntity();
    if (unit == nullptr) {
        State = StateFinished;
        return 0;
    }
    const int32_t used = CMilCommandAutoAttack::Execute(budget);
    // Fetched again because the inherited pass may have changed what the unit is doing or whether
    // it exists.
    unit = GetEntity();
    CFightBehavior* walker = GetWalker();
    // A pass that began a fight or a walk has left the running state, and the way back must not be
    // queued on top of it.
    if (State == StateRunning && unit != nullptr && walker != nullptr && unit->Position != DefendCenter) {
        // Drawn away: back to the place.
        walker->QueueDefendPathToPosCommand(walker->GetMoveTaskList(), DefendCenter, DefendCenter,
                                            GetDefendRange());
        State = StateSuspended;
    }
    return used;
}

}  // namespace EGL
