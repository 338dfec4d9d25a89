/*
 * Checks bridges in a running logic: the squares and heights they add to the landscape, their
 * construction stages, and the deaths when they are destroyed, with the work ranges of farms and
 * gatherers besides. The fixture registers four types, fills in their properties and creates a new
 * map for each test. Tests make entities through the logic and read the outcome from the entities,
 * the landscape or the GUI interface. The property table points at fixture members, so a test can
 * alter them before it makes its entity.
 */
#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Buildings/BridgeEntity.h"
#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/FarmerGathererBuildingProps.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Search/EntityTests.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EGL::C2DVector;

// These numbers must stay clear of 1 to 4, which SetUp gives to the base fixture's own properties.
constexpr uint32_t kTestBridgeType = 10;
constexpr uint32_t kTestWalkerType = 11;
constexpr uint32_t kTestFarmType = 12;
constexpr uint32_t kTestHunterType = 13;
// All different, so that the model number alone tells which stage is shown.
constexpr uint32_t kTestBridgeModels[3] = {41, 42, 43};

// A logic over a new 64 x 64 map (terrain height 2000) with a bridge type
// whose one area reaches 300 to the east and west and 100 to the north and
// south, raised 200 above the ground.
class BridgeEntity : public MapTest::CMapTest {
protected:
    void SetUp() override {
        CMapTest::SetUp();
        Tw::CIDManager* types = Tw::GetIDManagerByKey(0x68D5322Du);
        // The manager must grant exactly the number asked for, as the properties below are stored
        // under these constants.
        ASSERT_EQ(types->RegisterID("B_Bridge", kTestBridgeType), kTestBridgeType);
        ASSERT_EQ(types->RegisterID("U_Walker", kTestWalkerType), kTestWalkerType);
        ASSERT_EQ(types->RegisterID("B_Farm", kTestFarmType), kTestFarmType);
        ASSERT_EQ(types->RegisterID("B_Hunter", kTestHunterType), kTestHunterType);
        m_Bridge.Class = EGL::CBridgeEntity::kClassId;
        m_Bridge.AccessCategory = 7;
        m_Bridge.ForceNoPlayer = false;
        m_Bridge.MaxHealth = 500;
        // Without flattening the ground keeps its 2000, so the expected bridge height is simply
        // 2000 + 200 = 2200.
        m_Bridge.FlattenOnBuild = false;
        // Corners relative to the entity: a bridge at (3000, 3000) covers x 2700 to 3300 and y
        // 2900 to 3100.
        m_Bridge.BridgeAreas = {{C2DVector(-300, -100), C2DVector(300, 100)}};
        m_Bridge.Height = 200;
        m_Bridge.ConstructionModel0 = kTestBridgeModels[0];
        m_Bridge.ConstructionModel1 = kTestBridgeModels[1];
        m_Bridge.ConstructionModel2 = kTestBridgeModels[2];
        m_Unit.AccessCategory = 3;
        m_Unit.ForceNoPlayer = false;
        m_Unit.MaxHealth = 250;
        m_Farm.MaxEffectRange = 3000.0f;
        m_Gatherer.MaxEffectRange = 2500.0f;
        m_EntitiesProps.Reset(types);
        for (uint32_t type = 1; type < 5; ++type) m_EntitiesProps.SetProps(type, m_Props[type].get());
        m_EntitiesProps.SetProps(kTestBridgeType, &m_Bridge);
        m_EntitiesProps.SetProps(kTestWalkerType, &m_Unit);
        m_EntitiesProps.SetProps(kTestFarmType, &m_Farm);
        m_EntitiesProps.SetProps(kTestHunterType, &m_Gatherer);
        Create();
        // The size counts points and not squares: 65 points a side bound 64 squares.
        m_Logic->CreateNewMap(EGL::SNewMapSize{65, 65});
        m_GUI = m_Logic->GetGUIInterface();
        ASSERT_NE(m_GUI, nullptr);
    }

