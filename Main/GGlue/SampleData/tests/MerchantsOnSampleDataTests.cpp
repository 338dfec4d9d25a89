// Merchant buildings on the running logic over the sample data: the sample
// trade post (player 2) sells goods, mercenaries and entertainers to
// player 1, who has headquarters with gold and a storehouse.  Purchases
// pay all or nothing, offers refill by their rate, the carts leave with the
// price and the goods, the players' merchant interactions are reported to
// the map script, and everything goes on the same after a save and load.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Civil/SettlerMerchantBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Gives each test the same small economy: player 1 starts with 100 gold in the castle and 10 wood
// in the storehouse, and player 2 owns the trade post. Tests add offers through the script, act on
// them through the merchant behaviours and read the effect from the two stocks. Buildings are kept
// as entity IDs and looked up at each use, so the helpers still work after a reload has replaced
// the objects. An offer ID holds the merchant in its upper 16 bits and the offer's index below.
class MerchantsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the lines after it already evaluate script and create
        // entities.
        CScriptFunctionsTest::SetUp();
        Gold = std::stoul(Eval("Goods.G_Gold"));
        Wood = std::stoul(Eval("Goods.G_Wood"));
        Castle = Make("B_Castle", 2000, 2000, 1);
        Store = MakeStoreHouseWith(2000, 5000, {{Wood, 10}});
        // Fatal, because Treasury() dereferences the castle's entity without a null check.
        ASSERT_NE(Castle, 0u);
        ASSERT_NE(Store, 0u);
        Treasury()->AddGood(EGL::CGoodAmount(Gold, 100), true, true, false);
        Post = Make("B_TradePost", 6000, 6000, 2);
        ASSERT_NE(Post, 0u);
        // The post's ID as text, ready to be spliced into the script calls of the tests.
        P = std::to_string(Post);
        // The callback recorder: every interaction callback in order.
        Run("Calls = {}\n"
            "function GameCallback_NPCInteraction(p, b) table.insert(Calls, 'open ' .. p) end\n"
            "function GameCallback_CloseNPCInteraction(p, b) table.insert(Calls, 'close ' .. p) end\n"
            "function GameCallback_NPCReset() table.insert(Calls, 'reset') end\n");
    }

    // Looks the entity up again on each call and does not check it, so the castle must still
    // exist.
    EGL::CStockBehavior* Treasury() { return EGL::GetOutStockBehavior(*Entity(Castle)); }
    EGL::CStockBehavior* Storage() { return EGL::GetOutStockBehavior(*Entity(Store)); }
    EGL::CBuildingMerchantBehavior* Merchants() { return Entity(Post)->GetBehavior<EGL::CBuildingMerchantBehavior>(); }
    template <class T>
    T* Merchant() {
        return Entity(Post)->GetBehavior<T>();
    }

    uint32_t Gold = 0;
    uint32_t Wood = 0;
    uint32_t Castle = 0;
    uint32_t Store = 0;
    uint32_t Post = 0;
    std::string P;
};

