#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/tests/BuildingTestWorld.h"
#include "EGameLogic/GameLogic/LogicLandscapeForEntities.h"
#include "EGameLogic/Landscape/BuildingPlacement.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Landscape/BuildingPlacementScan.h"
#include "EGameLogic/Landscape/FreeBuildingPosPredicate.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/PlacementSnapping.h"
#include "EGameLogic/Landscape/TerrainFlattening.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Landscape/tests/LandscapeTestSupport.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/Testing/TestSupport.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

using namespace EGL;
using namespace EGL::PlacementStates;

// The placement types of the fixture (after the building world's types).
enum : uint32_t {
    TypePlain = BuildingTest::TypeLastBuilding,  // areas (-200, -200)-(200, 200), no levelling
    TypeNoMilitary,                              // CannotBePlacedOnMilitaryUnits
    TypeOuterRim,                                // CanBeBuildOnOuterRim
    TypeFertile,                                 // RequiresFertileSoilToBuild
    TypeFlatten,                                 // FlattenOnBuild
    TypeWall,                                    // category Wall
    TypeCross,                                   // a thin bar (-500, -40)-(500, 40)
    TypeStorehouse,                              // category 8, entrance in front
    TypeMarket,                                  // category 2 (marketplace)
    TypeHeadquarters,                            // category 6
};

std::string Areas(const char* lo, const char* hi) {
    const std::string rect = std::string("<Blocked1>") + lo + "</Blocked1><Blocked2>" + hi + "</Blocked2>";
    return "<AccessCategory>AccessCategoryBuilding</AccessCategory><BlockingAreas><BlockingArea>" + rect +
           "</BlockingArea></BlockingAreas><BuildBlockingAreas><BuildBlockingArea>" + rect +
           "</BuildBlockingArea></BuildBlockingAreas>";
}
const std::string kPlain = Areas("<X>-200</X><Y>-200</Y>", "<X>200</X><Y>200</Y>") +
                           "<ApproachPos><X>0</X><Y>-300</Y></ApproachPos>";
const std::string kNoLevelling = "<FlattenOnBuild>false</FlattenOnBuild>";

// The building world over a real landscape of 257 x 257 nodes (25,600 world
// units, flat at the new-map height) with city terrain delta 10, outer rim
// delta 300, smoothing 100 over 3 nodes; city levels set by the tests.
class CPlacementCheckTest : public BuildingTest::CBuildingWorld {
protected:
    // The file system the logic properties' reader asks for, gone with the
    // test (so that later tests install their own).
    Tw::CFileSystemMgr m_Files;

    void SetUp() override {
        CBuildingWorld::SetUp();
        m_Host.SetLogicValues({{"MaxDeltaForCityTerrain", "10"}, {"MaxDeltaForOuterRimTerrain", "300"},
                               {"MaxSmoothHeight", "100"}, {"SmoothBorder", "3"}, {"BuildingHeightChoiceRange", "0"},
                               {"BuildingPlacementRoadSnapDistance", "300"}});
        m_PreviousCache = SetRectangleAreaDefinitionCache(&m_Cache);
        m_Landscape = std::make_unique<CLandscape>(&m_Host, 257, 257);
        m_Landscape->RecomputeAllTerrainBlocking();
        m_Landscape->FinishPathfindingUpdate();
        m_Context.Landscape = m_Landscape.get();
        m_Context.CityLevels = m_Levels;

        AddBuildingType(TypePlain, "B_Plain", kPlain + kNoLevelling);
        AddBuildingType(TypeNoMilitary, "B_NoMilitary",
                        kPlain + kNoLevelling + "<CannotBePlacedOnMilitaryUnits>true</CannotBePlacedOnMilitaryUnits>");
        AddBuildingType(TypeOuterRim, "B_OuterRim",
                        kPlain + kNoLevelling + "<CanBeBuildOnOuterRim>true</CanBeBuildOnOuterRim>");
        AddBuildingType(TypeFertile, "B_Fertile",
                        kPlain + kNoLevelling + "<RequiresFertileSoilToBuild>true</RequiresFertileSoilToBuild>");
        AddBuildingType(TypeFlatten, "B_Flatten", kPlain + "<FlattenOnBuild>true</FlattenOnBuild>");
        AddBuildingType(TypeWall, "B_Wall", kPlain + kNoLevelling);
        SetCategories(TypeWall, {kEntityCategoryWall});
        AddBuildingType(TypeCross, "B_Cross", Areas("<X>-500</X><Y>-40</Y>", "<X>500</X><Y>40</Y>") + kNoLevelling);
        AddBuildingType(TypeStorehouse, "B_Storehouse", kPlain + kNoLevelling);
        SetCategories(TypeStorehouse, {CEntityManager::kCategoryStorehouse});
        AddBuildingType(TypeMarket, "B_Market", kPlain + kNoLevelling);
        SetCategories(TypeMarket, {CEntityManager::kCategoryMarketplace});
        AddBuildingType(TypeHeadquarters, "B_Headquarters", kPlain + kNoLevelling);
        SetCategories(TypeHeadquarters, {CEntityManager::kCategoryHeadquarters});
        m_Manager->BuildEntityTypesByCategory(m_EntitiesProps);
    }
    void TearDown() override {
        CBuildingWorld::TearDown();
        m_Landscape.reset();
        SetRectangleAreaDefinitionCache(m_PreviousCache);
    }

