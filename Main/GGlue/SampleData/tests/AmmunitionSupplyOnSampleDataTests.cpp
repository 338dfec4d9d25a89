// The sample ammunition cart on the running logic: its cooldown read from
// milliseconds once, the red prince's bowmen it refills soldier by soldier
// with a limited or unlimited load (and an empty cart leaving), the target
// it drives to on a request and drops on a move order, and the load kept
// through a save and a capture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Military/AmmunitionCartBehavior.h"
#include "EGameLogic/Military/BaseFightBehavior.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Testing/SerializedObject.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

using EGL::CAmmunitionCartBehavior;
using EGL::CAmmunitionFillerBehaviorProps;

EGL::CStaticGoodTypeID s_Torches("G_TorchAmmunition");

constexpr int32_t kBowLimit = 10;

class AmmunitionSupplyOnSampleDataTest : public CSampleLogicWorld {
protected:
    uint32_t Bowmen(float x, float y, int32_t soldiers, int32_t player = 1) {
        return Logic().CreateBattalion(TypeOf("U_MilitaryBow_RedPrince"), EGL::C2DVector(x, y), 0.0f, player,
                                       soldiers, false);
    }
    static std::vector<uint32_t> SoldiersOf(uint32_t leader) {
        std::vector<uint32_t> soldiers;
        for (const EGL::SSoldierSlot& slot : EntityAs<EGL::CMilitaryLeader>(leader)->GetSlots()) {
            if (slot.EntityID != 0) soldiers.push_back(static_cast<uint32_t>(slot.EntityID));
        }
        return soldiers;
    }
    static EGL::CBaseFightBehavior* Fight(uint32_t unit) {
        return Entity(unit)->GetBehavior<EGL::CBaseFightBehavior>();
    }
    static void SetArrows(uint32_t leader, int32_t amount) {
        for (uint32_t soldier : SoldiersOf(leader)) Fight(soldier)->AmmunitionAmount = amount;
    }
    static std::vector<int32_t> Arrows(uint32_t leader) {
        std::vector<int32_t> amounts;
        for (uint32_t soldier : SoldiersOf(leader)) amounts.push_back(Fight(soldier)->GetAmmunitionAmount());
        return amounts;
    }
    static CAmmunitionCartBehavior* CartOf(uint32_t cart) {
        EGL::CEntity* entity = Entity(cart);
        return entity != nullptr && !entity->IsRemoved() ? entity->GetBehavior<CAmmunitionCartBehavior>() : nullptr;
    }
    static EGL::CGoodAmount Load(uint32_t cart) {
        EGL::CEventGoodAmount query(CAmmunitionCartBehavior::kQueryAmmunition);
        Entity(cart)->HandleEvent(query);
        return query.GoodAmount;
    }
};

// The type file gives the cooldown in milliseconds; it is held in turns,
// and writing and reading the props again (in every stored form) keeps it.
TEST_F(AmmunitionSupplyOnSampleDataTest, TheCooldownIsConvertedToTurnsOnceAndSurvivesAWriteAndARead) {
    const uint32_t cart = Make("U_AmmunitionCart", 4000.0f, 4000.0f);
    ASSERT_NE(CartOf(cart), nullptr);
    const CAmmunitionFillerBehaviorProps* sample = CartOf(cart)->GetFillerProps();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->CooldownTurns, 50);
    EXPECT_EQ(sample->AmmunitionAmount, 20);
    EXPECT_EQ(sample->AmmunitionType, s_Torches.GetID());
    EXPECT_FLOAT_EQ(sample->RefillingRange, 1000.0f);

    struct SCase {
        const char* Milliseconds;
        int32_t Turns;
    };
    for (const SCase& c : {SCase{"5000", 50}, SCase{"250", 2}, SCase{"99", 0}, SCase{"0", 0}}) {
        EGL::CAmmunitionCartBehaviorProps props;
        EGL::Testing::ReadSerialized(props, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n"
                                                        "<CooldownTurns>") +
                                                c.Milliseconds + "</CooldownTurns></root>\n");
        EXPECT_EQ(props.CooldownTurns, c.Turns) << c.Milliseconds;
        EXPECT_EQ(props.AmmunitionAmount, CAmmunitionFillerBehaviorProps::kUnlimited);
        for (uint32_t mode : {0u, 1u, 2u}) {
            EGL::CAmmunitionCartBehaviorProps again;
            EGL::Testing::ReadSerialized(again, EGL::Testing::WriteSerialized(props, mode));
            EXPECT_EQ(again.CooldownTurns, c.Turns) << c.Milliseconds << " form " << mode;
        }
    }
}

