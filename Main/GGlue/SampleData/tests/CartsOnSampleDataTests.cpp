// The goods carts on the running logic over the sample data: player 1
// sends wood and gold to player 2, whose carts drive to its storehouse and
// headquarters, deliver and report; a captured cart that is freed comes
// back as a new cart of its owner; a redirected cart carries its first
// cargo; a cart record of the first version loads with the defaults.  The
// search for free ground that a cart leaving a castle makes finds the
// nearest unblocked square.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "EGameLogic/Civil/GoodsCartDispatch.h"
#include "EGameLogic/Civil/ResourceMerchantBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Search/EntitySearchPredicates.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/Xml/XmlDocument.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace GGlue::SampleData {
namespace {

class CartsOnSampleDataTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        Gold = std::stoul(Eval("Goods.G_Gold"));
        Wood = std::stoul(Eval("Goods.G_Wood"));
        for (int32_t player : {1, 2}) {
            const float x = player == 1 ? 2000.0f : 6000.0f;
            Castles[player] = Make("B_Castle", x, 2500, player);
            Stores[player] = Make("B_StoreHouse", x, 6000, player);
            ASSERT_NE(Castles[player], 0u);
            ASSERT_NE(Stores[player], 0u);
            Stock(Stores[player])->AddGood(EGL::CGoodAmount(Wood, player == 1 ? 10 : 0), true, false, false);
            Stock(Castles[player])->AddGood(EGL::CGoodAmount(Gold, 100), true, true, false);
        }
        Run("Calls = {}\n"
            "function GameCallback_Feedback_ResourceCartArrived(p, n, g, c) table.insert(Calls, 'goods ' .. p .. ' ' .. n) end\n"
            "function GameCallback_Feedback_GoldCartReturned(p, n, x, c) table.insert(Calls, 'gold ' .. p .. ' ' .. n .. ' ' .. x) end\n"
            "function GameCallback_CartEnteredStoreHouse(c, s) table.insert(Calls, 'entered') end\n"
            "function GameCallback_CartFreed(o, p, n, q) table.insert(Calls, 'freed ' .. p .. ' ' .. q .. ' ' .. tostring(o ~= n)) end\n");
    }
    static EGL::CStockBehavior* Stock(uint32_t building) { return EGL::GetOutStockBehavior(*Entity(building)); }
    static EGL::CResourceMerchantBehavior* Cart(uint32_t id) {
        return BehaviorOf<EGL::CResourceMerchantBehavior>(id);
    }

    uint32_t Gold = 0;
    uint32_t Wood = 0;
    uint32_t Castles[3] = {};
    uint32_t Stores[3] = {};
};

TEST_F(CartsOnSampleDataTest, GoodsAndGoldArriveAndAreReported) {
    EGL::CGoodsCartDispatch& carts = EGL::GetGoodsCartDispatch();
    ASSERT_TRUE(carts.SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Wood, 4), 0));
    ASSERT_TRUE(carts.SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Gold, 30), 10));
    const uint32_t goods = AllOf("U_ResourceMerchant").back();
    const uint32_t gold = AllOf("U_GoldCart").back();
    ASSERT_NE(Cart(goods), nullptr);
    EXPECT_EQ(Cart(goods)->GetGoodAmount(), EGL::CGoodAmount(Wood, 4));
    EXPECT_EQ(Cart(gold)->AdditionalGoldAmount, 10);
    for (int32_t turn = 0; turn < 3000 && (Entity(goods) != nullptr || Entity(gold) != nullptr); turn += 50) Turns(50);
    EXPECT_EQ(Entity(goods), nullptr) << "the cart delivered and went";
    EXPECT_EQ(Entity(gold), nullptr);
    EXPECT_EQ(Stock(Stores[2])->GetAvailableAmount(Wood), 4u);
    EXPECT_EQ(Stock(Stores[1])->GetAvailableAmount(Wood), 6u);
    EXPECT_EQ(Stock(Castles[2])->GetAvailableAmount(Gold), 130u);
    EXPECT_EQ(Stock(Castles[1])->GetAvailableAmount(Gold), 70u);
    const std::string calls = TakeCalls();
    EXPECT_NE(calls.find("entered"), std::string::npos) << calls;
    EXPECT_NE(calls.find("goods 2 4"), std::string::npos) << calls;
    EXPECT_NE(calls.find("gold 2 30 10"), std::string::npos) << calls;
}