    int32_t State(uint32_t type, C2DVector at, uint32_t flags = 0, int32_t player = 1, float orientation = 0.0f) {
        return GetBuildingPlacementState(m_Context, type, player, at, orientation, flags);
    }
    void SetHeights(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t height) {
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) m_Landscape->GetTerrainHiRes()->SetHeight(x, y, static_cast<uint16_t>(height));
        }
    }
    void SetWord(int32_t x, int32_t y, uint32_t word) {
        m_Landscape->GetPathfindingSystem().GetGrid().SetCellRaw(x, y, word);
    }
    // Territory 1 (player 1) covers columns 0..99, territory 2 (player 2)
    // columns 100 and beyond.
    void TwoTerritories() {
        const uint32_t mine = m_Territories.CreateTerritory(1, "Mine", 0xFF0000FFu);
        const uint32_t theirs = m_Territories.CreateTerritory(2, "Theirs", 0xFFFF0000u);
        for (int32_t row = 0; row < 256; ++row) {
            for (int32_t column = 0; column < 256; ++column) {
                m_Territories.SetTerritoryIDAt(column < 100 ? mine : theirs, column, row);
            }
        }
    }

    EPathTest::CRecordingTilingScope m_Tilings;
    EGLTest::CFakeLandscapeHost m_Host;
    CRectangleAreaDefinitionCache m_Cache{m_Host};
    CRectangleAreaDefinitionCache* m_PreviousCache = nullptr;
    std::unique_ptr<CLandscape> m_Landscape;
    std::unique_ptr<CLogicLandscapeForEntities> m_Ground;
    std::vector<int32_t> m_Levels;
    SPlacementContext m_Context;
    const C2DVector m_At{5000, 5000};
};

TEST_F(CPlacementCheckTest, PlainBuildingOnFlatGroundIsOK) {
    EXPECT_EQ(State(TypePlain, m_At, 0x3C), PlacementStateOK);
    EXPECT_EQ(State(TypeFlatten, m_At, 0x3C), PlacementStateOK);
    EXPECT_EQ(State(999, m_At), PlacementStateUnknownProblem);  // no such type
    // An entity type without building props.
    EXPECT_EQ(State(BuildingTest::TypeDoodad, m_At), PlacementStateUnknownProblem);
}

TEST_F(CPlacementCheckTest, BuildingBase) {
    const C2DVector at(6000, 6000);
    // No base within a world unit: unknown problem, not a wrong base.
    EXPECT_EQ(State(BuildingTest::TypeOnBase, at), PlacementStateUnknownProblem);
    CEntity* base = Create(BuildingTest::TypeBase, at + C2DVector(0.5f, 0.0f), 0);
    Create(BuildingTest::TypeFirmDoodad, C2DVector(7000, 7000), 0);
    EXPECT_EQ(State(BuildingTest::TypeOnBase, C2DVector(7000, 7000)), PlacementStateWrongBuildingBase);
    EXPECT_EQ(State(BuildingTest::TypeOnBase, at + C2DVector(2.0f, 0.0f)), PlacementStateUnknownProblem);
    EXPECT_EQ(State(BuildingTest::TypeOnBase, at), PlacementStateOK);
    EXPECT_TRUE(IsBuildingBaseFree(base->GetID()));
    // A building on the base takes it.
    Build(BuildingTest::TypeOnBase, base->GetPosition());
    EXPECT_FALSE(IsBuildingBaseFree(base->GetID()));
    EXPECT_EQ(State(BuildingTest::TypeOnBase, at), PlacementStateBuildingBaseOccupied);
    EXPECT_FALSE(IsBuildingBaseFree(0));
    EXPECT_TRUE(NeedsBuildingBase(BuildingTest::TypeOnBase));
    EXPECT_FALSE(NeedsBuildingBase(TypePlain));
    EXPECT_TRUE(IsAllowedBuildingBase(BuildingTest::TypeOnBase, BuildingTest::TypeBase));
    EXPECT_FALSE(IsAllowedBuildingBase(BuildingTest::TypeOnBase, BuildingTest::TypeFirmDoodad));
}

TEST_F(CPlacementCheckTest, MapEdgeMargin) {
    // The world is 25,600 wide; the areas reach 200 from the position.
    struct Case {
        C2DVector at;
        int32_t expected;
    };
    for (const Case& c : {Case{C2DVector(401, 5000), PlacementStateOK}, Case{C2DVector(400, 5000), PlacementStateBlocked},
                          Case{C2DVector(5000, 25199), PlacementStateOK},
                          Case{C2DVector(5000, 25200), PlacementStateBlocked},
                          Case{C2DVector(25300, 5000), PlacementStateBlocked},
                          Case{C2DVector(-100, 5000), PlacementStateBlocked}}) {
        EXPECT_EQ(State(TypePlain, c.at), c.expected) << c.at.X << "," << c.at.Y;
    }
}

TEST_F(CPlacementCheckTest, BlockedGroundUnderTheAreas) {
    SetWord(51, 51, EPath::CellBlocked);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateBlocked);
    // Removable blocking passes only for types that may remove entities.
    SetWord(51, 51, EPath::CellRemovable);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateBlocked);
    EXPECT_EQ(CheckBuildingPlacement(m_Context, TypePlain, 1, m_At, 0.0f, 0, 0, true), PlacementStateOK);
    // Ground kept for a building that nothing blocks refuses.
    SetWord(51, 51, EPath::CellBuildBlocked);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateBlocked);
    SetWord(51, 51, 0);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateOK);
}

TEST_F(CPlacementCheckTest, MilitaryUnits) {
    Create(LogicTest::TypeSoldier, m_At + C2DVector(100, 100), 2);
    // Flags 0 skip the unit checks ...
    EXPECT_EQ(State(TypePlain, m_At, 0), PlacementStateOK);
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::MilitaryUnits), PlacementStateBlocked);
    // ... but a type that cannot stand on military units always checks.
    EXPECT_EQ(State(TypeNoMilitary, m_At, 0), PlacementStateBlocked);
    // A settler is no military unit; a soldier outside the circle is not near.
    EXPECT_EQ(State(TypeNoMilitary, C2DVector(8000, 8000), 0), PlacementStateOK);
    Create(LogicTest::TypeSettler, C2DVector(8000, 8000), 2);
    Create(LogicTest::TypeSoldier, C2DVector(8300, 8000), 2);
    EXPECT_EQ(State(TypeNoMilitary, C2DVector(8000, 8000), 0), PlacementStateOK);
}

