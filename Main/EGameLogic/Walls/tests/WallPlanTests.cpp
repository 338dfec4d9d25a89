// Wall plans, gate plans, building from plans, construction-site creators
// and gates over the wall test world (no landscape: the placement checks
// answer "unknown problem" there, so the paths that reach them are tested
// on the sample data elsewhere).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Search/AdaptiveSearchRange.h"
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"
#include "EGameLogic/Walls/WallGate.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/tests/WallTestWorld.h"

namespace WallTest {
namespace {

using namespace PlacementStates;

class WallPlanTest : public CWallWorld {
protected:
    CWallPlan Plan(C2DVector from, C2DVector to, uint32_t segment = TypeSegment) {
        CWallPlan plan;
        plan.PlayerId = 1;
        plan.SetSegmentType(segment);
        plan.Points = {from, to};
        return plan;
    }
    static std::vector<float> Along(const CWallPlan& plan) {
        std::vector<float> distances;
        for (const C2DVector& point : plan.Points) distances.push_back(point.GetDistance(plan.Points.front()));
        return distances;
    }
};

// Type data of the world: segment MaxLength 1000; turret A's build-blocking
// box is 100 x 100, so the clearance and the snap radius are 2 x 141.4.
TEST_F(WallPlanTest, SegmentationCases) {
    const float T = 2.0f * C2DVector(100, 100).GetLength();
    CWallPlan plan = Plan(C2DVector(2000, 5000), C2DVector(0, 0));
    EXPECT_FLOAT_EQ(plan.GetTurretClearance(), T);
    EXPECT_FLOAT_EQ(plan.GetSnapRadius(), T);

    plan.Segment(C2DVector(4500, 5000));  // 2.5 L
    EXPECT_EQ(Along(plan), (std::vector<float>{0, 1000, 2000, 2500}));
    plan.Segment(C2DVector(4200, 5000));  // 2 L + r, r <= T: the last stretch halved
    EXPECT_EQ(Along(plan), (std::vector<float>{0, 1000, 1600, 2200}));
    plan.Segment(C2DVector(5000, 5000));  // 3 L without turrets: every L
    EXPECT_EQ(Along(plan), (std::vector<float>{0, 1000, 2000, 3000}));
    plan.StartTurret = 7;
    plan.EndTurret = 8;
    plan.Segment(C2DVector(5000, 5000));  // with both turrets the last stretch is 2 L
    EXPECT_EQ(Along(plan), (std::vector<float>{0, 1000, 3000}));
    plan.StartTurret = plan.EndTurret = 0;
    plan.Segment(C2DVector(2100, 5100));  // within the snap radius
    EXPECT_EQ(plan.GetPointCount(), 2u);
    plan.ForceValid = true;
    plan.Segment(C2DVector(9000, 5000));
    EXPECT_EQ(Along(plan), (std::vector<float>{0, 7000}));

    // No segment props (MaxLength 0) or a line far beyond any wall: the ends
    // stay, nothing loops.
    CWallPlan bare = Plan(C2DVector(0, 0), C2DVector(0, 0));
    bare.SegmentType = TypeTurretA;
    bare.Segment(C2DVector(9000, 0));
    EXPECT_EQ(bare.GetPointCount(), 2u);
    CWallPlan far = Plan(C2DVector(0, 0), C2DVector(0, 0));
    far.Segment(C2DVector(1e30f, 0));
    EXPECT_EQ(far.GetPointCount(), 2u);
}

TEST_F(WallPlanTest, SplitKeepEndsAndOrientation) {
    CWallPlan plan = Plan(C2DVector(1000, 1000), C2DVector(4000, 1000));
    plan.ForceFliped = true;
    plan.RecalculateSegments();
    ASSERT_EQ(plan.GetPointCount(), 4u);
    std::vector<CWallPlan> edges;
    EXPECT_EQ(plan.SplitIntoSegmentPlans(edges), 3u);
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_TRUE(edges[0].ForceFliped);
    EXPECT_FALSE(edges[1].ForceFliped);
    for (const CWallPlan& edge : edges) {
        EXPECT_TRUE(edge.IgnoreCost && edge.ForceValid);
        EXPECT_EQ(edge.GetPointCount(), 2u);
    }
    EXPECT_EQ(edges[2].Points[1], C2DVector(4000, 1000));

    // The site creator keeps the ends and cuts the line again on request.
    CWallConstructionSiteCreator creator;
    creator.SetWallPlan(plan);
    EXPECT_EQ(creator.WallPlan.GetPointCount(), 2u);
    EXPECT_EQ(creator.GetWallPlan().GetPointCount(), 4u);

    // Flipped: the wall angle plus pi, not wrapped.
    CWallPlan steep = Plan(C2DVector(5000, 5000), C2DVector(5000, 5000) + C2DVector(1000, 0).GetRotated(4.0f));
    steep.ForceFliped = true;
    EXPECT_NEAR(steep.GetWallAngle(), 4.0f, 1e-4f);
    EXPECT_NEAR(steep.GetOrientation(false), 4.0f + 3.1415927f, 1e-4f);
    EXPECT_NEAR(steep.GetOrientation(true), 4.0f, 1e-4f);
    // Angles compare without wrapping across 2 pi.
    EXPECT_TRUE(AreWallAnglesNearlyEqual(0.01f, 6.2831855f + 0.02f));
    EXPECT_FALSE(AreWallAnglesNearlyEqual(0.01f, 6.27f));
}

TEST_F(WallPlanTest, CheckCodes) {
    EXPECT_EQ(CWallPlan().Check(), PlacementStateBlocked);  // no player
    CWallTurret* a = Turret(C2DVector(4000, 5000));
    CWallTurret* b = Turret(C2DVector(6000, 5000));
    Segment(a, b);

    // One segment between two joined turrets; with a middle point it is no
    // direct link any more.
    CWallPlan direct = Plan(C2DVector(4000, 5000), C2DVector(6000, 5000));
    direct.IgnoreCost = true;
    EXPECT_EQ(direct.Check(), PlacementStateDirectLinkExists);
    EXPECT_EQ(direct.StartTurret, a->GetID());
    EXPECT_EQ(direct.EndTurret, b->GetID());
    direct.Points = {C2DVector(4000, 5000), C2DVector(5000, 5000), C2DVector(6000, 5000)};
    EXPECT_NE(direct.Check(), PlacementStateDirectLinkExists);

    // An end turret of a type the segment does not take.
    CWallTurret* other = Turret(C2DVector(4000, 8000), TypeTurretB);
    CWallPlan mismatch = Plan(C2DVector(4000, 5000), C2DVector(4000, 8000));
    mismatch.EndTurret = other->GetID();
    EXPECT_EQ(mismatch.Check(), PlacementStateTurretTypeMismatch);

    // An edge not longer than the clearance.
    CWallTurret* c = Turret(C2DVector(4000, 3000));
    CWallPlan close = Plan(C2DVector(4000, 5000), C2DVector(4000, 3000));
    close.Points = {C2DVector(4000, 5000), C2DVector(4000, 4900), C2DVector(4000, 3000)};
    EXPECT_EQ(close.Check(), PlacementStateTurretsTooClose);
    EXPECT_EQ(close.EndTurret, c->GetID());

    // A middle point near another turret.
    Turret(C2DVector(5000, 3100));
    CWallPlan middle = Plan(C2DVector(4000, 3000), C2DVector(6000, 3000));
    middle.Points = {C2DVector(4000, 3000), C2DVector(5000, 3000), C2DVector(6000, 3000)};
    Turret(C2DVector(6000, 3000));
    EXPECT_EQ(middle.Check(), PlacementStateMiddleTurretInvalid);

    // Geometry fine but nobody to pay (no player status) gives 15; paid
    // or free, the wall area is asked next, and without ground it is not
    // free (1).
    CWallTurret* d = Turret(C2DVector(9000, 5000));
    CWallTurret* e = Turret(C2DVector(9000, 7000));
    CWallPlan fine = Plan(d->Position, e->Position);
    EXPECT_EQ(fine.Check(), PlacementStateCostCheckFailed);
    fine.IgnoreCost = true;
    EXPECT_EQ(fine.Check(), PlacementStateBlocked);
    // A turret type that is no turret type, or a segment type without
    // segment props: refused before any division by its sizes.
    CWallPlan wrongTurret = fine;
    wrongTurret.TurretType = TypeRubble;
    EXPECT_EQ(wrongTurret.Check(), PlacementStateBlocked);
    EXPECT_EQ(wrongTurret.CheckStart(), PlacementStateBlocked);

    // The start check: an own acceptable turret is fine, one being knocked
    // down is not; forced plans pass both checks.
    EXPECT_EQ(fine.CheckStart(), PlacementStateOK);
    d->StartedKnockDownProcess = true;
    fine.StartTurret = 0;
    EXPECT_EQ(fine.CheckStart(), PlacementStateBlocked);
    fine.ForceValid = true;
    EXPECT_EQ(fine.CheckStart(), PlacementStateOK);
    EXPECT_EQ(fine.Check(), PlacementStateOK);
}

TEST_F(WallPlanTest, SnappingKeepsOnlyOwnTurrets) {
    CWallTurret* own = Turret(C2DVector(3000, 3000));
    CWallTurret* foreign = Turret(C2DVector(8000, 3000));
    foreign->PlayerID = 2;
    CWallPlan plan = Plan(C2DVector(), C2DVector());
    EXPECT_EQ(plan.SetStartPosition(C2DVector(3100, 3050)), own->Position);
    EXPECT_EQ(plan.GetStartTurret(), own->GetID());
    plan.SetStartPosition(C2DVector(8050, 3000));
    EXPECT_EQ(plan.Points.front(), foreign->Position);
    EXPECT_EQ(plan.GetStartTurret(), 0u);
    plan.SetStartPosition(C2DVector(3000, 3000));
    plan.SetEndPosition(C2DVector(8100, 3000));
    plan.RecalculateSegments();
    EXPECT_EQ(plan.Points.back(), foreign->Position);
    EXPECT_EQ(plan.EndTurret, 0u);
    EXPECT_TRUE(plan.AreEndsAtTurrets());
    // A plan whose start is off its turret is refused by the command.
    plan.Points.front() = C2DVector(3010, 3000);
    plan.StartTurret = own->GetID();
    EXPECT_FALSE(plan.AreEndsAtTurrets());
    // The start turret is resolved again when it has gone.
    plan.Points.front() = own->Position;
    own->Delete(false);
    EXPECT_EQ(plan.GetStartTurret(), 0u);
}

TEST_F(WallPlanTest, WallAreaIsCheckedInPieces) {
    const float reach = C2DVector(100, 100).GetLength() / 2.0f + 150.0f;
    CWallPlan plan = Plan(C2DVector(1000, 1000), C2DVector(1000 + 13000 + 2 * reach, 1000));
    std::vector<SWallAreaPiece> pieces;
    plan.GetWallAreaPieces(pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_FLOAT_EQ(pieces[0].HalfLength, 3120.0f);
    EXPECT_FLOAT_EQ(pieces[1].HalfLength, 3120.0f);
    EXPECT_NEAR(pieces[2].HalfLength, 260.0f, 0.01f);
    // The pieces lie half the segment width to the left of the line.
    EXPECT_NEAR(pieces[0].Centre.Y, 1000.0f + 50.0f, 0.01f);
    EXPECT_NEAR(pieces[0].Centre.X, 1000.0f + reach + 3120.0f, 0.05f);
    // A short wall is one rectangle on the line; a point wall none.
    CWallPlan shortOne = Plan(C2DVector(1000, 1000), C2DVector(3000, 1000));
    shortOne.GetWallAreaPieces(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].Centre, C2DVector(2000, 1000));
    CWallPlan point = Plan(C2DVector(1000, 1000), C2DVector(1000, 1000));
    point.GetWallAreaPieces(pieces);
    EXPECT_TRUE(pieces.empty());
    EXPECT_TRUE(point.IsWallAreaFree());
}

TEST_F(WallPlanTest, BuildingCreatesPiecesInOrderWithEndPieces) {
    m_WallLandscape.Words[{31, 50}] = 0x2000;  // water beside the last turret
    CWallPlan plan = Plan(C2DVector(1000, 5000), C2DVector(3000, 5000));
    plan.ForceValid = plan.IgnoreCost = plan.BuildImmediately = true;
    plan.Points = {C2DVector(1000, 5000), C2DVector(2000, 5000), C2DVector(3000, 5000)};
    std::vector<uint32_t> created;
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(plan, &created));
    std::vector<uint32_t> types;
    for (const uint32_t id : created) types.push_back(BuildingSupport::LookupEntity(id)->EntityType);
    EXPECT_EQ(types, (std::vector<uint32_t>{TypeTurretA, TypeTurretA, TypeSegment, TypeTurretA, TypeSegment,
                                            TypeEndWater}));
    ExpectLinksConsistent();
    const CWallSegmentBase* first = CWallManager::GetWallSegmentBaseByID(created[2]);
    EXPECT_EQ(first->FirstTurret, created[0]);
    EXPECT_EQ(first->SecondTurret, created[1]);
    EXPECT_FLOAT_EQ(first->GetHalfLength(), 500.0f);
    // Built at once: finished, with the type's health.
    EXPECT_TRUE(static_cast<const CBuilding*>(first)->IsConstructionComplete());
    EXPECT_EQ(first->Health, 500);

