// Walls, wall gates and water-flow directions changed with undo over the
// sample map: undo gives back the saved map byte for byte, redo the edited
// one, and the pieces come back under their identifiers.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainWaterFlow.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/WallEditing.h"
#include "MapEditor/Tools/Editing/WaterFlowEditing.h"
#include "MapEditor/Tools/Undo/EntityActions.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/WallActions.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"

namespace {

using EGL::C2DVector;
using UndoMapTest::DifferingFiles;
using UndoMapTest::SSavedMap;

class CWallUndoTest : public UndoMapTest::CUndoMapTest {
protected:
    // The walls below go south of the east's town, where the east's trade
    // post stands: it is taken away first.
    void SetUp() override {
        UndoMapTest::CUndoMapTest::SetUp();
        EGL::CEntityManager* manager = EGL::GetEntityManager();
        EGL::CEntity* post = manager->LookupEntityByID(manager->GetEntityIDByScriptName("EastTradePost"));
        ASSERT_NE(post, nullptr);
        post->Delete(false);
        Idle();
    }
    // The sample map's pieces of the kind.
    static std::vector<uint32_t> Pieces(bool (*is)(uint32_t)) {
        std::vector<uint32_t> found;
        for (const uint32_t id : EGL::GetWallManager()->GetSegments()) {
            if (is(id)) found.push_back(id);
        }
        return found;
    }
    // A wall of player 2 as the walls tool plans it, south of the east's
    // town.
    EGL::CWallPlan EastPlan(const C2DVector& start, const C2DVector& end) const {
        EGL::CWallPlan plan;
        plan.IgnoreCost = true;
        plan.BuildImmediately = true;
        plan.PlayerId = 2;
        plan.SetSegmentType(Type("B_WallSegment_ME"));
        plan.SetStartPosition(start);
        plan.SetEndPosition(end);
        plan.RecalculateSegments();
        return plan;
    }
    size_t Entries() const { return GetUndoHistory().GetUndoList().size() + GetUndoHistory().GetRedoList().size(); }
};

TEST_F(CWallUndoTest, PiecesAreToldApart) {
    const std::vector<uint32_t> segments = Pieces(&IsWallSegmentEntity);
    const std::vector<uint32_t> gates = Pieces(&IsWallGateEntity);
    ASSERT_EQ(gates.size(), 1u);
    ASSERT_FALSE(segments.empty());
    const uint32_t turret = EGL::GetWallManager()->GetTurrets().front();
    const uint32_t rock = Place("D_Rock", 3000.0f, 5000.0f);
    for (const uint32_t id : {turret, rock, 0u, gates[0] + 0x10000u}) {
        EXPECT_FALSE(IsWallSegmentEntity(id)) << id;
        EXPECT_FALSE(IsWallGateEntity(id)) << id;
    }
    EXPECT_FALSE(IsWallSegmentEntity(gates[0]));
    EXPECT_FALSE(IsWallGateEntity(segments[0]));
    // A piece queued for deletion no longer counts.
    EXPECT_TRUE(DeleteWallGateWithUndo(gates[0]));
    EXPECT_FALSE(IsWallGateEntity(gates[0]));
    EXPECT_FALSE(DeleteWallWithUndo(0));
    EXPECT_FALSE(DeleteWallGateWithUndo(0));
}

// The sample wall's piece east of the gate runs from the gate's east turret,
// which stays, to a turret of its own, which goes with it.
TEST_F(CWallUndoTest, ADeletedSegmentComesBackWhereItStood) {
    uint32_t segment = 0;
    std::vector<uint32_t> going;
    for (const uint32_t id : Pieces(&IsWallSegmentEntity)) {
        if (GetEntity(id)->Position.X > GetEntity(Pieces(&IsWallGateEntity).front())->Position.X) {
            segment = id;
            going = GetWallPiecesGoingWith(id);
        }
    }
    ASSERT_NE(segment, 0u);
    ASSERT_EQ(going.size(), 2u);
    EXPECT_EQ(going.back(), segment);
    const size_t turrets = EGL::GetWallManager()->GetTurrets().size();
    const SSavedMap before = Save();

    ASSERT_TRUE(DeleteWallWithUndo(segment));
    Idle();
    EXPECT_EQ(Entries(), 2u);
    EXPECT_EQ(EGL::GetWallManager()->GetTurrets().size(), turrets - 1);
    const SSavedMap deleted = Save();
    ASSERT_NE(deleted, before);

    UndoActionGroup();
    Idle();
    EXPECT_TRUE(IsWallSegmentEntity(segment));
    EXPECT_EQ(GetWallPiecesGoingWith(segment), going);
    EXPECT_TRUE(Save() == before) << DifferingFiles(Save(), before);
    RedoActionGroup();
    Idle();
    EXPECT_FALSE(IsWallSegmentEntity(segment));
    EXPECT_TRUE(Save() == deleted) << DifferingFiles(Save(), deleted);
}

TEST_F(CWallUndoTest, ADeletedGateComesBackWithItsTurrets) {
    const uint32_t gate = Pieces(&IsWallGateEntity).front();
    const SSavedMap before = Save();
    ASSERT_TRUE(DeleteWallGateWithUndo(gate));
    Idle();
    const SSavedMap deleted = Save();
    ASSERT_NE(deleted, before);
    for (int round = 0; round < 2; ++round) {
        UndoActionGroup();
        Idle();
        EXPECT_TRUE(IsWallGateEntity(gate));
        EXPECT_TRUE(Save() == before) << DifferingFiles(Save(), before);
        RedoActionGroup();
        Idle();
        EXPECT_FALSE(IsWallGateEntity(gate));
        EXPECT_TRUE(Save() == deleted) << DifferingFiles(Save(), deleted);
    }
}

// Two walls of a chain south of the east's town share their middle turret:
// undoing the second leaves the first whole.
TEST_F(CWallUndoTest, AWallChainIsUndoneAndRedoneWallByWall) {
    // The rolling ground there levelled first, as too steep for the second
    // wall.
    const C2DVector middle(18500.0f, 5800.0f);
    Landscape().SetHeightInArea(middle, C2DVector(-1400.0f, -1400.0f), C2DVector(1400.0f, 1400.0f), 0.0f,
                                Landscape().GetHeightAtPosition(middle));
    const SSavedMap before = Save();
    EGL::CWallPlan first = EastPlan(C2DVector(17800.0f, 6800.0f), C2DVector(17800.0f, 5200.0f));
    ASSERT_TRUE(CreateWallWithUndo(first));
    Idle();
    const SSavedMap one = Save();
    EGL::CWallPlan second = EastPlan(first.Points.back(), C2DVector(19300.0f, 4800.0f));
    ASSERT_TRUE(CreateWallWithUndo(second));
    Idle();
    const SSavedMap two = Save();
    ASSERT_NE(one, before);
    ASSERT_NE(two, one);
    // The pieces' places in the entity table (their identifiers may differ
    // where another entity used a place in between).
    const auto places = [] {
        std::vector<uint32_t> slots = static_cast<const CActionWallAdd*>(GetUndoHistory().GetUndoList().back())->GetPieces();
        for (uint32_t& id : slots) id &= 0xFFFFu;
        return slots;
    };
    const std::vector<uint32_t> pieces = places();

    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == one) << DifferingFiles(Save(), one);
    UndoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == before) << DifferingFiles(Save(), before);
    RedoActionGroup();
    RedoActionGroup();
    Idle();
    EXPECT_TRUE(Save() == two) << DifferingFiles(Save(), two);
    EXPECT_EQ(places(), pieces);
}

