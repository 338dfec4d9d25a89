// The "Logic" functions over a player's special buildings on a running logic
// over the sample data: the marketplace with its one festival (100 gold at
// level 0, 2 gold more for each worker of a city building), the cathedral,
// the castle and the theatre.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Script calls are evaluated as text and their results compared as text, while the buildings
// behind them are made, linked and changed directly from C++. Each case pairs an expression with
// its expected result, and a trailing true marks calls whose arguments are refused, such as player
// 9 or a word in place of an id. The cases of a list build on each other: a call that starts
// something changes what the later ones answer. The static id names the good that the theatre
// needs for a play.
EGL::CStaticGoodTypeID s_PlayGood("G_Play");

class SpecialBuildingScriptTest : public CScriptFunctionsTest {
protected:
    // The cases are script source, so an entity id has to be put into them as decimal text.
    static std::string Id(uint32_t id) { return std::to_string(id); }
};

// The four functions marked false start or set something. DEBUG_ActivateSermon is marked true
// along with the queries, so the flag cannot be told from whether a function acts.
TEST_F(SpecialBuildingScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"CanFitAnotherMerchantOnMarketplace", true},
                  {"CanFitAnotherEntertainerOnMarketplace", true},
                  {"IsAnyEntertainerOnTheMarketplace", true},
                  {"CanHireEntertainer", true},
                  {"EntertainerIsOnTheMap", true},
                  {"GetNumberOfFestivals", true},
                  {"CanStartFestival", true},
                  {"StartFestival", false},
                  {"IsFestivalActive", true},
                  {"GetFestivalCost", true},
                  {"SetForceGetSpouseAtFestivalFlag", false},
                  {"IsSermonActive", true},
                  {"CanSermonBeActivated", true},
                  {"StartSermon", false},
                  {"DEBUG_ActivateSermon", true},
                  {"GetSermonSettlerLimit", true},
                  {"GetNumberOfSettlersInSermon", true},
                  {"CanStartTaxCollection", true},
                  {"IsTaxCollectionActive", true},
                  {"CanStartTheatrePlay", true},
                  {"StartTheatrePlay", false},
                  {"GetTheatrePlayProgress", true}});
}

