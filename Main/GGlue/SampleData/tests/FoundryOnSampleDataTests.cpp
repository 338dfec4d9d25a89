// The sample siege engine workshop as a foundry on the running logic: the
// build progress it keeps (clamped to 0..100), the machine on order made at
// its door and sent out, and no machine without an order; the player's
// order ("Logic.BuyCannon"), paid at once, which the workshop's worker
// builds step by step until the machine comes out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Military/FoundryBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

using EGL::CFoundryBehavior;

EGL::CStaticGoodTypeID s_FoundryGold("G_Gold");

class FoundryOnSampleDataTest : public CSampleLogicWorld {
protected:
    static int32_t Progress(uint32_t foundry) {
        EGL::CEventGetValueInt query(CFoundryBehavior::EVENT_GET_PROGRESS);
        Entity(foundry)->HandleEvent(query);
        return query.Result;
    }
    static void Tell(uint32_t foundry, uint32_t eventId) {
        Tw::CEvent event(eventId);
        Entity(foundry)->HandleEvent(event);
    }
};

TEST_F(FoundryOnSampleDataTest, TheProgressIsKeptWithin0And100AndSurvivesALoad) {
    const uint32_t foundry = Make("B_SiegeEngineWorkshop", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(foundry), nullptr);
    EXPECT_EQ(Progress(foundry), 100);
    for (const auto& [set, read] : {std::pair{-5, 0}, std::pair{250, 100}, std::pair{42, 42}}) {
        EGL::CEventValueInt value(CFoundryBehavior::EVENT_SET_PROGRESS, set);
        Entity(foundry)->HandleEvent(value);
        EXPECT_EQ(Progress(foundry), read) << set;
    }
    Entity(foundry)->GetBehavior<CFoundryBehavior>()->OrderedType = TypeOf("U_MilitaryCatapult");
    Reload();
    EXPECT_EQ(Progress(foundry), 42);
    EGL::CEventGetValueInt ordered(CFoundryBehavior::EVENT_GET_ORDERED_TYPE);
    Entity(foundry)->HandleEvent(ordered);
    EXPECT_EQ(ordered.Result, static_cast<int32_t>(TypeOf("U_MilitaryCatapult")));
}

// Without an order nothing is made; the ordered catapult comes out at the
// door, linked to the foundry and leaving it, and the order is cleared.
TEST_F(FoundryOnSampleDataTest, TheOrderedMachineIsMadeAtTheDoorAndSentOut) {
    const uint32_t foundry = Make("B_SiegeEngineWorkshop", 4000.0f, 4000.0f, 1);
    ASSERT_NE(Entity(foundry), nullptr);
    const size_t before = AllOf("U_MilitaryCatapult").size();
    Tell(foundry, CFoundryBehavior::EVENT_CREATE_ORDERED);
    EXPECT_EQ(AllOf("U_MilitaryCatapult").size(), before);

    auto* behavior = Entity(foundry)->GetBehavior<CFoundryBehavior>();
    behavior->OrderedType = TypeOf("U_MilitaryCatapult");
    Tell(foundry, CFoundryBehavior::EVENT_CREATE_ORDERED);
    const std::vector<uint32_t> made = AllOf("U_MilitaryCatapult");
    ASSERT_EQ(made.size(), before + 1);
    EGL::CEntity* catapult = Entity(made.back());
    EXPECT_EQ(catapult->PlayerID, 1);
    EXPECT_TRUE(catapult->ObservesEntity(EGL::ATTACHMENT_FIGHTER_BARRACKS, foundry));
    const EGL::C2DVector door = EGL::CEntity::CastEntityToBuilding(Entity(foundry))->GetDoorPosition();
    EXPECT_LT((catapult->Position - door).GetLength(), 400.0f);
    EXPECT_EQ(behavior->OrderedType, 0u);
    Turns(50);
    EXPECT_NE(Entity(made.back()), nullptr);
}

