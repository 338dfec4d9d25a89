// The "Logic" functions over merchants and offers on a running logic over
// the sample data: the sample trade post carries a good trader (two
// offers), a mercenary trader (three) and an entertainer trader (one), all
// made by the script functions that create offers.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Drives the trade functions as script text and compares the text they return. Each test gets a
// fresh trade post from SetUp(), which adds the offers by script and then writes one price and one
// count into the good trader's tables, so that the values of single players can be told apart. An
// offer ID is the merchant's index times 65536 plus the offer's index within that merchant: 65537
// is merchant 1, offer 1. Cases in a table share the building, so one may depend on what an
// earlier one changed; a third value of true marks a call that is refused and logged.
class OfferScriptTest : public CScriptFunctionsTest {
protected:
    // The base set-up comes first because Make() and Eval() need the running logic. A failed
    // ASSERT leaves SetUp() at once and gtest then skips the test body, so the tests use the
    // pointers without checking them again.
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Building = Make("B_TradePost", 3000, 3000);
        // Type numbers come from the script's own Goods table, so the expected texts follow the
        // sample data; stoul throws if the text holds no number.
        Wood = std::stoul(Eval("Goods.G_Wood"));
        Stone = std::stoul(Eval("Goods.G_Stone"));
        Gold = std::stoul(Eval("Goods.G_Gold"));
        B = std::to_string(m_Building);
        const std::string sword = Number(TypeOf("U_MilitarySword"));
        // The returned text is the ID of the new offer, here merchant 0 with offers 0 and 1. The 3
        // is read back later through GetPriceOfOffer and the 5 as the second value of
        // GetGoodTraderOffer.
        ASSERT_EQ(Eval("Logic.AddGoodTraderOffer(" + B + ", 3, Goods.G_Gold, 0, Goods.G_Wood, 5, 0, 0)"), "0");
        ASSERT_EQ(Eval("Logic.AddGoodTraderOffer(" + B + ", 0, Goods.G_Gold, 0, Goods.G_Stone, 4, 0, 0)"), "1");
        // Three identical calls make three separate offers, not one merged offer. Merchant 1
        // starts at 1 * 65536 + 0 and its IDs count up from there.
        for (const char* id : {"65536", "65537", "65538"}) {
            ASSERT_EQ(Eval("Logic.AddMercenaryTraderOffer(" + B + ", 2, Goods.G_Gold, 0, " + sword + ", 6, 0, 0)"), id);
        }
        // This function takes no count argument, unlike the two above. The ID is that of merchant
        // 2, offer 0: 2 * 65536 = 131072.
        ASSERT_EQ(Eval("Logic.AddEntertainerTraderOffer(" + B + ", 1, Goods.G_Gold, 0, " +
                       Number(TypeOf("X_TheatreEntertainment")) + ", 0, 0)"),
                  "131072");
        EGL::CEntity* building = Entity(m_Building);
        Merchants = building->GetBehavior<EGL::CBuildingMerchantBehavior>();
        Goods = building->GetBehavior<EGL::CBuildingGoodTrader>();
        ASSERT_NE(Merchants, nullptr);
        ASSERT_NE(Goods, nullptr);
        // PriceTable is indexed by player, so only player 1 pays 20 gold for offer 0. Offer 1
        // keeps the price 0 it was made with, which the tests read back as the contrast.
        Goods->GetOffer(0)->PriceTable[1].Amounts = {{Gold, 20}};
        // Only player 2's count of offer 1 becomes 6; GetOfferCount(B, 1, 2, 0) must find it, with
        // the merchant index as last argument.
        Goods->GetOffer(1)->CountTable[2] = 6;
        // Taken last, so that messages written during set-up are not counted against the first
        // case of a test.
        TakeLog();
    }

    std::string B;
    uint32_t Wood = 0;
    uint32_t Stone = 0;
    uint32_t Gold = 0;
    // Both pointers lead into behaviours the building owns; they are valid only while the building
    // exists and must not be deleted here.
    EGL::CBuildingGoodTrader* Goods = nullptr;
    EGL::CBuildingMerchantBehavior* Merchants = nullptr;

private:
    uint32_t m_Building = 0;
};

TEST_F(OfferScriptTest, FunctionsAreRegisteredInBothStates) {
    // Functions that change offers carry true as well, unlike the setters in the player tests, so
    // moving one to a single state fails here.
    ExpectStates({{"GetNumberOfMerchants", true},         {"IsMerchantOpened", true},
                  {"IsGoodTrader", true},                 {"IsMercenaryTrader", true},
                  {"IsEntertainerTrader", true},          {"IsMercenaryBuilding", true},
                  {"GetMerchantOfferIDs", true},          {"GetGoodTraderOfferForGoodType", true},
                  {"GetGoodTraderOffer", true},           {"GetMercenaryTraderOffer", true},
                  {"GetMercenaryOffer", true},            {"GetEntertainerTraderOffer", true},
                  {"GetGoodOfOffer", true},               {"GetPriceOfOffer", true},
                  {"GetOfferCount", true},                {"GetPriceForOfferID", true},
                  {"ChangePriceOfGoodTraderOffer", true}, {"ModifyTraderOffer", true},
                  {"RemoveOffer", true},                  {"RemoveAllOffers", true},
                  {"GetTraderPlayerState", true},         {"SetTraderPlayerState", true},
                  {"AddGoodTraderOffer", true},           {"AddMercenaryTraderOffer", true},
                  {"AddEntertainerTraderOffer", true}});
}