// A piece shorter than a turret's snap radius joins the end of one wall to
// a corner of another (a corner takes no snapping, and the joining plan
// snaps to both turrets).  Once the first wall is gone, deleting the piece
// takes that wall's end turret along; undoing the deletion brings the piece
// and the turret back under their identifiers and keeps the history.
TEST_F(CWallUndoTest, AShortPieceComesBackWithTheTurretThatWentWithIt) {
    const C2DVector middle(16000.0f, 6500.0f);
    Landscape().SetHeightInArea(middle, C2DVector(-2200.0f, -1400.0f), C2DVector(2200.0f, 1400.0f), 0.0f,
                                Landscape().GetHeightAtPosition(middle));
    EGL::CWallPlan east = EastPlan(C2DVector(17800.0f, 5700.0f), C2DVector(16800.0f, 7300.0f));
    ASSERT_TRUE(CreateWallWithUndo(east));
    EGL::CWallPlan cornered = EastPlan(C2DVector(14200.0f, 7300.0f), C2DVector(15700.0f, 5700.0f));
    cornered.Points = {C2DVector(14200.0f, 7300.0f), C2DVector(15700.0f, 7300.0f), C2DVector(15700.0f, 5700.0f)};
    cornered.ForceValid = true;
    ASSERT_TRUE(CreateWallWithUndo(cornered));
    Idle();
    EGL::CWallManager* walls = EGL::GetWallManager();
    const uint32_t corner = walls->FindTurretNear(cornered.Points[1], 1.0f, 0);
    const uint32_t eastEnd = walls->FindTurretNear(east.Points.back(), 1.0f, 0);
    ASSERT_NE(corner, 0u);
    ASSERT_NE(eastEnd, 0u);
    const uint32_t eastSegment = EGL::CWallManager::GetWallTurretByID(eastEnd)->GetSegmentID(0);
    EGL::CWallPlan join = EastPlan(cornered.Points[1], east.Points.back());
    ASSERT_LT(join.Points.front().GetDistance(join.Points.back()),
              EGL::CWallManager::GetTurretSnapRadius(join.TurretType, false));
    ASSERT_TRUE(CreateWallWithUndo(join));
    ASSERT_EQ(EGL::CWallManager::GetWallTurretByID(eastEnd)->GetSegmentCount(), 2u);
    const uint32_t piece = EGL::CWallManager::GetWallTurretByID(eastEnd)->GetSegmentID(1);
    ASSERT_TRUE(IsWallSegmentEntity(piece));
    ASSERT_TRUE(DeleteWallWithUndo(eastSegment));
    Idle();
    const std::vector<uint32_t> going = GetWallPiecesGoingWith(piece);
    ASSERT_EQ(going, (std::vector<uint32_t>{eastEnd, piece}));
    const SSavedMap before = Save();

    ASSERT_TRUE(DeleteWallWithUndo(piece));
    Idle();
    const size_t entries = Entries();
    const SSavedMap deleted = Save();
    ASSERT_NE(deleted, before);
    for (int round = 0; round < 2; ++round) {
        UndoActionGroup();
        Idle();
        EXPECT_EQ(Entries(), entries);
        EXPECT_TRUE(IsWallSegmentEntity(piece));
        EXPECT_EQ(GetWallPiecesGoingWith(piece), going);
        EXPECT_TRUE(Save() == before) << DifferingFiles(Save(), before);
        RedoActionGroup();
        Idle();
        EXPECT_FALSE(IsWallSegmentEntity(piece));
        EXPECT_TRUE(Save() == deleted) << DifferingFiles(Save(), deleted);
    }
}

