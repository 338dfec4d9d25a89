// The building goals on the running logic over the sample data: a build
// goal places its order through the logic's own placement (paying for it),
// waits while the wall defence runs, gives up after six failed tries and
// follows the construction when asked to; the rebuild goal works through
// the three rebuild lists in their order.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "AI/Goals/BuildingGoals.h"
#include "AI/Goals/tests/PlayerGoalWorld.h"
#include "AI/Tasks/tests/SaveRoundTrip.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"

namespace EAI::Testing {
namespace {

const EGL::C2DVector kOwnLand(3000, 1000);
const EGL::C2DVector kForeignLand(6000, 1500);

class BuildingGoalTest : public CPlayerGoalWorld {
protected:
    void SetUp() override {
        CPlayerGoalWorld::SetUp();
        m_Keep = Make("B_StoreHouse", 1500, 3000, kPlayer);
        ASSERT_NE(m_Keep, 0u);
    }
    static std::unique_ptr<CBuildOrderBuilding> Order(const char* type, const EGL::C2DVector& at) {
        auto order = std::make_unique<CBuildOrderBuilding>();
        order->BuildingType = TypeOf(type);
        order->TargetPosition = at;
        return order;
    }
    int32_t Update(CGoal& goal) { return goal.Update(static_cast<int32_t>(Logic().GetCurrentTurn())); }
    static EGL::CBuilding* Building(int32_t id) { return EntityAs<EGL::CBuilding>(static_cast<uint32_t>(id)); }

    uint32_t m_Keep = 0;
};

// While the wall defence runs nothing is placed and no try counts, even
// for an order that cannot be carried out; afterwards the goal completes
// in the update that places the site, before its construction started.
TEST_F(BuildingGoalTest, TheWallDefenceHoldsTheGoalWithoutCountingOrPlacing) {
    Give(m_Keep, g_GoalTestWood, 10);
    SetWallDefence(1);
    CGoalBuildBuilding placeable(kPlayer, Order("B_Woodcutter", kOwnLand), false);
    CGoalBuildBuilding refused(kPlayer, Order("B_Woodcutter", kForeignLand), false);
    ASSERT_EQ(placeable.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(refused.Activate(), GOAL_STATUS_ACTIVE);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Update(placeable), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(Update(refused), GOAL_STATUS_ACTIVE);
    }
    EXPECT_EQ(refused.GetFailCounter(), 0);
    EXPECT_TRUE(AllOf("B_Woodcutter").empty());
    EXPECT_EQ(Has(m_Keep, g_GoalTestWood), 10u);

    SetWallDefence(0);
    EXPECT_EQ(Update(placeable), GOAL_STATUS_COMPLETED);
    ASSERT_EQ(AllOf("B_Woodcutter").size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(placeable.GetBuildingID()), AllOf("B_Woodcutter")[0]);
    ASSERT_NE(Building(placeable.GetBuildingID()), nullptr);
    EXPECT_LT(Building(placeable.GetBuildingID())->GetConstructionProgress(), 1.0f) << "a site, not built yet";
    EXPECT_EQ(Has(m_Keep, g_GoalTestWood), 7u) << "the woodcutter costs 3 wood";
    EXPECT_EQ(Update(refused), GOAL_STATUS_ACTIVE) << "tries count again";
    EXPECT_EQ(refused.GetFailCounter(), 1);
}

// Five failed tries leave the sixth to succeed; the sixth failed try fails
// the goal for good.
TEST_F(BuildingGoalTest, TheSixthFailedTryFailsTheGoal) {
    struct SCase {
        int32_t FailedTries;
        EGL::C2DVector At;
    };
    for (const SCase& c : {SCase{6, kOwnLand}, SCase{5, EGL::C2DVector(3000, 2600)}}) {
        SCOPED_TRACE(c.FailedTries);
        CGoalBuildBuilding goal(kPlayer, Order("B_Woodcutter", c.At), false);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        for (int32_t i = 1; i <= c.FailedTries; ++i) {
            EXPECT_EQ(Update(goal), i < CGoalBuildBuilding::kMaxFailures ? GOAL_STATUS_ACTIVE : GOAL_STATUS_FAILED)
                << "try " << i << ": no wood yet";
        }
        Give(m_Keep, g_GoalTestWood, 3);
        if (c.FailedTries < CGoalBuildBuilding::kMaxFailures) {
            EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
            EXPECT_NE(Building(goal.GetBuildingID()), nullptr);
        } else {
            EXPECT_EQ(Update(goal), GOAL_STATUS_FAILED);
            EXPECT_EQ(goal.GetBuildingID(), 0);
            EXPECT_TRUE(AllOf("B_Woodcutter").empty());
            StockOf(m_Keep).RemoveAmount(g_GoalTestWood.GetID(), 3);
        }
    }
}

// Waiting until done, the goal stays active through the construction:
// completed when the building is finished, failed when the site is gone.
TEST_F(BuildingGoalTest, WaitingUntilDoneFollowsTheConstruction) {
    Give(m_Keep, g_GoalTestWood, 6);
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "torn down");
        CGoalBuildBuilding goal(kPlayer, Order("B_Woodcutter", finish ? kOwnLand : EGL::C2DVector(3000, 2600)), true);
        ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);
        EGL::CBuilding* site = Building(goal.GetBuildingID());
        ASSERT_NE(site, nullptr);
        Turns(2);
        EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);
        if (finish) {
            site->IncreaseConstructionProgress(1.0f);
            ASSERT_EQ(site->GetConstructionProgress(), 1.0f);
            EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
        } else {
            site->Delete(false);
            Turns(1);
            EXPECT_EQ(Update(goal), GOAL_STATUS_FAILED);
        }
    }
}

