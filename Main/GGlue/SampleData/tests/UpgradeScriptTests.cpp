// The "Logic" functions over building upgrades, production, earnings and
// costs on a running logic over the sample data: the bakery (two upgrades,
// 150 and 300 gold, a prosperous building), the cathedral (a special
// upgradable building, 100/200/300 prestige points), the logic's three
// prosperity factors 1, 1.5 and 2 of 1000 gold, and its three tax levels.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/GoodProps.h"
#include "EGameLogic/Props/GoodsProps.h"
#include "EGameLogic/Walls/WallManager.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Evaluates Lua calls on a running logic and compares the answers, as text, with the expected
// ones. A test places entities with Make and splices their ids into the expressions; several
// return values come back joined by commas. Some states are set up by writing an entity's fields
// or a player's status in C++ and are then read through Lua. The rows of a table act on the same
// logic from top to bottom, so a setter in one row decides what the later rows must answer.
class UpgradeScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Asks the ID manager at run time, so the expected answers follow the loaded data instead of
    // fixed numbers.
    static uint32_t Good(const char* name) { return Tw::GetIDManagerByKey(0xD9EDD2FDu)->GetIDByName(name); }
};

// The flag is false for the three functions that change the logic, UpgradeBuilding,
// SetBuildingEarnings and SetBuildingWealthGoodState, and true for the queries.
TEST_F(UpgradeScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"GetUpgradeCategoryByBuildingType", true},
                  {"GetBuildingTypesInUpgradeCategory", true},
                  {"GetBuildingsByUpgradeCategory", true},
                  {"IsBuildingUpgradable", true},
                  {"UpgradeBuilding", false},
                  {"GetUpgradeLevel", true},
                  {"GetMaxUpgradeLevel", true},
                  {"IsBuildingBeingUpgraded", true},
                  {"CanCancelUpgradeBuilding", true},
                  {"IsBuildingAutomaticallyUpgradable", true},
                  {"GetBuildingUpgradeCostByGoodType", true},
                  {"GetMaterialsRequiredForSpecialUpgrade", true},
                  {"GetMaterialsArrivedAtSpecialUpgrade", true},
                  {"GetPrestigePointsForBuildingUpgrade", true},
                  {"GetBuildingProduct", true},
                  {"GetBuildingRequiredResources", true},
                  {"GetProductOfBuildingType", true},
                  {"GetBuildingTypesProducingGood", true},
                  {"GetProducedGoodsForBuildingDuringLastSeconds", true},
                  {"GetConsumedGoodsForBuildingDuringLastSeconds", true},
                  {"GetProducedGoodsOfBuildingForMonth", true},
                  {"GetConsumedGoodsOfBuildingForMonth", true},
                  {"GetBuildingProductEarnings", true},
                  {"SetBuildingEarnings", false},
                  {"GetMaxBuildingEarnings", true},
                  {"GetBuildingProsperityIndex", true},
                  {"GetBuildingTaxAmount", true},
                  {"GetTaxAmountForBuilding", true},
                  {"GetBuildingWealthGoodState", true},
                  {"GetTimeTillBuildingWealthGoodExpires", true},
                  {"GetMaxTimeTillBuildingWealthGoodExpires", true},
                  {"SetBuildingWealthGoodState", false},
                  {"GetRoadCostPerRoadUnit", true},
                  {"GetRoadMetersPerRoadUnit", true},
                  {"GetWallMetersPerWallUnit", true},
                  {"GetCostForWall", true},
                  {"GetWallFullConstructionCost", true},
                  {"GetKnightTraderAbilityModifier", true},
                  {"GetKnightTaxesAbilityModifier", true},
                  {"GetKnightDiplomacyAbilityModifier", true},
                  {"GetKnightReputationAbilityModifier", true},
                  {"GetKnightUpgradeAbilityModifier", true}});
}