TEST_F(CWallUndoTest, AWallThatComesBackInOtherPiecesClearsTheHistory) {
    BeginUndoGroup();
    AddUndoAction(new CActionEntityAdd(Place("D_Rock", 3000.0f, 5000.0f), EGL::CEntityCreator()));
    const EGL::CWallPlan plan = EastPlan(C2DVector(17800.0f, 6800.0f), C2DVector(17800.0f, 5200.0f));
    BeginUndoGroup();
    // Recorded with one piece too many: nothing of it stands to be undone.
    AddUndoAction(new CActionWallAdd({0x7FFF0001u}, plan));
    UndoActionGroup();
    EXPECT_EQ(Entries(), 4u);
    RedoActionGroup();
    EXPECT_EQ(Entries(), 0u);
    // The wall the redo built stays, beside the sample map's three pieces.
    EXPECT_EQ(Pieces(&IsWallSegmentEntity).size(), 4u);
}

// A gate without owner cannot be described as a plan: it is deleted all
// the same, and nothing is recorded.
TEST_F(CWallUndoTest, AGateWithoutPlanIsDeletedUnrecorded) {
    const uint32_t gate = Place("B_WallGate_ME", 5000.0f, 2600.0f);
    ASSERT_TRUE(IsWallGateEntity(gate));
    GetEntity(gate)->PlayerID = 0;
    EXPECT_TRUE(DeleteWallGateWithUndo(gate));
    EXPECT_FALSE(IsWallGateEntity(gate));
    EXPECT_EQ(Entries(), 0u);
}

