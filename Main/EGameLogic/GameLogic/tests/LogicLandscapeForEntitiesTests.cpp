// The entities of a running logic on its landscape: a building loaded with
// a map marks its blocking and build-blocking areas in the blocking grid
// and lifts them when it goes; a unit drowns on the map's deep water.

#include <string>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "Pathfinding/Grid/CellTests.h"

namespace MapTest {
namespace {

class CEntityLandscapeTest : public CMapTest {
protected:
    uint32_t Word(int32_t column, int32_t row) {
        return m_Logic->GetMapLandscape()->Get().GetGrid().GetCell(column, row);
    }
};

TEST_F(CEntityLandscapeTest, ALoadedBuildingBlocksItsGroundUntilItGoes) {
    auto tower = std::make_unique<EGL::CBuildingProps>();
    tower->Class = EGL::CBuilding::kClassId;
    tower->AccessCategory = 7;
    tower->MaxHealth = 400;
    tower->ForceNoPlayer = false;
    tower->BlockingAreas.resize(1);
    tower->BlockingAreas[0].Blocked1 = EGL::C2DVector(-100, -100);
    tower->BlockingAreas[0].Blocked2 = EGL::C2DVector(100, 100);
    tower->BuildBlockingAreas = tower->BlockingAreas;
    tower->BuildBlockingAreas[0].Blocked1 = EGL::C2DVector(-300, -300);
    tower->BuildBlockingAreas[0].Blocked2 = EGL::C2DVector(300, 300);
    m_Props[kTowerType] = std::move(tower);
    m_EntitiesProps.SetProps(kTowerType, m_Props[kTowerType].get());
    const std::string root = TestFolder();
    WriteMapFolder(root + "/fixture", "<E T=\"B_Tower\" Pl=\"1\" O=\"0\"><P X=\"2000\" Y=\"2000\"/></E>");
    MountFolder(root);
    Create();
    ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));

    EXPECT_NE(Word(20, 20) & EPath::CellBlocked, 0u);
    EXPECT_NE(Word(20, 20) & EPath::CellBuildBlocked, 0u);
    // The build-blocking areas reach beyond the blocking ones.
    EXPECT_NE(Word(23, 20) & EPath::CellBuildBlocked, 0u);
    EXPECT_EQ(Word(23, 20) & EPath::CellBlocked, 0u);
    EXPECT_EQ(Word(30, 30) & (EPath::CellBlocked | EPath::CellBuildBlocked), 0u);

    EGL::CEntityManager* entities = EGL::GetEntityManager();
    EGL::CBuilding* building = EGL::CEntity::CastEntityToBuilding(entities->GetSlot(1).Item);
    ASSERT_NE(building, nullptr);
    building->Delete(false);
    for (int32_t column : {20, 23}) {
        EXPECT_EQ(Word(column, 20) & (EPath::CellBlocked | EPath::CellBuildBlocked), 0u) << column;
    }
}

// An entity's own rectangles (a wall segment's, as long as the segment)
// turned around it: blocked and build-blocked, and freed again.
TEST_F(CEntityLandscapeTest, OwnAreaListsBlockAndFreeTheGrid) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
    ASSERT_NE(landscape, nullptr);
    std::vector<EGL::CBlockingRect> areas(1);
    areas[0].Blocked1 = EGL::C2DVector(-450, -40);
    areas[0].Blocked2 = EGL::C2DVector(450, 40);
    const EGL::C2DVector pivot(2000, 2000);
    const float upright = 1.5707964f;  // the long side along y
    landscape->BlockAreaList(pivot, areas, upright);
    landscape->BuildBlockAreaList(pivot, areas, upright);
    for (int32_t row : {16, 20, 24}) {
        EXPECT_NE(Word(20, row) & EPath::CellBlocked, 0u) << row;
        EXPECT_NE(Word(20, row) & EPath::CellBuildBlocked, 0u) << row;
    }
    EXPECT_EQ(Word(24, 20) & (EPath::CellBlocked | EPath::CellBuildBlocked), 0u);
    EXPECT_EQ(Word(20, 27) & (EPath::CellBlocked | EPath::CellBuildBlocked), 0u);
    landscape->UnblockAreaList(pivot, areas, upright);
    landscape->BuildUnblockAreaList(pivot, areas, upright);
    for (int32_t row : {16, 20, 24}) {
        EXPECT_EQ(Word(20, row) & (EPath::CellBlocked | EPath::CellBuildBlocked), 0u) << row;
    }
}