// Follows one bakery from level 0 to level 1, by a script call inside the table, and then into a
// running upgrade to level 2, by writing its fields. The woodcutter, the trade post and the
// settler serve as counterexamples.
TEST_F(UpgradeScriptTest, LevelsCategoriesAndCostsOfUpgrades) {
    const uint32_t bakeryId = Make("B_Bakery", 3000, 3000);
    const uint32_t woodcutterId = Make("B_Woodcutter", 6000, 3000);
    ASSERT_NE(bakeryId, 0u);
    const std::string b = Id(bakeryId);
    const std::string w = Id(woodcutterId);
    const std::string storehouse = Id(Make("B_TradePost", 9000, 3000));
    const std::string settler = Id(Make("U_Woodcutter", 2000, 2000));
    const std::string category = Eval("Logic.GetUpgradeCategoryByBuildingType(Entities.B_Bakery)");
    // 0 is the answer for a type without a category, as for the woodcutter below; the queries
    // built from it would then ask for no category at all.
    ASSERT_NE(category, "0");
    const std::string chain = Eval("Logic.GetBuildingTypesInUpgradeCategory(" + category + ")");
    // The answer is the number of types, then the types, so the text before the first comma is the
    // count. Without a comma, as in the plain 0 of an unknown category, find gives npos and substr
    // keeps the whole text.
    EXPECT_EQ(chain.substr(0, chain.find(',')), "1") << chain;
    // The cost is that of the next level: 150 gold at level 0, and 300 once
    // SetUpgradableBuildingState has put the bakery on level 1, so the rows around that call can't
    // be swapped. The search by category takes player, point, range and the largest number of
    // hits; 9000, 9000 lies some 8485 from the bakery, far outside the range of 100. The rows
    // marked true pass unusable arguments, such as NaN from 0/0 or a limit of 2^31, one more than
    // a signed 32-bit integer holds.
    ExpectCases({
        {"select(2, Logic.GetBuildingTypesInUpgradeCategory(" + category + "))", Number(TypeOf("B_Bakery"))},
        {"Logic.GetBuildingTypesInUpgradeCategory(0)", "0"},
        {"Logic.GetBuildingTypesInUpgradeCategory(99999)", "0"},
        {"Logic.GetUpgradeCategoryByBuildingType(Entities.B_Woodcutter)", "0"},
        {"Logic.GetUpgradeCategoryByBuildingType(0)", "0"},
        {"Logic.GetUpgradeCategoryByBuildingType(99999)", "0", true},
        // Only the player's bakeries near the point, at most n of them.
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 1, 3000, 3000, 5000, 5)", b},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 1, 3000, 3000, 5000, 0)", ""},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 1, 9000, 9000, 100, 5)", ""},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 2, 3000, 3000, 5000, 5)", ""},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 9, 3000, 3000, 5000, 5)", "", true},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 1, 0/0, 3000, 5000, 5)", "", true},
        {"Logic.GetBuildingsByUpgradeCategory(" + category + ", 1, 3000, 3000, 5000, 2^31)", "", true},
        {"Logic.GetUpgradeLevel(" + b + ")", "0"},
        {"Logic.GetMaxUpgradeLevel(" + b + ")", "2"},
        {"Logic.GetUpgradeLevel(" + w + ")", "0"},
        {"Logic.GetUpgradeLevel(0)", "0"},
        {"Logic.GetUpgradeLevel(99999)", "0", true},
        {"Logic.GetMaxUpgradeLevel(" + settler + ")", "0"},
        {"Logic.IsBuildingUpgradable(" + b + ", true)", "true"},
        {"Logic.IsBuildingUpgradable(" + storehouse + ", true)", "false"},
        {"Logic.IsBuildingUpgradable('nobody', true)", "false", true},
        {"Logic.IsBuildingAutomaticallyUpgradable(" + b + ")", "false"},
        {"Logic.IsBuildingAutomaticallyUpgradable(" + settler + ")", "", true},
        {"Logic.GetBuildingUpgradeCostByGoodType(" + b + ", Goods.G_Gold)", "150"},
        {"Logic.GetBuildingUpgradeCostByGoodType(" + b + ", Goods.G_Stone)", "0"},
        {"Logic.GetBuildingUpgradeCostByGoodType(" + b + ", -1)", "0"},
        {"Logic.GetBuildingUpgradeCostByGoodType(" + storehouse + ", Goods.G_Gold)", "0"},
        {"Logic.SetUpgradableBuildingState(" + b + ", 1, 0)", ""},
        {"Logic.GetBuildingUpgradeCostByGoodType(" + b + ", Goods.G_Gold)", "300"},
        {"Logic.IsBuildingBeingUpgraded(" + b + ")", "false"},
        {"Logic.CanCancelUpgradeBuilding(" + b + ")", "false"},
        {"Logic.CanCancelUpgradeBuilding(" + storehouse + ")", "false"},
    });
    // An upgrade from level 1 under way: the level reached is 2 already,
    // the level told is still 1.
    auto& bakery = *EntityAs<EGL::CUpgradableBuilding>(bakeryId);
    bakery.NumberOfUpgrades = 2;
    // With the progress at one half the upgrade counts as running, and GetUpgradeLevel answers one
    // less than the stored number: 2 - 1 = 1. The bakery can now be cancelled, which it could not
    // before, and is not upgradable meanwhile.
    bakery.UpgradeProgress = 0.5f;
    ExpectCases({
        {"Logic.GetUpgradeLevel(" + b + ")", "1"},
        {"Logic.IsBuildingBeingUpgraded(" + b + ")", "true"},
        {"Logic.CanCancelUpgradeBuilding(" + b + ")", "true"},
        {"Logic.IsBuildingUpgradable(" + b + ", true)", "false"},
    });
    // This flag is enough to end the state of being upgraded: the progress is still 0.5 and the
    // stored number still 2.
    bakery.IsCancellingUpgrade = true;
    ExpectCases({{"Logic.IsBuildingBeingUpgraded(" + b + ")", "false"}});
}

