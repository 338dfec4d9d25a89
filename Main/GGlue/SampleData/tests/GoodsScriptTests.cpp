// The "Logic" functions over a player's goods on a running logic over the
// sample data: locked goods, out-stock totals, reservation orders, goods
// produced and consumed over a window, and the storehouse's trade.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks the script functions on a player's goods by evaluating script text against a running
// logic and comparing the answers as text. State is put in place through Status() or by earlier
// script calls, and a table of rows then runs against it, so the order of the rows matters. A
// third field of true marks the rows whose player, good, number or missing storehouse the function
// has to refuse. Lists come back joined by commas.
class GoodsScriptTest : public CScriptFunctionsTest {
protected:
    // The pointer is used without a null check, so the player must be one that has a status; these
    // tests pass player 1.
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }
    // Asks the script for the good's number. std::stoul throws on text that is not a number, so a
    // misspelt name ends the test.
    uint32_t Good(const char* name) { return static_cast<uint32_t>(std::stoul(Eval(std::string("Goods.") + name))); }
};

TEST_F(GoodsScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The flag is true for the Get and Is queries and false for the four functions that change
    // something.
    ExpectStates({{"GetGoodTypesInGoodCategory", true},
                  {"GetLockedGoods", true},
                  {"IsGoodLocked", true},
                  {"SetGoodLockState", false},
                  {"GetAmountsOfGoodsInPlayerOutstocks", true},
                  {"GetResourceReservationOrderForGoodType", true},
                  {"ModifyOrderOfResourceReservationCategories", false},
                  {"DEBUG_DisableReservationPriorities", false},
                  {"GetProducedGoodsForPlayer", true},
                  {"GetConsumedGoodsForPlayer", true},
                  {"GetConsumedWaterDueToFireForPlayer", true},
                  {"GetPlayerUnreservedStorehouseSpace", true},
                  {"GetNumberOfTradeGatherers", true},
                  {"GetAmountOfGoodsToBeGatheredByTradeGatherers", true},
                  {"StartTradeGoodGathering", false}});
}

TEST_F(GoodsScriptTest, LockedGoodsAndOutStockTotalsFollowTheirArguments) {
    Status(1).ResourceAddedToPlayerStock(Good("G_Wood"), 12);
    Status(1).ResourceAddedToPlayerStock(Good("G_Stone"), 5);
    const std::string wood = Eval("Goods.G_Wood");
    const std::string stone = Eval("Goods.G_Stone");
    const std::string iron = Eval("Goods.G_Iron");
    // Wood is locked twice but listed once, and unlocking it leaves iron locked. The out-stock
    // answer is pairs of good and amount in the order of the arguments: stone 5, wood 12, and 0
    // for iron, which was not added.
    ExpectCases({
        {"Logic.GetLockedGoods(1)", ""},
        {"Logic.SetGoodLockState(1, Goods.G_Wood, true)", ""},
        {"Logic.SetGoodLockState(1, Goods.G_Wood, true)", ""},
        {"Logic.SetGoodLockState(1, Goods.G_Iron, true)", ""},
        {"Logic.GetLockedGoods(1)", wood + "," + iron},
        {"Logic.IsGoodLocked(1, Goods.G_Wood)", "true"},
        {"Logic.SetGoodLockState(1, Goods.G_Wood, false)", ""},
        {"Logic.GetLockedGoods(1)", iron},
        {"Logic.IsGoodLocked(1, 0)", "", true},
        {"Logic.IsGoodLocked(9, Goods.G_Wood)", "", true},
        {"Logic.SetGoodLockState(1, 1e9, true)", "", true},
        {"Logic.GetAmountsOfGoodsInPlayerOutstocks(1, Goods.G_Stone, Goods.G_Wood, Goods.G_Iron)",
         stone + ",5," + wood + ",12," + iron + ",0"},
        {"Logic.GetAmountsOfGoodsInPlayerOutstocks(1, 'x')", "0,0", true},
        {"Logic.GetAmountsOfGoodsInPlayerOutstocks(0, Goods.G_Wood)", "", true},
        {"Logic.GetGoodTypesInGoodCategory(0)", "", true},
        {"Logic.GetGoodTypesInGoodCategory(1e9)", "", true},
    });
    const std::string raw = Eval("Logic.GetGoodTypesInGoodCategory(Logic.GetGoodCategoryForGoodType(Goods.G_Wood))");
    // Commas around both sides let only whole numbers match: 4 is not found in 14.
    EXPECT_NE(("," + raw + ",").find("," + wood + ","), std::string::npos) << raw;
}

