/*
 * Moves a look from one state to another over a number of turns. Start records the present look,
 * the turn and the target; Update, called with the same turn count, later puts the target in force
 * and clears it, which ends the transition. Until then CurrentState keeps the old look.
 */
#include "EGameLogic/Seasons/TransitionManager.h"

#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

// The table is built once, at the first call, and holds member offsets, so it serves each object.
void CTransitionData::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTransitionData, State), "State", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTransitionData, Duration), "Duration", 0);
    });
    table.Serialize(serializer, this);
}

void CTransition::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTransition, PrevState), "PrevState", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTransition, StartTurn), "StartTurn", 0);
        Tw::InitMemberDescMemberObject<CTransitionData>(b.Next(), TW_MEMBER_OFFSET(CTransition, TargetTransition),
                                                        "TargetTransition", 0);
    });
    table.Serialize(serializer, this);
}

void CTransitionManager::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTransitionManager, CurrentState), "CurrentState", 0);
        Tw::InitMemberDescMemberObject<CTransition>(b.Next(), TW_MEMBER_OFFSET(CTransitionManager, Transition),
                                                    "Transition", 0);
    });
    table.Serialize(serializer, this);
}

void CTransitionManager::Start(int32_t turn, const CTransitionData& target) {
    if (target.Duration == 0) {
        CurrentState = target.State;
        return;
    }
    Transition.PrevState = CurrentState;
    Transition.StartTurn = turn;
    // Replaces a transition under way; a target of state 0 with a duration thereby cancels it.
    Transition.TargetTransition = target;
}

void CTransitionManager::Update(int32_t turn) {
    if (!IsPending()) return;
    const uint32_t passed = static_cast<uint32_t>(turn) - static_cast<uint32_t>(Transition.StartTurn);
    // A start at 100 with a duration of 20 completes at turn 121, not 120. A turn set back below
    // the start wraps to a huge difference and completes at once.
    if (passed <= Transition.TargetTransition.Duration) return;
    CurrentState = Transition.TargetTransition.State;
    Transition.TargetTransition = CTransitionData();
}

}  // namespace EGL