    // Without a list there are no end pieces; an own turret at the start is
    // reused.
    m_WallLandscape.Words[{31, 80}] = 0x2000;
    CWallPlan second = Plan(C2DVector(3000, 5000), C2DVector(3000, 8000));
    second.ForceValid = second.IgnoreCost = second.BuildImmediately = true;
    const uint32_t turrets = CountEntitiesOfType(TypeTurretA);
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(second, nullptr));
    EXPECT_EQ(CountEntitiesOfType(TypeTurretA), turrets + 1);
    EXPECT_EQ(CountEntitiesOfType(TypeEndWater), 1u);
    ExpectLinksConsistent();

    // Not built at once: unbuilt pieces, the reused turret gets a twin.
    CWallPlan third = Plan(C2DVector(1000, 5000), C2DVector(1000, 2000));
    third.ForceValid = third.IgnoreCost = true;
    std::vector<uint32_t> sites;
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(third, &sites));
    const auto* twin = static_cast<const CBuilding*>(BuildingSupport::LookupEntity(sites[0]));
    EXPECT_FALSE(twin->IsConstructionComplete());
    EXPECT_EQ(twin->Position, C2DVector(1000, 5000));
    EXPECT_NE(sites[0], created[0]);
    EXPECT_EQ(CWallManager::GetWallSegmentBaseByID(sites[2])->Health, 10);
}