// A placed building's upgrade orders join the player's rebuild list.
TEST_F(BuildingGoalTest, APlacedBuildingsUpgradeOrdersJoinTheRebuildList) {
    Give(m_Keep, g_GoalTestWood, 100);
    Give(m_Keep, g_GoalTestStone, 100);
    auto order = Order("B_Bakery", kOwnLand);
    order->m_UpgradeLevel = 2;
    CGoalBuildBuilding goal(kPlayer, std::move(order), false);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    ASSERT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    ASSERT_NE(goal.GetBuildingID(), 0);
    auto& rebuild = Fact<CFactListOfOwnDestroyedBuildings>(kDEBL);
    for (size_t i = 0; i < 2; ++i) {
        const auto* upgrade = dynamic_cast<const CBuildOrderUpgrade*>(rebuild.PeekOrder(i));
        ASSERT_NE(upgrade, nullptr) << i;
        EXPECT_EQ(upgrade->UpgradedBuildingID, goal.GetBuildingID());
    }
    EXPECT_EQ(rebuild.PeekOrder(2), nullptr);
}

// Buildings first, then wall segments, then gates; a failed build goal is
// passed over, and the goal completes one update after the last order.
TEST_F(BuildingGoalTest, TheRebuildGoalTakesBuildingsThenWallsThenGatesAndPassesFailuresOver) {
    CGoalRebuildBuilding nothing(kPlayer);
    EXPECT_EQ(nothing.Activate(), GOAL_STATUS_FAILED) << "nothing to rebuild";

    Give(m_Keep, g_GoalTestWood, 3);
    // Land for the gate beyond the reach of the wall's turrets, which a
    // gate's turrets would snap to.
    MakeTerritory(kPlayer, 0, 39, 40, 79);
    auto wall = std::make_unique<CBuildOrderWallSegment>();
    wall->m_Plan.PlayerId = kPlayer;
    wall->m_Plan.SetSegmentType(TypeOf("B_WallSegment_ME"));
    wall->m_Plan.SetStartPosition(EGL::C2DVector(2600, 600));
    wall->m_Plan.SetEndPosition(EGL::C2DVector(2600, 3400));
    wall->m_Plan.RecalculateSegments();
    wall->m_Plan.BuildImmediately = true;
    wall->m_Plan.IgnoreCost = true;
    auto gate = std::make_unique<CBuildOrderWallGate>();
    gate->m_Plan.PlayerId = kPlayer;
    gate->m_Plan.GateType = TypeOf("B_WallGate_ME");
    gate->m_Plan.SetPivot(EGL::C2DVector(3300, 6200), 0.0f);
    gate->m_Plan.BuildImmediately = true;
    gate->m_Plan.IgnoreGateCost = true;
    ASSERT_TRUE(wall->CanBeBuilt(kPlayer));
    ASSERT_TRUE(gate->CanBeBuilt(kPlayer));
    // Handed in from the last list to the first: the order of the lists
    // decides, not the order of arrival.
    Fact<CFactListOfOwnDestroyedBuildings>(kDEWG).AddOrder(std::move(gate));
    Fact<CFactListOfOwnDestroyedBuildings>(kDEWL).AddOrder(std::move(wall));
    Fact<CFactListOfOwnDestroyedBuildings>(kDEBL).AddOrder(Order("B_Woodcutter", EGL::C2DVector(3400, 1000)));
    Fact<CFactListOfOwnDestroyedBuildings>(kDEBL).AddOrder(Order("B_Woodcutter", kForeignLand));
    CheckFactAges();

    CGoalRebuildBuilding goal(kPlayer);
    ASSERT_EQ(goal.Activate(), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(AllOf("B_Woodcutter").size(), 1u);
    EXPECT_TRUE(AllOf("B_WallSegment_ME").empty());
    for (int32_t i = 1; i <= CGoalBuildBuilding::kMaxFailures; ++i) {
        EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE) << "the refused woodcutter, try " << i;
    }
    EXPECT_TRUE(AllOf("B_WallSegment_ME").empty());
    EXPECT_TRUE(Fact<CFactListOfOwnDestroyedBuildings>(kDEWL).IsEmpty()) << "the wall's goal runs";
    EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);
    EXPECT_FALSE(AllOf("B_WallSegment_ME").empty());
    EXPECT_TRUE(AllOf("B_WallGate_ME").empty());
    EXPECT_EQ(Update(goal), GOAL_STATUS_ACTIVE);
    EXPECT_EQ(AllOf("B_WallGate_ME").size(), 1u);
    EXPECT_EQ(goal.GetCurrentSubGoal(), nullptr);
    EXPECT_EQ(Update(goal), GOAL_STATUS_COMPLETED);
    for (uint32_t code : {kDEBL, kDEWL, kDEWG}) EXPECT_TRUE(Fact<CFactListOfOwnDestroyedBuildings>(code).IsEmpty());
}

