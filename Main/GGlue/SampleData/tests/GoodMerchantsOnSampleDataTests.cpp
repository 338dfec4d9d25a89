// The sample good merchant cart on the running logic: hired for player 1 it
// drives to the marketplace, takes a market slot, unloads into it, stays
// its time while the slot is bought from, takes back what is left and
// drives home; an emptied slot, a load of nothing, a full marketplace, a
// missing marketplace, a defence, a capture and a return to the owner each
// take their own course.  A market served by merchants over a few thousand
// turns resumes the same after a save and load.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <memory>

#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Civil/BuildingMerchants.h"
#include "EGameLogic/Civil/Offer.h"
#include "EGameLogic/Civil/GoodMerchantBehavior.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskList.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CGoodMerchantBehavior;

EGL::CStaticGoodTypeID s_MerchantWood("G_Wood");
EGL::CStaticTaskListID s_MerchantLeave("TL_GOOD_MERCHANT_LEAVE");
EGL::CStaticTaskListID s_MerchantWait("TL_GOOD_MERCHANT_WAIT_FOR_SLOT");
EGL::CStaticTaskListID s_MerchantDefended("TL_GOOD_MERCHANT_DEFENDED");
EGL::CStaticTaskListID s_MerchantNoMarketplace("TL_GOOD_MERCHANT_DELIVER_NO_MARKETPLACE");

constexpr float kMerchantSpawnX = 1500.0f;
constexpr float kMerchantSpawnY = 4000.0f;

class GoodMerchantsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        Wood = s_MerchantWood.GetID();
        Run("Calls = {}\n"
            "function GameCallback_Feedback_GoodCartArrived(p, n, g, c) table.insert(Calls, 'arrived ' .. p .. ' ' .. n .. ' ' .. c) end\n"
            "function GameCallback_CartFreed(o, p, n, q) table.insert(Calls, 'freed ' .. o .. ' ' .. p .. ' ' .. n .. ' ' .. q) end\n");
    }
    void MakeMarketplace(int32_t player = 1) {
        m_Marketplace = Make("B_Marketplace", 5000.0f, 4000.0f, player);
        ASSERT_NE(Marketplace(), nullptr);
        // Its market slots stand a few turns later.
        ASSERT_TRUE(RunUntil([&] { return Marketplace()->GetMarketSlotPosition(2).X != 0.0f; }, 20));
    }
    EGL::CMarketplace* Marketplace() { return EntityAs<EGL::CMarketplace>(m_Marketplace); }
    // A cart of the player hired as the trade code hires it: its load, the
    // player it delivers to (also its owner) and the player it comes from.
    uint32_t Hire(uint32_t amount, int32_t player = 1, int32_t home = 2) {
        const uint32_t id = Make("U_GoodMerchantCart", kMerchantSpawnX, kMerchantSpawnY, player);
        EXPECT_NE(Merchant(id), nullptr);
        if (Merchant(id) == nullptr) return 0;
        Run("Logic.HireMerchant(" + std::to_string(id) + ", " + std::to_string(player) + ", " + std::to_string(Wood) +
            ", " + std::to_string(amount) + ", " + std::to_string(home) + ", true)");
        return id;
    }
    static CGoodMerchantBehavior* Merchant(uint32_t id) {
        return BehaviorOf<CGoodMerchantBehavior>(id);
    }
    static uint32_t ListOf(uint32_t id) {
        const EGL::CTaskList* list = Entity(id) != nullptr ? Entity(id)->GetCurrentTaskList() : nullptr;
        return list != nullptr ? list->GetNumber() : 0;
    }
    static EGL::CStockBehavior* SlotStock(uint32_t slot) {
        return BehaviorOf<EGL::CMarketslotBehavior>(slot);
    }
    static bool Leaving(uint32_t id) { return ListOf(id) == s_MerchantLeave.GetID(); }
    bool RunUntil(const std::function<bool()>& done, int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            if (done()) return true;
            Turns(1);
        }
        return done();
    }
    // Runs until the merchant stands in its slot with the shop open.
    bool RunUntilSelling(uint32_t id) {
        return RunUntil([&] { return Merchant(id) != nullptr && Merchant(id)->PerformanceStartTurn > 0; }, 1500);
    }
    static void Send(uint32_t id, uint32_t eventId) {
        Tw::CEvent event(eventId);
        Entity(id)->HandleEvent(event);
    }
    static EGL::CGoodAmount Offered(uint32_t id) {
        EGL::CEventGoodAmount query(CGoodMerchantBehavior::EVENT_LOAD_QUERY);
        Entity(id)->HandleEvent(query);
        return query.GoodAmount;
    }
    static int32_t Guardable(uint32_t id) {
        EGL::CEventGuardableQuery query(CGoodMerchantBehavior::EVENT_GUARDABLE);
        query.Value = -1;
        Entity(id)->HandleEvent(query);
        return query.Value;
    }
    size_t FreeSlots() { return Marketplace()->FreeIndices.size(); }

    uint32_t Wood = 0;
    uint32_t m_Marketplace = 0;
};

