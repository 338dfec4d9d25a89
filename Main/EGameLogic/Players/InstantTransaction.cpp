/*
 * Prices an exchange of two goods once, in the constructor, and offers a member table over four of
 * the resulting fields. The sell amount is fixed from the prices at that moment; nothing here
 * recomputes it when prices move later.
 */
#include "EGameLogic/Players/InstantTransaction.h"

#include <cmath>

#include "EGameLogic/Players/TradeManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

SInstantTransaction::SInstantTransaction(const CTradeManager* trade, int32_t player, uint32_t firstGood,
                                         uint32_t secondGood, float buyAmount)
    : PlayerID(player), FirstGood(firstGood), SecondGood(secondGood), BuyAmount(buyAmount) {
    if (trade == nullptr) return;
    // Both prices above 0, else 0: a first good priced 0 would divide by 0.
    const float ratio = trade->GetPriceRatio(SecondGood, FirstGood);
    // With a ratio of 1.5 and 25 wanted, worth is 37.5, which becomes ceil(3.75) x 10 = 40; an
    // exact 40 stays 40.
    const float worth = BuyAmount * ratio;
    const float tens = std::ceil(worth / 10.0f) * 10.0f;
    // An infinity or NaN out of the arithmetic above ends as 0.
    SellAmount = std::isfinite(tens) ? tens : 0.0f;
}

Tw::CMemberTable& SInstantTransaction::MemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = SInstantTransaction;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerID), "PlayerID", Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, BuyAmount), "BuyAmount", Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, SellAmount), "SellAmount",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(T, Progress), "Progress", Tw::SerializationFlagOptional);
    });
    return table;
}

}  // namespace EGL
