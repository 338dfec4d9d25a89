// The storehouse's trade gatherer on the running logic over the sample
// data: player 3 sells wood its woodcutters hold to player 2, whose
// storehouse keeps no wood (so the goods must be gathered) and whose
// castle pays in gold.  The gatherer reserves the wood, takes it, and sends
// it with the buyer paying (raised by player 3's trade knight); a gathering
// that cannot be completed is reported to the map script once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Civil/ResourceMerchantBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Civil/TradeGathererBehavior.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Long enough for the walk to the woodcutters and home.
constexpr int32_t kGathererWalkTurns = 600;
// The seller: a player of the sample map without a settlement of its own,
// so that no worker moves its wood.
constexpr int32_t kSeller = 3;

class TradeGathererOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        Gold = std::stoul(Eval("Goods.G_Gold"));
        Wood = std::stoul(Eval("Goods.G_Wood"));
        Store = Make("B_StoreHouse", 2000, 5000, kSeller);
        ASSERT_NE(Store, 0u);
        for (const auto& [x, y] : {std::pair{4000.0f, 2000.0f}, {4000.0f, 3500.0f}, {5500.0f, 2000.0f}, {5500.0f, 3500.0f}}) {
            const uint32_t woodcutter = Make("B_Woodcutter", x, y, kSeller);
            ASSERT_NE(woodcutter, 0u);
            Woodcutters.push_back(woodcutter);
        }
        SendWorkersAway();
        BuyerCastle = Make("B_Castle", 8000, 8000, 2);
        ASSERT_NE(BuyerCastle, 0u);
        BuyerStore = Make("B_StoreHouse", 8000, 5000, 2);
        ASSERT_NE(BuyerStore, 0u);
        Marketplace = Make("B_Marketplace", 6000, 8000, 2);
        ASSERT_NE(Marketplace, 0u);
        Run("Failed = {}\n"
            "function GameCallback_TradeGatheringFailed(p, id, g) table.insert(Failed, p .. ':' .. g) end\n");
    }

    // The woodcutters' own workers would carry their wood off.
    static void SendWorkersAway() {
        for (const uint32_t worker : AllOf("U_Woodcutter")) {
            if (Entity(worker)->PlayerID == kSeller) Entity(worker)->Delete(false);
        }
    }
    void Walk(int32_t turns) {
        for (int32_t turn = 0; turn < turns; ++turn) {
            SendWorkersAway();
            Turns(1);
        }
    }
    static EGL::CStockBehavior* Stock(uint32_t building) { return EGL::GetOutStockBehavior(*Entity(building)); }
    // The seller's trade knight (trade parameter 1.5) comes or goes.
    void SetKnight(bool on) {
        if (Entity(Knight) != nullptr && !on) {
            Entity(Knight)->Delete(false);
            Turns(1);
        }
        if (Entity(Knight) != nullptr || !on) return;
        Knight = Make("H_Knight_Trading", 3000, 7000, kSeller);
        ASSERT_NE(Knight, 0u);
        Run("Logic.SetPrimaryKnightID(" + std::to_string(kSeller) + ", " + std::to_string(Knight) + ")");
    }
    // Each woodcutter holds the amount of wood (3 at most).
    void FillWoodcutters(uint32_t each) {
        for (const uint32_t woodcutter : Woodcutters) {
            EGL::CStockBehavior* stock = Stock(woodcutter);
            stock->RemoveGood(EGL::CGoodAmount(Wood, stock->GetAvailableAmount(Wood)), true);
            if (each != 0) ASSERT_TRUE(stock->AddGood(EGL::CGoodAmount(Wood, each), true, true, false));
        }
    }
    uint32_t WoodLeft(int32_t rank = EGL::CStockBehavior::kHighestRank) const {
        uint32_t sum = 0;
        for (const uint32_t woodcutter : Woodcutters) sum += Stock(woodcutter)->GetAvailableAmountAtRank(rank, Wood);
        return sum;
    }
    // The one cart of the type that is not among those before; null when
    // there is none.
    static EGL::CEntity* NewCart(const char* type, const std::vector<uint32_t>& before) {
        EGL::CEntity* found = nullptr;
        for (const uint32_t id : AllOf(type)) {
            if (std::find(before.begin(), before.end(), id) != before.end()) continue;
            if (found != nullptr) return nullptr;
            found = Entity(id);
        }
        return found;
    }
    static EGL::CResourceMerchantBehavior* Load(EGL::CEntity* cart) {
        return cart != nullptr ? cart->GetBehavior<EGL::CResourceMerchantBehavior>() : nullptr;
    }
    // A gatherer of the seller at the position, linked to the storehouse as
    // the storehouse links the ones it sends.
    EGL::CTradeGathererBehavior* Gatherer(uint32_t& id, float x, float y) {
        id = Make("U_TradeGatherer", x, y, kSeller);
        EGL::CEntity* entity = Entity(id);
        if (entity == nullptr) return nullptr;
        entity->AttachEntity(EGL::ATTACHMENT_TRADE_GATHERER, Store, 0, 0);
        return entity->GetBehavior<EGL::CTradeGathererBehavior>();
    }

    uint32_t Gold = 0;
    uint32_t Wood = 0;
    uint32_t Store = 0;
    uint32_t BuyerCastle = 0;
    uint32_t BuyerStore = 0;
    uint32_t Marketplace = 0;
    uint32_t Knight = 0;
    std::vector<uint32_t> Woodcutters;
};