TEST_F(GoodsScriptTest, ReservationCategoriesMoveWithinTheirOrder) {
    // No sample building consumes a good in two reserving categories: the
    // wood's order is put in place as the status caches it.
    Status(1).ResourceReservationPriorities[Good("G_Wood")] = {8, 2, 6};
    Run("Good = Goods.G_Wood");
    EXPECT_EQ(Eval("Logic.GetResourceReservationOrderForGoodType(1, Goods.G_Iron)"), "");
    const std::string order = Eval("Logic.GetResourceReservationOrderForGoodType(1, Good)");
    const size_t comma = order.find(',');
    const std::string first = order.substr(0, comma);
    const std::string second = order.substr(comma + 1, order.find(',', comma + 1) - comma - 1);
    // For an order of 8,2,6 the first comma is at 1, second is 2, and rest starts at 3 and keeps
    // its comma as ",6", so the expected swap reads 2,8,6.
    const std::string rest = order.substr(comma + 1 + second.size());
    const std::string last = order.substr(order.rfind(',') + 1);
    // The last category cannot go further down, and the order stays as it was. After the swap the
    // former first category stands second, yet a step of the smallest 32-bit integer must still be
    // refused.
    ExpectCases({
        {"Logic.ModifyOrderOfResourceReservationCategories(1, Good, " + last + ", 1)", "false"},
        {"Logic.GetResourceReservationOrderForGoodType(1, Good)", order},
        {"Logic.ModifyOrderOfResourceReservationCategories(1, Good, " + second + ", -1)", "true"},
        {"Logic.GetResourceReservationOrderForGoodType(1, Good)", second + "," + first + rest},
        {"Logic.ModifyOrderOfResourceReservationCategories(1, Good, " + first + ", -2147483648)", "false"},
        {"Logic.ModifyOrderOfResourceReservationCategories(9, Good, " + first + ", 1)", "false", true},
        {"Logic.DEBUG_DisableReservationPriorities(1, true)", ""},
    });
    EXPECT_TRUE(Status(1).DisableReservationPriorities);
}

TEST_F(GoodsScriptTest, StatisticsCountWithinTheirWindow) {
    const uint32_t wood = Good("G_Wood");
    Turns(20);
    // Entered 20 turns before the queries. One unit of the window is 10 turns, so the counts are 2
    // units old: inside 0 to 60, outside 0 to 1 and outside 3 to 60.
    Status(1).GetStatistics().ProductionStatistics[static_cast<int32_t>(wood)].AddProductionTimes(3);
    Status(1).GetStatistics().WaterConsumptionDueToFire.AddConsumptionTimes(2);
    Turns(20);
    ExpectCases({
        {"Logic.GetProducedGoodsForPlayer(1, 0, 60)", Eval("Goods.G_Wood") + ",3"},
        {"Logic.GetProducedGoodsForPlayer(1, 0, 1)", ""},  // the last 10 turns
        {"Logic.GetConsumedGoodsForPlayer(1, 0, 60)", ""},
        {"Logic.GetConsumedWaterDueToFireForPlayer(1, 0, 60)", "2"},
        {"Logic.GetConsumedWaterDueToFireForPlayer(1, 3, 60)", "0"},
        {"Logic.GetProducedGoodsForPlayer(1, -1, 60)", "", true},
        {"Logic.GetProducedGoodsForPlayer(9, 0, 60)", "", true},
    });
}

TEST_F(GoodsScriptTest, TheStorehouseAnswersForItsPlayer) {
    // Without a storehouse the space comes back empty and the other answers as 0, all of them
    // flagged.
    ExpectCases({
        {"Logic.GetPlayerUnreservedStorehouseSpace(1)", "", true},
        {"Logic.GetNumberOfTradeGatherers(1)", "0", true},
        {"Logic.GetAmountOfGoodsToBeGatheredByTradeGatherers(1, Goods.G_Wood)", "0", true},
        {"Logic.StartTradeGoodGathering(1, 2, Goods.G_Wood, 10, 1)", "0", true},
    });
    Make("B_StoreHouse", 3000, 3000, 1);
    // The first two answers are the same 0 as before but no longer flagged: only the flag tells
    // "nothing gathered" from "no storehouse". 0/0 passes a value that is not a number.
    ExpectCases({
        {"Logic.GetNumberOfTradeGatherers(1)", "0"},
        {"Logic.GetAmountOfGoodsToBeGatheredByTradeGatherers(1, Goods.G_Wood)", "0"},
        {"Logic.GetAmountOfGoodsToBeGatheredByTradeGatherers(1, 0)", "0", true},
        {"Logic.GetAmountOfGoodsToBeGatheredByTradeGatherers(0, Goods.G_Wood)", "0", true},
        {"Logic.StartTradeGoodGathering(1, 2, Goods.G_Wood, -10, 1)", "0", true},
        {"Logic.StartTradeGoodGathering(1, 2, Goods.G_Wood, 10, 0/0)", "0", true},
        {"Logic.StartTradeGoodGathering(1, 9, Goods.G_Wood, 10, 1)", "0", true},
    });
    EXPECT_NE(Eval("Logic.GetPlayerUnreservedStorehouseSpace(1)"), "");
}

}  // namespace
}  // namespace GGlue::SampleData
