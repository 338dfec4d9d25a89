// What walls and gates cost the player, and the wall construction sites a
// placed wall gets: one per edge, each carrying its edge's plan.  The
// player's goods are a storehouse stock reached through the player
// services; the site is a small stand-in that builds its edge the way a
// wall site does when it starts (its pieces go to its own list).

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"
#include "TwLib/Core/ClassFactory.h"

namespace WallTest {

// A wall construction site reduced to what the wall code relies on: it is
// made from the wall-site creator and builds its edge with its own list of
// created pieces.
class CStandInWallSite : public CBuilding {
public:
    static constexpr uint32_t kClassId = 0x7E57517Eu;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void InitFromCreator(const CEntityCreator& creator) override {
        CBuilding::InitFromCreator(creator);
        if (const auto* site = dynamic_cast<const CWallConstructionSiteCreator*>(&creator)) {
            Plan = site->GetWallPlan();
            HasPlan = true;
        }
    }
    void InitEntityFromProperties() override {
        CBuilding::InitEntityFromProperties();
        if (HasPlan && GetWallManager() != nullptr) Built = GetWallManager()->BuildWallFromPlan(Plan, &Created);
    }

    CWallPlan Plan;
    bool HasPlan = false;
    bool Built = false;
    std::vector<uint32_t> Created;
};

TW_REGISTER_CLASS(WallTest::CStandInWallSite, CStandInWallSite::kClassId);

namespace {

constexpr uint32_t kStorehouse = 0x7FFF0100u;
constexpr uint32_t kSiteType = TypeLastWall;

class CStoneStock final : public IGoodStock {
public:
    bool HasAvailableAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Amounts.find(good);
        return found != Amounts.end() && found->second >= amount;
    }
    void RemoveAmount(uint32_t good, uint32_t amount) override { Amounts[good] -= amount; }
    void AddAmount(uint32_t good, uint32_t amount) override { Amounts[good] += amount; }
    bool CanStoreAmount(uint32_t, uint32_t) const override { return true; }
    std::map<uint32_t, uint32_t> Amounts;
};

// Player 1 with a storehouse whose out-stock is the test's.
class CStockServices final : public IPlayerServices {
public:
    CStockServices() {
        Players.AddPlayer(1);
        Players.CreatePlayerStatus(1);
    }
    CPlayerManager* GetPlayerManager() const override { return &Players; }
    uint32_t GetStoreHouseID(int32_t player) const override { return player == 1 ? kStorehouse : 0; }
    IGoodStock* GetOutStock(uint32_t building) const override { return building == kStorehouse ? &Stock : nullptr; }

    mutable CPlayerManager Players;
    mutable CStoneStock Stock;
};

class WallPaymentTest : public CWallWorld {
protected:
    void SetUp() override {
        CWallWorld::SetUp();
        m_Previous = SetPlayerServices(&m_Services);
        ASSERT_NE(m_Services.Players.GetPlayerStatus(1), nullptr);
        AddType<CBuildingProps>(kSiteType, "XW_Site",
                                "<Class>EGL::CBuilding</Class><AccessCategory>AccessCategoryStatic</AccessCategory>")
            .Class = CStandInWallSite::kClassId;
        SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = kSiteType;
    }
    void TearDown() override {
        SetPlayerServices(m_Previous);
        CWallWorld::TearDown();
    }
    uint32_t& Stone() {
        return m_Services.Stock.Amounts[Tw::GetIDManagerByKey(kGoodsIDManagerKey)->GetIDByName("G_Stone")];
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
    std::vector<CStandInWallSite*> Sites() const {
        std::vector<CStandInWallSite*> sites;
        for (int32_t i = 1; i <= m_Manager->GetHighestUsedSlot(); ++i) {
            auto* site = dynamic_cast<CStandInWallSite*>(m_Manager->GetSlot(i).Item);
            if (site != nullptr && !site->IsRemoved()) sites.push_back(site);
        }
        return sites;
    }

    CStockServices m_Services;
    IPlayerServices* m_Previous = nullptr;
};

// Segment cost: 2 stone per wall unit of 3 m, rounded up: a wall of 2000
// costs ceil(2 x 20 / 3) = 14 stone.
TEST_F(WallPaymentTest, PlacedWallGetsOneSitePerEdgeAndIsPaidOnce) {
    Stone() = 100;
    m_WallLandscape.Words[{31, 70}] = 0x2000;  // water beside the last turret
    CWallPlan plan = ForcedPlan({C2DVector(1000, 7000), C2DVector(2000, 7000), C2DVector(3000, 7000)});
    ASSERT_TRUE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(Stone(), 86u);

    const std::vector<CStandInWallSite*> sites = Sites();
    ASSERT_EQ(sites.size(), 2u);
    for (size_t i = 0; i < sites.size(); ++i) {
        const CStandInWallSite& site = *sites[i];
        const C2DVector from = plan.Points[i];
        const C2DVector to = plan.Points[i + 1];
        EXPECT_EQ(site.Position, (from + to) * 0.5f);
        EXPECT_EQ(site.PlayerID, 1);
        ASSERT_GE(site.Plan.Points.size(), 2u);
        EXPECT_EQ(site.Plan.Points.front(), from);
        EXPECT_EQ(site.Plan.Points.back(), to);
        // The edges are paid with the plan, never again by their sites.
        EXPECT_TRUE(site.Plan.IgnoreCost);
        EXPECT_TRUE(site.Built);
    }
    // Each site holds the pieces of its edge; the end piece against the
    // water comes from the list of the site that built the last turret.
    std::vector<uint32_t> firstTypes;
    for (const uint32_t id : sites[0]->Created) firstTypes.push_back(BuildingSupport::LookupEntity(id)->EntityType);
    EXPECT_EQ(firstTypes, (std::vector<uint32_t>{TypeTurretA, TypeTurretA, TypeSegment}));
    std::vector<uint32_t> secondTypes;
    for (const uint32_t id : sites[1]->Created) secondTypes.push_back(BuildingSupport::LookupEntity(id)->EntityType);
    EXPECT_EQ(secondTypes, (std::vector<uint32_t>{TypeTurretA, TypeTurretA, TypeSegment, TypeEndWater}));
    for (const uint32_t id : sites[1]->Created) {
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

    // The running program has no wall-site class yet: its creation fails.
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