TEST_F(CPlacementCheckTest, UnitsOfOtherPlayers) {
    // Player 2 is neutral towards player 1 (the fake's default).
    CEntity* settler = Create(LogicTest::TypeSettler, m_At + C2DVector(50, 50), 2);
    EXPECT_EQ(State(TypePlain, m_At, 0), PlacementStateOK);
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Units), PlacementStateBlocked);
    m_Players.Diplomacy[{2, 1}] = 1;  // friendly
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Units), PlacementStateOK);
    m_Players.Diplomacy[{2, 1}] = 3;  // hostile
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Units), PlacementStateBlocked);
    // Own units and units without a player are never in the way.
    settler->PlayerID = 1;
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Units), PlacementStateOK);
    // The editor's player 0 treats every player's unit as foreign.
    settler->PlayerID = 2;
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Units, 0), PlacementStateBlocked);
}

TEST_F(CPlacementCheckTest, OtherBuildings) {
    Build(TypeCross, m_At);
    // The same bar turned a quarter: the two cross without either holding a
    // corner of the other.
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    EXPECT_EQ(State(TypeCross, m_At, 0, 1, quarter), PlacementStateBlocked);
    EXPECT_EQ(State(TypePlain, m_At + C2DVector(0, 260)), PlacementStateOK);
    EXPECT_EQ(State(TypePlain, m_At + C2DVector(0, 230)), PlacementStateBlocked);
    // Buildings with removable blocking are no obstacle.
    Props(TypeCross).RemovableBlocking = true;
    EXPECT_EQ(State(TypeCross, m_At, 0, 1, quarter), PlacementStateOK);
}

TEST_F(CPlacementCheckTest, FarReachingBuildBlockingAreaOfAnotherBuilding) {
    // The overlap search reaches as far as the largest build-blocking area
    // of any type, also of a type added after earlier checks.
    const C2DVector inside = m_At + C2DVector(2800, 0);
    const C2DVector beyond = m_At + C2DVector(3300, 0);
    EXPECT_EQ(State(TypePlain, inside), PlacementStateOK);
    const uint32_t typeLong = TypeHeadquarters + 1;
    AddBuildingType(typeLong, "B_Long",
                    "<AccessCategory>AccessCategoryBuilding</AccessCategory><BlockingAreas><BlockingArea>"
                    "<Blocked1><X>-100</X><Y>-100</Y></Blocked1><Blocked2><X>100</X><Y>100</Y></Blocked2>"
                    "</BlockingArea></BlockingAreas><BuildBlockingAreas><BuildBlockingArea>"
                    "<Blocked1><X>-3000</X><Y>-100</Y></Blocked1><Blocked2><X>3000</X><Y>100</Y></Blocked2>"
                    "</BuildBlockingArea></BuildBlockingAreas>" +
                        kNoLevelling);
    Build(typeLong, m_At);
    EXPECT_EQ(State(TypePlain, inside), PlacementStateBlocked);
    EXPECT_EQ(State(TypePlain, beyond), PlacementStateOK);
}

TEST_F(CPlacementCheckTest, Territory) {
    TwoTerritories();
    EXPECT_EQ(State(TypePlain, m_At, PlacementCheckFlags::Territory), PlacementStateOK);
    EXPECT_EQ(State(TypePlain, C2DVector(12000, 5000), PlacementCheckFlags::Territory), PlacementStateWrongTerritory);
    EXPECT_EQ(State(TypePlain, C2DVector(12000, 5000), PlacementCheckFlags::Territory, 2), PlacementStateOK);
    // The building's square is player 1's but its area reaches into player
    // 2's: the placement tests the square only, the area check (as the wall
    // planner calls it) every square.
    const C2DVector border(9900, 5000);
    EXPECT_EQ(State(TypePlain, border, PlacementCheckFlags::Territory), PlacementStateOK);
    const CBuildingProps& plain = Props(TypePlain);
    EXPECT_EQ(CheckBuildBlockAreas(m_Context, plain.GetBuildBlockingAreas(), plain.GetBlockingAreas(), 1, border, 0.0f,
                                   PlacementCheckFlags::Territory, false),
              PlacementStateWrongTerritory);
    EXPECT_EQ(CheckBuildBlockAreas(m_Context, plain.GetBuildBlockingAreas(), plain.GetBlockingAreas(), 1, border, 0.0f,
                                   0, false),
              PlacementStateOK);
    // Square tests: a missing player may use any owned land; no land at all.
    m_Players.Missing.insert(3);
    EXPECT_TRUE(IsSquareTerritoryAllowed(3, 120, 50));
    EXPECT_FALSE(IsSquareTerritoryAllowed(1, 120, 50));
    EXPECT_FALSE(IsSquareTerritoryAllowed(1, 300, 50));
    EXPECT_TRUE(IsPositionTerritoryAllowed(1, m_At));
    EXPECT_FALSE(IsTerritoryAllowedForType(TypePlain, 3, 50, 50));
}