// The stay is over only on a turn beyond start + seconds x 10, in 64 bits.
TEST_F(GoodMerchantsOnSampleDataTest, TheStayIsOverOnlyAfterItsLastTurn) {
    struct SCase {
        uint32_t Seconds;
        int32_t Start;
        int32_t Turn;
        bool Over;
    };
    const SCase cases[] = {
        {60, 1000, 1599, false},
        {60, 1000, 1600, false},
        {60, 1000, 1601, true},
        {0, 1000, 1000, false},
        {0, 1000, 1001, true},
        // Ten times the seconds does not fit 32 bits: still far from over.
        {std::numeric_limits<uint32_t>::max(), 1000, std::numeric_limits<int32_t>::max(), false},
        {std::numeric_limits<uint32_t>::max(), -1, std::numeric_limits<int32_t>::max(), false},
    };
    for (const SCase& test : cases) {
        EGL::CGoodMerchantBehaviorProps props;
        props.PerformanceDurationInSeconds = test.Seconds;
        CGoodMerchantBehavior merchant;
        merchant.InitFromProperties(&props);
        EXPECT_EQ(merchant.PerformanceStartTurn, -1);
        merchant.PerformanceStartTurn = test.Start;
        EXPECT_EQ(merchant.IsPerformanceOver(test.Turn), test.Over)
            << test.Seconds << " s from " << test.Start << " at " << test.Turn;
    }
}