TEST_F(MerchantsOnSampleDataTest, AGoodSaleIsPaidAtOnceAndRefillsByItsRate) {
    // Offers five wood at a time, with two sales in stock and one refill every three seconds. The
    // result \"0\" is the offer ID: merchant 0, index 0.
    ASSERT_EQ(Eval("Logic.AddGoodTraderOffer(" + P +
                   ", 2, Goods.G_Gold, 0, Goods.G_Wood, 5, 0, 3, Entities.U_Marketer, Entities.U_ResourceMerchant)"),
              "0");
    // Sets the price to 20 gold for player 1, the last argument.
    Run("Logic.ModifyTraderOffer(" + P + ", 0, 2, Goods.G_Gold, 20, 1)");
    auto* trader = Merchant<EGL::CBuildingGoodTrader>();
    EGL::COffer* offer = trader->GetOffer(0);
    // Counted before the purchase, so that the checks below see only the carts it adds.
    const size_t goldCarts = AllOf("U_GoldCart").size();
    const size_t deliveries = AllOf("U_ResourceMerchant").size();

    Merchants()->BuyOfferByID(0, 1);
    // 100 gold less the price of 20. The stock of the offer falls from 2 to 1, and the buyer's own
    // purchase count rises to 1.
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 80u);
    EXPECT_EQ(offer->Amount, 1);
    EXPECT_EQ(offer->CountTable[1], 1);
    // The price travels to the post's player, the wood to the buyer, who
    // can store it.
    ASSERT_EQ(AllOf("U_GoldCart").size(), goldCarts + 1);
    EXPECT_EQ(Entity(AllOf("U_GoldCart").back())->PlayerID, 2);
    ASSERT_EQ(AllOf("U_ResourceMerchant").size(), deliveries + 1);
    EXPECT_EQ(Entity(AllOf("U_ResourceMerchant").back())->PlayerID, 1);

    // A price that cannot be paid in full takes nothing; a sold-out offer
    // is not sold.
    offer->PriceTable[3].Amounts = {{Gold, 20}, {Wood, 1000}};
    EXPECT_FALSE(trader->BuyOffer(0, 3));
    offer->PriceTable[1].Amounts = {{Gold, 20}, {Wood, 1000}};
    // Player 1 could pay the 20 gold but has only 10 of the 1000 wood. Both stocks are compared
    // afterwards, because a payment made good by good would already have taken the gold.
    EXPECT_FALSE(trader->BuyOffer(0, 1));
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 80u);
    EXPECT_EQ(Storage()->GetAvailableAmount(Wood), 10u);
    // Puts back a price player 1 can pay, for the purchase further down.
    offer->PriceTable[1].Amounts = {{Gold, 20}};
    Turns(20);
    // Ten turns are one second, so the clock stands at 2 of the 3 seconds a refill takes.
    EXPECT_EQ(offer->Timer, 2);
    // A purchase in the second before the refill restarts the clock.
    EXPECT_TRUE(trader->BuyOffer(0, 1));
    EXPECT_EQ(offer->Amount, 0);
    EXPECT_FALSE(trader->BuyOffer(0, 1));
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 60u);
    Turns(20);
    // Without the restart the refill would have come ten turns after the purchase. It is still
    // missing after 20 and arrives after 30.
    EXPECT_EQ(offer->Amount, 0);
    Turns(10);
    EXPECT_EQ(offer->Amount, 1);
    // Time for three more refills, of which only one fits under the limit of 2.
    Turns(90);
    EXPECT_EQ(offer->Amount, 2) << "refills stop at the limit";
}

TEST_F(MerchantsOnSampleDataTest, ThePlayersCommandsSetAPriceAndBuyByOfferID) {
    // 65536 is 1 << 16: merchant 1, the mercenary seller, and its offer 0.
    ASSERT_EQ(Eval("Logic.AddMercenaryTraderOffer(" + P + ", 3, Goods.G_Gold, 0, Entities.U_MilitarySword, 2, 0, 0)"),
              "65536");
    EGL::ICommandNeighbours* commands = EGL::GetCommandNeighbours();
    ASSERT_NE(commands, nullptr);
    commands->ApplyMerchantItem(*Entity(Post), 1, 65536, 15);
    commands->ApplyMerchantItem(*Entity(Post), 1, 65536, -4);
    // The price of 15 stands, so the command with -4 was ignored and neither replaced it nor reset
    // it.
    EXPECT_EQ(Merchants()->GetOfferPriceList(65536, 1).Amounts, (std::vector<EGL::CGoodAmount>{{Gold, 15}}));
    commands->PerformMerchantOffer(*Entity(Post), 1, 65536);
    // 100 less 15 leaves 85, and one of the three offers is gone.
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 85u);
    EXPECT_EQ(Merchant<EGL::CBuildingMercenaryBehavior>()->GetOffer(0)->Amount, 2);
    // An ID whose merchant half names no merchant buys nothing.
    commands->PerformMerchantOffer(*Entity(Post), 1, 7 << 16);
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 85u);
}

TEST_F(MerchantsOnSampleDataTest, MercenariesAreSoldOnlyWithinTheSoldierLimit) {
    auto* mercenaries = Merchant<EGL::CBuildingMercenaryBehavior>();
    struct SCase {
        uint32_t Soldiers;
        bool Sold;
    };
    // The limit of the sample castle's first level is 25.
    const SCase cases[] = {{3, true}, {26, false}, {0x7FFFFFFFu, false}, {0xFFFFFFFFu, false}, {0x80000001u, false}};
    // Follows what the treasury should hold. Only the first case sells, at a price of 1, so it
    // goes from 100 to 99 and stays there.
    uint32_t gold = 100;
    for (const SCase& c : cases) {
        auto offer = std::make_unique<EGL::CMercenaryOffer>();
        offer->LeaderType = TypeOf("U_MilitarySword");
        offer->SoldierCount = c.Soldiers;
        offer->SetPriceForAll(EGL::CGoodAmount(Gold, 1));
        // release() gives up the test's ownership at the call, so from here on the offer is
        // reached only through its index.
        const int32_t index = mercenaries->AddOffer(offer.release(), -1);
        // A negative index would turn into a huge one in the casts below.
        ASSERT_GE(index, 0);
        EXPECT_EQ(mercenaries->BuyOffer(static_cast<uint32_t>(index), 1), c.Sold) << c.Soldiers;
        if (c.Sold) --gold;
        EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), gold) << c.Soldiers;
        EXPECT_EQ(mercenaries->GetOffer(static_cast<uint32_t>(index))->Amount, c.Sold ? 0 : 1) << c.Soldiers;
    }
    // A player without headquarters buys nothing.
    EXPECT_FALSE(mercenaries->BuyOffer(0, 3));
}

