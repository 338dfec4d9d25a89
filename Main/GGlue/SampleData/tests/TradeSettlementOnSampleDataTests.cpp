// Two small settlements that trade over a few thousand turns: player 1's
// trade post barters wood for player 2's stone once a month, and player 1
// buys wood from player 2's merchant whenever it has some.  The goods and the
// gold arrive by carts, no cart is left on the road once the buying stops,
// and a save and load halfway resumes the same as an unbroken run.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Civil/BuildingMerchantBehavior.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/TradePostBehavior.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

class TradeSettlementOnSampleDataTest : public CSampleLogicWorld {
protected:
    static uint32_t GoodOf(const char* name) {
        const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
        return goods != nullptr ? goods->GetIDByName(name) : 0;
    }
    static uint32_t Amount(uint32_t building, uint32_t good) {
        return EGL::GetOutStockBehavior(*Entity(building))->GetAvailableAmount(good);
    }
    static void Add(uint32_t building, uint32_t good, uint32_t amount) {
        EGL::GetOutStockBehavior(*Entity(building))->AddGood(EGL::CGoodAmount(good, amount), true, true, false);
    }
    static size_t CartsOnTheRoad() {
        return AllOf("U_ResourceMerchant").size() + AllOf("U_Marketer").size() + AllOf("U_GoldCart").size();
    }
    // Rounds of ten seconds; player 1 buys at the merchant before each.
    void Trade(int32_t rounds) {
        for (int32_t i = 0; i < rounds; ++i) {
            Entity(Merchant)->GetBehavior<EGL::CBuildingMerchantBehavior>()->BuyOfferByID(0, 1);
            Turns(100);
        }
    }

    uint32_t Wood = 0;
    uint32_t Stone = 0;
    uint32_t Gold = 0;
    uint32_t Castles[3] = {};
    uint32_t Stores[3] = {};
    uint32_t Merchant = 0;
};

TEST_F(TradeSettlementOnSampleDataTest, GoodsFlowNoCartStallsAndASaveAndLoadResumesTheSame) {
    Wood = GoodOf("G_Wood");
    Stone = GoodOf("G_Stone");
    Gold = GoodOf("G_Gold");
    for (int32_t player : {1, 2}) {
        const float x = player == 1 ? 1500.0f : 6500.0f;
        Castles[player] = Make("B_Castle", x, 2500, player);
        Stores[player] = Make("B_StoreHouse", x, 6000, player);
        ASSERT_NE(Castles[player], 0u);
        ASSERT_NE(Stores[player], 0u);
        Add(Castles[player], Gold, 500);
        // Within the storehouses' room, so that nothing that comes is cut.
        Add(Stores[player], Wood, player == 1 ? 10 : 0);
        Add(Stores[player], Stone, player == 1 ? 0 : 15);
    }
    const uint32_t post = Make("B_TradePost", 3000, 4500, 1);
    Merchant = Make("B_TradePost", 5000, 4500, 2);
    ASSERT_NE(post, 0u);
    ASSERT_NE(Merchant, 0u);
    auto* trade = Entity(post)->GetBehavior<EGL::CTradePostBehavior>();
    ASSERT_TRUE(trade->SetTradeDefinition(0, {Wood, 2, Stone, 3}));
    trade->SetActiveTradeSlot(0);
    trade->SetTradePartnerPlayerID(2);
    trade->SetActiveFlag(true);
    auto offer = std::make_unique<EGL::CGoodTraderOffer>();
    offer->Good = EGL::CGoodAmount(Wood, 1);
    offer->GoodTraderTypeDelivery = TypeOf("U_ResourceMerchant");
    offer->GoodTraderTypeMarketer = TypeOf("U_Marketer");
    offer->SetPriceForAll(EGL::CGoodAmount(Gold, 10));
    offer->Amount = 1;
    offer->AmountLimit = 1;
    offer->RefreshRate = 60;
    ASSERT_EQ(Entity(Merchant)->GetBehavior<EGL::CBuildingGoodTrader>()->AddOffer(offer.release(), -1), 0);
    Turns(20);
    const std::string start = WriteSnapshot("trade-start");
    ASSERT_FALSE(start.empty());

    Trade(30);
    const std::string straight = WriteSnapshot("trade-straight");
    Restore(start);
    Trade(15);
    Reload();
    Trade(15);
    const std::string resumed = WriteSnapshot("trade-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});

    // Without new purchases every cart reaches its goal.
    for (int32_t turn = 0; turn < 3000 && CartsOnTheRoad() != 0; turn += 100) Turns(100);
    EXPECT_EQ(CartsOnTheRoad(), 0u);
    // The monthly barter ran: stone came to player 1, wood went to player 2.
    EXPECT_GE(Amount(Stores[1], Stone), 6u);
    EXPECT_EQ(Amount(Stores[1], Stone) % 3, 0u);
    const uint32_t trades = Amount(Stores[1], Stone) / 3;
    EXPECT_EQ(Amount(Stores[2], Stone), 15u - 3 * trades);
    // The merchant's sales: each paid 10 gold that reached player 2 and
    // brought one wood to player 1.
    const uint32_t paid = 500 - Amount(Castles[1], Gold);
    EXPECT_GE(paid, 40u);
    EXPECT_EQ(paid % 10, 0u);
    EXPECT_EQ(Amount(Castles[2], Gold), 500 + paid);
    EXPECT_EQ(Amount(Stores[1], Wood), 10 - 2 * trades + paid / 10);
    EXPECT_EQ(Amount(Stores[2], Wood), 2 * trades);
}

}  // namespace
}  // namespace GGlue::SampleData