TEST_F(WallPlanTest, HigherPriorityTurretReplacesAndFailuresAreReported) {
    CWallTurret* old = Turret(C2DVector(2000, 2000));
    const uint32_t oldId = old->GetID();
    CWallPlan plan = Plan(C2DVector(2000, 2000), C2DVector(2000, 4000), TypePlainSegment);
    plan.TurretType = TypeTurretB;  // priority 5 over 1
    plan.ForceValid = plan.IgnoreCost = plan.BuildImmediately = true;
    std::vector<uint32_t> created;
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(plan, &created));
    EXPECT_EQ(BuildingSupport::LookupEntity(oldId), nullptr);
    EXPECT_EQ(BuildingSupport::LookupEntity(created[0])->EntityType, static_cast<uint32_t>(TypeTurretB));
    ExpectLinksConsistent();

    // Same priority: reused.
    CWallPlan again = Plan(C2DVector(2000, 4000), C2DVector(4000, 4000), TypePlainSegment);
    again.TurretType = TypeTurretB;
    again.ForceValid = again.IgnoreCost = again.BuildImmediately = true;
    created.clear();
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(again, &created));
    EXPECT_EQ(created.size(), 2u);  // the new turret and the segment

    // An invalid plan creates nothing; a piece that cannot be made is
    // reported.
    CWallPlan invalid = Plan(C2DVector(7000, 7000), C2DVector(9000, 7000));
    const uint32_t before = m_Manager->GetNumberOfItems();
    EXPECT_FALSE(m_Walls->BuildWallFromPlan(invalid, nullptr));
    EXPECT_EQ(m_Manager->GetNumberOfItems(), before);
    CWallPlan broken = Plan(C2DVector(7000, 7000), C2DVector(9000, 7000));
    broken.ForceValid = broken.IgnoreCost = broken.BuildImmediately = true;
    SegmentProps(TypeSegment).Class = 0xDEADu;  // a class nobody registered
    EXPECT_FALSE(m_Walls->BuildWallFromPlan(broken, nullptr));
}

