// The checks of wall and gate plans that read the ground: a real landscape
// of 64 x 64 squares under the wall test world.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "EGameLogic/Military/ThiefBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"

namespace WallTest {
namespace {

using namespace PlacementStates;

// A thief's behavior as the gate sees it: detected by one player only.
class CFakeThief : public CThiefBehavior {
public:
    void DetectOnlyBy(int32_t player) {
        DetectedFlags.assign(9, 1);
        if (player > 0) DetectedFlags[static_cast<size_t>(player)] = kDetected;
    }
};

// Weapon slots holding the given entities (0 for an empty slot).
class CFakeWeaponSlots : public IWeaponSlotBehavior {
public:
    explicit CFakeWeaponSlots(std::vector<uint32_t> weapons) : Weapons(std::move(weapons)) {}
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    int32_t GetSlotCount() const override { return static_cast<int32_t>(Weapons.size()); }
    uint32_t GetWeapon(int32_t slot) const override {
        return slot >= 0 && slot < GetSlotCount() ? Weapons[static_cast<size_t>(slot)] : 0u;
    }
    void GetWeaponTypes(int32_t, std::vector<uint32_t>&) const override {}
    void ResetSlots() override { Weapons.clear(); }
    std::vector<uint32_t> Weapons;
};

// Counts the events of one id its entity receives.
class CEventCounter : public CBehavior {
public:
    explicit CEventCounter(uint32_t eventId) : m_EventId(eventId) {}
    uint32_t GetClassIdentifier() const override { return 0x63C0FFE1u; }
    void AttachToEntity(uint32_t entityId) override {
        EntityID = static_cast<int32_t>(entityId);
        GetEntity()->AddEventHandler(m_EventId, NewHandler<Tw::CEvent>(this, &CEventCounter::Count));
    }
    void Count(Tw::CEvent&) { ++Received; }
    int Received = 0;

private:
    uint32_t m_EventId;
};

class WallGroundTest : public CWallWorld {
protected:
    void SetUp() override {
        CWallWorld::SetUp();
        m_PreviousCache = SetRectangleAreaDefinitionCache(&m_Cache);
        m_Landscape = std::make_unique<CLandscape>(&m_Host, 64, 64);
        m_Landscape->RecomputeAllTerrainBlocking();
        m_Landscape->FinishPathfindingUpdate();
        CWallManager::SetPlacementLandscape(m_Landscape.get());
        SetGateLandscape(m_Landscape.get());
        // A gateway one square deep, so that it covers whole squares.
        static_cast<CWallGateProps&>(SegmentProps(TypeGate)).GateAreas = {{C2DVector(-100, -60), C2DVector(100, 60)}};
    }
    void TearDown() override {
        SetGateLandscape(nullptr);
        CWallManager::SetPlacementLandscape(nullptr);
        CWallWorld::TearDown();
        m_Landscape.reset();
        SetRectangleAreaDefinitionCache(m_PreviousCache);
    }
    void SetHeight(int32_t x, int32_t y, uint16_t height) { m_Landscape->GetTerrainHiRes()->SetHeight(x, y, height); }
    uint32_t Word(int32_t x, int32_t y) const { return m_Landscape->GetGrid().GetCell(x, y); }
    CWallGate* BuildGate(const C2DVector& pivot, bool immediately = true) {
        CWallGatePlan plan;
        plan.PlayerId = 1;
        plan.GateType = TypeGate;
        plan.Pivot = pivot;
        plan.BuildImmediately = immediately;
        plan.IgnoreGateCost = true;
        return static_cast<CWallGate*>(
            BuildingSupport::LookupEntity(m_Walls->BuildWallGateFromPlan(plan, nullptr, true)));
    }