    void TearDown() override {
        // The logic goes first, while the properties it was built on still exist.
        Destroy();
        CMapTest::TearDown();
    }

    // Makes an entity of player 1 and answers its ID, which is 0 when none was made.
    uint32_t Make(uint32_t type, const C2DVector& position, int32_t flags = 0) {
        EGL::CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = position;
        creator.PlayerID = 1;
        creator.Flags = flags;
        return m_Logic->CreateEntity(creator, true);
    }
    EGL::CEntity* Entity(uint32_t id) { return EGL::GetEntityManager()->LookupEntityByID(id); }
    EGL::CLandscape& Landscape() { return m_Logic->GetMapLandscape()->Get(); }
    // Takes squares, not positions. A square is 100 units wide, so position 3000 falls in square
    // 30.
    bool IsBridgeAt(int32_t x, int32_t y) { return Landscape().IsBridgeAt(EGL::CGridPosition(x, y)); }

    EGL::CBridgeProperties m_Bridge;
    EGL::CEntityProps m_Unit;
    EGL::CFarmerBuildingProperties m_Farm;
    EGL::CGathererBuildingProperties m_Gatherer;
    EGL::IGUIInterface* m_GUI = nullptr;
};

TEST_F(BridgeEntity, ABuiltBridgeMakesItsAreaBridgeSquaresAtItsHeight) {
    const uint32_t id = Make(kTestBridgeType, C2DVector(3000, 3000));
    ASSERT_NE(id, 0u);
    EGL::CEntity* bridge = Entity(id);
    ASSERT_NE(EGL::CastToBridge(bridge), nullptr);
    EXPECT_TRUE(m_GUI->IsBridge(id));
    EXPECT_FALSE(m_GUI->IsBridge(Make(kTestWalkerType, C2DVector(500, 500))));
    EXPECT_FALSE(m_GUI->IsBridge(0));
    EXPECT_FALSE(m_GUI->IsBridgeFlagSet(0));
    bridge->EntityFlags |= EGL::CBridgeEntity::kBridgeFlag;
    EXPECT_TRUE(m_GUI->IsBridgeFlagSet(id));
    bridge->EntityFlags &= ~EGL::CBridgeEntity::kBridgeFlag;
    EXPECT_FALSE(m_GUI->IsBridgeFlagSet(id));

    // The area's x 2700 to 3300 puts columns 28 and 30 inside and 35 outside; its y 2900 to 3100
    // leaves row 33 outside.
    EXPECT_TRUE(IsBridgeAt(30, 30));
    EXPECT_TRUE(IsBridgeAt(28, 30));
    EXPECT_FALSE(IsBridgeAt(35, 30));
    EXPECT_FALSE(IsBridgeAt(30, 33));
    // The square's height is the bridge's: the ground's 2000 and 200 more.
    EXPECT_EQ(Landscape().GetHeightAtPosition(C2DVector(3000, 3000)), 2200);
    // Low-resolution points lie four squares, or 400 units, apart. Point (9, 9) is at (3600, 3600)
    // and still carries the height, while (11, 7) at (4400, 2800) is 1100 past the east side and
    // has none.
    EXPECT_EQ(Landscape().GetTerrainLowRes()->GetBridgeHeight(9, 9), 2200);  // 500 beyond the area
    EXPECT_EQ(Landscape().GetTerrainLowRes()->GetBridgeHeight(11, 7), 0);
}

