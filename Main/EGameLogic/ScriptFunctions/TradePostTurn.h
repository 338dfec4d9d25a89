#pragma once
// The trade post's turn as the scripts hear of it: the behavior checks its
// trade, carries it out when the check passes and the map script is told
// at the end of the turn whether it was made or refused for this month.

#include <cstdint>

namespace EGL {

// The codes of the "TradePost" table: the first reason a trade cannot take
// place.
enum ETradePostCheck : int32_t {
    TradePostErrorNone = 0,
    TradePostErrorNotActive = 1,
    TradePostErrorNoTradeSlotSelected = 2,
    TradePostErrorAlreadyTradedThisMonth = 3,
    TradePostErrorConstructionIncomplete = 4,
    TradePostErrorInvalidTradePartner = 5,
    TradePostErrorNotInGame = 6,
    TradePostErrorNoStoreHouse = 7,
    TradePostErrorLackingTradeGood = 8,
    TradePostErrorNoSpaceInStoreHouse = 9,
};

class ITradePostTurn {
public:
    virtual ~ITradePostTurn() = default;
    // A code of the "TradePost" table, with the player and the good it is
    // about.
    virtual int32_t CheckTrade(int32_t& player, uint32_t& good) = 0;
    virtual void ExecuteTrade() = 0;
    virtual int32_t GetOwningPlayer() const = 0;
    virtual int32_t GetTradePartnerPlayer() const = 0;
    virtual uint32_t GetTradePostID() const = 0;
};

// One turn of a trade post (the behavior calls it on its scheduled turns):
// check, execute when the check passes, then queue
// "GameCallback_Feedback_TradeExecuted" (owner, post) for a made trade or
// "GameCallback_Feedback_TradeNotExecuted" (owner, post, 3, partner) for
// one refused because the month's trade is done; other codes are not
// reported.  Answers the code.
int32_t RunTradePostTurn(ITradePostTurn& post);

}  // namespace EGL