// Stored goals read back with their order, counters and sub-goal and go on
// where they stopped; a stored build goal without an order fails.
TEST_F(BuildingGoalTest, StoredBuildingGoalsReadBackAndGoOn) {
    CGoalBuildBuilding build(kPlayer, Order("B_Woodcutter", kOwnLand), true);
    ASSERT_EQ(build.Activate(), GOAL_STATUS_ACTIVE);
    Update(build);
    Update(build);
    ASSERT_EQ(build.GetFailCounter(), 2);
    CGoalBuildBuilding empty(kPlayer);
    ASSERT_EQ(empty.Activate(), GOAL_STATUS_ACTIVE);
    Fact<CFactListOfOwnDestroyedBuildings>(kDEBL).AddOrder(Order("B_Woodcutter", EGL::C2DVector(3000, 2600)));
    CGoalRebuildBuilding rebuild(kPlayer);
    ASSERT_EQ(rebuild.Activate(), GOAL_STATUS_ACTIVE);

    for (uint32_t mode : kAllModes) {
        SCOPED_TRACE(mode);
        auto stream = WritePart(mode, [&](Tw::ISerializer& s) {
            s.WriteObject(&build, "Build", 0);
            s.WriteObject(&empty, "Empty", 0);
            s.WriteObject(&rebuild, "Rebuild", 0);
        });
        std::unique_ptr<CGoal> readBuild, readEmpty, readRebuild;
        ReadPart(*stream, [&](Tw::ISerializer& s) {
            readBuild = ReadGoalObject(&s, "Build", 0);
            readEmpty = ReadGoalObject(&s, "Empty", 0);
            readRebuild = ReadGoalObject(&s, "Rebuild", 0);
        });
        auto* b = dynamic_cast<CGoalBuildBuilding*>(readBuild.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetOwnerID(), kPlayer);
        EXPECT_EQ(b->GetGoalStatus(), GOAL_STATUS_ACTIVE);
        EXPECT_EQ(b->GetFailCounter(), 2);
        EXPECT_TRUE(b->GetWaitUntilDone());
        const auto* order = dynamic_cast<const CBuildOrderBuilding*>(b->GetBuildOrder());
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->BuildingType, TypeOf("B_Woodcutter"));
        EXPECT_EQ(order->TargetPosition, kOwnLand);
        ASSERT_NE(dynamic_cast<CGoalBuildBuilding*>(readEmpty.get()), nullptr);
        EXPECT_EQ(Update(*readEmpty), GOAL_STATUS_FAILED) << "no order to carry out";
        ASSERT_NE(dynamic_cast<CGoalRebuildBuilding*>(readRebuild.get()), nullptr);
        const auto* sub = dynamic_cast<const CGoalBuildBuilding*>(readRebuild->GetCurrentSubGoal());
        ASSERT_NE(sub, nullptr);
        EXPECT_NE(dynamic_cast<const CBuildOrderBuilding*>(sub->GetBuildOrder()), nullptr);
        readBuild->Terminate();
        readEmpty->Terminate();
        readRebuild->Terminate();
    }
    // The goal read back goes on: three more failed tries are left.
    auto stream = WritePart(Tw::SerializationModeBinary, [&](Tw::ISerializer& s) { s.WriteObject(&build, "B", 0); });
    std::unique_ptr<CGoal> again;
    ReadPart(*stream, [&](Tw::ISerializer& s) { again = ReadGoalObject(&s, "B", 0); });
    ASSERT_NE(again, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Update(*again), GOAL_STATUS_ACTIVE);
    Give(m_Keep, g_GoalTestWood, 3);
    EXPECT_EQ(Update(*again), GOAL_STATUS_ACTIVE) << "placed, waiting for the construction";
    EXPECT_EQ(AllOf("B_Woodcutter").size(), 1u);
    again->Terminate();
    build.Terminate();
    empty.Terminate();
    rebuild.Terminate();
}