// A rebuild of the grid's blocking (as the map load ends with, and the
// editor runs after a terrain edit) clears every mark and lets the entities
// apply theirs again: the bridge's squares stay bridge squares.
TEST_F(BridgeEntity, ARebuildOfTheBlockingKeepsTheBridgeSquares) {
    ASSERT_NE(Make(kTestBridgeType, C2DVector(3000, 3000)), 0u);
    ASSERT_TRUE(IsBridgeAt(30, 30));
    EGL::CLandscape& landscape = Landscape();
    // The second pass would show marks that the first rebuild lost or left behind.
    for (int pass = 0; pass < 2; ++pass) {
        landscape.BeginPathfindingUpdate(false);
        // Both corners are included, hence the size less 1 to cover the whole map.
        landscape.RebuildBlockingInRect(EGL::CGridPosition(0, 0),
                                        EGL::CGridPosition(landscape.GetSizeX() - 1, landscape.GetSizeY() - 1));
        landscape.FinishPathfindingUpdate();
        EXPECT_TRUE(IsBridgeAt(30, 30)) << pass;
        EXPECT_TRUE(IsBridgeAt(28, 30)) << pass;
        EXPECT_FALSE(IsBridgeAt(35, 30)) << pass;
    }
}

TEST_F(BridgeEntity, BridgeHeightsReachingPastTheMapStopAtItsEdge) {
    // From x 3000 the area now runs from -2000 to 8000, while the map spans 0 to 6400, so it
    // overhangs both edges. It has to be set before the bridge is made.
    m_Bridge.BridgeAreas = {{C2DVector(-5000, -100), C2DVector(5000, 100)}};
    ASSERT_NE(Make(kTestBridgeType, C2DVector(3000, 3000)), 0u);
    const EGL::CTerrainLowRes& lowRes = *Landscape().GetTerrainLowRes();
    // With 17 points the columns run from 0 to 16, so -1 and 17 below are one step outside on
    // either side and still answer the bridge's height. Row 10 lies at y 4000, 900 past the area,
    // and shows that an outside column can also answer 0.
    ASSERT_EQ(lowRes.GetSizeX(), 17);
    EXPECT_EQ(lowRes.GetBridgeHeight(-1, 7), 2200);
    EXPECT_EQ(lowRes.GetBridgeHeight(17, 9), 2200);
    EXPECT_EQ(lowRes.GetBridgeHeight(17, 10), 0);
}

TEST_F(BridgeEntity, AnUnfinishedBridgeAddsNoBridgeSquaresAndShowsItsStage) {
    const uint32_t id = Make(kTestBridgeType, C2DVector(3000, 3000), EGL::CBuilding::kCreatorFlagUnbuilt);
    auto* bridge = EGL::CastToBridge(Entity(id));
    ASSERT_NE(bridge, nullptr);
    // Asked for directly, to show that the unbuilt bridge itself withholds its squares.
    bridge->ApplyBlocking();
    EXPECT_FALSE(IsBridgeAt(30, 30));
    bridge->SetHealth(100);
    // Three models split the progress into thirds: 0 and 0.3 show the first, 0.5 the second and
    // 0.7 the third.
    const float progress[] = {0.0f, 0.3f, 0.5f, 0.7f};
    const uint32_t shown[] = {kTestBridgeModels[0], kTestBridgeModels[0], kTestBridgeModels[1], kTestBridgeModels[2]};
    for (int i = 0; i < 4; ++i) {
        bridge->SetConstructionProgress(progress[i]);
        EXPECT_EQ(bridge->ModelID, shown[i]) << progress[i];
    }
    // The getter does not give back what was set: 0.7 went in last and 1 comes out. The stage
    // therefore has to be read from ModelID.
    EXPECT_EQ(bridge->GetConstructionProgress(), 1.0f);  // while it has health
    bridge->SetConstructionProgress(1.0f);
    EXPECT_EQ(bridge->ModelID, bridge->DefaultModelID);
    bridge->ApplyBlocking();
    EXPECT_TRUE(IsBridgeAt(30, 30));
}