TEST_F(CPlacementCheckTest, TerritoryClaimedByPlacement) {
    const uint32_t free = m_Territories.CreateTerritory(0, "Free", 0xFF00FF00u);
    for (int32_t column = 40; column < 60; ++column) {
        for (int32_t row = 40; row < 60; ++row) m_Territories.SetTerritoryIDAt(free, column, row);
    }
    m_Territories.SetTerritoryClaimable(free, true);
    // Without a primary knight in the territory the claim fails.
    EXPECT_FALSE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 1, 50, 50));
    EXPECT_FALSE(IsTerritoryAllowedForType(TypePlain, 1, 50, 50));  // owned by nobody
    // The unowned whole map counts only while it is the only territory.
    EXPECT_FALSE(IsTerritoryAllowedForType(TypePlain, 1, 10, 10));

    // Player 1's primary knight stands in the free territory.
    struct CKnightPlayers : LogicTest::CPlayersFake {
        uint32_t GetPrimaryKnightID(int32_t player) const override { return player == 1 ? Knight : 0; }
        uint32_t Knight = 0;
    } players;
    CEntity* knight = Create(LogicTest::TypeSoldier, C2DVector(5000, 5000), 1);
    players.Knight = knight->GetID();
    SEntityServices services = GetEntityServices();
    services.Players = &players;
    SetEntityServices(services);
    EXPECT_TRUE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 1, 50, 50));
    EXPECT_FALSE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 2, 50, 50));  // no knight
    m_Territories.SetPlayerBuilding(free, 1, 77);  // already has a building there
    EXPECT_FALSE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 1, 50, 50));
    m_Territories.SetPlayerBuilding(free, 1, 0);
    m_Territories.SetTerritoryClaimable(free, false);
    EXPECT_FALSE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 1, 50, 50));
    m_Territories.SetTerritoryClaimable(free, true);
    knight->SetPosition(C2DVector(8000, 8000));  // outside it
    EXPECT_FALSE(IsTerritoryAllowedForType(BuildingTest::TypeClaimer, 1, 50, 50));
    services.Players = &m_Players;
    SetEntityServices(services);
}

TEST_F(CPlacementCheckTest, TerrainHeight) {
    // A 30 high step under the area.
    SetHeights(50, 40, 60, 60, 2030);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateWrongCityLevel);
    EXPECT_EQ(State(TypeOuterRim, m_At), PlacementStateOK);
    EXPECT_EQ(State(TypeWall, m_At), PlacementStateOK);
    // City level: within half the delta of the level.
    SetHeights(40, 40, 60, 60, 2004);
    m_Levels = {2000};  // player 1
    m_Context.CityLevels = m_Levels;
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateOK);
    SetHeights(40, 40, 60, 60, 2006);
    EXPECT_EQ(State(TypePlain, m_At), PlacementStateWrongCityLevel);
    EXPECT_EQ(State(TypePlain, m_At, 0, 2), PlacementStateOK);  // no level for player 2
}

TEST_F(CPlacementCheckTest, Levelling) {
    // A steep ramp cannot be levelled within "MaxSmoothHeight".
    for (int32_t x = 0; x < 257; ++x) SetHeights(x, 0, x, 256, 2000 + 250 * (x % 2));
    EXPECT_EQ(State(TypeOuterRim, m_At), PlacementStateOK);
    Props(TypeOuterRim).FlattenOnBuild = true;
    EXPECT_EQ(State(TypeOuterRim, m_At), PlacementStateTooSteep);
    EXPECT_EQ(TestBoxPlacement(*m_Landscape, C2DVector(-200, -200), C2DVector(200, 200), m_At, 0.0f, false),
              PlacementStateTooSteep);
}

// A levelling building flattens its ground on the real landscape: the
// platform under its build-blocking bounds takes one height, the ground
// further out stays, and the platform is locked. Ground that cannot be
// levelled stays unless the building is forced (entity flag 0x100000).
TEST_F(CPlacementCheckTest, BuildingLevelsItsGround) {
    // Kept by the fixture: the buildings lift their blocking when torn down.
    m_Ground = std::make_unique<CLogicLandscapeForEntities>([this] { return m_Landscape.get(); }, &m_EntitiesProps);
    CLogicLandscapeForEntities& ground = *m_Ground;
    SEntityServices services = GetEntityServices();
    services.Landscape = &ground;
    SetEntityServices(services);
    CTerrainHiRes& hiRes = *m_Landscape->GetTerrainHiRes();
    const int32_t flat = hiRes.GetHeight(20, 20);
    auto platform = [&](int32_t x0, int32_t x1) {
        std::set<int32_t> heights;
        for (int32_t y = 48; y <= 52; ++y) {
            for (int32_t x = x0; x <= x1; ++x) heights.insert(hiRes.GetHeight(x, y));
        }
        return heights;
    };

    // A small bump under the footprint is levelled when the building stands.
    SetHeights(49, 49, 51, 51, flat + 6);
    ASSERT_EQ(platform(48, 52).size(), 2u);
    CBuilding* building = Build(TypeFlatten, m_At);
    ASSERT_NE(building, nullptr);
    const std::set<int32_t> levelled = platform(48, 52);
    ASSERT_EQ(levelled.size(), 1u);
    EXPECT_GE(*levelled.begin(), flat);
    EXPECT_LE(*levelled.begin(), flat + 6);
    EXPECT_EQ(hiRes.GetHeight(20, 20), flat);
    EXPECT_NE(hiRes.GetFlags(50, 50) & TerrainNodeHeightLocked, 0);
    // A building that does not level keeps the ground as it is.
    SetHeights(149, 49, 151, 51, flat + 6);
    Build(TypePlain, C2DVector(15000, 5000));
    EXPECT_EQ(hiRes.GetHeight(150, 50), flat + 6);

    // A steep ramp cannot take a platform: nothing changes ...
    for (int32_t x = 80; x <= 120; ++x) SetHeights(x, 30, x, 70, flat + 250 * (x % 2));
    CBuilding* onRamp = Build(TypeFlatten, C2DVector(10000, 5000));
    ASSERT_NE(onRamp, nullptr);
    EXPECT_EQ(hiRes.GetHeight(99, 50), flat + 250);
    EXPECT_EQ(hiRes.GetHeight(100, 50), flat);
    EXPECT_FALSE(ground.FlattenGround(TypeFlatten, onRamp->GetPosition(), 0.0f, 0));
    EXPECT_EQ(platform(98, 102).size(), 2u);
    // ... unless the building is forced.
    onRamp->EntityFlags |= 0x100000u;
    onRamp->FlattenGround();
    EXPECT_EQ(platform(98, 102).size(), 1u);

    // Types without build-blocking bounds or building props level nothing.
    EXPECT_FALSE(ground.FlattenGround(BuildingTest::TypeDoodad, m_At, 0.0f, 1));
    EXPECT_FALSE(ground.FlattenGround(999, m_At, 0.0f, 1));
}