TEST_F(TradeGathererOnSampleDataTest, AGatheringSendsTheGoodsAndTheBuyerPays) {
    struct SCase {
        const char* Name;
        bool Knight;
        float PricePerGood;
        uint32_t WoodEach;  // in each of the four woodcutters
        bool Sent;          // the wood went to the buyer
        uint32_t GoldPaid;
        int32_t ExtraGold;
        uint32_t WoodLeft;
    };
    // 10 wood are sold.
    const SCase cases[] = {
        {"the knight's 1.5 raises 20 gold by 10", true, 2.0f, 3, true, 30, 10, 2},
        {"without a knight the price is paid", false, 2.0f, 3, true, 20, 0, 2},
        {"less than one gold pays nothing", false, 0.05f, 3, true, 0, 0, 2},
        {"the knight's share of a small price", true, 0.25f, 3, true, 3, 1, 2},
        {"too little wood fails", true, 2.0f, 2, false, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetKnight(c.Knight);
        FillWoodcutters(c.WoodEach);
        EGL::CStockBehavior* treasury = Stock(BuyerCastle);
        treasury->RemoveGood(EGL::CGoodAmount(Gold, treasury->GetAvailableAmount(Gold)), true);
        ASSERT_TRUE(treasury->AddGood(EGL::CGoodAmount(Gold, 100), true, false, false));
        Run("Failed = {}");
        const std::vector<uint32_t> marketers = AllOf("U_Marketer");
        const std::vector<uint32_t> goldCarts = AllOf("U_GoldCart");

        uint32_t id = 0;
        EGL::CTradeGathererBehavior* gatherer = Gatherer(id, 3000, 2500);
        ASSERT_NE(gatherer, nullptr);
        ASSERT_TRUE(gatherer->StartGathering(2, c.PricePerGood, Wood, 10));
        gatherer->Continue();
        // Everything it plans to take is reserved against other takers.
        EXPECT_EQ(WoodLeft(EGL::CTradeGathererBehavior::kReservationRank - 1), c.WoodEach * 4 - std::min(c.WoodEach * 4, 10u));
        EXPECT_GT(gatherer->TargetBuildingId, 0);
        for (int visit = 0; visit < 4 && gatherer->TargetBuildingId > 0; ++visit) gatherer->BuildingReached();
        // Nothing stays reserved once it heads home.
        EXPECT_EQ(WoodLeft(EGL::CTradeGathererBehavior::kReservationRank - 1), WoodLeft());
        EXPECT_TRUE(gatherer->Targets.empty());
        gatherer->SendTradingGoods();

        EXPECT_EQ(WoodLeft(), c.WoodLeft);
        EXPECT_EQ(gatherer->GatheringSucceeded, c.Sent);
        EGL::CEntity* goods = NewCart("U_Marketer", marketers);
        ASSERT_EQ(Load(goods) != nullptr, c.Sent);
        if (goods != nullptr) {
            EXPECT_EQ(Load(goods)->GoodAmount, EGL::CGoodAmount(Wood, 10));
            EXPECT_EQ(goods->PlayerID, 2);
        }
        EGL::CEntity* gold = NewCart("U_GoldCart", goldCarts);
        ASSERT_EQ(Load(gold) != nullptr, c.GoldPaid != 0);
        if (gold != nullptr) {
            EXPECT_EQ(Load(gold)->GoodAmount, EGL::CGoodAmount(Gold, c.GoldPaid));
            EXPECT_EQ(Load(gold)->AdditionalGoldAmount, c.ExtraGold);
            EXPECT_EQ(gold->PlayerID, kSeller);
        }
        EXPECT_EQ(treasury->GetAvailableAmount(Gold), 100u - c.GoldPaid) << "the buyer pays what the cart carries";
        // The failure is told once, also when the gatherer then goes.
        Entity(id)->Delete(false);
        Turns(1);
        EXPECT_EQ(Eval("#Failed"), c.Sent ? "0" : "1");
        if (!c.Sent) EXPECT_EQ(Eval("Failed[1]"), "'" + std::to_string(kSeller) + ":" + std::to_string(Wood) + "'");
    }
}

TEST_F(TradeGathererOnSampleDataTest, ABuildingFartherThan5000WhenReachedGivesNothingAndFreesEveryReservation) {
    FillWoodcutters(3);
    uint32_t id = 0;
    EGL::CTradeGathererBehavior* gatherer = Gatherer(id, 3000, 9200);
    ASSERT_NE(gatherer, nullptr);
    ASSERT_TRUE(gatherer->StartGathering(2, 2.0f, Wood, 10));
    gatherer->Continue();
    ASSERT_GT(gatherer->TargetBuildingId, 0);
    EXPECT_EQ(WoodLeft(EGL::CTradeGathererBehavior::kReservationRank - 1), 2u);
    EXPECT_EQ(gatherer->TakeGoods(), 0);
    EXPECT_EQ(WoodLeft(), 12u);
    EXPECT_EQ(WoodLeft(EGL::CTradeGathererBehavior::kReservationRank - 1), 12u);
    EXPECT_TRUE(gatherer->Targets.empty());
    EXPECT_EQ(gatherer->NumberOfGoodsToBeGathered, 10);
}

TEST_F(TradeGathererOnSampleDataTest, AGatheringWithoutAnyWoodFailsAtHome) {
    FillWoodcutters(0);
    uint32_t id = 0;
    EGL::CTradeGathererBehavior* gatherer = Gatherer(id, 3000, 2500);
    ASSERT_NE(gatherer, nullptr);
    ASSERT_TRUE(gatherer->StartGathering(2, 2.0f, Wood, 10));
    gatherer->Continue();
    EXPECT_TRUE(gatherer->Targets.empty());
    EXPECT_EQ(Eval("#Failed"), "0") << "nothing is told before it is home";
    gatherer->SendTradingGoods();
    EXPECT_EQ(Eval("#Failed"), "1");
    EXPECT_FALSE(gatherer->GatheringSucceeded);
}

TEST_F(TradeGathererOnSampleDataTest, ABuyerWhoStoresTheGoodOrHasNoMarketplaceNeedsNoGatherer) {
    uint32_t id = 0;
    EGL::CTradeGathererBehavior* gatherer = Gatherer(id, 3000, 2500);
    ASSERT_NE(gatherer, nullptr);
    // The buyer keeps wood in its storehouse: the goods can go at once.
    ASSERT_TRUE(Stock(BuyerStore)->AddGood(EGL::CGoodAmount(Wood, 1), true, false, false));
    EXPECT_FALSE(gatherer->StartGathering(2, 2.0f, Wood, 10));
    Stock(BuyerStore)->RemoveGoodEntry(Wood);
    ASSERT_TRUE(gatherer->StartGathering(2, 2.0f, Wood, 10));
    // Without a marketplace the buyer takes no gathered goods.
    Entity(Marketplace)->Delete(false);
    Turns(1);
    EXPECT_FALSE(gatherer->StartGathering(2, 2.0f, Wood, 10));
}

TEST_F(TradeGathererOnSampleDataTest, TheStorehousesGathererWalksAndDeliversThroughASaveAndLoad) {
    FillWoodcutters(3);
    SetKnight(true);
    ASSERT_TRUE(Stock(BuyerCastle)->AddGood(EGL::CGoodAmount(Gold, 100), true, false, false));
    const std::vector<uint32_t> marketers = AllOf("U_Marketer");
    EGL::CStoreHouse* store = EGL::CastEntityToStoreHouse(Entity(Store));
    const uint32_t id = store->TradeWithPlayer(2, 2.0f, Wood, 10);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Entity(id)->EntityType, TypeOf("U_TradeGatherer"));
    EXPECT_EQ(store->GetAmountToBeGatheredForPlayer(2), 10u);
    Walk(40);
    const std::string start = WriteSnapshot("gatherer-start");
    Walk(kGathererWalkTurns);
    EXPECT_EQ(Entity(id), nullptr) << "the gatherer went home and sent the wood";
    EXPECT_EQ(WoodLeft(), 2u);
    ASSERT_NE(Load(NewCart("U_Marketer", marketers)), nullptr);
    EXPECT_EQ(Load(NewCart("U_Marketer", marketers))->GoodAmount, EGL::CGoodAmount(Wood, 10));
    EXPECT_EQ(Stock(BuyerCastle)->GetAvailableAmount(Gold), 70u);
    EXPECT_EQ(Eval("#Failed"), "0");
    const std::string straight = WriteSnapshot("gatherer-straight");
    Restore(start);
    ASSERT_NE(Entity(id), nullptr);
    Walk(kGathererWalkTurns);
    const std::string resumed = WriteSnapshot("gatherer-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});
}

}  // namespace
}  // namespace GGlue::SampleData