// A wall continued from a turret with one segment faces the way that
// segment decides, on every edge (the new segments do not change it).
TEST_F(WallPlanTest, ContinuedWallFacesOneWay) {
    CWallTurret* a = Turret(C2DVector(1000, 9000));
    CWallTurret* b = Turret(C2DVector(2000, 9000));
    CWallSegmentBase* first = Segment(a, b);
    first->Orientation = 3.1415927f;  // facing back: the continuation is flipped
    CWallPlan plan = Plan(b->Position, C2DVector(5000, 9000));
    plan.ForceValid = plan.IgnoreCost = plan.BuildImmediately = true;
    plan.Points = {b->Position, C2DVector(3000, 9000), C2DVector(4000, 9000), C2DVector(5000, 9000)};
    std::vector<uint32_t> created;
    ASSERT_TRUE(m_Walls->BuildWallFromPlan(plan, &created));
    int segments = 0;
    for (const uint32_t id : created) {
        if (const CWallSegment* segment = CWallManager::GetWallSegmentByID(id)) {
            EXPECT_NEAR(segment->Orientation, 3.1415927f, 1e-4f);
            ++segments;
        }
    }
    EXPECT_EQ(segments, 3);
}

TEST_F(WallPlanTest, ConstructionSitesOnePerEdgeOrNone) {
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = TypeEndTerrain;
    CWallPlan plan = Plan(C2DVector(1000, 7000), C2DVector(3000, 7000));
    plan.ForceValid = plan.IgnoreCost = true;
    plan.Points = {C2DVector(1000, 7000), C2DVector(2000, 7000), C2DVector(3000, 7000)};
    ASSERT_TRUE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(CountEntitiesOfType(TypeEndTerrain), 2u);
    EXPECT_EQ(CountEntitiesOfType(TypeTurretA), 0u);  // the sites build the wall later
    // A site that cannot be made: none stays.
    m_Props[TypeEndWater]->Class = 0xDEADu;
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = TypeEndWater;
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(CountEntitiesOfType(TypeEndWater), 0u);
    // Without a site type, or for an invalid plan, nothing is placed.
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = 0;
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));
    SegmentProps(TypeSegment).ConstructionInfo.ConstructionSite = TypeEndTerrain;
    plan.ForceValid = false;
    EXPECT_FALSE(m_Walls->PlaceWallConstructionSites(plan));
    EXPECT_EQ(CountEntitiesOfType(TypeEndTerrain), 2u);
}

