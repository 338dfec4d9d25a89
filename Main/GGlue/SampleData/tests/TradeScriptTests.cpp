// The "Logic" functions over the players' trade managers on a running logic
// over the sample data, whose trade resources are wood, stone and gems.

#include <gtest/gtest.h>

#include <string>

#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

class TradeScriptTest : public CScriptFunctionsTest {};

TEST_F(TradeScriptTest, FunctionsAreRegisteredInTheirStates) {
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
    EXPECT_EQ(Eval("Logic.GetSellAmount(1, Goods.G_Wood, Goods.G_Stone, 15)"), "0");
    EXPECT_EQ(Eval("Logic.GetSellAmount(1, Goods.G_Stone, Goods.G_Wood, 15)"), "0");
    // The transaction changed neither price.
    EXPECT_EQ(Eval("Logic.GetCurrentPrice(1, Goods.G_Wood)"), "4");
}

}  // namespace
}  // namespace GGlue::SampleData