// The cost is checked without a marketplace, with one but no workers, and with workers of whom
// only some count.
TEST_F(SpecialBuildingScriptTest, FestivalCostsAddGoldForTheCitysWorkers) {
    // Without a marketplace every answer is the neutral one.
    ExpectCases({
        {"Logic.GetNumberOfFestivals()", "1"},
        {"Logic.GetFestivalCost(1, 0)", ""},
        {"Logic.CanStartFestival(1, 0, true)", "false"},
        {"Logic.IsFestivalActive(1)", "false"},
        {"Logic.CanHireEntertainer(1)", "false"},
    });
    const uint32_t marketplaceId = Make("B_Marketplace", 3000, 3000);
    auto* marketplace = EntityAs<EGL::CMarketplace>(marketplaceId);
    ASSERT_NE(marketplace, nullptr);
    const std::string m = Id(marketplaceId);
    // The good's id is asked from the script, so the expected text, the good followed by the
    // amount, does not depend on its number.
    const std::string gold = Eval("Goods.G_Gold");
    ExpectCases({{"Logic.GetFestivalCost(1, 0)", gold + ",100"}});
    // Three workers in each of two city buildings of player 1 count; the
    // worker of the woodcutter (no city building) and player 2's do not.
    float x = 6000.0f;
    // Two buildings with three workers each make six, so the cost rises from 100 by 6 * 2 to 112.
    for (const char* type : {"B_Bakery", "B_Theatre"}) {
        const uint32_t building = Make(type, x, 6000.0f);
        for (int i = 0; i < 3; ++i) {
            // The attachment to the workplace is what makes a settler count. Bakers stand in for
            // the theatre's workers too, so the count does not go by the settler's own type.
            Entity(Make("U_Baker", x, 7500.0f + 200.0f * static_cast<float>(i)))
                ->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, building, 0, 0);
        }
        x += 2000.0f;
    }
    // This worker and player 2's below are there to be left out: if one of them counted, the cost
    // would be 114, and with both 116.
    const uint32_t woodcutter = Make("B_Woodcutter", 10000, 6000);
    Entity(Make("U_Woodcutter", 10000, 7500))->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, woodcutter, 0, 0);
    const uint32_t foreign = Make("B_Bakery", 12000, 6000, 2);
    Entity(Make("U_Baker", 12000, 7500, 2))->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, foreign, 0, 0);
    // There is a single festival, so 0 is the only valid level, and 1, -1 and 5 are refused. The
    // festival functions take a player, while the questions whether someone fits take the
    // marketplace's id.
    ExpectCases({
        {"Logic.GetFestivalCost(1, 0)", gold + ",112"},
        {"Logic.GetFestivalCost(1, 1)", "", true},
        {"Logic.GetFestivalCost(1, -1)", "", true},
        {"Logic.GetFestivalCost(9, 0)", "", true},
        {"Logic.GetFestivalCost(2, 0)", ""},  // player 2 has no marketplace
        {"Logic.CanStartFestival(1, 5)", "false", true},
        {"Logic.StartFestival(1, 5)", "", true},
        {"Logic.IsFestivalActive(1)", "false"},
        {"Logic.CanFitAnotherMerchantOnMarketplace(" + m + ")", "true"},
        {"Logic.CanFitAnotherEntertainerOnMarketplace(" + m + ")", "true"},
        {"Logic.CanHireEntertainer(1)", "true"},
        {"Logic.CanFitAnotherMerchantOnMarketplace(" + Id(woodcutter) + ")", "false"},
        {"Logic.CanFitAnotherEntertainerOnMarketplace('nobody')", "false", true},
        {"Logic.IsAnyEntertainerOnTheMarketplace(" + m + ")", "false"},
        {"Logic.SetForceGetSpouseAtFestivalFlag(1, true)", ""},
        {"Logic.SetForceGetSpouseAtFestivalFlag(9, true)", "", true},
    });
    // The setter returns nothing to the script, so its effect is read from the building. The call
    // named only the player, which shows that it found that player's marketplace.
    EXPECT_TRUE(marketplace->ForceGetSpouseAtFestival);
    // While a festival is held no merchant fits, an entertainer still does.
    marketplace->HostingFestival = true;
    // The end turn is put far beyond the turns this test reaches, to go with the flag set by hand;
    // no festival was started and no gold paid.
    marketplace->FestivalEndTurn = 1000000;
    ExpectCases({
        {"Logic.IsFestivalActive(1)", "true"},
        {"Logic.CanFitAnotherMerchantOnMarketplace(" + m + ")", "false"},
        {"Logic.CanFitAnotherEntertainerOnMarketplace(" + m + ")", "true"},
        {"Logic.CanStartFestival(1, 0, false)", "false"},
    });
}

// An ordinary baker is turned into an entertainer halfway through, so the same settler gives first
// the negative and then the positive answer.
TEST_F(SpecialBuildingScriptTest, EntertainersAreFoundOnTheMarketplaceAndTheMap) {
    const uint32_t marketplace = Make("B_Marketplace", 3000, 3000);
    const uint32_t settler = Make("U_Baker", 6000, 6000);
    ExpectCases({{"Logic.EntertainerIsOnTheMap(1)", "false"}, {"Logic.EntertainerIsOnTheMap(0)", "false", true}});
    // The behavior makes the settler an entertainer and the attachment ties it to the marketplace.
    // It belongs to player 1, so the question for player 2 stays false.
    Entity(settler)->AddBehavior(new CFakeEntertainer);
    Entity(settler)->AttachEntity(EGL::ATTACHMENT_MARKETPLACE_ENTERTAINER, marketplace, 0, 0);
    ExpectCases({
        {"Logic.EntertainerIsOnTheMap(1)", "true"},
        {"Logic.EntertainerIsOnTheMap(2)", "false"},
        {"Logic.IsAnyEntertainerOnTheMarketplace(" + Id(marketplace) + ")", "true"},
    });
}

