// The "Logic" functions over the players' trade managers on a running logic
// over the sample data, whose trade resources are wood, stone and gems.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/InstantTransaction.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/TradeManager.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks how prices and permissions, kept per player and good, decide what a player pays to swap
// one good for another. Script calls run as text on the running logic and their results are
// compared as text; the last test also sets prices directly in player 1's trade manager, and the
// scripts then read those same prices. The amount to pay is the amount bought times its price,
// divided by the price of the good given, and raised to a whole ten. Prices carry over from step
// to step within a test, so the order matters.
EGL::CStaticGoodTypeID s_TradedWood("G_Wood");
EGL::CStaticGoodTypeID s_TradedStone("G_Stone");

class TradeScriptTest : public CScriptFunctionsTest {};

TEST_F(TradeScriptTest, FunctionsAreRegisteredInTheirStates) {
    // Functions that only read are expected with true, those that set prices or permissions with
    // false. DoInstantTransaction belongs to the second group, although it answers 0 in the cases
    // tried below.
    ExpectStates({{"GetCurrentPrice", true},
                  {"GetCurrentInflation", true},
                  {"GetCurrentDeflation", true},
                  {"SetCurrentPrice", false},
                  {"SetCurrentInflation", false},
                  {"SetCurrentDeflation", false},
                  {"CanSellResource", true},
                  {"CanBuyResource", true},
                  {"EnableCanSellResource", false},
                  {"DisableCanSellResource", false},
                  {"EnableCanBuyResource", false},
                  {"DisableCanBuyResource", false},
                  {"GetSellAmount", true},
                  {"DoInstantTransaction", false}});
}

TEST_F(TradeScriptTest, PricesAndPermissionsAreKeptPerPlayerAndGood) {
    // The rows run in order on the same players. Setting wood to 4.5 for player 1 must leave
    // player 2 at the starting price of 10, and blocking gems for player 1 must not block them for
    // player 2. The rows with bad arguments carry true as a third value. The last row reads 4.5
    // again, which shows that the refused 0/0, which is not a number, did not overwrite the price.
    ExpectCases({
        {"Logic.GetCurrentPrice(1, Goods.G_Wood)", "10"},
        {"Logic.GetCurrentPrice(2, Goods.G_Gems)", "40"},
        {"Logic.SetCurrentPrice(1, Goods.G_Wood, 4.5)", ""},
        {"Logic.GetCurrentPrice(1, Goods.G_Wood)", "4.5"},
        {"Logic.GetCurrentPrice(2, Goods.G_Wood)", "10"},
        {"Logic.SetCurrentInflation(1, Goods.G_Stone, 0.25)", ""},
        {"Logic.GetCurrentInflation(1, Goods.G_Stone)", "0.25"},
        {"Logic.SetCurrentDeflation(1, Goods.G_Stone, 0.5)", ""},
        {"Logic.GetCurrentDeflation(1, Goods.G_Stone)", "0.5"},
        {"Logic.CanSellResource(1, Goods.G_Wood)", "1"},
        {"Logic.DisableCanSellResource(1, Goods.G_Wood)", ""},
        {"Logic.CanSellResource(1, Goods.G_Wood)", "0"},
        {"Logic.EnableCanSellResource(1, Goods.G_Wood)", ""},
        {"Logic.CanSellResource(1, Goods.G_Wood)", "1"},
        {"Logic.DisableCanBuyResource(1, Goods.G_Gems)", ""},
        {"Logic.CanBuyResource(1, Goods.G_Gems)", "0"},
        {"Logic.CanBuyResource(2, Goods.G_Gems)", "1"},
        {"Logic.EnableCanBuyResource(1, Goods.G_Gems)", ""},
        {"Logic.CanBuyResource(1, Goods.G_Gems)", "1"},
        // Bad players, goods and values change nothing and read 0.
        {"Logic.GetCurrentPrice(0, Goods.G_Wood)", "0", true},
        {"Logic.GetCurrentPrice(9, Goods.G_Wood)", "0", true},
        {"Logic.GetCurrentPrice(-2147483648, Goods.G_Wood)", "0", true},
        {"Logic.GetCurrentPrice(1, Goods.G_Iron)", "0", true},  // not traded
        {"Logic.GetCurrentPrice(1, 0)", "0", true},
        {"Logic.GetCurrentPrice(1, 1e9)", "0", true},
        {"Logic.CanSellResource(1, {})", "0", true},
        {"Logic.SetCurrentPrice(9, Goods.G_Wood, 1)", "", true},
        {"Logic.SetCurrentPrice(1, Goods.G_Wood, 0/0)", "", true},
        {"Logic.SetCurrentPrice(1, Goods.G_Iron, 3)", "", true},
        {"Logic.EnableCanBuyResource(1, Goods.G_Iron)", "", true},
        {"Logic.GetCurrentPrice(1, Goods.G_Wood)", "4.5"},
    });
}