    EPathTest::CRecordingTilingScope m_Tilings;
    EGLTest::CFakeLandscapeHost m_Host;
    CRectangleAreaDefinitionCache m_Cache{m_Host};
    CRectangleAreaDefinitionCache* m_PreviousCache = nullptr;
    std::unique_ptr<CLandscape> m_Landscape;
};

TEST_F(WallGroundTest, HeightSpreadAndBlockedWallArea) {
    // Territory 1 of player 1 covers columns 10 to 19.
    CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(TypeSegment);  // MaxHeightDelta 40
    plan.Points = {C2DVector(1100, 3000), C2DVector(1900, 3000)};
    EXPECT_EQ(plan.CheckHeightDelta(), PlacementStateOK);
    EXPECT_TRUE(plan.IsWallAreaFree());
    const uint16_t ground = m_Landscape->GetTerrainHiRes()->GetHeight(15, 30);
    SetHeight(15, 30, static_cast<uint16_t>(ground + 40));
    EXPECT_EQ(plan.CheckHeightDelta(), PlacementStateOK);
    SetHeight(15, 30, static_cast<uint16_t>(ground + 41));
    EXPECT_EQ(plan.CheckHeightDelta(), PlacementStateTooSteep);
    SetHeight(15, 30, ground);
    // Into player 2's territory the area is refused.
    CWallPlan across = plan;
    across.Points.back() = C2DVector(2600, 3000);
    EXPECT_FALSE(across.IsWallAreaFree());
    m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(15, 30, EPath::CellBlocked);
    EXPECT_FALSE(plan.IsWallAreaFree());
}

// Checked on the ground and paid from player 1's stock: a wall of 800 costs
// ceil(2 x 8 / 3) = 6 stone, the gate 9.  What the player cannot afford is
// refused with code 15 and costs nothing; a valid plan is paid once, the
// wall when its sites are placed, the gate when its site builds it.
TEST_F(WallGroundTest, PlansCheckedOnTheGroundArePaidOnce) {
    InstallEconomy();
    CWallPlan plan;
    plan.PlayerId = 1;
    plan.SetSegmentType(TypeSegment);
    plan.Points = {C2DVector(1100, 3000), C2DVector(1900, 3000)};
    Stone() = 5;
    EXPECT_EQ(plan.Check(), PlacementStateCostCheckFailed);
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_TRUE(Sites().empty());
    EXPECT_EQ(Stone(), 5u);
    Stone() = 100;
    ASSERT_EQ(plan.Check(), PlacementStateOK);
    ASSERT_TRUE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(Sites().size(), 1u);
    EXPECT_EQ(Stone(), 94u);

    CWallGatePlan gate;
    gate.PlayerId = 1;
    gate.GateType = TypeGate;
    gate.SetPivot(C2DVector(1500, 4000), 0.0f);
    Stone() = 8;
    EXPECT_FALSE(gate.IsValid());
    EXPECT_EQ(CWallManager::PlaceWallGateConstructionSite(gate), 0u);
    Stone() = 100;
    const uint32_t site = CWallManager::PlaceWallGateConstructionSite(gate);
    ASSERT_NE(site, 0u);
    const auto* gateSite = dynamic_cast<const CWallGateConstructionSite*>(BuildingSupport::LookupEntity(site));
    ASSERT_NE(gateSite, nullptr);
    EXPECT_EQ(gateSite->CreatedEntities.size(), 3u);  // two turrets and the gate
    EXPECT_EQ(gateSite->WallComponentsInConstruction, 3);
    EXPECT_EQ(Stone(), 91u);
}

// Gate type: turret positions 100 to each side of the pivot, at squares 14
// and 16 of row 30.  Two fixed nodes of different heights under the gate
// make the levelling test fail; the turret positions may then differ by
// 100 in height, not by more.
TEST_F(WallGroundTest, GateHeightsAndTurretsAtItsPositions) {
    CWallGatePlan plan;
    plan.PlayerId = 1;
    plan.GateType = TypeGate;
    plan.SetPivot(C2DVector(1500, 3000), 0.0f);
    EXPECT_EQ(plan.Check(), PlacementStateOK);
    CTerrainHiRes& terrain = *m_Landscape->GetTerrainHiRes();
    const uint16_t ground = terrain.GetHeight(14, 30);
    // Fixed nodes keep their height: they are set before they are fixed.
    const auto fix = [&](uint16_t middle, uint16_t second) {
        terrain.SetFlags(15, 30, 0);
        terrain.SetFlags(16, 30, 0);
        SetHeight(15, 30, middle);
        SetHeight(16, 30, second);
        terrain.SetFlags(15, 30, TerrainNodeFixedHeight);
        terrain.SetFlags(16, 30, TerrainNodeFixedHeight);
    };
    fix(static_cast<uint16_t>(ground + 500), static_cast<uint16_t>(ground + 100));
    EXPECT_NE(plan.Check(), PlacementStateTooSteep);
    fix(static_cast<uint16_t>(ground + 500), static_cast<uint16_t>(ground + 101));
    EXPECT_EQ(plan.Check(), PlacementStateTooSteep);
    fix(ground, ground);
    terrain.SetFlags(15, 30, 0);
    terrain.SetFlags(16, 30, 0);

    // A foreign turret at a turret position gives 8; an own one off its
    // position gives 1.
    CWallTurret* foreign = Turret(C2DVector(1400, 3000));
    foreign->PlayerID = 2;
    EXPECT_EQ(plan.Check(), PlacementStateWrongTerritory);
    EXPECT_EQ(plan.FirstTurretID, foreign->GetID());
    foreign->PlayerID = 1;
    foreign->SetPosition(C2DVector(1370, 3000));
    EXPECT_EQ(plan.Check(), PlacementStateBlocked);
}

TEST_F(WallGroundTest, GateMarksFollowItsState) {
    CWallGate* gate = BuildGate(C2DVector(3000, 3000));
    ASSERT_NE(gate, nullptr);
    // The gate area is 200 x 40 around the pivot: squares 29..31 of row 30.
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateAutomatic);
    EXPECT_EQ(Word(30, 30) & 0xFFu, 1u);
    EXPECT_EQ(Word(30, 30) & 0x3000000u, 0u);
    gate->GuardGate();
    EXPECT_EQ(Word(30, 30) & 0x3000000u, 0x3000000u);
    gate->UnguardGate();
    EXPECT_EQ(Word(30, 30) & 0x3000000u, 0u);
    gate->SetGateAutomatic(false);
    EXPECT_EQ(Word(30, 30) & 0x30000FFu, 0u);
    gate->CloseGate();
    EXPECT_NE(Word(30, 30) & 0x100u, 0u);
    gate->OpenGate();
    EXPECT_EQ(Word(30, 30) & 0x100u, 0u);