// The whole visit: the cart drives to the marketplace, takes a slot, unloads
// into it (reported once), enters it at its entrance and opens its shop;
// it cannot be guarded there and answers the slot's amount.  Buyers take
// two; the every-second tick ends the stay only on the first turn beyond
// its time.  The merchant takes back the four left, the slot's entry of
// the good goes, the slot is free again, and the cart drives off and goes.
TEST_F(GoodMerchantsOnSampleDataTest, AHiredMerchantSellsFromASlotAndLeavesWithTheRest) {
    MakeMarketplace();
    const uint32_t home = Make("B_StoreHouse", 2000.0f, 7000.0f, 2);
    ASSERT_NE(home, 0u);
    const uint32_t cart = Hire(6);
    ASSERT_NE(cart, 0u);
    CGoodMerchantBehavior* merchant = Merchant(cart);
    EXPECT_EQ(merchant->HirerPlayerID, 1);
    EXPECT_EQ(merchant->SendingPlayerID, 2);
    EXPECT_EQ(merchant->OwnerPlayerID, 1);
    EXPECT_EQ(merchant->GoodAmount, EGL::CGoodAmount(Wood, 6));
    EXPECT_EQ(Guardable(cart), 1);
    EXPECT_EQ(Entity(cart)->GetAttachedEntityOfType(EGL::ATTACHMENT_MERCHANT_MARKETPLACE), m_Marketplace);

    ASSERT_TRUE(RunUntilSelling(cart));
    merchant = Merchant(cart);
    const uint32_t slot = merchant->GetMarketSlot();
    ASSERT_NE(slot, 0u);
    ASSERT_NE(SlotStock(slot), nullptr);
    EXPECT_EQ(FreeSlots(), 2u);
    EXPECT_EQ(SlotStock(slot)->GetAvailableAmount(Wood), 6u);
    EXPECT_EQ(merchant->GoodAmount.Amount, 0u);
    EXPECT_EQ(TakeCalls(), "'arrived 1 6 " + std::to_string(cart) + "'");
    EXPECT_TRUE(Entity(cart)->ObservesEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, slot));
    const EGL::C2DVector entrance = EGL::CEntity::CastEntityToBuilding(Entity(slot))->GetEntrancePosition();
    EXPECT_EQ(Entity(cart)->Position.X, entrance.X);
    EXPECT_EQ(Entity(cart)->Position.Y, entrance.Y);
    EXPECT_EQ(Guardable(cart), 0);

    ASSERT_TRUE(SlotStock(slot)->RemoveGood(EGL::CGoodAmount(Wood, 2), false));
    EXPECT_EQ(Offered(cart), EGL::CGoodAmount(Wood, 4));
    EXPECT_FALSE(Leaving(cart));

    // A start on a turn after the first, as the clock needs.
    if (const int32_t early = 610 - static_cast<int32_t>(Logic().GetCurrentTurn()); early > 0) Turns(early);
    ASSERT_FALSE(Leaving(cart));
    merchant = Merchant(cart);
    const int32_t now = static_cast<int32_t>(Logic().GetCurrentTurn());
    merchant->PerformanceStartTurn = now - 600;
    Send(cart, CGoodMerchantBehavior::EVENT_SECOND);
    EXPECT_FALSE(Leaving(cart)) << "the stay's last turn";
    EXPECT_EQ(Merchant(cart)->GetMarketSlot(), slot);
    Merchant(cart)->PerformanceStartTurn = now - 601;
    Send(cart, CGoodMerchantBehavior::EVENT_SECOND);
    EXPECT_TRUE(Leaving(cart));
    merchant = Merchant(cart);
    EXPECT_EQ(merchant->GoodAmount, EGL::CGoodAmount(Wood, 4));
    EXPECT_EQ(merchant->GetMarketSlot(), 0u);
    EXPECT_EQ(SlotStock(slot)->GetIndexOfGoodType(Wood), -1) << "the good's entry is gone";
    EXPECT_EQ(FreeSlots(), 3u);
    EXPECT_EQ(Entity(cart)->GetAttachedEntityOfType(EGL::ATTACHMENT_MERCHANT_MARKETPLACE), 0u);
    EXPECT_FALSE(Entity(cart)->ObservesEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, slot));
    // Further ticks do not start the way home again.
    const int32_t setOff = Entity(cart)->TaskListStart;
    Turns(1);
    Send(cart, CGoodMerchantBehavior::EVENT_SECOND);
    EXPECT_EQ(Entity(cart)->TaskListStart, setOff);
    Turns(10);
    ASSERT_NE(Entity(cart), nullptr);
    EXPECT_GT((Entity(cart)->Position - entrance).GetLength(), 100.0f) << "it drives home";
    EXPECT_TRUE(RunUntil([&] { return Entity(cart) == nullptr; }, 1500)) << "the cart drove home and went";
    EXPECT_EQ(TakeCalls(), "''");
}

