// The sample siege carts on the running logic over the sample data: which
// engines a cart can become and where, its ammunition and what a capture
// carries over, the assembly that shows the construction model and keeps
// the cart busy, and the player's move order that the carts drive by.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/CommandNeighbours.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/FightBehavior.h"
#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

using EGL::CSiegeCartBehavior;

EGL::CStaticGoodTypeID s_CartParts("G_SiegeEnginePart");
EGL::CStaticGoodTypeID s_CartGold("G_Gold");

// The player's group move command.
constexpr uint32_t kCartGroupMove = 0x2105D;

EGL::CSiegeCartBehaviorProps CartPropsFromXml(const std::string& members) {
    EGL::CSiegeCartBehaviorProps props;
    EGL::Testing::ReadSerialized(props, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + members + "</root>\n");
    return props;
}

class SiegeCartsOnSampleDataTest : public CSampleLogicWorld {
protected:
    static EGL::CGoodAmount Ammunition(uint32_t cart) {
        EGL::CEventGoodAmount query(CSiegeCartBehavior::kQueryAmmunition);
        Entity(cart)->HandleEvent(query);
        return query.GoodAmount;
    }
    static void SetAmmunition(uint32_t cart, uint32_t good, uint32_t amount) {
        EGL::CEventGoodAmount set(CSiegeCartBehavior::kEventSetAmmunition, EGL::CGoodAmount(good, amount));
        Entity(cart)->HandleEvent(set);
    }
    static bool Busy(uint32_t cart) {
        EGL::CEventGetValueBool query(CSiegeCartBehavior::kQueryUnderConstruction);
        Entity(cart)->HandleEvent(query);
        return query.Result;
    }
    static void StartAssembly(uint32_t cart) {
        EGL::CEventValueInt start(CSiegeCartBehavior::kEventStartAssembly, 1);
        Entity(cart)->HandleEvent(start);
    }
    // Player 1 sends the carts, as one group, to the goal.
    void OrderMove(const std::vector<uint32_t>& carts, const EGL::C2DVector& goal) {
        EGL::CNetEventQueuibleMetaFormationMove order(kCartGroupMove, 1, false);
        order.TargetPosition = goal;
        for (uint32_t cart : carts) order.AddMember(static_cast<int32_t>(cart));
        Logic().PostEvent(order);
    }
    static uint32_t Model(const char* name) {
        return Tw::GetIDManagerByKey(EGL::kModelsIDManagerKey)->GetIDByName(name);
    }

    std::unique_ptr<EGL::CSiegeCartBehaviorProps> m_Props;
};

TEST_F(SiegeCartsOnSampleDataTest, TheAssemblyDelayIsReadInMillisecondsAndKeptInWholeTurns) {
    for (const auto& [xml, turns] : {std::pair{"150", 2}, std::pair{"100", 1}, std::pair{"0", 0}, std::pair{"1", 1}}) {
        const EGL::CSiegeCartBehaviorProps props =
            CartPropsFromXml(std::string("<ConstructionDelay>") + xml + "</ConstructionDelay>");
        EXPECT_EQ(props.ConstructionDelay, turns) << xml;
    }
    const EGL::CSiegeCartBehaviorProps none = CartPropsFromXml("");
    EXPECT_EQ(none.ConstructionDelay, 0);
    EXPECT_EQ(none.ConstructionModel, 0u);
    EXPECT_TRUE(none.EngineList.empty());
}

// The type queries: only the listed engine types, and only where their
// block fits.
TEST_F(SiegeCartsOnSampleDataTest, ACartBecomesOnlyItsListedEnginesWhereTheyFit) {
    const uint32_t cart = Make("U_CatapultCart", 4000.0f, 4000.0f);
    const uint32_t rock = Make("D_Rock", 6000.0f, 6000.0f, 0);
    ASSERT_NE(cart, 0u);
    ASSERT_NE(rock, 0u);
    Turns(1);
    const struct {
        const char* Engine;
        float X;
        bool Listed;
        bool Here;
    } cases[] = {
        {"U_MilitaryCatapult", 4000.0f, true, true},
        {"U_MilitaryCatapult", 6000.0f, true, false},
        {"U_MilitaryBallista", 4000.0f, false, false},
    };
    for (const auto& c : cases) {
        EGL::CEventEntityTypeGetBool listed(CSiegeCartBehavior::kQueryCanBecome, TypeOf(c.Engine));
        Entity(cart)->HandleEvent(listed);
        EXPECT_EQ(listed.Result, c.Listed) << c.Engine;
        EGL::CEventPositionAndEntityTypeGetBool here(CSiegeCartBehavior::kQueryCanBecomeHere,
                                                     EGL::C2DVector(c.X, c.X), TypeOf(c.Engine));
        Entity(cart)->HandleEvent(here);
        EXPECT_EQ(here.Result, c.Here) << c.Engine << " at " << c.X;
    }
}