// A gate that cannot be built again leaves the history naming the old
// identifier, never "no entity".
TEST_F(CWallUndoTest, AGateThatDoesNotComeBackKeepsItsIdentifier) {
    const uint32_t gate = Pieces(&IsWallGateEntity).front();
    BeginUndoGroup();
    auto* older = new CActionEntityDelete(gate, EGL::CEntityCreator());
    AddUndoAction(older);
    EGL::CWallGatePlan nothing;
    nothing.PlayerId = 1;
    BeginUndoGroup();
    AddUndoAction(new CActionWallGateDelete(gate, nothing, {gate}));
    UndoActionGroup();
    EXPECT_EQ(older->GetEntityID(), gate);
}

// A lake in the south-west corner with three directions; the middle one is
// removed and put back.
TEST_F(CWallUndoTest, AFlowDirectionComesBackAtItsPlace) {
    MakeLake(0, 0, 5, 5, 600);
    EXPECT_FALSE(AddFlowDirectionWithUndo(40, 40, C2DVector(1.0f, 0.0f)));
    EXPECT_EQ(Entries(), 0u);
    ASSERT_TRUE(AddFlowDirectionWithUndo(4, 4, C2DVector(100.0f, 0.0f)));
    ASSERT_TRUE(AddFlowDirectionWithUndo(10, 8, C2DVector(0.0f, 70.0f)));
    ASSERT_TRUE(AddFlowDirectionWithUndo(16, 12, C2DVector(-30.0f, 30.0f)));
    EXPECT_FALSE(AddFlowDirectionWithUndo(10, 8, C2DVector(1.0f, 0.0f)));
    const auto flow = [this] { return Landscape().GetWaterFlow()->GetRecords(); };
    ASSERT_NE(flow()[5 + 4 * Landscape().GetWaterFlow()->GetSide()].X, 0.0f);
    const SSavedMap before = Save();
    const auto flowBefore = flow();

    EXPECT_FALSE(RemoveFlowDirectionWithUndo(11, 8));
    ASSERT_TRUE(RemoveFlowDirectionWithUndo(10, 8));
    const SSavedMap removed = Save();
    ASSERT_NE(removed, before);
    UndoActionGroup();
    EXPECT_TRUE(Save() == before) << DifferingFiles(Save(), before);
    const auto flowAfter = flow();
    EXPECT_TRUE(std::equal(flowAfter.begin(), flowAfter.end(), flowBefore.begin(), flowBefore.end(),
                           [](const auto& a, const auto& b) { return a.X == b.X && a.Y == b.Y; }));
    RedoActionGroup();
    EXPECT_TRUE(Save() == removed) << DifferingFiles(Save(), removed);
    // The additions, undone newest first, leave the lake still (the river
    // of the sample map flows on).
    UndoActionGroup();
    UndoActionGroup();
    UndoActionGroup();
    UndoActionGroup();
    const auto still = flow();
    const int32_t side = Landscape().GetWaterFlow()->GetSide();
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            ASSERT_TRUE(still[x + y * side].X == 0.0f && still[x + y * side].Y == 0.0f) << x << "," << y;
        }
    }
    EXPECT_TRUE(std::any_of(still.begin(), still.end(), [](const auto& square) { return square.Y != 0.0f; }));
}

}  // namespace
