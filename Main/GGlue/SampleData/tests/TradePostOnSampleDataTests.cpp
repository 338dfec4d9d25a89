// The sample trade post on the running logic with the add-on's data: the
// check names the first reason a deal cannot be made, a made deal moves
// both sides' goods out of their storehouses into goods carts once a month,
// the trade knight raises what its player gives, and the post's deals
// survive a save and load.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Civil/TradePostBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

// Tests a trade post of player 1 on the running sample logic. The fixture builds the post and
// looks up the good IDs, then the tests store deals in the post's slots, choose the active slot
// and the partner, and compare the check's answer after each step. Storehouses are added step by
// step, so that one missing condition after another can be seen. Entities are held by ID and
// looked up at each use, while a behavior pointer has to be fetched again after a load.
class TradePostOnSampleDataTest : public CSampleLogicWorld {
protected:
    bool WithAddOn() const override { return true; }
    void SetUp() override {
        // The base has to start the logic before an entity can be made or a good looked up. A
        // failed ASSERT in here keeps the test body from running.
        CSampleLogicWorld::SetUp();
        Post = Make("B_TradePost", 6000, 6000, 1);
        ASSERT_NE(Post, 0u);
        Goods.Wood = GoodOf("G_Wood");
        Goods.Stone = GoodOf("G_Stone");
        Goods.Gold = GoodOf("G_Gold");
        ASSERT_NE(Goods.Stone, 0u);
    }
    static uint32_t GoodOf(const char* name);
    EGL::CTradePostBehavior* TradePost() { return Entity(Post)->GetBehavior<EGL::CTradePostBehavior>(); }
    // The post's code, with the player and good it names as "code/player/good".
    std::string Check() {
        // Both start at 0, so a reason that names neither player nor good reads like "1/0/0".
        int32_t player = 0;
        uint32_t good = 0;
        const int32_t code = TradePost()->CheckTrade(player, good);
        return std::to_string(code) + "/" + std::to_string(player) + "/" + std::to_string(good);
    }
    // A storehouse for the player with the goods in its out-stock.
    uint32_t StoreHouse(int32_t player, float x, std::initializer_list<EGL::CGoodAmount> goods) {
        // A result of 0 means that the building could not be made or has no out-stock. An empty
        // list leaves the new storehouse without added goods.
        const uint32_t keep = Make("B_StoreHouse", x, 2000, player);
        EGL::CStockBehavior* stock = keep != 0 ? EGL::GetOutStockBehavior(*Entity(keep)) : nullptr;
        if (stock == nullptr) return 0;
        for (const EGL::CGoodAmount& good : goods) stock->AddGood(good, true, false, false);
        return keep;
    }
    // The building must exist and have an out-stock, as neither is checked here.
    static uint32_t Amount(uint32_t keep, uint32_t good) {
        return EGL::GetOutStockBehavior(*Entity(keep))->GetAvailableAmount(good);
    }

    struct {
        uint32_t Wood = 0;
        uint32_t Stone = 0;
        uint32_t Gold = 0;
    } Goods;
    uint32_t Post = 0;
};

uint32_t TradePostOnSampleDataTest::GoodOf(const char* name) {
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey);
    return goods != nullptr ? goods->GetIDByName(name) : 0;
}