// Fills the cathedral's two material lists by hand and reads them back as flat pairs of good and
// amount. The bakery has upgrades too, but not special ones, and so gets an empty list and 0
// points.
TEST_F(UpgradeScriptTest, SpecialUpgradesListTheirMaterialsAndPrestige) {
    const uint32_t cathedralId = Make("B_Cathedral", 3000, 3000);
    auto* cathedral = EntityAs<EGL::CSpecialUpgradableBuilding>(cathedralId);
    ASSERT_NE(cathedral, nullptr);
    // The wood entry of amount 0 is there to be left out: the answer goes from stone and 20
    // straight to gold and 5, in the order of the list.
    cathedral->TotalRequiredForUpgrade.Amounts = {{Good("G_Stone"), 20}, {Good("G_Wood"), 0}, {Good("G_Gold"), 5}};
    cathedral->ArrivedAtUpgradeSite.Amounts = {{Good("G_Stone"), 4}};
    const std::string c = Id(cathedralId);
    const std::string bakery = Id(Make("B_Bakery", 6000, 3000));
    // The arrived 4 stone are not subtracted from the required 20. The prestige query counts its
    // levels from 0, so 0 gives 100 points, 2 gives 300, and 3 is already past the end; like -1 it
    // gives a plain 0.
    ExpectCases({
        {"Logic.GetMaterialsRequiredForSpecialUpgrade(" + c + ")",
         Number(Good("G_Stone")) + ",20," + Number(Good("G_Gold")) + ",5"},
        {"Logic.GetMaterialsArrivedAtSpecialUpgrade(" + c + ")", Number(Good("G_Stone")) + ",4"},
        {"Logic.GetMaterialsRequiredForSpecialUpgrade(" + bakery + ")", ""},
        {"Logic.GetMaterialsArrivedAtSpecialUpgrade('nobody')", "", true},
        {"Logic.GetPrestigePointsForBuildingUpgrade(Entities.B_Cathedral, 0)", "100"},
        {"Logic.GetPrestigePointsForBuildingUpgrade(Entities.B_Cathedral, 2)", "300"},
        {"Logic.GetPrestigePointsForBuildingUpgrade(Entities.B_Cathedral, 3)", "0"},
        {"Logic.GetPrestigePointsForBuildingUpgrade(Entities.B_Cathedral, -1)", "0"},
        {"Logic.GetPrestigePointsForBuildingUpgrade(Entities.B_Bakery, 0)", "0"},
        {"Logic.GetPrestigePointsForBuildingUpgrade(99999, 0)", "0", true},
    });
}