// A cart beside a battalion of bowmen short of arrows serves it soldier by
// soldier, one arrow each per search, each counted against the load: an
// unlimited cart fills them all and stays, one with three gives three
// arrows to the first three soldiers and then leaves the map, one that
// fills them exactly leaves as well.  Bowmen in range of a player not
// friendly with the cart's get nothing.
TEST_F(AmmunitionSupplyOnSampleDataTest, ACartRefillsABattalionSoldierBySoldierUntilItsLoadIsSpent) {
    struct SCase {
        int32_t Load;
        std::vector<int32_t> Arrows;
        bool CartStays;
    };
    for (const SCase& c : {SCase{CAmmunitionFillerBehaviorProps::kUnlimited, {10, 10, 10, 10}, true},
                           SCase{3, {7, 7, 7, 6}, false}, SCase{16, {10, 10, 10, 10}, false},
                           SCase{20, {10, 10, 10, 10}, true}}) {
        const uint32_t leader = Bowmen(4000.0f, 4000.0f, 4);
        const uint32_t stranger = Bowmen(4000.0f, 4600.0f, 2, 2);
        ASSERT_EQ(SoldiersOf(leader).size(), 4u);
        SetArrows(leader, 6);
        SetArrows(stranger, 0);
        const uint32_t cart = Make("U_AmmunitionCart", 4500.0f, 4000.0f);
        ASSERT_NE(CartOf(cart), nullptr);
        CartOf(cart)->AmmunitionAmount = c.Load;

        Turns(400);
        EXPECT_EQ(Arrows(leader), c.Arrows) << "load " << c.Load;
        EXPECT_EQ(Arrows(stranger), (std::vector<int32_t>{0, 0})) << "load " << c.Load;
        ASSERT_EQ(CartOf(cart) != nullptr, c.CartStays) << "load " << c.Load;
        if (c.CartStays) {
            EXPECT_EQ(CartOf(cart)->AmmunitionAmount,
                      c.Load < 0 ? CAmmunitionFillerBehaviorProps::kUnlimited : c.Load - 16);
        }
        // The next case starts on clear ground.
        std::vector<uint32_t> gone = SoldiersOf(leader);
        for (uint32_t soldier : SoldiersOf(stranger)) gone.push_back(soldier);
        gone.insert(gone.end(), {leader, stranger, cart});
        for (uint32_t id : gone) {
            if (Entity(id) != nullptr && !Entity(id)->IsRemoved()) Entity(id)->Delete(false);
        }
        Turns(2);
    }
}

// A unit's request makes it the cart's target: the cart orders itself to a
// place in range of it (keeping the target, also through a save and a
// load), drives there and refills it first; a move order of the player
// drops the target and drives the cart away.
TEST_F(AmmunitionSupplyOnSampleDataTest, ACartDrivesToTheUnitThatAskedAndAMoveOrderDropsIt) {
    const uint32_t leader = Bowmen(4000.0f, 4000.0f, 2);
    ASSERT_EQ(SoldiersOf(leader).size(), 2u);
    SetArrows(leader, 4);
    const uint32_t cart = Make("U_AmmunitionCart", 7000.0f, 4000.0f);
    ASSERT_NE(CartOf(cart), nullptr);
    EGL::CEventGetValueBool isCart(CAmmunitionCartBehavior::kQueryIsAmmunitionCart);
    Entity(cart)->HandleEvent(isCart);
    EXPECT_TRUE(isCart.Result);

    Turns(30);
    EXPECT_EQ(Arrows(leader), (std::vector<int32_t>{4, 4})) << "out of range and not asked";
    EGL::CEvent1Entity request(CAmmunitionCartBehavior::kEventRequestAmmunition, static_cast<int32_t>(leader));
    Entity(cart)->HandleEvent(request);
    Turns(5);
    EXPECT_EQ(CartOf(cart)->TargetID, static_cast<int32_t>(leader));
    EXPECT_LE(CartOf(cart)->TargetPos.GetDistance(Entity(leader)->Position), 1000.0f);
    Reload();
    ASSERT_NE(CartOf(cart), nullptr);
    EXPECT_EQ(CartOf(cart)->TargetID, static_cast<int32_t>(leader));
    Turns(300);
    EXPECT_LT(Entity(cart)->Position.GetDistance(Entity(leader)->Position), 1000.0f) << "driven into reach";
    EXPECT_EQ(Arrows(leader), (std::vector<int32_t>{kBowLimit, kBowLimit}));
    EXPECT_EQ(CartOf(cart)->AmmunitionAmount, 20 - 2 * (kBowLimit - 4));

    const EGL::C2DVector away(6000.0f, 6000.0f);
    EGL::CQueuedEventMove order(CAmmunitionCartBehavior::kOrderMove, 0, away);
    Entity(cart)->HandleEvent(order);
    EXPECT_EQ(CartOf(cart)->TargetID, 0);
    EXPECT_EQ(CartOf(cart)->TargetPos, away);
    Turns(200);
    EXPECT_LT(Entity(cart)->Position.GetDistance(away), 100.0f);
    EXPECT_EQ(CartOf(cart)->TargetID, 0);
}