TEST_F(MerchantsOnSampleDataTest, TheInteractionFollowsThePlayersStatesAndFreezesWhenSoldOut) {
    // 131072 is 2 << 16: offer 0 of merchant 2, the entertainer seller.
    ASSERT_EQ(Eval("Logic.AddEntertainerTraderOffer(" + P + ", 1, Goods.G_Gold, 0, Entities.U_EntertainerCart, 0, 0)"),
              "131072");
    EGL::CBuildingMerchantBehavior* merchants = Merchants();
    ASSERT_EQ(merchants->GetMerchantCount(), 3u);
    // Each of the eight players gets a state, so the callbacks recorded below can only come from
    // players 1 and 3.
    merchants->SetPlayerState(1, EGL::CBuildingMerchantBehavior::PlayerStateOpen);
    for (int32_t player = 2; player <= 8; ++player) {
        merchants->SetPlayerState(player, EGL::CBuildingMerchantBehavior::PlayerStateClosed);
    }
    merchants->SetPlayerState(3, EGL::CBuildingMerchantBehavior::PlayerStateByHero);
    Turns(10);
    // Player 3 has no hero near: closed once; player 1 opens every second.
    EXPECT_EQ(TakeCalls(), "'open 1;close 3'");
    Turns(10);
    // TakeCalls also empties the record, so this shows the last second alone: player 1 is opened
    // again, while player 3 is not closed a second time.
    EXPECT_EQ(TakeCalls(), "'open 1'");
    // Sold out: with nothing left the states freeze without callbacks.
    Merchant<EGL::CBuildingEntertainerBehavior>()->GetOffer(0)->Amount = 0;
    Turns(30);
    EXPECT_EQ(TakeCalls(), "''");
    // Player 1's last state stays open although nothing is reported any more.
    EXPECT_EQ(EGL::CBuildingMerchantBehavior::GetInteractionState(Post, 1), EGL::CBuildingMerchantBehavior::InteractionOpen);
    // With an offer in stock again, the silence checked below comes from the closed player state
    // and not from being sold out.
    Merchant<EGL::CBuildingEntertainerBehavior>()->GetOffer(0)->Amount = 1;
    merchants->SetPlayerState(1, EGL::CBuildingMerchantBehavior::PlayerStateClosed);
    Turns(10);
    EXPECT_EQ(TakeCalls(), "''") << "a closed player is ignored";
}

// A player whose interaction waits for a hero: his knight within the
// activation distance (1500) opens it every second, one beyond it does not,
// and the knight gone closes it once.
TEST_F(MerchantsOnSampleDataTest, AKnightNearTheTradePostOpensItEverySecondUntilHeGoes) {
    ASSERT_EQ(Eval("Logic.AddEntertainerTraderOffer(" + P + ", 1, Goods.G_Gold, 0, Entities.U_EntertainerCart, 0, 0)"),
              "131072");
    EGL::CBuildingMerchantBehavior* merchants = Merchants();
    for (int32_t player = 1; player <= 8; ++player) {
        // With the others closed, only player 1 can cause a callback.
        merchants->SetPlayerState(player, EGL::CBuildingMerchantBehavior::PlayerStateClosed);
    }
    merchants->SetPlayerState(1, EGL::CBuildingMerchantBehavior::PlayerStateByHero);
    // This knight stays until the end. The close after the nearer one is deleted therefore shows
    // that distance counts, not merely owning a knight.
    ASSERT_NE(Make("H_Knight_Chivalry", 6000, 7700, 1), 0u);  // 1700 away
    Turns(10);
    EXPECT_EQ(TakeCalls(), "'close 1'");
    const uint32_t knight = Make("H_Knight_Chivalry", 6000, 4700, 1);  // 1300 away
    ASSERT_NE(knight, 0u);
    Turns(10);
    EXPECT_EQ(TakeCalls(), "'open 1'");
    Turns(10);
    EXPECT_EQ(TakeCalls(), "'open 1'");
    EXPECT_EQ(EGL::CBuildingMerchantBehavior::GetInteractionState(Post, 1), EGL::CBuildingMerchantBehavior::InteractionOpen);
    Entity(knight)->Delete(false);
    Turns(10);
    EXPECT_EQ(TakeCalls(), "'close 1'");
    // Another second without a knight in reach brings no second close.
    Turns(10);
    EXPECT_EQ(TakeCalls(), "''");
}