TEST_F(TradePostOnSampleDataTest, DealsAreRefusedWithGoldTheSameGoodOrNothing) {
    EGL::CTradePostBehavior* post = TradePost();
    ASSERT_NE(post, nullptr);
    const uint32_t w = Goods.Wood;
    const uint32_t s = Goods.Stone;
    // Slots 0 to 3 can hold a deal, 4 and -1 are out of range. The deals refused for their content
    // all aim at the valid slot 1, so only the goods or amounts can be the cause: gold on either
    // side, wood for wood, an amount of 0 or an unknown good.
    const struct {
        int32_t Slot;
        EGL::STradeDefinition Deal;
        bool Stored;
    } cases[] = {
        {0, {w, 10, s, 5}, true},          {3, {s, 1, w, 1}, true},           {4, {w, 10, s, 5}, false},
        {-1, {w, 10, s, 5}, false},        {1, {Goods.Gold, 10, s, 5}, false}, {1, {w, 10, Goods.Gold, 5}, false},
        {1, {w, 10, w, 5}, false},         {1, {w, 0, s, 5}, false},          {1, {w, 10, s, 0}, false},
        {1, {99999, 10, s, 5}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(post->SetTradeDefinition(c.Slot, c.Deal), c.Stored) << c.Slot << " " << c.Deal.GivenGood;
    }
    EGL::STradeDefinition stored;
    // Slot 1 saw only refused deals, so it must still be empty.
    EXPECT_FALSE(post->GetTradeDefinition(1, stored));
    ASSERT_TRUE(post->GetTradeDefinition(0, stored));
    EXPECT_EQ(stored.GivenAmount, 10u);
    // A slot that is out of range or not set counts as none.
    for (int32_t slot : {-1, 1, 4, 7}) {
        post->SetActiveTradeSlot(slot);
        EXPECT_EQ(post->GetActiveTradeSlot(), -1) << slot;
    }
}

TEST_F(TradePostOnSampleDataTest, TheCheckNamesTheFirstReasonAndATradeBlocksTheMonth) {
    EGL::CTradePostBehavior* post = TradePost();
    const std::string wood = std::to_string(Goods.Wood);
    const std::string stone = std::to_string(Goods.Stone);
    // Player 1 gives the first pair and gets the second: 10 wood go out for 5 stone.
    ASSERT_TRUE(post->SetTradeDefinition(2, {Goods.Wood, 10, Goods.Stone, 5}));
    EXPECT_EQ(Check(), "1/0/0");
    post->SetActiveFlag(true);
    EXPECT_EQ(Check(), "2/0/0");
    post->SetActiveTradeSlot(2);
    // No partner is set yet, which shows as player -1.
    EXPECT_EQ(Check(), "6/-1/0");
    post->SetTradePartnerPlayerID(1);
    EXPECT_EQ(Check(), "5/1/0");
    post->SetTradePartnerPlayerID(2);
    // Neither side has a storehouse yet and the partner is named first; once it has one, the same
    // code names player 1.
    EXPECT_EQ(Check(), "7/2/0");
    const uint32_t theirs = StoreHouse(2, 8000, {});
    EXPECT_EQ(Check(), "7/1/0");
    const uint32_t ours = StoreHouse(1, 3000, {{Goods.Wood, 5}});
    // Both sides are short here, with 5 of 10 wood and no stone, and the partner's lack is the one
    // reported.
    EXPECT_EQ(Check(), "8/2/" + stone) << "the partner has no stone entry";
    // With this flag the partner needs no stone in stock, so player 1's lack of wood comes to
    // light; 5 + 10 = 15 wood then clears the check.
    post->SetTradePartnerGenerateGoodsFlag(true);
    EXPECT_EQ(Check(), "8/1/" + wood) << "only 5 wood";
    EGL::GetOutStockBehavior(*Entity(ours))->AddGood(EGL::CGoodAmount(Goods.Wood, 10), true, false, false);
    ASSERT_EQ(Check(), "0/0/0");
    post->SetTradePartnerGenerateGoodsFlag(false);
    EGL::GetOutStockBehavior(*Entity(theirs))->AddGood(EGL::CGoodAmount(Goods.Stone, 3), true, false, false);
    EXPECT_EQ(Check(), "8/2/" + stone) << "only 3 stone";
    EGL::GetOutStockBehavior(*Entity(theirs))->AddGood(EGL::CGoodAmount(Goods.Stone, 3), true, false, false);
    ASSERT_EQ(Check(), "0/0/0");

    // Both cart types are counted together, so it does not matter which of them carries which
    // good.
    const auto carts = [] { return AllOf("U_Marketer").size() + AllOf("U_ResourceMerchant").size(); };
    const size_t before = carts();
    post->ExecuteTrade();
    EXPECT_EQ(carts(), before + 2) << "one cart each way";
    // 15 - 10 wood and 6 - 5 stone are left.
    EXPECT_EQ(Amount(ours, Goods.Wood), 5u);
    EXPECT_EQ(Amount(theirs, Goods.Stone), 1u);
    EXPECT_EQ(post->LastMonthTraded, EGL::CTradePostBehavior::GetCurrentMonth());
    // The 5 wood and 1 stone left would be too little as well, yet code 3 is given: the month is
    // checked before the stock.
    EXPECT_EQ(Check(), "3/2/0");
    post->ExecuteTrade();
    EXPECT_EQ(Amount(ours, Goods.Wood), 5u) << "one trade a month";

    // The deals and the month survive a save and load.
    Reload();
    // A pointer from before the load must not be used after it, so the post is looked up again by
    // its ID.
    post = TradePost();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(Check(), "3/2/0");
    EGL::STradeDefinition stored;
    ASSERT_TRUE(post->GetTradeDefinition(2, stored));
    EXPECT_EQ(stored.GotGood, Goods.Stone);
    EXPECT_EQ(stored.GotAmount, 5u);
    EXPECT_TRUE(post->GetActiveFlag());
}

TEST_F(TradePostOnSampleDataTest, TheTradeKnightGivesMoreAtLeastOne) {
    EGL::CLogicConstantsEx1* addOn = EGL::GetLogicConstantsEx1();
    ASSERT_NE(addOn, nullptr);
    // The constants are reached through a global function and are not the test's own, so the old
    // type is put back at the end.
    const uint32_t previous = addOn->KnightEntityType;
    addOn->KnightEntityType = TypeOf("H_Knight_Trading");
    const uint32_t knight = Make("H_Knight_Trading", 3000, 3000, 1);
    ASSERT_NE(knight, 0u);
    auto* players = dynamic_cast<EGL::CPlayerManager*>(Logic().GetPlayerManager());
    ASSERT_NE(players, nullptr);
    players->GetStatusOfPlayer(1)->SetPrimaryKnightID(static_cast<int32_t>(knight));
    EGL::CTradePostBehavior* post = TradePost();
    // The knight adds three tenths and the fraction is dropped: 10 becomes 13 and 100 becomes 130,
    // while 3 gives 3.9 and stays 3, and 1 gives 1.3 and stays 1.
    const struct {
        uint32_t Gives;
        uint32_t Adjusted;
    } cases[] = {{1, 1}, {10, 13}, {3, 3}, {100, 130}};
    for (const auto& c : cases) {
        ASSERT_TRUE(post->SetTradeDefinition(0, {Goods.Wood, c.Gives, Goods.Stone, 5}));
        EGL::STradeDefinition deal;
        ASSERT_TRUE(post->GetPlayerSpecificTradeDefinition(0, 1, deal));
        EXPECT_EQ(deal.GivenAmount, c.Adjusted) << c.Gives;
        // The stored deal itself is not raised: the same slot read for player 2 still gives the
        // amount as it was set.
        ASSERT_TRUE(post->GetPlayerSpecificTradeDefinition(0, 2, deal));
        EXPECT_EQ(deal.GivenAmount, c.Gives) << "player 2 has no knight";
    }
    addOn->KnightEntityType = previous;
}

}  // namespace
}  // namespace GGlue::SampleData