// Gate type: build-blocking box 100 wide, turrets A and B 100 wide: the
// turret positions lie 100 to each side of the pivot.
TEST_F(WallPlanTest, GatePlanSnapsAndBuildsWithCleanUp) {
    CWallGatePlan plan;
    plan.PlayerId = 1;
    plan.GateType = TypeGate;
    C2DVector p1;
    C2DVector p2;
    CWallGatePlan::GetTurretPositions(TypeGate, C2DVector(5000, 5000), 0.0f, p1, p2);
    EXPECT_EQ(p1, C2DVector(4900, 5000));
    EXPECT_EQ(p2, C2DVector(5100, 5000));
    // 30 from an existing turret at the first position, 20 at the second:
    // the second wins.
    Turret(C2DVector(4930, 5000));
    Turret(C2DVector(5100, 5020), TypeTurretB);
    plan.SetPivot(C2DVector(5000, 5000), 0.0f);
    EXPECT_EQ(plan.Pivot, C2DVector(5000, 5020));
    plan.SetPivot(C2DVector(15000, 15000), 0.0f);
    EXPECT_EQ(plan.Pivot, C2DVector(15000, 15000));
    // Incomplete plans check fine but are never valid.
    CWallGatePlan incomplete;
    incomplete.GateType = TypeGate;
    EXPECT_EQ(incomplete.Check(), PlacementStateOK);
    EXPECT_FALSE(incomplete.IsValid());
    CWallGatePlan notAGate = plan;
    notAGate.GateType = TypeSegment;
    EXPECT_EQ(notAGate.Check(), PlacementStateOK);
    EXPECT_FALSE(notAGate.CanAfford());

    // Forced, at once: two new turrets and the gate, linked.
    plan.BuildImmediately = plan.IgnoreGateCost = true;
    std::vector<uint32_t> created;
    const uint32_t gate = m_Walls->BuildWallGateFromPlan(plan, &created, true);
    ASSERT_NE(gate, 0u);
    EXPECT_EQ(created.size(), 3u);
    const auto* made = dynamic_cast<const CWallGate*>(BuildingSupport::LookupEntity(gate));
    ASSERT_NE(made, nullptr);
    for (const uint32_t end : {made->FirstTurret, made->SecondTurret}) {
        const CWallTurret* turret = CWallManager::GetWallTurretByID(end);
        ASSERT_NE(turret, nullptr);
        EXPECT_EQ(turret->Segments, std::vector<int32_t>{static_cast<int32_t>(gate)});
    }
    std::vector<CWallPlan> walls;
    std::vector<CWallGatePlan> gates;
    m_Walls->ExportWallPlans(walls, gates);
    ASSERT_EQ(gates.size(), 1u);
    EXPECT_EQ(gates[0].Pivot, plan.Pivot);

    // A gate that cannot be made leaves only the turrets that stood there.
    CWallGatePlan failing = plan;
    failing.Pivot = C2DVector(20000, 15000);
    SegmentProps(TypeGate).Class = 0xDEADu;
    const uint32_t turrets = CountEntitiesOfType(TypeTurretA) + CountEntitiesOfType(TypeTurretB);
    created.clear();
    EXPECT_EQ(m_Walls->BuildWallGateFromPlan(failing, &created, true), 0u);
    for (CEntity* entity : m_CountingTurn.Queued) delete entity;
    m_CountingTurn.Queued.clear();
    EXPECT_EQ(CountEntitiesOfType(TypeTurretA) + CountEntitiesOfType(TypeTurretB), turrets);
    EXPECT_TRUE(created.empty());
    // Not forced, an invalid plan builds nothing.
    EXPECT_EQ(m_Walls->BuildWallGateFromPlan(incomplete, nullptr, false), 0u);
}