// A player without a storehouse who buys wood at another player's trade
// post gets it by the trader's good merchant, who sells it at the buyer's
// marketplace.
TEST_F(GoodMerchantsOnSampleDataTest, WoodBoughtWithoutAStorehouseIsSoldAtTheMarketplace) {
    MakeMarketplace();
    const uint32_t castle = Make("B_Castle", 1500.0f, 2500.0f, 1);
    const uint32_t post = Make("B_TradePost", 8000.0f, 4000.0f, 2);
    ASSERT_NE(castle, 0u);
    ASSERT_NE(post, 0u);
    const uint32_t gold = std::stoul(Eval("Goods.G_Gold"));
    ASSERT_TRUE(EGL::GetOutStockBehavior(*Entity(castle))->AddGood(EGL::CGoodAmount(gold, 100), true, true, false));
    auto offer = std::make_unique<EGL::CGoodTraderOffer>();
    offer->Good = EGL::CGoodAmount(Wood, 5);
    offer->GoodTraderTypeDelivery = TypeOf("U_ResourceMerchant");
    offer->GoodTraderTypeMarketer = TypeOf("U_GoodMerchantCart");
    offer->SetPriceForAll(EGL::CGoodAmount(gold, 10));
    offer->Amount = 1;
    offer->AmountLimit = 1;
    auto* trader = Entity(post)->GetBehavior<EGL::CBuildingGoodTrader>();
    ASSERT_EQ(trader->AddOffer(offer.release(), -1), 0);
    ASSERT_TRUE(trader->BuyOffer(0, 1));
    const std::vector<uint32_t> carts = AllOf("U_GoodMerchantCart");
    ASSERT_EQ(carts.size(), 1u);
    const uint32_t cart = carts[0];
    EXPECT_EQ(Entity(cart)->PlayerID, 1);
    EXPECT_EQ(Merchant(cart)->SendingPlayerID, 2);
    EXPECT_EQ(Merchant(cart)->HirerPlayerID, 1);
    ASSERT_TRUE(RunUntilSelling(cart));
    EXPECT_EQ(SlotStock(Merchant(cart)->GetMarketSlot())->GetAvailableAmount(Wood), 5u);
    EXPECT_EQ(TakeCalls(), "'arrived 1 5 " + std::to_string(cart) + "'");
}

// Ends before the stay is over: a load of nothing takes no slot, a slot
// bought empty sends the merchant off with nothing.
TEST_F(GoodMerchantsOnSampleDataTest, NothingToSellEndsTheVisitAtOnce) {
    MakeMarketplace();
    const uint32_t empty = Hire(0);
    ASSERT_TRUE(RunUntil([&] { return Leaving(empty); }, 1500));
    EXPECT_EQ(FreeSlots(), 3u);
    EXPECT_EQ(Merchant(empty)->PerformanceStartTurn, -1);
    EXPECT_EQ(TakeCalls(), "''");

    const uint32_t cart = Hire(3);
    ASSERT_TRUE(RunUntilSelling(cart));
    const uint32_t slot = Merchant(cart)->GetMarketSlot();
    ASSERT_NE(SlotStock(slot), nullptr);
    ASSERT_TRUE(SlotStock(slot)->RemoveGood(EGL::CGoodAmount(Wood, 3), false));
    EXPECT_TRUE(Leaving(cart));
    EXPECT_EQ(Merchant(cart)->GoodAmount, EGL::CGoodAmount(Wood, 0));
    EXPECT_EQ(SlotStock(slot)->GetIndexOfGoodType(Wood), -1);
    EXPECT_EQ(FreeSlots(), 3u);
}

// A merchant finding every slot taken waits and takes the first one that
// comes free; without a marketplace it heads for the storehouse.
TEST_F(GoodMerchantsOnSampleDataTest, AMerchantWaitsForASlotOrHeadsForTheStorehouse) {
    MakeMarketplace();
    std::vector<uint32_t> taken;
    for (int i = 0; i < 3; ++i) taken.push_back(Marketplace()->TakeFreeMarketSlot());
    ASSERT_EQ(FreeSlots(), 0u);
    const uint32_t cart = Hire(5);
    ASSERT_TRUE(RunUntil([&] { return ListOf(cart) == s_MerchantWait.GetID(); }, 1500));
    Turns(50);
    EXPECT_EQ(ListOf(cart), s_MerchantWait.GetID());
    EXPECT_EQ(Merchant(cart)->GoodAmount.Amount, 5u);
    Marketplace()->ReleaseMarketSlot(taken[1]);
    ASSERT_TRUE(RunUntilSelling(cart));
    EXPECT_EQ(Merchant(cart)->GetMarketSlot(), taken[1]);
    EXPECT_EQ(SlotStock(taken[1])->GetAvailableAmount(Wood), 5u);

    ASSERT_NE(Make("B_StoreHouse", 2000.0f, 7000.0f, 3), 0u);
    const uint32_t stranger = Hire(5, 3, 2);
    EXPECT_EQ(ListOf(stranger), s_MerchantNoMarketplace.GetID());
    EXPECT_EQ(Entity(stranger)->GetAttachedEntityOfType(EGL::ATTACHMENT_MERCHANT_MARKETPLACE), 0u);
    EXPECT_TRUE(RunUntil([&] { return Entity(stranger) == nullptr; }, 3000)) << "it went on from the storehouse";
}