TEST_F(CPlacementCheckTest, Fertility) {
    EXPECT_EQ(GetFertilityState(*m_Landscape, TypePlain, 1, m_At, 0.0f), -1);
    EXPECT_EQ(GetFertilityState(*m_Landscape, TypeFertile, 1, m_At, 0.0f), 0);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x) m_Landscape->GetTerrainLowRes()->SetTerrainType(CTerrainCursorLowRes(x, y), EGLTest::kFertileType);
    }
    m_Landscape->RecomputeAllTerrainBlocking();
    m_Landscape->FinishPathfindingUpdate();
    EXPECT_EQ(GetFertilityState(*m_Landscape, TypeFertile, 1, m_At, 0.0f), 2);
}

TEST_F(CPlacementCheckTest, ReachabilityFromTheStorehouse) {
    const uint32_t flags = PlacementCheckFlags::Reachability;
    EXPECT_EQ(State(TypePlain, m_At, flags), PlacementStateOK);  // no storehouse: nothing to reach
    // The test tilings give squares of one row a sector per 16 squares: the
    // entrance (5600, 4700) shares the approach square (50, 47)'s.
    Build(TypeStorehouse, C2DVector(5600, 5000));
    EXPECT_EQ(State(TypePlain, m_At, flags), PlacementStateOK);
    // The storehouse's entrance walled in.
    const CBuilding* storehouse = dynamic_cast<const CBuilding*>(
        m_Manager->LookupEntityByID(m_Manager->GetStoreHouseID(1)));
    ASSERT_NE(storehouse, nullptr);
    CGridPosition door;
    door.SetGridPositionFromWorld(storehouse->GetEntrancePosition());
    SetWord(door.X, door.Y, EPath::CellBlocked);
    EXPECT_EQ(State(TypePlain, m_At, flags), PlacementStateUnreachable);
    EXPECT_EQ(State(TypePlain, m_At, flags, 2), PlacementStateOK);  // player 2 has none
    SetWord(door.X, door.Y, 0);
    EXPECT_EQ(State(TypePlain, m_At + C2DVector(0, 1000), flags), PlacementStateUnreachable);  // another sector
    // A blocked approach square moves to the nearest free one, (49, 48).
    SetWord(50, 47, EPath::CellBlocked);
    EXPECT_TRUE(IsApproachConnected(*m_Landscape, m_At, C2DVector(4900, 4800), TypePlain, 1, 0.0f));
    EXPECT_FALSE(IsApproachConnected(*m_Landscape, m_At, C2DVector(5000, 4700), TypePlain, 1, 0.0f));
    SetWord(50, 47, 0);

    // Types whose cost holds the headquarters' good must reach the
    // headquarters as well; its entrance (5000, 6700) lies in another sector.
    m_Context.HeadquartersGoodType = 7;
    Props(TypeFertile).Cost.Amounts = {{7, 5}};
    EXPECT_TRUE(NeedsHeadquartersConnection(m_Context, TypeFertile));
    EXPECT_FALSE(NeedsHeadquartersConnection(m_Context, TypePlain));
    EXPECT_EQ(State(TypeFertile, m_At, flags), PlacementStateOK);  // no headquarters yet
    Build(TypeHeadquarters, C2DVector(5000, 7000));
    EXPECT_EQ(State(TypeFertile, m_At, flags), PlacementStateUnreachableFromKeep);
    EXPECT_EQ(State(TypePlain, m_At, flags), PlacementStateOK);
    Props(TypeFertile).Cost.Amounts = {{7, 0}};
    EXPECT_EQ(State(TypeFertile, m_At, flags), PlacementStateOK);
}

// The entities' sectors taken from the real landscape.
class CSectorLandscape : public BuildingTest::CRecordingLandscape {
public:
    int32_t GetSectorAtPositionForSize(const C2DVector& p, int32_t size) const override {
        return static_cast<int32_t>(Real->GetSectorAtPositionForSize(p, size));
    }
    const CLandscape* Real = nullptr;
};

TEST_F(CPlacementCheckTest, PlatformHeightFromNearbyBuildings) {
    m_Host.SetLogicValues({{"MaxSmoothHeight", "100"}, {"SmoothBorder", "3"}, {"BuildingHeightChoiceRange", "1000"},
                           {"MarketHeightChoiceRange", "1500"}});
    CSectorLandscape sectors;
    sectors.Real = m_Landscape.get();
    SEntityServices services = GetEntityServices();
    services.Landscape = &sectors;
    SetEntityServices(services);
    auto choose = [&] {
        CTerrainFlattening record;
        EXPECT_TRUE(record.Init(m_At, C2DVector(-200, -200), C2DVector(200, 200), 0.0f,
                                m_Landscape->GetLogicPropertiesOrDefaults()));
        EXPECT_TRUE(m_Landscape->GatherFlattening(record, false));
        return m_Landscape->ChooseBuildingHeight(m_At, record);
    };
    EXPECT_EQ(choose(), 2000);  // the ground's own middle
    // The test tilings give a row's squares a sector per 16: buildings
    // whose entrance (300 in front) lies on row 50, columns 46..61, share
    // the square (50, 50)'s.
    SetHeights(56, 53, 56, 53, 2100);
    Build(TypePlain, C2DVector(5600, 5300));
    EXPECT_EQ(choose(), 2100);
    // A nearer building of another sector does not count.
    SetHeights(50, 55, 50, 55, 2050);
    Build(TypePlain, C2DVector(5000, 5500));
    EXPECT_EQ(choose(), 2100);
    // A marketplace within its range wins over a nearer building.
    SetHeights(61, 53, 61, 53, 2200);
    Build(TypeMarket, C2DVector(6100, 5300));
    EXPECT_EQ(choose(), 2200);
    // ... unless its type leaves the city height alone.
    Tw::CIDManager* categories = Tw::GetIDManagerByKey(kEntityCategoriesIDManagerKey);
    if (categories->GetIDByName("DoesntAffectCityHeight") == 0) categories->RegisterID("DoesntAffectCityHeight", 41);
    SetCategories(TypeMarket, {CEntityManager::kCategoryMarketplace,
                               categories->GetIDByName("DoesntAffectCityHeight")});
    EXPECT_EQ(choose(), 2100);
    services.Landscape = &m_Recorder;
    SetEntityServices(services);
}