TEST_F(TradeScriptTest, SellAmountsAreRoundedUpToTens) {
    Run("Logic.SetCurrentPrice(1, Goods.G_Wood, 4) Logic.SetCurrentPrice(1, Goods.G_Stone, 6)");
    // The good given comes before the good wanted. 15 stone at 6 cost 90, which is 22.5 wood at 4
    // and is raised to 30. The other way round, 15 wood cost 60, which is exactly 10 stone and
    // stays 10, as 20 stone for 30 wood do. A huge but finite amount is capped at the largest
    // signed 32-bit number, while an infinite one counts as bad input and gives 0.
    ExpectCases({
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 15)", "30"},
        {"Logic.GetSellAmount(1, Goods.G_Stone, Goods.G_Wood, 15)", "10"},
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 20)", "30"},
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 0)", "0"},
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 1e30)", Number(2147483647.0)},
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 1/0)", "0", true},
        {"Logic.GetSellAmount(9, Goods.G_Wood, Goods.G_Stone, 15)", "0", true},
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Iron, 15)", "0", true},
        {"Logic.DoInstantTransaction(1, Goods.G_Wood, Goods.G_Stone, 15)", "0"},
        {"Logic.DoInstantTransaction(1, Goods.G_Wood, 0, 15)", "0", true},
    });
    // A received good priced 0 yields nothing; so does a given good priced 0
    // (which would divide by zero).
    Run("Logic.SetCurrentPrice(1, Goods.G_Stone, 0)");
    // Wood still costs 4 here, so this is 15 * 0 / 4.
    EXPECT_EQ(Eval("Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 15)"), "0");
    // Now stone is the good given, so the price of 0 would be the divisor in 15 * 4 / 0.
    EXPECT_EQ(Eval("Logic.GetSellAmount(1, Goods.G_Stone, Goods.G_Wood, 15)"), "0");
    // The transaction changed neither price.
    EXPECT_EQ(Eval("Logic.GetCurrentPrice(1, Goods.G_Wood)"), "4");
}

TEST_F(TradeScriptTest, AnInstantTransactionPaysWithWholeTensAtThePlayersPrices) {
    EGL::CPlayerStatus* status = Logic().GetPlayers()->GetPlayerStatus(1);
    ASSERT_NE(status, nullptr);
    EGL::CTradeManager* trade = status->GetTradeManager();
    ASSERT_NE(trade, nullptr);
    // Stone is bought with wood.
    const struct {
        float StonePrice;
        float WoodPrice;
        float Amount;
        float SellAmount;
    } cases[] = {
        {3.0f, 2.0f, 7.0f, 20.0f},  // 10.5 up to 20
        {2.0f, 3.0f, 7.0f, 10.0f},  // 4.67 up to 10
        {3.0f, 2.0f, 20.0f, 30.0f},
        {3.0f, 2.0f, 0.0f, 0.0f},
        {0.0f, 2.0f, 7.0f, 0.0f},   // the bought good priced 0
        {-1.0f, 2.0f, 7.0f, 0.0f},
        {3.0f, 0.0f, 7.0f, 0.0f},   // the paying good priced 0: no division by 0
        {3.0f, -2.0f, 7.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // Both prices have to be set before the transaction is built, since it works out its sell
        // amount from the trade manager's prices at that moment.
        trade->SetCurrentPrice(s_TradedStone, c.StonePrice);
        trade->SetCurrentPrice(s_TradedWood, c.WoodPrice);
        const EGL::SInstantTransaction transaction(trade, 1, s_TradedWood, s_TradedStone, c.Amount);
        // An exact comparison of floats holds here, because the expected amounts are 0 or small
        // whole tens. Prices of 0 or below give 0 on either side of the swap.
        EXPECT_EQ(transaction.SellAmount, c.SellAmount) << c.StonePrice << " " << c.WoodPrice << " " << c.Amount;
        // The amount bought is kept as asked for: it is not rounded, and it stays even when the
        // sell amount is 0.
        EXPECT_EQ(transaction.BuyAmount, c.Amount);
        EXPECT_EQ(transaction.Progress, 0.0f);
        EXPECT_FALSE(transaction.CarryOut());
    }
    // A player that does not exist has no trade manager: nothing to pay.
    EXPECT_EQ(EGL::SInstantTransaction(nullptr, 9, s_TradedWood, s_TradedStone, 7.0f).SellAmount, 0.0f);

    // The script function answers 0 in every case and leaves the prices
    // alone.
    trade->SetCurrentPrice(s_TradedStone, 3.0f);
    // The last row of the loop left wood at -2, which would make the sell amount 0. With wood at 2
    // again, 7 stone at 3 cost 10.5 wood, raised to 20.
    trade->SetCurrentPrice(s_TradedWood, 2.0f);
    // The two price rows come last, so that they show the prices after the transactions were
    // tried.
    ExpectCases({
        {"Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 7)", "20"},
        {"Logic.DoInstantTransaction(1, Goods.G_Wood, Goods.G_Stone, 7)", "0"},
        {"Logic.DoInstantTransaction(12, Goods.G_Wood, Goods.G_Stone, 7)", "0", true},
        {"Logic.GetCurrentPrice(1, Goods.G_Stone)", "3"},
        {"Logic.GetCurrentPrice(1, Goods.G_Wood)", "2"},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