    // Forced enemies: the hostile mark comes with the next turn.
    gate->SetGateAutomatic(true);
    gate->SetDbgForcedHasEnemiesNear(true);
    gate->ExecuteTurn();
    EXPECT_EQ(Word(30, 30) & 0x2000000u, 0x2000000u);
    // Removed from the world, it leaves no marks.
    gate->Delete(false);
    EXPECT_EQ(Word(30, 30) & 0x30001FFu, 0u);

    // A half-built gate marks nothing until it is complete.
    CWallGate* halfBuilt = BuildGate(C2DVector(4000, 4000), false);
    ASSERT_NE(halfBuilt, nullptr);
    EXPECT_EQ(halfBuilt->GetGateState(), CWallGate::GateAutomatic);
    EXPECT_EQ(Word(40, 40) & 0xFFu, 0u);
}

// Units in the gateway: a soldier of the gate's player standing in it
// counts; one of block size 2, or one standing on a wall, does not.  With
// enemies near the gate stays open while somebody stands in it.
TEST_F(WallGroundTest, UnitsInTheGatewayAndHostilesNear) {
    CWallGate* gate = BuildGate(C2DVector(3000, 3000));
    ASSERT_NE(gate, nullptr);
    gate->SetDbgForcedHasEnemiesNear(true);
    // The gateway is searched in the turns of an automatic gate (its owner
    // marks are in place then).
    const auto reevaluate = [this, gate] {
        for (int i = 0; i < 12; ++i) {
            ++m_CountingTurn.Turn;
            gate->ExecuteTurn();
        }
        return gate->HasUnitInGateArea;
    };
    EXPECT_FALSE(reevaluate());
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(3000, 3000), 1);
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(reevaluate());
    soldier->HeightOffset = 50.0f;
    EXPECT_FALSE(reevaluate());
    soldier->HeightOffset = 0.0f;
    m_Props[LogicTest::TypeSoldier]->BlockSize = 2;
    EXPECT_FALSE(reevaluate());
    m_Props[LogicTest::TypeSoldier]->BlockSize = 1;
    EXPECT_TRUE(reevaluate());

    // A hostile soldier exactly at the search radius (1000) counts as near
    // once the search has reached it.
    gate->SetDbgForcedHasEnemiesNear(false);
    soldier->SetPosition(C2DVector(5000, 5000));
    m_Players.Diplomacy[{2, 1}] = 3;
    CEntity* hostile = Create(LogicTest::TypeSoldier, C2DVector(4000, 3000), 2);
    ASSERT_NE(hostile, nullptr);
    reevaluate();
    for (int turn = 0; turn < 40 && !gate->HasEnemiesNear; ++turn) {
        ++m_CountingTurn.Turn;
        gate->ExecuteTurn();
    }
    EXPECT_TRUE(gate->HasEnemiesNear);
    EXPECT_EQ(Word(30, 30) & 0x2000000u, 0x2000000u);
    // Neutral or farther away: not near.
    hostile->SetPosition(C2DVector(4001, 3000));
    reevaluate();
    for (int turn = 0; turn < 80; ++turn) {
        ++m_CountingTurn.Turn;
        gate->ExecuteTurn();
    }
    EXPECT_FALSE(gate->HasEnemiesNear);
    EXPECT_EQ(Word(30, 30) & 0x2000000u, 0u);
}