// Ground that is already level and dry needs no platform: a levelling
// building placed there keeps it at its own level, though a building nearby
// stands higher and would give the platform its height on uneven ground.
TEST_F(CPlacementCheckTest, LevelGroundKeepsItsLevelBesideAHigherBuilding) {
    m_Host.SetLogicValues({{"MaxSmoothHeight", "100"}, {"SmoothBorder", "3"}, {"BuildingHeightChoiceRange", "1500"},
                           {"MarketHeightChoiceRange", "0"}});
    CSectorLandscape sectors;
    sectors.Real = m_Landscape.get();
    SEntityServices services = GetEntityServices();
    services.Landscape = &sectors;
    SetEntityServices(services);
    CTerrainHiRes& hiRes = *m_Landscape->GetTerrainHiRes();
    const int32_t level = hiRes.GetHeight(50, 50);
    // Beyond the reach of the levelling at m_At (its record ends at node 58),
    // in the sector of m_At's square.
    SetHeights(61, 53, 61, 53, level + 100);
    Build(TypePlain, C2DVector(6100, 5300));
    CTerrainFlattening record;
    ASSERT_TRUE(record.Init(m_At, C2DVector(-200, -200), C2DVector(200, 200), 0.0f,
                            m_Landscape->GetLogicPropertiesOrDefaults()));
    ASSERT_TRUE(m_Landscape->GatherFlattening(record, false));
    ASSERT_TRUE(record.IsLevelAndDry());
    ASSERT_EQ(m_Landscape->ChooseBuildingHeight(m_At, record), level + 100);

    CLogicLandscapeForEntities ground([this] { return m_Landscape.get(); }, &m_EntitiesProps);
    const std::vector<uint16_t> before = hiRes.GetNodes();
    EXPECT_TRUE(ground.FlattenGround(TypeFlatten, m_At, 0.0f, 0));
    EXPECT_TRUE(hiRes.GetNodes() == before);
    // A slope under it is levelled as before, to the neighbour's height.
    SetHeights(49, 49, 51, 51, level + 6);
    EXPECT_TRUE(ground.FlattenGround(TypeFlatten, m_At, 0.0f, 0));
    EXPECT_EQ(hiRes.GetHeight(50, 50), level + 100);
    services.Landscape = &m_Recorder;
    SetEntityServices(services);
}

// ---- the re-check of standing buildings -------------------------------------------

TEST_F(CPlacementCheckTest, ReCheckOfStandingBuildings) {
    // A house (blocking (-200, -200)-(200, 200), build-blocking 300 round)
    // whose ground the landscape keeps for it.
    const C2DVector at(6000, 6000);
    CBuilding* house = Build(BuildingTest::TypeHouse, at);
    const CBuildingProps& props = Props(BuildingTest::TypeHouse);
    m_Landscape->BeginPathfindingUpdate(false);
    m_Landscape->SetBuildBlockedAreas(at, props.GetBuildBlockingAreas(), 0.0f);
    m_Landscape->BlockAreas(at, props.GetBlockingAreas(), 0.0f, CLandscapeBase::BlockingKindBlocked);
    m_Landscape->FinishPathfindingUpdate();
    auto failing = [&] { return CheckAllBuildingPlacements(*m_Landscape); };
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> theHouse = {house->GetID()};

    ASSERT_FALSE(AreBuildingPlacementChecksActive());
    const bool previous = SetBuildingPlacementChecksActive(true);
    EXPECT_EQ(failing(), none);
    // Blocking on its ground outside its own blocking areas (a square of
    // the outer ring).
    std::set<std::pair<int32_t, int32_t>> own;
    CLandscapeBase::ForEachAreaSquare(at, props.GetBlockingAreas(), 0.0f, [&](int32_t x, int32_t y) { own.insert({x, y}); });
    std::pair<int32_t, int32_t> ring{-1, -1};
    CLandscapeBase::ForEachAreaSquare(at, props.GetBuildBlockingAreas(), 0.0f, [&](int32_t x, int32_t y) {
        if (ring.first < 0 && own.count({x, y}) == 0) ring = {x, y};
    });
    ASSERT_GE(ring.first, 0);
    SetWord(ring.first, ring.second, EPath::CellBuildBlocked | EPath::CellBlocked);
    EXPECT_EQ(failing(), theHouse);
    SetCategories(BuildingTest::TypeHouse, {kEntityCategoryWall});  // walls may carry it
    EXPECT_EQ(failing(), none);
    SetCategories(BuildingTest::TypeHouse, {});
    // A square of its ground no longer kept for it.
    SetWord(ring.first, ring.second, 0);
    EXPECT_FALSE(IsBuildingPlacementConsistent(*m_Landscape, *house));
    EXPECT_EQ(failing(), theHouse);
    SetWord(ring.first, ring.second, EPath::CellBuildBlocked);
    EXPECT_TRUE(IsBuildingPlacementConsistent(*m_Landscape, *house));
    // Its entrance blocked.
    CGridPosition door;
    door.SetGridPositionFromWorld(house->GetEntrancePosition());
    SetWord(door.X, door.Y, EPath::CellBlocked);
    EXPECT_FALSE(IsBuildingEntranceFree(*m_Landscape, *house));
    EXPECT_EQ(failing(), theHouse);
    // With the switch off nothing is tested.
    SetBuildingPlacementChecksActive(false);
    EXPECT_TRUE(IsBuildingEntranceFree(*m_Landscape, *house));
    EXPECT_EQ(failing(), none);
    SetBuildingPlacementChecksActive(previous);

    // The script raises the switch for one run and logs the failing house.
    Tw::Testing::CTempFolder folder;
    const std::string log = folder / "scan.log";
    ASSERT_TRUE(Tw::OpenLogFile(log.c_str(), 0));
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, 0);
    EScr::RegisterScriptBindings(EScr::GetLogicGlobalScriptBindingList(), state, "Logic");
    CLandscape* logicLandscape = SetLogicLandscape(m_Landscape.get());
    EXPECT_TRUE(state->RunString("Logic.CheckBuildingPlacement()"));
    EXPECT_FALSE(AreBuildingPlacementChecksActive());
    SetBuildingPlacementChecksActive(true);
    EXPECT_TRUE(state->RunString("Logic.CheckBuildingPlacement()"));
    EXPECT_TRUE(AreBuildingPlacementChecksActive());
    SetBuildingPlacementChecksActive(previous);
    SetLogicLandscape(logicLandscape);
    EScr::CloseLuaState(state);
    Tw::CloseLog();
    const std::string text = Tw::Testing::ReadFileBytes(log);
    EXPECT_NE(text.find("Building " + std::to_string(house->GetID()) + " at (6000, 6000): entrance blocked"),
              std::string::npos)
        << text;
}

