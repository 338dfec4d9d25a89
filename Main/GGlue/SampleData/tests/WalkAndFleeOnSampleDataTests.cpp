// The sample woodcutter's walk command and flight on the running logic: a
// commanded target is corrected to the woodcutter's sector or refused (and
// the GUI interface answers where a unit's move order leads); a woodcutter
// flees from attackers and wolves unless it carries something
// or pushes a cart, and then only runs faster.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/Settlers/WalkCommandBehavior.h"
#include "EGameLogic/Settlers/WorkerFleeBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskListItem.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"

namespace GGlue::SampleData {
namespace {

using EGL::C2DVector;

EGL::CStaticTaskListID s_SettlerWalk("TL_SETTLER_WALK");
EGL::CStaticTaskListID s_WorkerFlee("TL_WORKER_FLEE");
EGL::CStaticGoodTypeID s_FleeWood("G_Wood");

class WalkAndFleeTest : public CScriptFunctionsTest {
protected:
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        m_Settler = Make("U_Woodcutter", 3000.0f, 3000.0f);
        ASSERT_NE(m_Settler, 0u);
        ASSERT_NE(Walk(), nullptr);
        ASSERT_NE(Flee(), nullptr);
    }
    EGL::CLandscape& Ground() { return Logic().GetMapLandscape()->Get(); }
    void Block(int32_t x, int32_t y) {
        EPath::CGridManipulator wall = Ground().GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
        wall.Set(x, y);
    }
    // A closed room: walls on rows and columns 60 and 70.
    void ClosedRoom() {
        for (int32_t i = 60; i <= 70; ++i) {
            Block(i, 60);
            Block(i, 70);
            Block(60, i);
            Block(70, i);
        }
        Turns(1);
    }
    EGL::CEntity& Settler() { return *Entity(m_Settler); }
    EGL::CBehaviorWalkCommand* Walk() { return Settler().GetBehavior<EGL::CBehaviorWalkCommand>(); }
    EGL::CWorkerFleeBehavior* Flee() { return Settler().GetBehavior<EGL::CWorkerFleeBehavior>(); }
    uint32_t TaskList() {
        const EGL::STaskListItem* item = Settler().GetCurrentTaskListItem();
        return item != nullptr ? item->TaskListID : 0;
    }
    uint32_t m_Settler = 0;
};

TEST_F(WalkAndFleeTest, AWalkTargetIsTheSettlersSectorOrRefused) {
    ClosedRoom();
    struct SCase {
        const char* What;
        C2DVector Target;
        bool Accepted;
        float MaxMove;  // how far the target may be moved (accepted targets)
    };
    const SCase cases[] = {
        {"in the own sector", C2DVector(5000, 5000), true, 0.0f},
        {"on the wall, next to the own sector", C2DVector(6050, 5050), true, 150.0f},
        {"in the closed room", C2DVector(6500, 6500), false, 0.0f},
        {"far off the map", C2DVector(-3000, -3000), false, 0.0f},
    };
    // The GUI interface tells where a move order leads: the walk target of
    // the woodcutter, and for a sword leader (a unit without a walk command)
    // the same; the zero vector for a refused order.
    EGL::IGUIInterface* gui = Logic().GetGUIInterface();
    ASSERT_NE(gui, nullptr);
    const uint32_t leader =
        Logic().CreateBattalion(TypeOf("U_MilitarySword"), C2DVector(3500, 3000), 0.0f, 1, 1, false);
    ASSERT_NE(leader, 0u);
    for (const SCase& c : cases) {
        Walk()->WalkTarget = C2DVector(1, 1);
        EXPECT_EQ(Walk()->SetWalkTarget(c.Target), c.Accepted) << c.What;
        C2DVector settlerHeading(1, 1);
        C2DVector leaderHeading(1, 1);
        gui->GetApproachPosition(settlerHeading, c.Target, m_Settler);
        gui->GetApproachPosition(leaderHeading, c.Target, leader);
        if (!c.Accepted) {
            EXPECT_EQ(Walk()->WalkTarget, C2DVector(1, 1)) << c.What;
            EXPECT_EQ(settlerHeading, C2DVector()) << c.What;
            EXPECT_EQ(leaderHeading, C2DVector()) << c.What;
            continue;
        }
        const C2DVector& t = Walk()->WalkTarget;
        EXPECT_LE(std::hypot(t.X - c.Target.X, t.Y - c.Target.Y), c.MaxMove) << c.What;
        EXPECT_FALSE(Ground().IsPositionBlocked(t)) << c.What;
        EXPECT_EQ(settlerHeading, t) << c.What;
        EXPECT_LE(std::hypot(leaderHeading.X - c.Target.X, leaderHeading.Y - c.Target.Y), c.MaxMove) << c.What;
        EXPECT_FALSE(Ground().IsPositionBlocked(leaderHeading)) << c.What;
    }
}

TEST_F(WalkAndFleeTest, TheGUIInterfaceAnswersABuildingsApproachPositionAndNothingWithoutAnEntity) {
    EGL::IGUIInterface* gui = Logic().GetGUIInterface();
    ASSERT_NE(gui, nullptr);
    const uint32_t houseId = Make("B_Bakery", 5000, 5000);
    auto* house = EntityAs<EGL::CBuilding>(houseId);
    ASSERT_NE(house, nullptr);
    C2DVector approach;
    gui->GetApproachPosition(approach, C2DVector(3000, 3000), houseId);
    EXPECT_EQ(approach, house->GetApproachPositionForPlayer(0, 0, 1));
    // A world position near the building, not the type's offset from it.
    EXPECT_LT(std::hypot(approach.X - 5000, approach.Y - 5000), 1000.0f);
    C2DVector none(1, 1);
    gui->GetApproachPosition(none, C2DVector(3000, 3000), 99999);
    EXPECT_EQ(none, C2DVector());
}

TEST_F(WalkAndFleeTest, AMoveOrderWalksTheSettlerThereAndARefusedOneChangesNothing) {
    ClosedRoom();
    const uint32_t before = TaskList();
    Tw::CEvent start(EGL::CBehaviorWalkCommand::kEventStartWalk);
    Settler().HandleEvent(start);
    EXPECT_EQ(TaskList(), before) << "no target: nothing starts";
    EGL::CQueuedEventMove refused(EGL::CBehaviorWalkCommand::kOrderMove, 0, C2DVector(6500, 6500));
    Settler().HandleEvent(refused);
    EXPECT_EQ(TaskList(), before);

    const C2DVector target(4500, 3800);
    EGL::CQueuedEventMove order(EGL::CBehaviorWalkCommand::kOrderMove, 0, target);
    Settler().HandleEvent(order);
    EXPECT_EQ(TaskList(), s_SettlerWalk.GetID());
    // (A woodcutter without a workplace leaves the settlement afterwards.)
    float nearest = 1e9f;
    for (int32_t turn = 0; turn < 150 && Entity(m_Settler) != nullptr; ++turn) {
        Turns(1);
        if (Entity(m_Settler) == nullptr) break;
        nearest = std::min(nearest, std::hypot(Settler().Position.X - target.X, Settler().Position.Y - target.Y));
    }
    EXPECT_LT(nearest, 100.0f);
}

// Whether the woodcutter flees from a danger 500 to its west, by what it
// carries and pushes.
TEST_F(WalkAndFleeTest, CarryingOrPushingACartKeepsTheSettlerFromFleeing) {
    Run("flights = 0 function GameCallback_SettlerFlees(p, s, ap, a) flights = flights + 1 end");
    struct SCase {
        const char* What;
        bool Carries;
        bool Cart;
        bool Flees;
    };
    const SCase cases[] = {{"free", false, false, true}, {"carrying wood", true, false, false},
                           {"pushing a cart", false, true, false}};
    int32_t flights = 0;
    for (const SCase& c : cases) {
        const uint32_t id = Make("U_Woodcutter", 3000.0f, 3000.0f);
        ASSERT_NE(id, 0u);
        EGL::CEntity& settler = *Entity(id);
        auto* flee = settler.GetBehavior<EGL::CWorkerFleeBehavior>();
        auto* civil = settler.GetBehavior<EGL::CCivilUnitBehavior>();
        ASSERT_NE(civil, nullptr);
        if (c.Carries) civil->SetCarriedGood(EGL::CGoodAmount(s_FleeWood.GetID(), 1), EGL::CCivilUnitBehavior::kRightHand);
        flee->IsCartActive = c.Cart;
        flee->FleeFrom(2, 0, C2DVector(2500, 3000));
        const EGL::STaskListItem* list = settler.GetCurrentTaskListItem();
        EXPECT_EQ(list != nullptr && list->TaskListID == s_WorkerFlee.GetID(), c.Flees) << c.What;
        if (c.Flees) {
            ++flights;
            EXPECT_EQ(flee->FlightSpeedActiveForSeconds, 0) << c.What;
            // It runs away from the danger, the flight distance (2000) east.
            const C2DVector& target = EntityAs<EGL::CMovingEntity>(id)->TargetPos;
            EXPECT_NEAR(target.X, 5000.0f, 150.0f) << c.What;
            EXPECT_NEAR(target.Y, 3000.0f, 150.0f) << c.What;
        } else {
            EXPECT_EQ(flee->FlightSpeedActiveForSeconds, 5) << c.What << ": it only runs faster";
        }
    }
    EXPECT_EQ(Eval("flights"), Number(flights));
}

TEST_F(WalkAndFleeTest, ADangerOnTheSettlerSendsItAlongItsFacing) {
    Settler().SetOrientation(1.5707964f);  // north
    Flee()->CalculateFlightPosition(Settler().Position);
    EXPECT_NEAR(Flee()->FlightPosition.X, 3000.0f, 150.0f);
    EXPECT_NEAR(Flee()->FlightPosition.Y, 5000.0f, 150.0f);
}

// An attack speeds the settler up for the props' five seconds, counted
// outside buildings only.
TEST_F(WalkAndFleeTest, AnAttackSpeedsTheSettlerUpForItsSecondsOutsideBuildings) {
    const uint32_t wolf = Make("A_Wolf", 2500.0f, 3000.0f, 0);
    ASSERT_NE(wolf, 0u);
    EGL::CEvent1Entity attacked(EGL::CWorkerFleeBehavior::kEventAttacked, static_cast<int32_t>(wolf));
    Settler().HandleEvent(attacked);
    EXPECT_EQ(Flee()->MostRecentAttack, wolf);
    EXPECT_EQ(Flee()->FlightSpeedActiveForSeconds, 5);
    Flee()->OnSecond();
    EXPECT_EQ(Flee()->FlightSpeedActiveForSeconds, 4);
    Flee()->FleeingEnabled = false;  // no carnivore check in between
    Flee()->OnSecond();
    EXPECT_EQ(Flee()->FlightSpeedActiveForSeconds, 3);
    // Inside a building the seconds stand still.
    const uint32_t house = Make("B_Bakery", 5000.0f, 5000.0f);
    ASSERT_NE(house, 0u);
    Settler().AttachEntity(EGL::ATTACHMENT_SETTLER_ENTERED_BUILDING, house, 0, 0);
    Flee()->OnSecond();
    Flee()->OnSecond();
    EXPECT_EQ(Flee()->FlightSpeedActiveForSeconds, 3);
}

// A wolf near a working woodcutter is found by the periodic search.
TEST_F(WalkAndFleeTest, AWolfNearbyMakesTheSettlerFlee) {
    Run("fled = '' function GameCallback_SettlerFlees(p, s, ap, a) fled = fled .. p .. ',' .. s end");
    ASSERT_NE(Make("A_Wolf", 3600.0f, 3000.0f, 0), 0u);
    bool fled = false;
    // The search widens while it finds nothing, and looks less often.
    for (int32_t turn = 0; turn < 600 && !fled; ++turn) {
        Turns(1);
        fled = TaskList() == s_WorkerFlee.GetID();
    }
    EXPECT_TRUE(fled);
    EXPECT_EQ(Eval("fled"), "'1," + std::to_string(m_Settler) + "'");
}

}  // namespace
}  // namespace GGlue::SampleData