TEST_F(OfferScriptTest, MerchantsAndOffersAreListedAndRead) {
    const std::string bakery = std::to_string(Make("B_Bakery", 8000, 3000));
    const std::string wood = std::to_string(Wood);
    // Argument order differs between functions: GetGoodOfOffer takes offer, player, merchant, so
    // (1, 0, 0) is the stone offer and (0, 0, 1) the first sword offer. Not each miss is logged:
    // merchant index 3 is simply no entertainer trader, while -1 is refused. An ID of 3 * 65536
    // names a merchant past the last index, 2, and yields nothing. The closing list shows that the
    // refused additions left no offer behind.
    ExpectCases({
        {"Logic.GetNumberOfMerchants(" + B + ")", "3"},
        {"Logic.GetNumberOfMerchants(" + bakery + ")", "0"},
        {"Logic.GetNumberOfMerchants(99999)", "0", true},
        {"Logic.IsMerchantOpened(" + B + ", 0)", "true"},
        {"Logic.IsMerchantOpened(" + B + ", 77)", "true"},
        {"Logic.IsMerchantOpened(" + bakery + ", 0)", "false"},
        {"Logic.IsGoodTrader(" + B + ", 0)", "true"},
        {"Logic.IsGoodTrader(" + B + ", 1)", "false"},
        {"Logic.IsMercenaryTrader(" + B + ", 1)", "true"},
        {"Logic.IsEntertainerTrader(" + B + ", 2)", "true"},
        {"Logic.IsEntertainerTrader(" + B + ", 3)", "false"},
        {"Logic.IsGoodTrader(" + B + ", -1)", "false", true},
        {"Logic.IsMercenaryBuilding(" + B + ")", "true"},
        {"Logic.IsMercenaryBuilding(" + bakery + ")", "false"},
        {"Logic.GetMerchantOfferIDs(" + B + ", 1)", "65536,65537,65538"},
        {"Logic.GetMerchantOfferIDs(" + B + ", 0, 1)", "0,1"},
        {"Logic.GetMerchantOfferIDs(" + B + ", 3)", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 0, 9)", "", true},
        // The good trader's MerchantID (0) names the offer of a good.
        {"Logic.GetGoodTraderOfferForGoodType(" + B + ", Goods.G_Stone)", "1"},
        {"Logic.GetGoodTraderOfferForGoodType(" + B + ", Goods.G_Gold)", ""},
        {"Logic.GetGoodTraderOffer(" + B + ", 0, 1)", wood + ",5,3,1"},
        {"Logic.GetGoodTraderOffer(" + B + ", 0, 2)", wood + ",5,3,1"},
        {"Logic.GetGoodTraderOffer(" + B + ", 2, 1)", ""},
        {"Logic.GetGoodTraderOffer(" + B + ", 0, 9)", "", true},
        {"Logic.GetGoodTraderOffer(" + B + ", 0, -1)", "", true},
        {"Logic.GetMercenaryTraderOffer(" + B + ", 0, 1)", Number(TypeOf("U_MilitarySword")) + ",6,2,1"},
        {"Logic.GetMercenaryOffer(" + B + ", 0, 1)", Number(TypeOf("U_MilitarySword")) + ",6,2,1"},
        {"Logic.GetEntertainerTraderOffer(" + B + ", 0, 1)", Number(TypeOf("X_TheatreEntertainment")) + ",1,1"},
        {"Logic.GetEntertainerTraderOffer(" + bakery + ", 0, 1)", ""},
        {"Logic.GetGoodOfOffer(" + B + ", 1, 0, 0)", std::to_string(Stone)},
        {"Logic.GetGoodOfOffer(" + B + ", 0, 0, 1)", Number(TypeOf("U_MilitarySword"))},
        {"Logic.GetGoodOfOffer(" + B + ", 0, 0, 3)", "", true},
        {"Logic.GetPriceOfOffer(" + B + ", 0, 0, 0)", "3"},
        {"Logic.GetOfferCount(" + B + ", 1, 2, 0)", "6"},
        {"Logic.GetOfferCount(" + B + ", 1, 9, 0)", "", true},
        {"Logic.GetPriceForOfferID(" + B + ", 0, 1)", std::to_string(Gold) + ",20"},
        {"Logic.GetPriceForOfferID(" + B + ", 1, 1)", std::to_string(Gold) + ",0"},
        {"Logic.GetPriceForOfferID(" + B + ", 3 * 65536, 1)", ""},
        {"Logic.GetPriceForOfferID(" + B + ", -1, 1)", ""},
        // Every player index gets the price of a new offer.
        {"Logic.GetPriceForOfferID(" + B + ", 1, 8)", std::to_string(Gold) + ",0"},
        {"Logic.GetPriceForOfferID(" + B + ", 1, 0)", std::to_string(Gold) + ",0"},
        // A negative soldier count, an unknown good or a building without
        // the merchant make no offer.
        {"Logic.AddMercenaryTraderOffer(" + B + ", 1, Goods.G_Gold, 0, Entities.U_MilitarySword, -1, 0, 0)", "-1", true},
        {"Logic.AddGoodTraderOffer(" + B + ", 1, Goods.G_Gold, 0, 99999, 1, 0, 0)", "-1", true},
        {"Logic.AddGoodTraderOffer(" + bakery + ", 1, Goods.G_Gold, 0, Goods.G_Wood, 1, 0, 0)", "-1", true},
        {"Logic.GetMerchantOfferIDs(" + B + ", 1)", "65536,65537,65538"},
    });
}