// ---- the free-building-position predicate ------------------------------------------

TEST_F(CPlacementCheckTest, FreeBuildingPosPredicate) {
    const std::vector<CBlockingRect> own = {{C2DVector(-100, -100), C2DVector(100, 100)}};
    const std::vector<CBlockingRect> outer = {{C2DVector(-300, -300), C2DVector(300, 300)}};
    CFreeBuildingPosPredicate free(*m_Landscape, own, outer, 0.0f, false, false);
    EXPECT_EQ(free.GetBoundsMin(), C2DVector(-100, -100));
    EXPECT_EQ(free.GetBoundsMax(), C2DVector(100, 100));
    EXPECT_TRUE(free.Test(50, 50));
    EXPECT_FALSE(free.Test(-1, 50));
    EXPECT_FALSE(free.Test(50, 257));
    // Ground kept for another building refuses in the outer areas; squares
    // under another building (blocked and kept) pass.
    SetWord(53, 50, EPath::CellBuildBlocked);
    EXPECT_FALSE(free.Test(50, 50));
    SetWord(53, 50, EPath::CellBuildBlocked | EPath::CellBlocked);
    EXPECT_TRUE(free.Test(50, 50));
    // Removable blocking under the own areas passes only with the option.
    SetWord(50, 50, EPath::CellRemovable);
    EXPECT_FALSE(free.Test(50, 50));
    CFreeBuildingPosPredicate removing(*m_Landscape, own, outer, 0.0f, false, true);
    EXPECT_TRUE(removing.Test(50, 50));
    // Near the map edge only the squares inside the grid count (the
    // landscape's blocked border taken away).
    for (int32_t k = 0; k < 8; ++k) {
        SetWord(k, 0, 0);
        SetWord(0, k, 0);
    }
    EXPECT_TRUE(free.Test(1, 1));
    SetWord(0, 4, EPath::CellBlocked);
    EXPECT_FALSE(free.Test(1, 1));
    // No areas: (0, 0) bounds, every inside square.
    CFreeBuildingPosPredicate none(*m_Landscape, {}, {}, 0.0f, false, false);
    EXPECT_EQ(none.GetBoundsMax(), C2DVector());
    EXPECT_TRUE(none.Test(50, 50));
}

TEST_F(CPlacementCheckTest, FreeBuildingPosPredicateGroundCheckInARingSearch) {
    // Steep ground west of column 60: only the placement check refuses it.
    for (int32_t x = 0; x < 60; ++x) SetHeights(x, 0, x, 256, 2000 + 400 * (x % 2));
    const std::vector<CBlockingRect> own = {{C2DVector(-200, -200), C2DVector(200, 200)}};
    CFreeBuildingPosPredicate plain(*m_Landscape, own, own, 0.0f, false, false);
    CFreeBuildingPosPredicate checked(*m_Landscape, own, own, 0.0f, true, false);
    EXPECT_TRUE(plain.Test(50, 50));
    EXPECT_FALSE(checked.Test(50, 50));
    EXPECT_TRUE(checked.Test(80, 50));
    int32_t x = -1;
    int32_t y = -1;
    ASSERT_TRUE(EPath::FindGridPositionNear(m_Landscape->GetGrid(), 50, 50, x, y, 0, 40, checked));
    EXPECT_GT(x, 60);
    EXPECT_FALSE(EPath::FindGridPositionNear(m_Landscape->GetGrid(), 30, 50, x, y, 0, 5, checked));
    EXPECT_EQ(x, -1);
    // Over the logic's landscape when none is given.
    CLandscape* previous = SetLogicLandscape(m_Landscape.get());
    CFreeBuildingPosPredicate logic(own, own, 0.0f, true, false);
    EXPECT_FALSE(logic.Test(50, 50));
    EXPECT_TRUE(logic.Test(80, 50));
    SetLogicLandscape(previous);
}

// ---- snapping --------------------------------------------------------------------------