// Hostile thieves count only once the gate's player has detected them;
// other hostile military always counts.
TEST_F(WallGroundTest, OnlyDetectedThievesCountAsHostilesNear) {
    CWallGate* gate = BuildGate(C2DVector(3000, 3000));
    ASSERT_NE(gate, nullptr);
    m_Players.Diplomacy[{2, 1}] = 3;
    CEntity* thief = Create(LogicTest::TypeSoldier, C2DVector(3500, 3000), 2);
    ASSERT_NE(thief, nullptr);
    auto* behavior = new CFakeThief();
    thief->AddBehavior(behavior);
    const auto hostilesNear = [this, gate] {
        for (int turn = 0; turn < 80; ++turn) {
            ++m_CountingTurn.Turn;
            gate->ExecuteTurn();
        }
        return gate->HasEnemiesNear;
    };
    struct SCase {
        int32_t detectedBy;
        bool near;
    };
    for (const SCase& c : {SCase{0, false}, SCase{3, false}, SCase{1, true}, SCase{0, false}}) {
        behavior->DetectOnlyBy(c.detectedBy);
        EXPECT_EQ(hostilesNear(), c.near) << "detected by " << c.detectedBy;
        EXPECT_EQ(Word(30, 30) & 0x2000000u, c.near ? 0x2000000u : 0u) << "detected by " << c.detectedBy;
    }
    // The thief entity asks the same state.
    CEventPlayerGetBool detectedByGatePlayer(CThiefBehavior::kQueryDetectedBy, 1);
    thief->HandleEvent(detectedByGatePlayer);
    EXPECT_FALSE(detectedByGatePlayer.Result);
    behavior->DetectOnlyBy(1);
    thief->HandleEvent(detectedByGatePlayer);
    EXPECT_TRUE(detectedByGatePlayer.Result);

    behavior->DetectOnlyBy(0);
    CEntity* soldier = Create(LogicTest::TypeSoldier, C2DVector(3600, 3000), 2);
    ASSERT_NE(soldier, nullptr);
    EXPECT_TRUE(hostilesNear());
}

// The weapons mounted on a gate stay put when it closes; a worker bringing
// a weapon hears of the knock-down before the gate goes.
TEST_F(WallGroundTest, MountedWeaponsStayAndTheirWorkerHearsOfKnockDown) {
    CWallGate* gate = BuildGate(C2DVector(3000, 3000));
    ASSERT_NE(gate, nullptr);
    CEntity* weapon = Create(LogicTest::TypeSettler, C2DVector(2950, 3000), 1);
    CEntity* caught = Create(LogicTest::TypeSettler, C2DVector(3000, 3000), 1);
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(caught, nullptr);
    gate->AddBehavior(new CFakeWeaponSlots({0, weapon->GetID()}));
    m_WallLandscape.NoSector = {{29, 30}, {30, 30}};
    m_WallLandscape.FreePosition = C2DVector(3000, 3300);
    m_WallLandscape.HasFreePosition = true;
    gate->SetGateAutomatic(false);
    gate->CloseGate();
    EXPECT_EQ(caught->Position, C2DVector(3000, 3300));
    EXPECT_EQ(weapon->Position, C2DVector(2950, 3000));

    CEntity* worker = Create(LogicTest::TypeSettler, C2DVector(3500, 3500), 1);
    ASSERT_NE(worker, nullptr);
    auto* counter = new CEventCounter(CWallGate::kEventWeaponKnockDown);
    worker->AddBehavior(counter);
    CEntity* bystander = Create(LogicTest::TypeSettler, C2DVector(3600, 3500), 1);
    auto* unrelated = new CEventCounter(CWallGate::kEventWeaponKnockDown);
    bystander->AddBehavior(unrelated);
    worker->AttachEntity(ATTACHMENT_WORKER_WEAPONSLOT, gate->GetID(), 0, 0);
    gate->KnockDown();
    EXPECT_GE(counter->Received, 1);
    EXPECT_EQ(unrelated->Received, 0);
}

TEST_F(WallGroundTest, ClosingMovesUnitsOutOfTheGateway) {
    CWallGate* gate = BuildGate(C2DVector(3000, 3000));
    ASSERT_NE(gate, nullptr);
    CEntity* caught = Create(LogicTest::TypeSettler, C2DVector(3000, 3000), 1);
    CEntity* outside = Create(LogicTest::TypeSettler, C2DVector(3500, 3000), 1);
    ASSERT_NE(caught, nullptr);
    m_WallLandscape.NoSector = {{30, 30}, {35, 30}};
    m_WallLandscape.FreePosition = C2DVector(3000, 3300);
    m_WallLandscape.HasFreePosition = true;
    gate->SetGateAutomatic(false);
    gate->CloseGate();
    EXPECT_EQ(caught->Position, C2DVector(3000, 3300));
    EXPECT_EQ(outside->Position, C2DVector(3500, 3000));
    // Open, nobody is moved.
    caught->SetPosition(C2DVector(3000, 3000));
    gate->OpenGate();
    EXPECT_EQ(caught->Position, C2DVector(3000, 3000));
}

}  // namespace
}  // namespace WallTest