// The functions are asked first without the buildings, then with them, and last with the
// buildings' fields set by hand.
TEST_F(SpecialBuildingScriptTest, SermonsAndTaxCollectionsAskTheirBuildings) {
    ExpectCases({
        {"Logic.IsSermonActive(1)", "false"},
        {"Logic.CanSermonBeActivated(1)", "false"},
        {"Logic.GetSermonSettlerLimit(1)", "0"},
        {"Logic.GetNumberOfSettlersInSermon(1)", "0"},
        {"Logic.DEBUG_ActivateSermon(1)", ""},
        {"Logic.StartSermon(9)", "", true},
        // No castle: no answer to the start test, but not active either.
        {"Logic.CanStartTaxCollection(1)", ""},
        {"Logic.IsTaxCollectionActive(1)", "false"},
        {"Logic.IsTaxCollectionActive('x')", "false", true},
    });
    auto* cathedral = EntityAs<EGL::CCathedral>(Make("B_Cathedral", 3000, 3000));
    auto* castle = EntityAs<EGL::CCastle>(Make("B_Castle", 8000, 3000));
    ASSERT_NE(cathedral, nullptr);
    ASSERT_NE(castle, nullptr);
    // This is read before StartSermon runs, since a running sermon could change the answer. It
    // also decides what is expected afterwards: if the cathedral cannot preach, the start must
    // leave the sermon inactive.
    const bool canPreach = cathedral->CanSermonBeActivated();
    // The expected values come from the buildings themselves. The cases therefore check that the
    // script passes the buildings' answers on, whatever limits the sample data sets.
    ExpectCases({
        {"Logic.CanSermonBeActivated(1)", canPreach ? "true" : "false"},
        {"Logic.GetSermonSettlerLimit(1)", Number(cathedral->GetSermonSettlerLimit())},
        {"Logic.StartSermon(1)", ""},
        {"Logic.IsSermonActive(1)", canPreach ? "true" : "false"},
        {"Logic.CanStartTaxCollection(1)", castle->CanStartTaxCollection() ? "true" : "false"},
    });
    // Setting the fields directly gives a known state whether or not the sermon above could start.
    cathedral->SermonActive = true;
    cathedral->SettlersInSermon = 4;
    castle->TaxCollectionActive = true;
    ExpectCases({
        {"Logic.GetNumberOfSettlersInSermon(1)", "4"},
        {"Logic.GetNumberOfSettlersInSermon(2)", "0"},  // player 2 has no cathedral
        {"Logic.GetNumberOfSettlersInSermon(9)", "0", true},
        {"Logic.IsTaxCollectionActive(1)", "true"},
        {"Logic.CanStartTaxCollection(1)", "false"},
    });
    // SettlersInSermon still holds 4 here. The script gives the number only while the sermon is
    // active, so the answer falls back to 0.
    cathedral->SermonActive = false;
    ExpectCases({{"Logic.GetNumberOfSettlersInSermon(1)", "0"}});
}

// The sample theatre can play once its out-stock is full of its good; the
// play's progress runs from 1 at its start down to 0.
TEST_F(SpecialBuildingScriptTest, TheatresStartPlaysAndTellTheirProgress) {
    // The theatre is asked with an empty stock, then with a full one, and again halfway through
    // its play. With the stock empty a start is accepted but does nothing, and the progress stays
    // 0.
    const uint32_t theatreId = Make("B_Theatre", 3000, 3000);
    ASSERT_NE(Entity(theatreId), nullptr);
    EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(theatreId));
    ASSERT_NE(stock, nullptr);
    const std::string t = Id(theatreId);
    const std::string bakery = Id(Make("B_Bakery", 8000, 3000));
    ExpectCases({
        {"Logic.CanStartTheatrePlay(" + t + ")", "false"},
        {"Logic.StartTheatrePlay(" + t + ")", ""},
        {"Logic.GetTheatrePlayProgress(" + t + ")", "0"},
    });
    const uint32_t play = s_PlayGood.GetID();
    // The stock is filled to its own maximum for this good, so the test holds whatever capacity
    // the sample data gives it.
    ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(play, stock->GetMaxAmountOfGood(play)), true, false, false));
    // The order matters: the second start test is false because the play has begun in between. A
    // bakery and an unknown id also report a progress of 1, so that value alone does not prove a
    // running play.
    ExpectCases({
        {"Logic.CanStartTheatrePlay(" + t + ")", "true"},
        {"Logic.StartTheatrePlay(" + t + ")", ""},
        {"Logic.CanStartTheatrePlay(" + t + ")", "false"},
        {"Logic.GetTheatrePlayProgress(" + t + ")", "1"},
        {"Logic.GetTheatrePlayProgress(" + bakery + ")", "1"},
        {"Logic.CanStartTheatrePlay(" + bakery + ")", "false"},
        {"Logic.GetTheatrePlayProgress(99999)", "1", true},
        {"Logic.StartTheatrePlay('x')", "", true},
    });
    // Starting the play uses up the whole stock at once, not bit by bit while it runs.
    EXPECT_EQ(stock->GetStoredAmount(play), 0u);
    // Progress falls evenly from 1, so 0.5 after 300 turns means that a whole play of the sample
    // theatre lasts 600 turns.
    Turns(300);
    ExpectCases({{"Logic.GetTheatrePlayProgress(" + t + ")", "0.5"}});
}

}  // namespace
}  // namespace GGlue::SampleData
