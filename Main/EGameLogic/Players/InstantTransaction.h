#pragma once
// EGL::SInstantTransaction: an exchange of goods a map script asks for: how
// much of the first good pays for an amount of the second at the player's
// current prices (rounded up to whole tens).  Such a transaction cannot be
// carried out: CarryOut answers false and nothing changes.

#include <cstdint>

namespace Tw {
class CMemberTable;
}

namespace EGL {

class CTradeManager;

struct SInstantTransaction {
    // trade: the player's trade manager, null when the player does not
    // exist (the sell amount is then 0).
    SInstantTransaction(const CTradeManager* trade, int32_t player, uint32_t firstGood, uint32_t secondGood,
                        float buyAmount);

    // "PlayerID", "BuyAmount", "SellAmount", "Progress" (the goods are not
    // in it).
    static Tw::CMemberTable& MemberTable();

    // Nothing can be carried out.
    bool CarryOut() const { return false; }

    int32_t PlayerID = 0;
    uint32_t FirstGood = 0;
    uint32_t SecondGood = 0;
    float BuyAmount = 0.0f;
    // Second good's price / first good's price x BuyAmount, up to whole tens;
    // 0 unless both prices are above 0 (or when it does not fit a float).
    float SellAmount = 0.0f;
    float Progress = 0.0f;
};

}  // namespace EGL