// An empty load serves nobody, not even the unit that asked (a unit given
// to it would turn the load into -1, the unlimited one).
TEST_F(AmmunitionSupplyOnSampleDataTest, AnEmptyFillerGivesNothingAndStaysEmpty) {
    const uint32_t leader = Bowmen(4000.0f, 4000.0f, 2);
    SetArrows(leader, 0);
    const uint32_t cart = Make("U_AmmunitionCart", 4300.0f, 4000.0f);
    ASSERT_NE(CartOf(cart), nullptr);
    CAmmunitionCartBehavior& filler = *CartOf(cart);
    filler.TargetID = static_cast<int32_t>(SoldiersOf(leader).front());
    filler.AmmunitionAmount = 0;
    filler.TargetSearchRange.ResetToSmallest();
    EXPECT_TRUE(filler.CollectTargets(static_cast<int32_t>(Logic().GetCurrentTurn())).empty());
    EXPECT_FALSE(filler.GiveAmmunition(*Entity(SoldiersOf(leader).front())));
    EXPECT_EQ(filler.AmmunitionAmount, 0);
    EXPECT_EQ(Arrows(leader), (std::vector<int32_t>{0, 0}));
    // With one unit left the unit that asked gets it and the load is spent.
    filler.AmmunitionAmount = 1;
    filler.TargetSearchRange.ResetToSmallest();
    const std::vector<uint32_t> served = filler.CollectTargets(static_cast<int32_t>(Logic().GetCurrentTurn()));
    EXPECT_EQ(served, std::vector<uint32_t>{SoldiersOf(leader).front()});
}

// The load reads as the cart's good, is set only with that good, and goes
// with the cart to the player that captures it.
TEST_F(AmmunitionSupplyOnSampleDataTest, ACapturedCartKeepsItsLoad) {
    const uint32_t cart = Make("U_AmmunitionCart", 4000.0f, 4000.0f);
    ASSERT_NE(CartOf(cart), nullptr);
    EXPECT_EQ(Load(cart), EGL::CGoodAmount(s_Torches.GetID(), 20));
    EGL::CEventGoodAmount wrongGood(CAmmunitionCartBehavior::kEventSetAmmunition,
                                    EGL::CGoodAmount(EGL::CStaticGoodTypeID("G_Gold").GetID(), 3));
    Entity(cart)->HandleEvent(wrongGood);
    EGL::CEventGoodAmount set(CAmmunitionCartBehavior::kEventSetAmmunition, EGL::CGoodAmount(s_Torches.GetID(), 7));
    Entity(cart)->HandleEvent(set);
    EXPECT_EQ(CartOf(cart)->AmmunitionAmount, 7);

    EGL::CEventCapture capture(CAmmunitionCartBehavior::kEventCapture, 2);
    Entity(cart)->HandleEvent(capture);
    const uint32_t captured = static_cast<uint32_t>(capture.Result);
    ASSERT_NE(CartOf(captured), nullptr);
    EXPECT_EQ(Entity(captured)->PlayerID, 2);
    EXPECT_EQ(CartOf(captured)->AmmunitionAmount, 7);
    EXPECT_EQ(Load(captured), EGL::CGoodAmount(s_Torches.GetID(), 7));

    // An unlimited load stays unlimited.
    CartOf(captured)->AmmunitionAmount = CAmmunitionFillerBehaviorProps::kUnlimited;
    EGL::CEventCapture back(CAmmunitionCartBehavior::kEventCapture, 1);
    Entity(captured)->HandleEvent(back);
    ASSERT_NE(CartOf(static_cast<uint32_t>(back.Result)), nullptr);
    EXPECT_EQ(CartOf(static_cast<uint32_t>(back.Result))->AmmunitionAmount, CAmmunitionFillerBehaviorProps::kUnlimited);
}

}  // namespace
}  // namespace GGlue::SampleData