TEST_F(CartsOnSampleDataTest, ACapturedCartFreedComesBackAsANewCartOfItsOwner) {
    const uint32_t cart = EGL::SendGoodsCart(1, 2, EGL::CGoodAmount(Wood, 3));
    ASSERT_NE(Cart(cart), nullptr);
    EXPECT_EQ(Cart(cart)->OwnerPlayerID, 2);
    EGL::CEventCapture capture(0x200C8, 3);
    Entity(cart)->HandleEvent(capture);
    const auto captured = static_cast<uint32_t>(capture.Result);
    ASSERT_NE(Cart(captured), nullptr);
    EXPECT_NE(captured, cart);
    EXPECT_EQ(Entity(captured)->PlayerID, 3);
    EXPECT_EQ(Cart(captured)->GetGoodAmount(), EGL::CGoodAmount(Wood, 3));
    Tw::CEvent freed(0x20108);
    Entity(captured)->HandleEvent(freed);
    EXPECT_EQ(TakeCalls(), "'freed 3 2 true'");
    const std::vector<uint32_t> mine = AllOf("U_ResourceMerchant");
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(Entity(mine.back())->PlayerID, 2);
    EXPECT_EQ(Cart(mine.back())->GetGoodAmount(), EGL::CGoodAmount(Wood, 3));
}

TEST_F(CartsOnSampleDataTest, ARedirectedCartCarriesItsFirstCargo) {
    const uint32_t cart = EGL::SendGoodsCart(1, 2, EGL::CGoodAmount(Wood, 5));
    ASSERT_NE(Cart(cart), nullptr);
    Cart(cart)->GoodAmount.Amount = 2;
    Run("Logic.ResourceMerchant_OverrideTargetPlayerID(" + std::to_string(cart) + ", 1)");
    EXPECT_EQ(Cart(cart)->GetTargetPlayer(), 1);
    EXPECT_EQ(Cart(cart)->GetGoodAmount(), EGL::CGoodAmount(Wood, 5));
    for (int32_t turn = 0; turn < 3000 && Entity(cart) != nullptr; turn += 50) Turns(50);
    EXPECT_EQ(Entity(cart), nullptr);
    // The dispatch of a given-up cargo takes nothing from the sender: the
    // whole first cargo arrives on top.
    EXPECT_EQ(Stock(Stores[1])->GetAvailableAmount(Wood), 15u);
    EXPECT_EQ(Stock(Stores[2])->GetAvailableAmount(Wood), 0u);
}

TEST_F(CartsOnSampleDataTest, ARecordOfTheFirstVersionKeepsTheDefaults) {
    auto* document = new Tw::CXmlDocument();
    const std::string xml =
        "<Cart><SlotIndex>0</SlotIndex><EntityID>0</EntityID><GoodAmount><GoodType>G_Wood</GoodType><Amount>7</Amount></GoodAmount>"
        "<HirerPlayerId>2</HirerPlayerId><OwnerPlayerID>2</OwnerPlayerID>"
        "<AdditionalGoldAmount>0</AdditionalGoldAmount><CurrentTaskList>0</CurrentTaskList></Cart>";
    document->Parse(xml.data(), static_cast<uint32_t>(xml.size()), "cart");
    Tw::CXmlSerializationReader reader(document, true);
    EGL::CResourceMerchantBehavior cart;
    cart.OverrideTargetPlayerID = 5;
    reader.BeginOfBlock("Cart", 1, 1, 0);
    cart.Serialize(&reader, 1);
    reader.EndOfBlock();
    EXPECT_EQ(cart.GetGoodAmount(), EGL::CGoodAmount(Wood, 7));
    EXPECT_EQ(cart.HirerPlayerId, 2);
    EXPECT_EQ(cart.OverrideTargetPlayerID, -1);
    EXPECT_EQ(cart.OriginalGoodAmount, EGL::CGoodAmount());
}