TEST_F(CEntityLandscapeTest, AUnitDrownsInTheMapsDeepWater) {
    m_Props[kRockType]->Class = EGL::CMovingEntity::kClassId;
    m_Props[kRockType]->AccessCategory = 3;
    m_Props[kRockType]->MaxHealth = 100;
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::CLandscape& landscape = m_Logic->GetMapLandscape()->Get();
    EPath::CGridManipulator water = landscape.GetPathfindingSystem().MakeManipulator(EPath::CellDeepWater);
    water.Set(10, 10);

    EGL::CEntityCreator creator;
    creator.EntityType = kRockType;
    creator.PlayerID = 1;
    creator.Position = EGL::C2DVector(2000.0f, 2000.0f);
    auto* dry = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityManager()->LookupEntityByID(
        m_Logic->CreateEntity(creator, true)));
    creator.Position = EGL::C2DVector(1000.0f, 1000.0f);
    auto* wet = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityManager()->LookupEntityByID(
        m_Logic->CreateEntity(creator, true)));
    ASSERT_NE(dry, nullptr);
    ASSERT_NE(wet, nullptr);
    EXPECT_FALSE(dry->IsOnDrowningSquare());
    ASSERT_TRUE(wet->IsOnDrowningSquare());
    wet->ExecuteTurn();
    EXPECT_EQ(wet->Health, 0);
    dry->ExecuteTurn();
    EXPECT_EQ(dry->Health, 100);
    EXPECT_EQ(m_Logic->GetDeferredScriptCalls().GetCount(), 1u);

    // Water that comes under a unit standing idle drowns it on the next turn
    // (not on the next turn it has something to do).
    for (int turn = 0; turn < 3; ++turn) m_Logic->ExecuteTurn();
    ASSERT_GT(EGL::GetEntityManager()->GetIdleSkipped(), 0u);
    ASSERT_EQ(dry->Health, 100);
    water.Set(20, 20);
    m_Logic->ExecuteTurn();
    EXPECT_EQ(dry->Health, 0);
}

// The nearest square of a player sector: a blocked target gives the next
// free square; sector 0 or a sector of none gives nothing.
TEST_F(CEntityLandscapeTest, TheNearestPositionInAPlayerSector) {
    Create();
    m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
    EGL::CLandscape& map = m_Logic->GetMapLandscape()->Get();
    EPath::CGridManipulator blocked = map.GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
    blocked.Set(20, 20);
    const EGL::ILandscapeForEntities* landscape = EGL::GetEntityServices().Landscape;
    const int32_t sector = landscape->GetSectorAtPositionForSize({3000, 3000}, 1);
    const int32_t own = landscape->GetPlayerSectorOfSector(1, 2, sector, 1);
    ASSERT_NE(own, 0);
    EGL::C2DVector found;
    ASSERT_TRUE(landscape->FindNearestPositionInPlayerSector({2000, 2000}, 1, 2, own, 1, 10000, found));
    EXPECT_NE(found, EGL::C2DVector(2000, 2000));
    EXPECT_LE(found.GetDistance(EGL::C2DVector(2000, 2000)), 150.0f);
    for (int32_t none : {0, own + 1000}) {
        EXPECT_FALSE(landscape->FindNearestPositionInPlayerSector({2000, 2000}, 1, 2, none, 1, 10000, found)) << none;
    }
}

}  // namespace
}  // namespace MapTest