// Defended, the merchant stays with its soldiers; sent back meanwhile, it
// leaves once the defence is over.
TEST_F(GoodMerchantsOnSampleDataTest, AMerchantSentBackWhileDefendedLeavesAfterTheDefence) {
    MakeMarketplace();
    const uint32_t cart = Hire(4);
    Turns(20);
    Send(cart, CGoodMerchantBehavior::EVENT_DEFENCE_STARTS);
    EXPECT_EQ(ListOf(cart), s_MerchantDefended.GetID());
    EGL::CEventGetValueBool defended(CGoodMerchantBehavior::EVENT_IS_DEFENDED);
    Entity(cart)->HandleEvent(defended);
    EXPECT_TRUE(defended.Result);
    Send(cart, CGoodMerchantBehavior::EVENT_SENT_BACK);
    Turns(30);
    EXPECT_TRUE(Merchant(cart)->WasSentBack);
    EXPECT_EQ(ListOf(cart), s_MerchantDefended.GetID());
    Send(cart, CGoodMerchantBehavior::EVENT_DEFENCE_ENDS);
    EXPECT_FALSE(Merchant(cart)->IsDefended);
    EXPECT_TRUE(Leaving(cart));
    EXPECT_EQ(Merchant(cart)->GoodAmount.Amount, 4u);
    // A second end of the defence changes nothing.
    Send(cart, CGoodMerchantBehavior::EVENT_DEFENCE_ENDS);
    EXPECT_TRUE(Leaving(cart));
}

// Captured in its slot, the cart gives the slot back with what is left and
// passes to the captor whole; unknown captors change nothing; returned to
// its owner it is freed, reported once with both IDs.
TEST_F(GoodMerchantsOnSampleDataTest, ACapturedMerchantPassesWholeAndIsFreedOnce) {
    MakeMarketplace();
    const uint32_t cart = Hire(6);
    ASSERT_TRUE(RunUntilSelling(cart));
    TakeCalls();
    const uint32_t slot = Merchant(cart)->GetMarketSlot();
    ASSERT_TRUE(SlotStock(slot)->RemoveGood(EGL::CGoodAmount(Wood, 1), false));
    const EGL::C2DVector home = Merchant(cart)->HomePositon;

    for (int32_t player : {-1, 0, 9}) {
        EGL::CEventCapture capture(CGoodMerchantBehavior::EVENT_CAPTURE, player);
        Entity(cart)->HandleEvent(capture);
        EXPECT_EQ(capture.Result, 0) << player;
        ASSERT_NE(Merchant(cart), nullptr) << player;
        EXPECT_EQ(Merchant(cart)->GetMarketSlot(), slot) << player;
    }
    // Returned to its owner while it is the owner's: nothing changes.
    Send(cart, CGoodMerchantBehavior::EVENT_RETURN_TO_OWNER);
    ASSERT_NE(Merchant(cart), nullptr);
    EXPECT_EQ(Merchant(cart)->GetMarketSlot(), slot);

    EGL::CEventCapture capture(CGoodMerchantBehavior::EVENT_CAPTURE, 2);
    Entity(cart)->HandleEvent(capture);
    const auto captured = static_cast<uint32_t>(capture.Result);
    ASSERT_NE(Merchant(captured), nullptr);
    EXPECT_NE(captured, cart);
    EXPECT_EQ(Entity(cart), nullptr);
    EXPECT_EQ(Entity(captured)->PlayerID, 2);
    CGoodMerchantBehavior* taken = Merchant(captured);
    EXPECT_EQ(taken->GoodAmount, EGL::CGoodAmount(Wood, 5));
    EXPECT_EQ(taken->HirerPlayerID, 2);
    EXPECT_EQ(taken->SendingPlayerID, 2);
    EXPECT_EQ(taken->OwnerPlayerID, 1);
    EXPECT_EQ(taken->HomePositon.X, home.X);
    EXPECT_EQ(taken->HomePositon.Y, home.Y);
    EXPECT_EQ(SlotStock(slot)->GetIndexOfGoodType(Wood), -1);
    EXPECT_EQ(FreeSlots(), 3u);
    EXPECT_EQ(TakeCalls(), "''");

    Send(captured, CGoodMerchantBehavior::EVENT_RETURN_TO_OWNER);
    EXPECT_EQ(Entity(captured), nullptr);
    const std::vector<uint32_t> carts = AllOf("U_GoodMerchantCart");
    ASSERT_EQ(carts.size(), 1u);
    EXPECT_EQ(Entity(carts[0])->PlayerID, 1);
    EXPECT_EQ(Merchant(carts[0])->GoodAmount, EGL::CGoodAmount(Wood, 5));
    EXPECT_EQ(TakeCalls(), "'freed " + std::to_string(captured) + " 2 " + std::to_string(carts[0]) + " 1'");
}

