// What walls and gates cost the player, and the wall construction sites a
// placed wall gets: one per edge, each carrying its edge's plan (the sites
// are the world's stand-ins, which build their plan as they start).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"

namespace WallTest {
namespace {

class WallPaymentTest : public CWallWorld {
protected:
    void SetUp() override {
        CWallWorld::SetUp();
        InstallEconomy();
    }
    // A plan that skips the placement checks (no landscape here) but is
    // paid for.
    static CWallPlan ForcedPlan(std::vector<C2DVector> points) {
        CWallPlan plan;
        plan.PlayerId = 1;
        plan.SetSegmentType(TypeSegment);
        plan.Points = std::move(points);
        plan.ForceValid = true;
        return plan;
    }
};

// Segment cost: 2 stone per wall unit of 3 m, rounded up: a wall of 2000
// costs ceil(2 x 20 / 3) = 14 stone.
TEST_F(WallPaymentTest, PlacedWallGetsOneSitePerEdgeAndIsPaidOnce) {
    Stone() = 100;
    m_WallLandscape.Words[{31, 70}] = 0x2000;  // water beside the last turret
    CWallPlan plan = ForcedPlan({C2DVector(1000, 7000), C2DVector(2000, 7000), C2DVector(3000, 7000)});
    ASSERT_TRUE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(Stone(), 86u);

    const std::vector<CWallConstructionSiteBase*> sites = Sites();
    ASSERT_EQ(sites.size(), 2u);
    for (size_t i = 0; i < sites.size(); ++i) {
        const auto& site = dynamic_cast<const CWallConstructionSite&>(*sites[i]);
        const C2DVector from = plan.Points[i];
        const C2DVector to = plan.Points[i + 1];
        EXPECT_EQ(site.Position, (from + to) * 0.5f);
        EXPECT_EQ(site.PlayerID, 1);
        ASSERT_GE(site.WallPlan.Points.size(), 2u);
        EXPECT_EQ(site.WallPlan.Points.front(), from);
        EXPECT_EQ(site.WallPlan.Points.back(), to);
        // The edges are paid with the plan, never again by their sites.
        EXPECT_TRUE(site.WallPlan.IgnoreCost);
        EXPECT_EQ(site.WallComponentsInConstruction, static_cast<int32_t>(site.CreatedEntities.size()));
    }
    // Each site holds the pieces of its edge; the end piece against the
    // water comes from the list of the site that built the last turret.
    std::vector<uint32_t> firstTypes;
    for (const uint32_t id : sites[0]->CreatedEntities) firstTypes.push_back(BuildingSupport::LookupEntity(id)->EntityType);
    EXPECT_EQ(firstTypes, (std::vector<uint32_t>{TypeTurretA, TypeTurretA, TypeSegment}));
    std::vector<uint32_t> secondTypes;
    for (const uint32_t id : sites[1]->CreatedEntities) secondTypes.push_back(BuildingSupport::LookupEntity(id)->EntityType);
    EXPECT_EQ(secondTypes, (std::vector<uint32_t>{TypeTurretA, TypeTurretA, TypeSegment, TypeEndWater}));
    for (const uint32_t id : sites[1]->CreatedEntities) {
        EXPECT_FALSE(static_cast<const CBuilding*>(BuildingSupport::LookupEntity(id))->IsConstructionComplete());
    }
    EXPECT_EQ(Stone(), 86u);
}

// Nothing is kept and nothing paid when the plan is not valid, when the
// segment type names no site, or when a site cannot be made.
TEST_F(WallPaymentTest, RefusedPlacementsCostNothing) {
    Stone() = 100;
    CWallPlan unchecked = ForcedPlan({C2DVector(1000, 7000), C2DVector(3000, 7000)});
    unchecked.ForceValid = false;  // the placement check fails without a landscape
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(unchecked));

    CWallPlan plan = ForcedPlan({C2DVector(1000, 7000), C2DVector(2000, 7000), C2DVector(3000, 7000)});
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = 0;
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));

    // A site type of no entity class: its creation fails.
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = kSiteType;
    m_Props[kSiteType]->Class = 0xDEADu;
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_TRUE(Sites().empty());
    EXPECT_EQ(CountEntitiesOfType(TypeSegment), 0u);
    EXPECT_EQ(Stone(), 100u);
}

// A wall or gate built at once is paid when it stands whole, and only then.
TEST_F(WallPaymentTest, BuildsPayOnlyForWholeWallsAndGates) {
    Stone() = 100;
    CWallPlan plan = ForcedPlan({C2DVector(1000, 3000), C2DVector(3000, 3000)});
    plan.BuildImmediately = true;
    EXPECT_TRUE(plan.CanAfford());
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(plan, nullptr));
    EXPECT_EQ(Stone(), 86u);

    CWallPlan invalid = ForcedPlan({C2DVector(1000, 9000), C2DVector(3000, 9000)});
    invalid.ForceValid = false;
    EXPECT_FALSE(m_Walls->BuildWallFromPlan(invalid, nullptr));
    EXPECT_EQ(Stone(), 86u);

    CWallGatePlan gate;
    gate.PlayerId = 1;
    gate.GateType = TypeGate;
    gate.Pivot = C2DVector(8000, 8000);
    gate.BuildImmediately = true;
    ASSERT_NE(m_Walls->BuildWallGateFromPlan(gate, nullptr, true), 0u);
    EXPECT_EQ(Stone(), 77u);  // the gate type's 9 stone

    // A piece that cannot be made: reported, not paid.
    SegmentProps(TypeGate).Class = 0xDEADu;
    CWallGatePlan failingGate = gate;
    failingGate.Pivot = C2DVector(12000, 8000);
    EXPECT_EQ(m_Walls->BuildWallGateFromPlan(failingGate, nullptr, true), 0u);
    SegmentProps(TypeSegment).Class = 0xDEADu;
    CWallPlan failingWall = ForcedPlan({C2DVector(1000, 12000), C2DVector(3000, 12000)});
    failingWall.BuildImmediately = true;
    EXPECT_FALSE(m_Walls->BuildWallFromPlan(failingWall, nullptr));
    EXPECT_EQ(Stone(), 77u);

    // What the player cannot afford is no valid plan to place.
    Stone() = 13;
    EXPECT_FALSE(plan.CanAfford());
    Stone() = 14;
    EXPECT_TRUE(plan.CanAfford());
    for (CEntity* entity : m_CountingTurn.Queued) delete entity;
    m_CountingTurn.Queued.clear();
}

}  // namespace
}  // namespace WallTest