// From the middle of a storehouse the nearest free square lies within the
// distance, outside the building; a distance too short to leave the building,
// a point outside the world or not a number, and a negative or unbounded
// distance find nothing.
TEST_F(CartsOnSampleDataTest, TheNearestUnblockedPositionLiesOffTheBuilding) {
    const EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
    ASSERT_NE(landscape, nullptr);
    const EGL::C2DVector store = Entity(Stores[1])->Position;
    const auto blocked = [&](const EGL::C2DVector& p) {
        return landscape->IsSquareBlocked(static_cast<int32_t>(std::lround(p.X / 100.0f)),
                                          static_cast<int32_t>(std::lround(p.Y / 100.0f)));
    };
    ASSERT_TRUE(blocked(store));
    EGL::C2DVector found;
    ASSERT_TRUE(landscape->FindNearestUnblockedPosition(store, 500.0f, found));
    EXPECT_FALSE(blocked(found));
    EXPECT_LE(std::max(std::fabs(found.X - store.X), std::fabs(found.Y - store.Y)), 500.0f);
    // No square nearer to the middle is free.
    const float reach = std::max(std::fabs(found.X - store.X), std::fabs(found.Y - store.Y));
    for (float dy = -reach + 100.0f; dy < reach; dy += 100.0f) {
        for (float dx = -reach + 100.0f; dx < reach; dx += 100.0f) {
            EXPECT_TRUE(blocked(store + EGL::C2DVector(dx, dy))) << dx << " " << dy;
        }
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        EGL::C2DVector Position;
        float Distance;
    } nothing[] = {{store, 50.0f},
                   {EGL::C2DVector(-300.0f, 400.0f), 500.0f},
                   {EGL::C2DVector(nan, 400.0f), 500.0f},
                   {store, -1.0f},
                   {store, std::numeric_limits<float>::infinity()}};
    for (const auto& c : nothing) {
        SCOPED_TRACE(testing::Message() << c.Position.X << " " << c.Position.Y << " " << c.Distance);
        EGL::C2DVector untouched(1.0f, 2.0f);
        EXPECT_FALSE(landscape->FindNearestUnblockedPosition(c.Position, c.Distance, untouched));
        EXPECT_EQ(untouched, EGL::C2DVector(1.0f, 2.0f));
    }
}

// A cart whose home lies inside a storehouse leaves for the nearest free
// ground when it leaves the castle.
TEST_F(CartsOnSampleDataTest, ACartLeavingTheCastleMakesForFreeGround) {
    ASSERT_TRUE(EGL::GetGoodsCartDispatch().SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Wood, 4), 0));
    const uint32_t cart = AllOf("U_ResourceMerchant").back();
    auto* moving = EntityAs<EGL::CMovingEntity>(cart);
    ASSERT_NE(moving, nullptr);
    const EGL::C2DVector store = Entity(Stores[1])->Position;
    EGL::C2DVector free;
    ASSERT_TRUE(EGL::GetEntityServices().Landscape->FindNearestUnblockedPosition(store, 500.0f, free));
    Cart(cart)->HomePositon = store;
    EGL::CTaskArgs leave(EGL::TASK_TRAVELER_LEAVE_CASTLE, false);
    moving->HandleTask(leave);
    EXPECT_EQ(moving->TargetPos, free);
}

// A cart that checks its destination from ground of another sector than the
// buyer's storehouse entrance (here: the sender's castle, where it stands
// blocked in) drives as near to the entrance as a way leads; from the
// entrance's sector it needs no detour.
TEST_F(CartsOnSampleDataTest, ACartInAnotherSectorDrivesAsNearAsAWayLeads) {
    ASSERT_TRUE(EGL::GetGoodsCartDispatch().SendGoodsCart(1, 0, 2, EGL::CGoodAmount(Wood, 4), 0));
    const uint32_t cart = AllOf("U_ResourceMerchant").back();
    auto* moving = EntityAs<EGL::CMovingEntity>(cart);
    ASSERT_NE(moving, nullptr);
    const auto* store = EntityAs<EGL::CBuilding>(Stores[2]);
    ASSERT_NE(store, nullptr);
    const EGL::C2DVector entrance = store->GetEntrancePosition();
    const EGL::C2DVector mark(123.0f, 456.0f);
    EGL::CTaskArgs validate(EGL::TASK_VALIDATE_MERCHANT_DESTINATION, false);

    moving->SetPosition(entrance + EGL::C2DVector(0.0f, -300.0f));
    moving->TargetPos = mark;
    moving->HandleTask(validate);
    EXPECT_EQ(moving->TargetPos, mark) << "same sector: no detour";

    const EGL::C2DVector inside = Entity(Castles[1])->Position;
    moving->SetPosition(inside);
    ASSERT_TRUE(EGL::GetEntityServices().Landscape->IsSquareBlocked(static_cast<int32_t>(inside.X / 100.0f),
                                                                    static_cast<int32_t>(inside.Y / 100.0f)));
    EGL::C2DVector goal;
    ASSERT_TRUE(EGL::GetWalkDistanceService()->FindWalkGoal(2, moving->GetPlayerSectorType(), inside, entrance,
                                                            moving->GetBlockSize(), goal));
    moving->TargetPos = mark;
    moving->HandleTask(validate);
    EXPECT_EQ(moving->TargetPos, goal);
    EXPECT_NE(goal, mark);
}

}  // namespace
}  // namespace GGlue::SampleData