TEST_F(MerchantsOnSampleDataTest, OffersAndTheirIDsSurviveASaveAndLoad) {
    ASSERT_EQ(Eval("Logic.AddGoodTraderOffer(" + P + ", 4, Goods.G_Gold, 0, Goods.G_Wood, 5, 0, 2, 0, 0)"), "0");
    ASSERT_EQ(Eval("Logic.AddMercenaryTraderOffer(" + P + ", -1, Goods.G_Gold, 0, Entities.U_MilitarySword, 3, 0, 0)"),
              "65536");
    Run("Logic.ModifyTraderOffer(" + P + ", 0, 3, Goods.G_Gold, 7, 8)");
    // Set by hand, so that the save has a purchase count other than zero to carry.
    Merchant<EGL::CBuildingGoodTrader>()->GetOffer(0)->CountTable[4] = 2;
    Turns(10);
    // A copy, because the reload replaces the offer itself. Copying into the base class drops the
    // good, which is checked below against its known value instead.
    const EGL::COffer before = *Merchant<EGL::CBuildingGoodTrader>()->GetOffer(0);
    Reload();
    // The callbacks are defined anew after the load. Opening and closing do nothing here, so that
    // only resets reach the list and its first entry is clear.
    Run("Calls = {}\nfunction GameCallback_NPCReset() table.insert(Calls, 'reset') end\n"
        "function GameCallback_CloseNPCInteraction() end\nfunction GameCallback_NPCInteraction() end");
    EGL::CBuildingMerchantBehavior* merchants = Merchants();
    ASSERT_NE(merchants, nullptr);
    ASSERT_EQ(merchants->GetMerchantCount(), 3u);
    auto* trader = Merchant<EGL::CBuildingGoodTrader>();
    // The cast succeeds only if the offer came back as its own class and not merely as a plain
    // offer.
    auto* goods = dynamic_cast<EGL::CGoodTraderOffer*>(trader->GetOffer(0));
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(trader->MerchantID, 0u);
    EXPECT_EQ(goods->Good, EGL::CGoodAmount(Wood, 5));
    EXPECT_EQ(goods->Amount, before.Amount);
    EXPECT_EQ(goods->AmountLimit, 4);
    EXPECT_EQ(goods->RefreshRate, 2);
    EXPECT_EQ(goods->Timer, before.Timer);
    EXPECT_EQ(goods->CountTable[4], 2);
    // The price of 7 was set for player 8 alone; player 7 keeps the 0 the offer was created with.
    EXPECT_EQ(goods->PriceTable[8].Amounts, (std::vector<EGL::CGoodAmount>{{Gold, 7}}));
    EXPECT_EQ(goods->PriceTable[7].Amounts, (std::vector<EGL::CGoodAmount>{{Gold, 0}}));
    const auto* soldiers = dynamic_cast<EGL::CMercenaryOffer*>(Merchant<EGL::CBuildingMercenaryBehavior>()->GetOffer(0));
    ASSERT_NE(soldiers, nullptr);
    EXPECT_EQ(soldiers->SoldierCount, 3u);
    // The amount of -1 must come back as it was, not raised to 0.
    EXPECT_EQ(soldiers->Amount, -1);
    // The offer ID still reaches the offer.
    EXPECT_EQ(merchants->GetOfferPriceList(65536, 1).Amounts, (std::vector<EGL::CGoodAmount>{{Gold, 0}}));
    Turns(10);
    EXPECT_EQ(Eval("Calls[1]"), "'reset'");
}

