/*
 * Turns a wait into a fixed end point and later measures the present against it. Start and
 * GetRemaining both take the present from the unused budget through PresentPoint, so a caller must
 * pass the budget in the same sense to both.
 */
#include "EGameLogic/Fight/Cooldown.h"

#include "EGameLogic/Core/TurnSource.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {
// The thousandths of the current turn already used.
uint32_t PresentPoint(uint32_t remainingBudget) {
    return remainingBudget > CCooldown::kTurnBudget ? CCooldown::kTurnBudget
                                                    : CCooldown::kTurnBudget - remainingBudget;
}
}  // namespace

void CCooldown::Start(const ITurnSource& turns, uint32_t remainingBudget, uint32_t thousandths) {
    // With 300 left, 700 are used; a wait of 2500 gives 3200, which ends three turns on at
    // thousandth 200.
    const uint32_t total = thousandths + PresentPoint(remainingBudget);
    EndTurn = static_cast<int32_t>(turns.GetCurrentTurn() + total / kTurnBudget);
    AdditionalThousandths = total % kTurnBudget;
}

int32_t CCooldown::GetRemaining(const ITurnSource& turns, uint32_t remainingBudget) const {
    const int64_t turn = turns.GetCurrentTurn();
    if (turn < EndTurn) return -1;
    if (turn > EndTurn) return 0;
    const uint32_t present = PresentPoint(remainingBudget);
    // At exactly the end point this gives 0, the same as for a later turn.
    return AdditionalThousandths >= present ? static_cast<int32_t>(AdditionalThousandths - present) : 0;
}

void CCooldown::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CCooldown, EndTurn), "EndTurn", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CCooldown, AdditionalThousandths),
                                 "AdditionalThousandths", 0);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