TEST_F(BridgeEntity, ConstructionModelsShareTheProgress) {
    struct SCase {
        uint32_t M1, M2;
        float Progress;
        uint32_t Model;
    };
    // Model 0 is 41 throughout, and the models present divide the progress evenly. Two change over
    // at 0.5; three change at thirds, so 0.67, just above 2/3, gives 43. Progress below 0 or from
    // 1 upwards gives 0. In the last row model 2 is set without model 1 and is passed over, so 0.9
    // still gives 41.
    const SCase cases[] = {
        {0, 0, 0.0f, 41}, {0, 0, 0.99f, 41}, {0, 0, 1.0f, 0}, {0, 0, -0.1f, 0},  // one model: all the way
        {42, 0, 0.49f, 41}, {42, 0, 0.5f, 42}, {42, 43, 0.5f, 42}, {42, 43, 0.67f, 43}, {0, 43, 0.9f, 41},
    };
    for (const SCase& c : cases) {
        EGL::CBridgeProperties props;
        props.ConstructionModel0 = 41;
        props.ConstructionModel1 = c.M1;
        props.ConstructionModel2 = c.M2;
        EXPECT_EQ(props.GetConstructionModel(c.Progress), c.Model) << c.M1 << " " << c.M2 << " " << c.Progress;
    }
    EGL::CBridgeProperties none;
    EXPECT_EQ(none.GetConstructionModel(0.5f), 0u);
}

TEST_F(BridgeEntity, DestroyingABridgeKillsWhoStandsOnIt) {
    const uint32_t id = Make(kTestBridgeType, C2DVector(3000, 3000));
    // The deadly zone is wider than the area. Its sides are at x 3300 and y 3100, so the walkers
    // at 3390 and 3190 stand 90 outside and die, while the one at 3420 stands 120 outside and
    // lives.
    const uint32_t onEdge = Make(kTestWalkerType, C2DVector(3390, 3000));   // 90 beyond the area
    const uint32_t north = Make(kTestWalkerType, C2DVector(3000, 3190));
    const uint32_t beyond = Make(kTestWalkerType, C2DVector(3420, 3000));
    ASSERT_TRUE(onEdge != 0 && north != 0 && beyond != 0);
    EGL::CEntity* bridge = Entity(id);
    // Damage equal to the full health brings the bridge to 0 in one blow.
    bridge->Hurt(bridge->Health);
    EXPECT_EQ(Entity(onEdge)->Health, 0);
    EXPECT_EQ(Entity(north)->Health, 0);
    EXPECT_EQ(Entity(beyond)->Health, 250);
    EXPECT_TRUE(IsBridgeAt(30, 30));  // until it has collapsed

    // Taken out of the world: its squares go, and who came onto it since dies.
    const uint32_t late = Make(kTestWalkerType, C2DVector(2800, 3000));
    bridge->Delete(false);
    EXPECT_EQ(Entity(late)->Health, 0);
    EXPECT_FALSE(IsBridgeAt(30, 30));
    EXPECT_EQ(Entity(beyond)->Health, 250);
}

TEST_F(BridgeEntity, TheWorkRangeOfFarmsAndGatherers) {
    EXPECT_EQ(m_GUI->GetWorkRange(kTestFarmType), 3000.0f);
    EXPECT_EQ(m_GUI->GetWorkRange(kTestHunterType), 2500.0f);
    // A type of another kind and a number without properties both answer 0 instead of failing.
    EXPECT_EQ(m_GUI->GetWorkRange(kTestBridgeType), 0.0f);
    EXPECT_EQ(m_GUI->GetWorkRange(0xFFFF), 0.0f);
    // Comparing addresses shows that the lookup returns the fixture's own object; a type of the
    // wrong kind gives null.
    EXPECT_EQ(EGL::GetFarmerBuildingProperties(kTestFarmType), &m_Farm);
    EXPECT_EQ(EGL::GetFarmerBuildingProperties(kTestHunterType), nullptr);
    EXPECT_EQ(EGL::GetGathererBuildingProperties(kTestHunterType), &m_Gatherer);
    EXPECT_EQ(EGL::AsPasture(Entity(Make(kTestWalkerType, C2DVector(500, 500)))), nullptr);
    EXPECT_EQ(EGL::CastToBridge(nullptr), nullptr);
}

}  // namespace