TEST_F(WallPlanTest, GateStatesAndMarks) {
    CWallGatePlan plan;
    plan.PlayerId = 1;
    plan.GateType = TypeGate;
    plan.Pivot = C2DVector(5000, 5000);
    plan.BuildImmediately = plan.IgnoreGateCost = true;
    auto* gate = static_cast<CWallGate*>(BuildingSupport::LookupEntity(m_Walls->BuildWallGateFromPlan(plan, nullptr, true)));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateAutomatic);
    gate->CloseGate();  // only an open gate closes
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateAutomatic);
    gate->GuardGate();
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateGuarded);
    gate->SetGateAutomatic(false);  // refused while guarded
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateGuarded);
    gate->UnguardGate();
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateAutomatic);
    gate->SetGateAutomatic(false);
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateOpen);
    gate->CloseGate();
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateClosed);
    gate->GuardGate();
    gate->UnguardGate();
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateClosed);
    gate->OpenGate();
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateOpen);
    Tw::CEvent suspend(CWallGate::kEventSuspendGate);
    gate->SetGateAutomatic(true);
    gate->HandleEvent(suspend);
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateOpen);
    Tw::CEvent resume(CWallGate::kEventResumeGate);
    gate->HandleEvent(resume);
    EXPECT_EQ(gate->GetGateState(), CWallGate::GateAutomatic);

    // Forced enemies: the hostile flag is raised on the next turn.
    gate->SetDbgForcedHasEnemiesNear(true);
    gate->ExecuteTurn();
    EXPECT_TRUE(gate->HasEnemiesNear);

    // A half-built gate is automatic without marks.
    plan.Pivot = C2DVector(9000, 9000);
    plan.BuildImmediately = false;
    auto* halfBuilt =
        static_cast<CWallGate*>(BuildingSupport::LookupEntity(m_Walls->BuildWallGateFromPlan(plan, nullptr, true)));
    ASSERT_NE(halfBuilt, nullptr);
    EXPECT_EQ(halfBuilt->GetGateState(), CWallGate::GateAutomatic);
    EXPECT_FALSE(halfBuilt->WasEverFullyConstructed());
    halfBuilt->SetDbgForcedHasEnemiesNear(true);
    halfBuilt->ExecuteTurn();
    EXPECT_FALSE(halfBuilt->HasEnemiesNear);

    // The stored form round-trips.
    CWallGate copy;
    gate->GuardGate();
    gate->PlayerIDsMilitaryUnitsInGateArea[3] = 1;
    ReadXml(copy, WriteXml(*gate));
    EXPECT_EQ(copy.GateState, CWallGate::GateGuarded);
    EXPECT_EQ(copy.PriorToForceGateState, CWallGate::GateAutomatic);
    EXPECT_EQ(copy.PlayerIDsMilitaryUnitsInGateArea[3], 1);
    EXPECT_EQ(copy.HostilesSearchRange.MinRange, 1000.0f);
}