// The way back: an engine packs into the cart type whose siege-cart props
// list it, and no other; the cart keeps the engine's place and player.
TEST_F(SiegeCartsOnSampleDataTest, AnEnginePacksOnlyIntoTheCartThatListsIt) {
    EGL::ICommandNeighbours* neighbours = EGL::GetCommandNeighbours();
    ASSERT_NE(neighbours, nullptr);
    const struct {
        const char* Cart;
        const char* Source;
        bool Listed;
    } cases[] = {
        {"U_CatapultCart", "U_MilitaryCatapult", true},     {"U_SiegeTowerCart", "U_MilitarySiegeTower", true},
        {"U_CatapultCart", "U_MilitarySiegeTower", false},  {"U_MilitarySword", "U_MilitaryCatapult", false},
        {"U_CatapultCart", "U_NoSuchType", false},          {"U_NoSuchType", "U_MilitaryCatapult", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(neighbours->IsSiegeCartSource(TypeOf(c.Cart), TypeOf(c.Source)), c.Listed)
            << c.Cart << " from " << c.Source;
    }

    const uint32_t engine = Make("U_MilitaryCatapult", 4000.0f, 4000.0f);
    ASSERT_NE(engine, 0u);
    const EGL::C2DVector position = Entity(engine)->Position;
    // The wrong cart, or another player's engine: nothing happens.
    EXPECT_EQ(Logic().ConvertToSiegeType(engine, 1, TypeOf("U_SiegeTowerCart"), true), 0u);
    EXPECT_EQ(Logic().ConvertToSiegeType(engine, 2, TypeOf("U_CatapultCart"), true), 0u);
    ASSERT_NE(Entity(engine), nullptr);
    const uint32_t cart = Logic().ConvertToSiegeType(engine, 1, TypeOf("U_CatapultCart"), true);
    ASSERT_NE(cart, 0u);
    Turns(1);
    EXPECT_EQ(Entity(engine), nullptr);
    ASSERT_NE(Entity(cart), nullptr);
    EXPECT_EQ(Entity(cart)->EntityType, TypeOf("U_CatapultCart"));
    EXPECT_EQ(Entity(cart)->PlayerID, 1);
    EXPECT_LT(Entity(cart)->Position.GetDistance(position), 1.0f);
}

// The cart starts with its type's ammunition, takes only its own good and
// hands its ammunition to the cart that a capture makes.
TEST_F(SiegeCartsOnSampleDataTest, ACartKeepsItsAmmunitionAndACaptureCarriesItOver) {
    const uint32_t cart = Make("U_CatapultCart", 4000.0f, 4000.0f);
    ASSERT_NE(cart, 0u);
    EXPECT_EQ(Ammunition(cart), EGL::CGoodAmount(s_CartParts.GetID(), 5));
    SetAmmunition(cart, s_CartGold.GetID(), 9);
    EXPECT_EQ(Ammunition(cart).Amount, 5u);
    SetAmmunition(cart, s_CartParts.GetID(), 3);
    EXPECT_EQ(Ammunition(cart).Amount, 3u);

    const uint32_t other = Make("U_CatapultCart", 5000.0f, 4000.0f, 2);
    ASSERT_NE(other, 0u);
    EGL::CEventCapture capture(CSiegeCartBehavior::kEventCapture, 2);
    capture.Result = static_cast<int32_t>(other);
    Entity(cart)->HandleEvent(capture);
    EXPECT_EQ(capture.Result, static_cast<int32_t>(other));
    EXPECT_EQ(Ammunition(other).Amount, 3u);

    // Taken for good: the cart is made anew for the capturing player, with
    // its load (the cart behavior makes it, not the fight behavior that
    // walks the cart's orders and would hand over no load).
    EGL::CEventCapture taken(CSiegeCartBehavior::kEventCapture, 2);
    Entity(cart)->HandleEvent(taken);
    const uint32_t captured = static_cast<uint32_t>(taken.Result);
    ASSERT_NE(Entity(captured), nullptr);
    EXPECT_NE(captured, cart);
    EXPECT_EQ(Entity(captured)->PlayerID, 2);
    EXPECT_EQ(Ammunition(captured).Amount, 3u);
}

// A cart whose props name no ammunition answers type 0 with its amount and
// ignores a refill; its assembly shows the construction model, clears the
// flag 0x20000 and keeps the cart busy until the delay is over.
TEST_F(SiegeCartsOnSampleDataTest, TheAssemblyShowsTheConstructionModelAndKeepsTheCartBusy) {
    const uint32_t cart = Make("U_Spouse", 4000.0f, 4000.0f);
    ASSERT_NE(cart, 0u);
    m_Props = std::make_unique<EGL::CSiegeCartBehaviorProps>(CartPropsFromXml(
        "<AmmunitionAmount>4</AmmunitionAmount><ConstructionDelay>450</ConstructionDelay>"
        "<ConstructionModel>U_CatapultCart_Construction</ConstructionModel>"));
    auto* behavior = new CSiegeCartBehavior;
    Entity(cart)->AddBehavior(behavior);
    behavior->InitFromProperties(m_Props.get());
    EXPECT_EQ(Ammunition(cart), EGL::CGoodAmount(0, 0));
    behavior->AmmunitionAmount = 4;
    SetAmmunition(cart, s_CartParts.GetID(), 2);
    EXPECT_EQ(Ammunition(cart), EGL::CGoodAmount(0, 4));

    const uint32_t ownModel = Entity(cart)->DefaultModelID;
    Turns(1);
    EXPECT_FALSE(Busy(cart));
    EXPECT_NE(Entity(cart)->EntityFlags & CSiegeCartBehavior::kFlagAssembled, 0u);
    StartAssembly(cart);
    for (int turn = 0; turn < 5; ++turn) {
        EXPECT_TRUE(Busy(cart)) << turn;
        EXPECT_FLOAT_EQ(behavior->GetProgress(), static_cast<float>(turn) / 5.0f);
        Turns(1);
        if (turn < 4) {
            EXPECT_EQ(Entity(cart)->ModelID, Model("U_CatapultCart_Construction")) << turn;
            EXPECT_EQ(Entity(cart)->EntityFlags & CSiegeCartBehavior::kFlagAssembled, 0u) << turn;
        }
    }
    EXPECT_FALSE(Busy(cart));
    Turns(1);
    EXPECT_EQ(Entity(cart)->ModelID, ownModel);
    EXPECT_NE(Entity(cart)->EntityFlags & CSiegeCartBehavior::kFlagAssembled, 0u);
}

// Every sample cart drives where the player sends it, on through a save
// and load on the way; a cart being assembled stays where it stands.
TEST_F(SiegeCartsOnSampleDataTest, TheCartsDriveWhereThePlayerSendsThemButNotWhileAssembled) {
    std::vector<uint32_t> carts;
    float y = 3000.0f;
    for (const char* type : {"U_CatapultCart", "U_SiegeTowerCart", "U_BatteringRamCart", "U_SiegeEngineCart"}) {
        carts.push_back(Make(type, 3000.0f, y));
        ASSERT_NE(carts.back(), 0u) << type;
        y += 500.0f;
    }
    const uint32_t assembling = Make("U_CatapultCart", 2000.0f, 5000.0f);
    ASSERT_NE(assembling, 0u);
    Turns(1);
    EGL::CEventValueInt start(CSiegeCartBehavior::kEventStartAssembly, 1);
    Entity(assembling)->HandleEvent(start);
    ASSERT_TRUE(Busy(assembling));

    const EGL::C2DVector goal(6500.0f, 4000.0f);
    OrderMove(carts, goal);
    // (Straight to the cart: its assembly lasts a single turn.)
    EGL::CQueuedEventMove refused(EGL::CFightBehavior::kOrderMove, 0, EGL::C2DVector(2000.0f, 7000.0f), 0.0f, false);
    Entity(assembling)->HandleEvent(refused);
    Turns(20);
    for (uint32_t cart : carts) EXPECT_GT(Entity(cart)->Position.X, 3100.0f) << Entity(cart)->EntityType;
    EXPECT_EQ(Entity(assembling)->Position, EGL::C2DVector(2000.0f, 5000.0f));
    Reload();
    Turns(300);
    for (uint32_t cart : carts) {
        ASSERT_NE(Entity(cart), nullptr) << cart;
        EXPECT_LT(Entity(cart)->Position.GetDistance(goal), 1000.0f) << Entity(cart)->EntityType;
    }
    EXPECT_EQ(Entity(assembling)->Position, EGL::C2DVector(2000.0f, 5000.0f));
}

}  // namespace
}  // namespace GGlue::SampleData