// A stored goal with a count of failed tries it cannot have made reads as
// one that made none or all of them.
class CStoredBuildGoal final : public CGoalBuildBuilding {
public:
    CStoredBuildGoal(std::unique_ptr<CBuildOrder> order, int32_t failures)
        : CGoalBuildBuilding(CPlayerGoalWorld::kPlayer, std::move(order), false) {
        FailCounter = failures;
        GoalStatus = GOAL_STATUS_ACTIVE;
    }
};

TEST_F(BuildingGoalTest, AStoredCountOfFailedTriesIsKeptWithinTheTries) {
    struct SCase {
        int32_t Stored;
        int32_t UpdatesUntilFailed;
    };
    for (const SCase& c : {SCase{INT32_MAX, 1}, SCase{7, 1}, SCase{-5, 6}, SCase{INT32_MIN, 6}, SCase{3, 3}}) {
        SCOPED_TRACE(c.Stored);
        CStoredBuildGoal stored(Order("B_Woodcutter", kForeignLand), c.Stored);
        auto stream =
            WritePart(Tw::SerializationModeBinary, [&](Tw::ISerializer& s) { s.WriteObject(&stored, "Goal", 0); });
        std::unique_ptr<CGoal> goal;
        ReadPart(*stream, [&](Tw::ISerializer& s) { goal = ReadGoalObject(&s, "Goal", 0); });
        ASSERT_NE(goal, nullptr);
        for (int32_t i = 1; i < c.UpdatesUntilFailed; ++i) EXPECT_EQ(Update(*goal), GOAL_STATUS_ACTIVE) << i;
        EXPECT_EQ(Update(*goal), GOAL_STATUS_FAILED);
        goal->Terminate();
    }
}

}  // namespace
}  // namespace EAI::Testing