TEST_F(UpgradeScriptTest, EarningsGiveProsperityAndTaxWithinTheLists) {
    const std::string b = Id(Make("B_Bakery", 3000, 3000));
    const std::string w = Id(Make("B_Woodcutter", 6000, 3000));
    const std::string settler = Id(Make("U_Woodcutter", 2000, 2000));
    // The bakery belongs to player 1, so its tax depends on the level in this status. It is held
    // by reference; changing a copy would not reach the running logic.
    EGL::CPlayerStatus& status = *Logic().GetPlayers()->GetPlayerStatus(1);
    status.SetTaxLevel(1);
    // Earnings of 0 and 600 give prosperity index 0, and 1000, the first factor times 1000 gold,
    // gives 1. The two tax queries are not interchangeable: at 1000 earnings GetBuildingTaxAmount
    // says 1000 and GetTaxAmountForBuilding 0. For a settler or an unknown id the index is -1,
    // which can't be mistaken for the lowest index.
    ExpectCases({
        {"Logic.GetMaxBuildingEarnings()", "1000"},
        {"Logic.GetBuildingProductEarnings(" + b + ")", "0"},
        {"Logic.GetBuildingProsperityIndex(" + b + ")", "0"},
        {"Logic.SetBuildingEarnings(" + b + ", 1000)", ""},
        {"Logic.GetBuildingProductEarnings(" + b + ")", "1000"},
        {"Logic.GetBuildingProsperityIndex(" + b + ")", "1"},
        // Tax level 1 (factor 1): the earnings themselves.
        {"Logic.GetBuildingTaxAmount(" + b + ")", "1000"},
        {"Logic.GetTaxAmountForBuilding(" + b + ")", "0"},
        // Beyond the largest earnings the amount is clamped.
        {"Logic.SetBuildingEarnings(" + b + ", 5000)", ""},
        {"Logic.GetBuildingProductEarnings(" + b + ")", "1000"},
        // A negative amount would wrap round to the largest earnings.
        {"Logic.SetBuildingEarnings(" + b + ", -1)", "", true},
        {"Logic.SetBuildingEarnings(" + b + ", 600)", ""},
        {"Logic.GetBuildingProsperityIndex(" + b + ")", "0"},
        {"Logic.GetBuildingProductEarnings(" + b + ")", "600"},
        // The woodcutter is no prosperous building: it earns nothing.
        {"Logic.SetBuildingEarnings(" + w + ", 600)", ""},
        {"Logic.GetBuildingProductEarnings(" + w + ")", "0"},
        {"Logic.GetBuildingProsperityIndex(" + settler + ")", "-1", true},
        {"Logic.GetBuildingProsperityIndex(99999)", "-1", true},
        {"Logic.GetBuildingTaxAmount(" + settler + ")", "0", true},
        {"Logic.GetBuildingProductEarnings(" + settler + ")", "", true},
    });
    // The table leaves the earnings at 600, so level 2 gives 600 * 2 = 1200, more than the 1000
    // that caps the earnings themselves. Level 0 below takes nothing from the same 600.
    status.SetTaxLevel(2);
    ExpectCases({{"Logic.GetBuildingTaxAmount(" + b + ")", "1200"}});
    status.SetTaxLevel(0);
    ExpectCases({{"Logic.GetBuildingTaxAmount(" + b + ")", "0"}});
}