TEST(AdaptiveSearchRangeTest, StepsGrowAndShrink) {
    CAdaptiveSearchRange range;
    range.SetMinSearchFrequency(1);
    range.SetMinRange(2000.0f);
    std::vector<float> radii;
    std::vector<int32_t> intervals;
    for (const auto& step : range.GetRanges()) {
        radii.push_back(step.Radius);
        intervals.push_back(step.Interval);
    }
    EXPECT_EQ(radii, (std::vector<float>{2000, 4000, 6000, 6399}));
    EXPECT_EQ(intervals, (std::vector<int32_t>{1, 2, 3, 4}));
    range.ResetToSmallest();
    EXPECT_TRUE(range.BeginSearch(0));
    EXPECT_FALSE(range.BeginSearch(0));  // one at a time
    range.Adapt();                       // nothing found: one step out
    EXPECT_EQ(range.RangeIndex, 1u);
    EXPECT_FALSE(range.BeginSearch(1));  // the interval of step 1 is 2
    EXPECT_TRUE(range.BeginSearch(2));
    range.NoteFoundSquaredDistance(1500.0f * 1500.0f);
    range.Adapt();  // found in step 0: back to it
    EXPECT_EQ(range.RangeIndex, 0u);
    range.NoteFoundSquaredDistance(1.0f);  // not searching: nothing
    EXPECT_EQ(range.ClosestIndex, 0u);
    range.SetMinRange(0.0f);
    EXPECT_FALSE(range.BeginSearch(100));
    EXPECT_EQ(range.GetRange(), 0.0f);
}

}  // namespace
}  // namespace WallTest