// Straight roads; a road's own snap offset is (factor, road index).
class CFakeRoads : public IPlacementRoads {
public:
    bool FindNearestRoadPoint(const C2DVector& p, float distance, C2DVector& point) const override {
        bool found = false;
        for (const SPlacementRoad& road : Roads) {
            const C2DVector d = road.End - road.Start;
            float t = ((p.X - road.Start.X) * d.X + (p.Y - road.Start.Y) * d.Y) / (d.X * d.X + d.Y * d.Y);
            t = std::clamp(t, 0.0f, 1.0f);
            const C2DVector q = road.Start + d * t;
            if (q.GetDistance(p) <= distance) {
                distance = q.GetDistance(p);
                point = q;
                found = true;
            }
        }
        return found;
    }
    void ForEachRoadInBox(const C2DVector& lo, const C2DVector& hi,
                          const std::function<void(const SPlacementRoad&)>& visit) const override {
        for (const SPlacementRoad& road : Roads) {
            if (std::max(road.Start.X, road.End.X) >= lo.X && std::min(road.Start.X, road.End.X) <= hi.X &&
                std::max(road.Start.Y, road.End.Y) >= lo.Y && std::min(road.Start.Y, road.End.Y) <= hi.Y) {
                visit(road);
            }
        }
    }
    void AppendRoadSnapOffsets(const SPlacementRoad& road, const C2DVector&, float factor,
                               std::vector<C2DVector>& out) const override {
        out.push_back(C2DVector(factor, static_cast<float>(&road - Roads.data())));
    }
    std::vector<SPlacementRoad> Roads;
};

class CPlacementSnapTest : public CPlacementCheckTest {
protected:
    void SetUp() override {
        CPlacementCheckTest::SetUp();
        m_PreviousRoads = SetPlacementRoads(&m_Roads);
    }
    void TearDown() override {
        SetPlacementRoads(m_PreviousRoads);
        CPlacementCheckTest::TearDown();
    }
    CFakeRoads m_Roads;
    IPlacementRoads* m_PreviousRoads = nullptr;
};

TEST_F(CPlacementSnapTest, SnapToRoad) {
    float x = 0.0f;
    float y = 0.0f;
    float turned = 0.0f;
    // No road: the inputs come back.
    EXPECT_FALSE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 5250, 1.0f, x, y, turned, -1.0f));
    EXPECT_EQ(C2DVector(x, y), C2DVector(5000, 5250));
    EXPECT_EQ(turned, 1.0f);
    m_Roads.Roads.push_back({C2DVector(3000, 5000), C2DVector(7000, 5000)});
    // -1 takes "BuildingPlacementRoadSnapDistance" (300): 250 away is near, 350 is not.
    EXPECT_FALSE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 5350, 1.0f, x, y, turned, -1.0f));
    EXPECT_EQ(C2DVector(x, y), C2DVector(5000, 5350));
    EXPECT_FALSE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 5250, 1.0f, x, y, turned, 200.0f));
    EXPECT_FALSE(SnapBuildingToRoad(*m_Landscape, BuildingTest::TypeDoodad, 5000, 5250, 1.0f, x, y, turned, -1.0f));
    ASSERT_TRUE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 5250, 1.0f, x, y, turned, -1.0f));
    // Across the line to the road: the front edge (y = -200) 120 from the road.
    EXPECT_NEAR(turned, 0.0f, 1e-5f);
    EXPECT_NEAR(x, 5000.0f, 1e-3f);
    EXPECT_NEAR(y, 5320.0f, 1e-3f);
    // From the other side the building turns round and stands below.
    ASSERT_TRUE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 4800, 0.0f, x, y, turned, -1.0f));
    EXPECT_NEAR(turned, std::numbers::pi_v<float>, 1e-5f);
    EXPECT_NEAR(y, 4680.0f, 1e-3f);
    // On the road point itself it is pushed to its own side.
    ASSERT_TRUE(SnapBuildingToRoad(*m_Landscape, TypePlain, 5000, 5000, 0.0f, x, y, turned, -1.0f));
    EXPECT_NEAR(C2DVector(x, y).GetDistance(C2DVector(5000, 5000)), 320.0f, 1e-2f);
}

TEST_F(CPlacementSnapTest, OrientationAlongTheRoadWhoseEndIsTheRoadPoint) {
    const C2DVector r(5000, 5000);
    const C2DVector p(5300, 5500);
    const float across = C2DVector(p.Y - r.Y, r.X - p.X).GetAngle();
    m_Roads.Roads.push_back({C2DVector(3000, 5000), r});
    EXPECT_FLOAT_EQ(GetRoadSnapOrientation(p, r), across);  // one end only
    m_Roads.Roads.push_back({r, C2DVector(5000, 7000)});
    EXPECT_FLOAT_EQ(GetRoadSnapOrientation(p, r), GetRoadDirectionFacing(r, C2DVector(5000, 7000), p));
    // Roads not in use do not count.
    m_Roads.Roads.back().InUse = false;
    EXPECT_FLOAT_EQ(GetRoadSnapOrientation(p, r), across);
}

TEST_F(CPlacementSnapTest, SnapOffsetsInOrder) {
    Build(TypePlain, C2DVector(5000, 5000));
    m_Roads.Roads.push_back({C2DVector(5000, 6000), C2DVector(7000, 6000)});
    SetWord(60, 50, EPath::CellBlocked);
    SetWord(61, 50, EPath::CellBlocked | EPath::CellBuildBlocked);  // kept for a building: never used
    const C2DVector p(5500, 5000);
    std::vector<C2DVector> offsets;
    CollectPlacementSnapOffsets(*m_Landscape, p, offsets);
    ASSERT_EQ(offsets.size(), 4u + 1u + 4u);
    // The building's area grown by 50: corners (-250, -250), (-250, 250), (250, -250), (250, 250).
    EXPECT_EQ(offsets[0], p - C2DVector(4750, 4750));
    EXPECT_EQ(offsets[1], p - C2DVector(4750, 5250));
    EXPECT_EQ(offsets[2], p - C2DVector(5250, 4750));
    EXPECT_EQ(offsets[3], p - C2DVector(5250, 5250));
    EXPECT_EQ(offsets[4], C2DVector(0.6f, 0.0f));
    EXPECT_EQ(offsets[5], p - C2DVector(5925, 4925));
    offsets.clear();
    CollectPlacementSnapOffsets(*m_Landscape, C2DVector(-10, 5000), offsets);
    EXPECT_TRUE(offsets.empty());
}

}  // namespace