TEST_F(OfferScriptTest, PricesAreMergedReplacedAndOffersRemoved) {
    const std::string gold = std::to_string(Gold);
    const std::string stone = std::to_string(Stone);
    // The order of the cases matters. The refused calls pass 5 as Amount and the next read still
    // gives 4, so nothing may be written before the arguments are checked. ModifyTraderOffer
    // merges into the price list, whereas ChangePriceOfGoodTraderOffer leaves one pair. IDs follow
    // position: with index 0 of three removed, the list reads 65536,65537 and not 65537,65538. In
    // the same way stone moves to index 0 once wood is gone.
    ExpectCases({
        // The same good twice: one entry, its price changed; a second good
        // is appended.
        {"Logic.ModifyTraderOffer(" + B + ", 0, 9, Goods.G_Gold, 25, 1)", ""},
        {"Logic.ModifyTraderOffer(" + B + ", 0, 9, Goods.G_Gold, 30, 1)", ""},
        {"Logic.GetPriceForOfferID(" + B + ", 0, 1)", gold + ",30"},
        {"Logic.ModifyTraderOffer(" + B + ", 0, 9, Goods.G_Stone, 2, 1)", ""},
        {"Logic.GetPriceForOfferID(" + B + ", 0, 1)", gold + ",30," + stone + ",2"},
        {"Logic.GetPriceOfOffer(" + B + ", 0, 0, 0)", "9"},
        // Good 0 changes only the Amount; a bad player index nothing.
        {"Logic.ModifyTraderOffer(" + B + ", 0, 4, 0, 2, 1)", ""},
        {"Logic.GetPriceOfOffer(" + B + ", 0, 0, 0)", "4"},
        {"Logic.ModifyTraderOffer(" + B + ", 0, 5, Goods.G_Gold, 2, 9)", "", true},
        {"Logic.ModifyTraderOffer(" + B + ", 0, 5, Goods.G_Gold, -2, 1)", "", true},
        {"Logic.GetPriceOfOffer(" + B + ", 0, 0, 0)", "4"},
        {"Logic.ModifyTraderOffer(" + B + ", 5 * 65536, 5, Goods.G_Gold, 2, 1)", ""},
        // The offer of player 2 gets one pair, replacing the former.
        {"Logic.ChangePriceOfGoodTraderOffer(" + B + ", 1, Goods.G_Wood, 3, 2)", ""},
        {"Logic.ChangePriceOfGoodTraderOffer(" + B + ", 1, Goods.G_Gold, 7, 2)", ""},
        {"Logic.GetPriceForOfferID(" + B + ", 1, 2)", gold + ",7"},
        {"Logic.ChangePriceOfGoodTraderOffer(" + B + ", 1, Goods.G_Gold, 7, 9)", "", true},
        {"Logic.SetTraderPlayerState(" + B + ", 3, 2)", ""},
        {"Logic.GetTraderPlayerState(" + B + ", 3)", "2"},
        {"Logic.SetTraderPlayerState(" + B + ", 9, 2)", "", true},
        {"Logic.GetTraderPlayerState(" + B + ", -1)", "", true},
        // An index past the end removes nothing.
        {"Logic.RemoveOffer(" + B + ", 1, 3)", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 1)", "65536,65537,65538"},
        {"Logic.RemoveOffer(" + B + ", 1, 0)", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 1)", "65536,65537"},
        // Another kind: the building's first merchant, the good trader.
        {"Logic.RemoveOffer(" + B + ", 7, 0)", ""},
        {"Logic.GetGoodOfOffer(" + B + ", 0, 0, 0)", stone},
        {"Logic.RemoveAllOffers(" + B + ")", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 0)", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 1)", ""},
        {"Logic.GetMerchantOfferIDs(" + B + ", 2)", ""},
    });
    // Read from the behaviour itself, after all offers were removed: player 3's state is kept
    // apart from the offers and outlives them.
    EXPECT_EQ(Merchants->GetPlayerState(3), 2);
}

}  // namespace
}  // namespace GGlue::SampleData