TEST_F(MerchantsOnSampleDataTest, ACartLeavesOnlyWithGoodsTakenFromTheSender) {
    EGL::CGoodsCartDispatch& carts = EGL::GetGoodsCartDispatch();
    // Both kinds of cart are added up, so the check does not depend on which of them carries the
    // wood.
    const size_t before = AllOf("U_Marketer").size() + AllOf("U_ResourceMerchant").size();
    // More than the storehouse and the headquarters hold: no cart, nothing
    // taken.
    EXPECT_FALSE(carts.SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Wood, 50), 0));
    EXPECT_EQ(Storage()->GetAvailableAmount(Wood), 10u);
    EXPECT_EQ(AllOf("U_Marketer").size() + AllOf("U_ResourceMerchant").size(), before);
    EXPECT_TRUE(carts.SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Wood, 4), 0));
    EXPECT_EQ(Storage()->GetAvailableAmount(Wood), 6u);
    EXPECT_EQ(AllOf("U_Marketer").size() + AllOf("U_ResourceMerchant").size(), before + 1);
    // Gold with its knight's share comes out of the headquarters.
    const size_t goldCarts = AllOf("U_GoldCart").size();
    EXPECT_TRUE(carts.SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Gold, 30), 10));
    // 100 less 30 leaves 70: the knight's share of 10 is part of the 30 and is not taken on top.
    EXPECT_EQ(Treasury()->GetAvailableAmount(Gold), 70u);
    EXPECT_EQ(AllOf("U_GoldCart").size(), goldCarts + 1);
    // This function returns the cart's entity ID, with 0 for no cart.
    EXPECT_EQ(EGL::SendGoodsCart(1, 2, EGL::CGoodAmount(Wood, 0)), 0u) << "an empty cart does not leave";
    EXPECT_EQ(EGL::SendGoodsCart(1, 9, EGL::CGoodAmount(Wood, 1)), 0u) << "nor one to nobody";

    // A cart hears of its journey in one order.
    const uint32_t cart = Make("U_Marketer", 4000, 4000, 2);
    // Records the listed events as they reach the cart. It is added before the journey is told,
    // since events sent earlier would be missed.
    auto* recorder = new CEventRecorder({0x2003A, 0x20036, 0x2003F, 0x20107, 0x200F8, 0x2011E});
    Entity(cart)->AddBehavior(recorder);
    const int32_t extra = 10;
    EGL::TellCartOfJourney(*Entity(cart), 1, 2, EGL::CGoodAmount(Gold, 30), &extra, true);
    // The whole sequence is compared as one string, so a missing, repeated or swapped event fails.
    // The extra amount of 10 shows up in event 200f8.
    EXPECT_EQ(recorder->Joined(),
              "2003a:" + std::to_string(Gold) + ",30 20036:2 2003f:1 20107:2 200f8:10 2011e");
}

TEST_F(MerchantsOnSampleDataTest, GoldFromAPlayerWithoutHeadquartersLeavesTheStorehouse) {
    const uint32_t keep = Make("B_StoreHouse", 8000, 8000, 3);
    ASSERT_NE(keep, 0u);
    const uint32_t cart = EGL::SendGoodsCart(3, 1, EGL::CGoodAmount(Gold, 5));
    ASSERT_NE(cart, 0u);
    EXPECT_EQ(Entity(cart)->EntityType, TypeOf("U_GoldCart"));
    // The cart belongs to the receiver, player 1, and not to player 3 who sends it.
    EXPECT_EQ(Entity(cart)->PlayerID, 1);
    // Shows where the cart started: player 1's castle is about 8,500 away, far outside this limit.
    EXPECT_LT((Entity(cart)->Position - Entity(keep)->Position).GetLength(), 1000.0f);
}

TEST_F(MerchantsOnSampleDataTest, ATraderKeepsTheBuildingItFirstFound) {
    // Reads the result straight after HandleEvent, so the behaviour has to answer within the call.
    const auto ask = [](uint32_t trader) {
        EGL::CEventGetValueInt query(EGL::CSettlerMerchantBehavior::kQueryBuilding);
        Entity(trader)->HandleEvent(query);
        return query.Result;
    };
    const uint32_t lone = Make("U_Marketer", 4000, 4000, 2);
    const uint32_t linked = Make("U_Marketer", 4200, 4000, 2);
    ASSERT_NE(Entity(lone)->GetBehavior<EGL::CSettlerMerchantBehavior>(), nullptr);
    // Linked before it is first asked, while the other trader is asked first and linked
    // afterwards. That order is the whole difference between the two.
    Entity(linked)->AttachEntity(EGL::ATTACHMENT_MERCHANT_TRADER, Post, 0, 0);
    EXPECT_EQ(ask(lone), 0);
    Entity(lone)->AttachEntity(EGL::ATTACHMENT_MERCHANT_TRADER, Post, 0, 0);
    EXPECT_EQ(ask(lone), 0) << "the first answer stays";
    EXPECT_EQ(ask(linked), static_cast<int32_t>(Post));
    // The building's trader goes with the building.
    Merchants()->TraderEntityID = static_cast<int32_t>(linked);
    Entity(Post)->Delete(false);
    Turns(1);
    EXPECT_EQ(Entity(linked), nullptr);
    EXPECT_NE(Entity(lone), nullptr);
}

}  // namespace
}  // namespace GGlue::SampleData