// Writes the bakery's production log directly, so no baker has to work, and lets turns pass
// between the entries to set them apart in time.
TEST_F(UpgradeScriptTest, ProductsAndProductionStatisticsByGood) {
    const uint32_t bakeryId = Make("B_Bakery", 3000, 3000);
    const std::string b = Id(bakeryId);
    const std::string settler = Id(Make("U_Woodcutter", 2000, 2000));
    const std::string bread = Number(Good("G_Bread"));
    auto& bakery = *EntityAs<EGL::CBuilding>(bakeryId);
    Turns(20);
    // This batch is 16 turns old when the table runs: too old for the window of one second, recent
    // enough for that of five. Consumption is logged separately, so the grain shows up only in the
    // consumption answers.
    bakery.LogProduction(Good("G_Bread"), 3);
    bakery.LogConsumption(Good("G_Grain"), 2);
    Turns(15);
    // A single turn old when asked for. The five-second window adds it to the earlier batch, 3 + 1
    // = 4, and tells the good once.
    bakery.LogProduction(Good("G_Bread"), 1);
    Turns(1);
    // Months count backwards from the current one, 0, which holds all 4 loaves. A span of -1
    // seconds is marked as unusable, whereas 2^31 months merely reach back too far and give an
    // empty answer.
    ExpectCases({
        {"Logic.GetBuildingProduct(" + b + ")", bread + ",1"},
        {"Logic.GetProductOfBuildingType(Entities.B_Bakery)", bread},
        {"Logic.GetProductOfBuildingType(Entities.U_Woodcutter)", ""},
        {"Logic.GetProductOfBuildingType(-5)", "", true},
        {"Logic.GetBuildingProduct(" + settler + ")", "", true},
        {"Logic.GetBuildingTypesProducingGood(Goods.G_Bread)", Number(TypeOf("B_Bakery"))},
        {"Logic.GetBuildingTypesProducingGood(0)", ""},
        // The last second holds the one loaf, the last five seconds all four.
        {"Logic.GetProducedGoodsForBuildingDuringLastSeconds(" + b + ", 1)", bread + ",1"},
        {"Logic.GetProducedGoodsForBuildingDuringLastSeconds(" + b + ", 5)", bread + ",4"},
        {"Logic.GetConsumedGoodsForBuildingDuringLastSeconds(" + b + ", 5)", Number(Good("G_Grain")) + ",2"},
        {"Logic.GetConsumedGoodsForBuildingDuringLastSeconds(" + b + ", 1)", ""},
        {"Logic.GetProducedGoodsForBuildingDuringLastSeconds(" + b + ", -1)", "", true},
        {"Logic.GetProducedGoodsOfBuildingForMonth(" + b + ", 0)", bread + ",4"},
        // A month before the game began answers nothing.
        {"Logic.GetProducedGoodsOfBuildingForMonth(" + b + ", 3)", ""},
        {"Logic.GetConsumedGoodsOfBuildingForMonth(" + b + ", 2^31)", ""},
        {"Logic.GetConsumedGoodsOfBuildingForMonth(" + settler + ", 0)", "", true},
    });
    // A listed amount of 0 would show up as a comma followed by 0. Looking for that text checks
    // that goods without a need are left out, without fixing which goods the bakery takes; an
    // empty answer passes too.
    const std::string resources = Eval("Logic.GetBuildingRequiredResources(" + b + ")");
    EXPECT_EQ(resources.find(",0"), std::string::npos) << resources;
}

