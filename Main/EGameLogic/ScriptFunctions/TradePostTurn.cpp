/*
 * Runs one turn of a trade post: the code from the check decides both whether the trade is
 * executed and which feedback call, if any, is queued for the scripts.
 */
#include "EGameLogic/ScriptFunctions/TradePostTurn.h"

#include "EGameLogic/GameLogic/GameLogic.h"

namespace EGL {

int32_t RunTradePostTurn(ITradePostTurn& post) {
    int32_t player = 0;
    uint32_t good = 0;
    const int32_t code = post.CheckTrade(player, good);
    if (code == TradePostErrorNone) post.ExecuteTrade();
    // The trade is already made by now, so without a game logic only the feedback is lost.
    CGameLogic* logic = CGameLogic::Get();
    if (logic == nullptr) return code;
    const int32_t owner = post.GetOwningPlayer();
    const auto entity = static_cast<int32_t>(post.GetTradePostID());
    if (code == TradePostErrorNone) {
        logic->QueueScriptCall("GameCallback_Feedback_TradeExecuted", owner, entity);
    } else if (code == TradePostErrorAlreadyTradedThisMonth) {
        logic->QueueScriptCall("GameCallback_Feedback_TradeNotExecuted", owner, entity,
                               TradePostErrorAlreadyTradedThisMonth, post.GetTradePartnerPlayer());
    }
    return code;
}

}  // namespace EGL