// A market served by a new merchant every forty seconds for 3000 turns while
// buyers take a wood from the slots every five seconds: every merchant
// sells and goes, the goods add up, no slot stays taken, and a save and
// load halfway resumes the same as an unbroken run.
TEST_F(GoodMerchantsOnSampleDataTest, AMarketServedByMerchantsResumesTheSameAfterASaveAndLoad) {
    MakeMarketplace();
    ASSERT_NE(Make("B_StoreHouse", 2000.0f, 7000.0f, 2), 0u);
    uint32_t bought = 0;
    uint32_t brought = 0;
    const auto serve = [&](int32_t turns) {
        for (int32_t turn = 0; turn < turns; turn += 50) {
            const int32_t now = static_cast<int32_t>(Logic().GetCurrentTurn());
            if (now % 400 < 50) {
                if (Hire(8) != 0) brought += 8;
            }
            for (int32_t slot : Marketplace()->MarketSlots) {
                EGL::CStockBehavior* stock = SlotStock(static_cast<uint32_t>(slot));
                if (stock != nullptr && stock->GetAvailableAmount(Wood) != 0 &&
                    stock->RemoveGood(EGL::CGoodAmount(Wood, 1), false)) {
                    ++bought;
                }
            }
            Turns(50);
        }
    };
    const std::string start = WriteSnapshot("goods-start");
    ASSERT_FALSE(start.empty());
    serve(3000);
    const uint32_t boughtStraight = bought;
    const std::string straight = WriteSnapshot("goods-straight");
    Restore(start);
    bought = 0;
    brought = 0;
    serve(1500);
    Reload();
    serve(1500);
    EXPECT_EQ(bought, boughtStraight);
    const std::string resumed = WriteSnapshot("goods-resumed");
    ExpectSameSnapshots(straight, resumed);
    RemoveSnapshots({start, straight, resumed});

    EXPECT_GT(bought, 20u);
    // Every merchant sells and goes: none is left stalled on the road.
    std::vector<uint32_t> left = AllOf("U_GoodMerchantCart");
    uint32_t carried = 0;
    for (uint32_t id : left) carried += Merchant(id)->GoodAmount.Amount;
    for (int32_t turn = 0; turn < 3000 && !AllOf("U_GoodMerchantCart").empty(); turn += 50) Turns(50);
    EXPECT_TRUE(AllOf("U_GoodMerchantCart").empty());
    EXPECT_EQ(FreeSlots(), 3u);
    uint32_t inSlots = 0;
    for (int32_t slot : Marketplace()->MarketSlots) {
        if (const EGL::CStockBehavior* stock = SlotStock(static_cast<uint32_t>(slot))) inSlots += stock->GetAvailableAmount(Wood);
    }
    EXPECT_EQ(inSlots, 0u);
    // What was bought and what the merchants still on the road carried
    // came from their loads (the rest went home with those that left).
    EXPECT_LE(bought + carried, brought);
}

}  // namespace
}  // namespace GGlue::SampleData