// Covers wealth goods, road and wall prices, and knight factors. The knights are made last because
// the first factor checks need players without one.
TEST_F(UpgradeScriptTest, WealthGoodsRoadsWallsAndKnightFactors) {
    const std::string b = Id(Make("B_Bakery", 3000, 3000));
    const std::string w = Id(Make("B_TradePost", 6000, 3000));
    const uint32_t candle = Good("G_Candle");
    const float value = EGL::GetLogicPointers().GoodsProps->GetGoodProps(candle).Value;
    EGL::CGoodAmounts wall;
    // The length of 3000 is that of the wall priced in Lua below, from 1000, 1000 to 4000, 1000;
    // change both together.
    EGL::CWallManager::GetWallCost(wall, TypeOf("B_WallSegment_ME"), 3000.0f);
    std::string wallCost;
    for (const EGL::CGoodAmount& amount : wall.Amounts) {
        if (amount.GoodType == 0 || amount.Amount == 0) continue;
        wallCost += (wallCost.empty() ? "" : ",") + Number(amount.GoodType) + "," + Number(amount.Amount);
    }
    // An empty cost would equal an empty answer, and the comparison would prove nothing.
    ASSERT_FALSE(wallCost.empty());
    // A state of 0.25 lasts 0.25 / 0.01 = 25 seconds; the expected number is computed in floats
    // too, since rounding could show in the text. The trade post accepts a state but still reads
    // 0. GetWallFullConstructionCost is not limited to walls: the bakery gives 4 wood and 4 stone,
    // while the settler type is refused.
    ExpectCases({
        {"Logic.GetBuildingWealthGoodState(" + b + ", Goods.G_Candle)", "0"},
        {"Logic.GetTimeTillBuildingWealthGoodExpires(" + b + ", Goods.G_Candle)", "0"},
        {"Logic.SetBuildingWealthGoodState(" + b + ", Goods.G_Candle, 0.25)", ""},
        {"Logic.GetBuildingWealthGoodState(" + b + ", Goods.G_Candle)", "0.25"},
        // Decaying by 0.01 a second.
        {"Logic.GetTimeTillBuildingWealthGoodExpires(" + b + ", Goods.G_Candle)", Number(0.25f / 0.01f)},
        // A state is at most the good's share of the three wealth goods.
        {"Logic.SetBuildingWealthGoodState(" + b + ", Goods.G_Candle, 0.5)", ""},
        {"Logic.GetBuildingWealthGoodState(" + b + ", Goods.G_Candle)", Number(1.0f / 3.0f)},
        {"Logic.GetMaxTimeTillBuildingWealthGoodExpires(Goods.G_Candle)", Number(value / 0.01f)},
        {"Logic.GetMaxTimeTillBuildingWealthGoodExpires(0)", "0"},
        {"Logic.SetBuildingWealthGoodState(" + b + ", 0, 0.5)", "", true},
        {"Logic.SetBuildingWealthGoodState(" + b + ", Goods.G_Candle, 0/0)", "", true},
        {"Logic.SetBuildingWealthGoodState(" + w + ", Goods.G_Candle, 0.5)", ""},
        {"Logic.GetBuildingWealthGoodState(" + w + ", Goods.G_Candle)", "0"},
        {"Logic.GetRoadCostPerRoadUnit()", Number(Good("G_Stone")) + ",1"},
        {"Logic.GetRoadMetersPerRoadUnit()", "10"},
        {"Logic.GetWallMetersPerWallUnit()", "10"},
        {"Logic.GetCostForWall(Entities.B_WallSegment_ME, 0, 1000, 1000, 4000, 1000)", wallCost},
        {"Logic.GetCostForWall(Entities.B_WallSegment_ME, 0, 0, 0, 1/0, 0)", "", true},
        {"Logic.GetCostForWall(-1, 0, 0, 0, 10, 0)", "", true},
        {"Logic.GetWallFullConstructionCost(Entities.U_Woodcutter)", "", true},
        {"Logic.GetWallFullConstructionCost(Entities.B_Bakery)",
         Number(Good("G_Wood")) + ",4," + Number(Good("G_Stone")) + ",4"},
    });
    // No player has a knight: every factor is 1.
    for (const char* name : {"GetKnightTraderAbilityModifier", "GetKnightTaxesAbilityModifier",
                             "GetKnightDiplomacyAbilityModifier", "GetKnightReputationAbilityModifier",
                             "GetKnightUpgradeAbilityModifier"}) {
        const std::string f = std::string("Logic.") + name;
        // Players 1 and 8 are ordinary arguments, 0 and the text 'x' are marked as unusable; all
        // four give the neutral factor 1.
        ExpectCases({{f + "(1)", "1"}, {f + "(8)", "1"}, {f + "(0)", "1", true}, {f + "('x')", "1", true}});
    }
    // A primary knight gives the factor its type names; the kinds its type
    // leaves out stay 1.
    const std::string trader = Id(Make("H_Knight_Trading", 2000, 6000, 1));
    const std::string plunderer = Id(Make("H_Knight_Plunder", 2500, 6000, 2));
    // The setters come first because the factors follow the primary knight of the player asked
    // about. Player 1 gets 1.5 for trade and 1 for taxes, player 2 the reverse, so neither
    // knight's factor reaches the other player. Player 3 has no knight and stays at 1.
    ExpectCases({
        {"Logic.SetPrimaryKnightID(1, " + trader + ")", ""},
        {"Logic.SetPrimaryKnightID(2, " + plunderer + ")", ""},
        {"Logic.GetKnightID(1)", trader},
        {"Logic.GetKnightTraderAbilityModifier(1)", "1.5"},
        {"Logic.GetKnightTaxesAbilityModifier(1)", "1"},
        {"Logic.GetKnightDiplomacyAbilityModifier(1)", "1"},
        {"Logic.GetKnightReputationAbilityModifier(1)", "1"},
        {"Logic.GetKnightUpgradeAbilityModifier(1)", "1"},
        {"Logic.GetKnightTaxesAbilityModifier(2)", "1.5"},
        {"Logic.GetKnightTraderAbilityModifier(2)", "1"},
        {"Logic.GetKnightTraderAbilityModifier(3)", "1"},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