// Player 1's castle with its gold, a finished workshop and its worker.
class FoundryOrderTest : public CScriptFunctionsTest {
protected:
    void MakeFoundry(uint32_t gold) {
        m_Castle = Make("B_Castle", 9000.0f, 9000.0f, 1);
        EGL::CStockBehavior* stock = m_Castle != 0 ? EGL::GetOutStockBehavior(*Entity(m_Castle)) : nullptr;
        ASSERT_NE(stock, nullptr);
        stock->AddGood(EGL::CGoodAmount(s_FoundryGold.GetID(), gold), true, true, false);
        m_Foundry = Make("B_SiegeEngineWorkshop", 4000.0f, 4000.0f, 1);
        ASSERT_NE(Entity(m_Foundry), nullptr);
    }
    uint32_t Gold() const {
        EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(m_Castle));
        return stock->GetStoredAmount(s_FoundryGold.GetID());
    }
    std::string Buy(const char* type) {
        return Eval("Logic.BuyCannon(" + std::to_string(m_Foundry) + ", " + std::to_string(TypeOf(type)) + ")");
    }
    int32_t Progress() {
        return std::stoi(Eval("Logic.GetCannonProgress(" + std::to_string(m_Foundry) + ")"));
    }
    // Runs until a machine of the type more than before stands; the
    // progress values seen on the way, in order, each once.
    std::vector<int32_t> BuildUntilOut(const char* type, size_t before) {
        std::vector<int32_t> seen;
        RunUntil(4000, [&] {
            const int32_t now = Progress();
            if (seen.empty() || seen.back() != now) seen.push_back(now);
            return AllOf(type).size() > before;
        });
        return seen;
    }

    uint32_t m_Castle = 0;
    uint32_t m_Foundry = 0;
};

// The catapult's price (60 gold) is paid with the order; a second order
// waits for none and is refused.  The worker raises the progress in steps
// and the catapult comes out at the door; the free ballista ordered next is
// built across a save and load.
TEST_F(FoundryOrderTest, TheWorkerBuildsTheOrderedMachineAndItComesOut) {
    MakeFoundry(100);
    ASSERT_NE(MakeWorkerOf(m_Foundry, "U_SiegeEngineBuilder", 4000.0f, 3300.0f), 0u);
    EXPECT_EQ(Buy("U_MilitaryCatapult"), "true");
    EXPECT_EQ(Gold(), 40u);
    EXPECT_EQ(Progress(), 0);
    EXPECT_EQ(Buy("U_MilitaryBallista"), "false");
    EXPECT_EQ(Gold(), 40u);

    const size_t catapults = AllOf("U_MilitaryCatapult").size();
    EXPECT_EQ(BuildUntilOut("U_MilitaryCatapult", catapults), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    const std::vector<uint32_t> made = AllOf("U_MilitaryCatapult");
    ASSERT_EQ(made.size(), catapults + 1);
    EXPECT_EQ(Entity(made.back())->PlayerID, 1);
    const EGL::C2DVector door = EGL::CEntity::CastEntityToBuilding(Entity(m_Foundry))->GetDoorPosition();
    EXPECT_LT((Entity(made.back())->Position - door).GetLength(), 400.0f);
    EXPECT_EQ(Entity(m_Foundry)->GetBehavior<CFoundryBehavior>()->OrderedType, 0u);

    const size_t ballistas = AllOf("U_MilitaryBallista").size();
    EXPECT_EQ(Buy("U_MilitaryBallista"), "true");
    ASSERT_TRUE(RunUntil(2000, [&] { return Progress() == 50; }));
    Reload();
    EXPECT_EQ(Progress(), 50);
    const std::vector<int32_t> rest = BuildUntilOut("U_MilitaryBallista", ballistas);
    EXPECT_EQ(rest, (std::vector<int32_t>{50, 75, 100}));
    EXPECT_EQ(AllOf("U_MilitaryBallista").size(), ballistas + 1);
    EXPECT_EQ(AllOf("U_MilitaryCatapult").size(), catapults + 1);
    EXPECT_EQ(Gold(), 40u);
}

// Refused orders take nothing: a type the workshop does not build, a price
// the treasury cannot pay, a workshop being knocked down, no workshop.
TEST_F(FoundryOrderTest, ARefusedOrderChangesNothing) {
    MakeFoundry(30);
    struct SCase {
        const char* Name;
        const char* Type;
        bool KnockDown;
    };
    for (const SCase& c : {SCase{"not built here", "U_TowerBallista", false},
                           SCase{"too dear", "U_MilitaryCatapult", false},
                           SCase{"knocked down", "U_MilitaryBallista", true}}) {
        SCOPED_TRACE(c.Name);
        EGL::CEntity::CastEntityToBuilding(Entity(m_Foundry))->SetWaitingForKnockDown(c.KnockDown);
        EXPECT_EQ(Buy(c.Type), "false");
        EXPECT_EQ(Gold(), 30u);
        EXPECT_EQ(Entity(m_Foundry)->GetBehavior<CFoundryBehavior>()->OrderedType, 0u);
        EXPECT_EQ(Progress(), 100);
    }
    // Not a foundry.
    EXPECT_EQ(Eval("Logic.BuyCannon(" + std::to_string(m_Castle) + ", " + std::to_string(TypeOf("U_MilitaryBallista")) +
                   ")"),
              "false");
}

}  // namespace
}  // namespace GGlue::SampleData
