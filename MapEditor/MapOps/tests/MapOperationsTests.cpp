// The map-wide operations over a real logic of the sample data: the
// validation, the smoothing, the stencil of a symmetric map, the border,
// and the territory and clutter forwards they use.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/ClutterRegions.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Entities/Entity.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/MapOps/MapOperations.h"
#include "MapEditor/MapOps/tests/RecordingMapHost.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"
#include "MapEditor/Tools/tests/PatternFixtures.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"

namespace MapOpsTest {
namespace {

namespace W = Platform::Win;
using MapWorldTest::CMapWorldTest;


// Runs the map-wide operations against a real world and checks both the world and what the
// operations asked of their host. Each test builds or reads a map, places entities and territories
// through the editing interfaces, calls one operation from Editor, then looks the results up again
// by entity ID, grid square or terrain cell. The recording host answers the confirmation and
// counts the calls, so a test can tell a cancelled run from a finished one. Entity positions are
// in world units, 100 to a grid square, and a terrain cell spans four squares a side, so x = 1500
// lies in square 15 and cell 3.
class MapOperationsTest : public CMapWorldTest {
protected:
    void NewMap(int32_t size) { World().NewWorld(size); }
    // Returns the new entity's ID, which the tests assert to be non-zero before relying on it. The
    // type is looked up by name, so the name must exist in the loaded data.
    uint32_t PlaceFor(const char* type, float x, float y, int32_t player, const char* scriptName = "") {
        EGL::CEntityCreator creator;
        creator.EntityType = EGL::GetLogicPointers().EntityTypes->GetIDByName(type);
        creator.Position = EGL::C2DVector(x, y);
        creator.PlayerID = player;
        creator.Name = scriptName;
        return GetEntitiesEditing()->CreateEntity(creator);
    }
    // A building type whose buildings follow their territory's owner.
    static std::string BuildingType() {
        const EGL::CEntitiesProps* props = EGL::GetLogicPointers().EntitiesProps;
        const Tw::CIDManager* names = EGL::GetLogicPointers().EntityTypes;
        // IDs run from 1 to the name count inclusive, since 0 stands for no type.
        for (uint32_t type = 1; type <= names->GetNameCount(); ++type) {
            const auto* building = dynamic_cast<const EGL::CBuildingProps*>(props->GetProps(type));
            if (building == nullptr || building->AccessCategory != EGL::AccessCategoryBuilding) continue;
            // Walls and buildings marked inert keep their player when the land changes hands, so a
            // test that expects a change of owner would fail with one of them.
            if (building->InertToTerritoryOwnerChange || dynamic_cast<const EGL::CWallBaseProps*>(building)) continue;
            return names->GetName(type).c_str();
        }
        // Callers assert that the name is not empty, so data without such a type fails the test
        // clearly instead of placing an unknown type.
        return "";
    }
    bool Exists(uint32_t id) { return GetEntitiesEditing()->IsValidEntity(id); }
    static uint32_t TerrainType(const char* name) {
        return EGL::GetLogicPointers().TerrainProps->GetTerrainTypeIDManager()->GetIDByName(name);
    }
    W::Drive::Session m_Session;
    // GoogleTest constructs a new fixture for each test, so the counters start at zero and Confirm
    // starts as true.
    CRecordingMapHost m_Host;
};

TEST_F(MapOperationsTest, TheTerritoryForwardsPassThroughAndIterationEndsAt256) {
    NewMap(65);
    const uint32_t territory = CreateTerritory(3, "Hills", 0xFF102030u, 2);
    ASSERT_TRUE(IsValidTerritory(territory));
    EXPECT_EQ(GetTerritoryPlayer(territory), 3);
    EXPECT_EQ(GetTerritoryPrice(territory), 2);
    EXPECT_EQ(std::string(GetTerritoryName(territory).c_str()), "Hills");
    uint32_t colour = 0;
    GetTerritoryColour(colour, territory);
    EXPECT_EQ(colour, 0xFF102030u);
    // Only growth is checked below, so the test does not depend on how many changes a single
    // painted square counts for.
    const uint32_t changes = GetTerritoryChangeCount();
    SetTerritoryAtPosition(territory, 5, 6);
    EXPECT_GT(GetTerritoryChangeCount(), changes);
    EXPECT_EQ(GetTerritoryAt(5, 6), territory);
    // The vector overload takes grid coordinates here, not world units: read as world units, (5,
    // 6) would fall in square (0, 0), which was not painted.
    EXPECT_EQ(GetTerritoryAt(EGL::C2DVector(5.0f, 6.0f)), territory);
    int visited = 0;
    // The cap of 300 turns an iteration that misses its end into a failed expectation instead of a
    // test that hangs.
    for (uint32_t t = GetFirstTerritory(); t != GetTerritoryEnd() && visited < 300; t = GetNextTerritory(t)) ++visited;
    EXPECT_GE(visited, 1);
    EXPECT_LT(visited, 300);
}

// A duplicate has to match in type, place and script name. Of the five entities only rock and copy
// agree in all three: named differs in its name, apart lies 100 units further along Y, and oak is
// another type at the same place.
TEST_F(MapOperationsTest, ValidationDeletesOnlyRepeatedStaticEntities) {
    NewMap(65);
    const uint32_t rock = PlaceFor("D_Rock", 1000.0f, 1200.0f, 0, "Stone");
    const uint32_t copy = PlaceFor("D_Rock", 1000.0f, 1200.0f, 0, "Stone");
    const uint32_t named = PlaceFor("D_Rock", 1000.0f, 1200.0f, 0, "Other");
    const uint32_t apart = PlaceFor("D_Rock", 1000.0f, 1300.0f, 0, "Stone");
    const uint32_t oak = PlaceFor("T_Oak", 1000.0f, 1200.0f, 0, "Stone");
    ASSERT_TRUE(rock && copy && named && apart && oak);
    EXPECT_EQ(Editor::RemoveDuplicateStaticEntities(m_Host), 1);
    // Exactly one of the pair must remain; which of the two is left open.
    EXPECT_TRUE(Exists(rock) != Exists(copy));
    EXPECT_TRUE(Exists(named) && Exists(apart) && Exists(oak));
    EXPECT_TRUE(m_Host.Recording);
    // A second pass finds nothing, so the first one left no pair behind.
    EXPECT_EQ(Editor::RemoveDuplicateStaticEntities(m_Host), 0);
}

// The land is split at square 32: player 3 owns the left part and the right part has no owner.
// Both buildings belong to player 2, one in square 15 on player 3's land and one in square 50 on
// ownerless land, so only the first is in conflict.
TEST_F(MapOperationsTest, BuildingsOnAnotherOwnersTerritoryAreMadeAnewForTheOwner) {
    NewMap(65);
    const uint32_t hills = CreateTerritory(3, "Hills", 0xFF00FF00u, 1);
    const uint32_t wild = CreateTerritory(0, "Wild", 0xFF0000FFu, 1);
    for (int32_t y = 0; y < 65; ++y) {
        for (int32_t x = 0; x < 65; ++x) SetTerritoryAtPosition(x < 32 ? hills : wild, x, y);
    }
    UpdateTerritories();
    const std::string building = BuildingType();
    ASSERT_FALSE(building.empty());
    const uint32_t onHills = PlaceFor(building.c_str(), 1500.0f, 3000.0f, 2);
    const uint32_t onWild = PlaceFor(building.c_str(), 5000.0f, 3000.0f, 2);
    ASSERT_TRUE(onHills && onWild);
    // The empty map has no players: the buildings are given theirs.
    GetEntitiesEditing()->GetEntity(onHills)->PlayerID = 2;
    GetEntitiesEditing()->GetEntity(onWild)->PlayerID = 2;

    // Refused: nothing changes.
    W::Drive::ExpectMessageBox(u"Several buildings are placed on territories", W::IDNO);
    // The return value counts the buildings found in conflict, not those replaced: it is 1 here
    // although the answer is no, and 1 again after the yes.
    EXPECT_EQ(Editor::FixBuildingTerritories(m_Host), 1);
    EXPECT_TRUE(Exists(onHills));

    W::Drive::ExpectMessageBox(u"Several buildings are placed on territories", W::IDYES);
    EXPECT_EQ(Editor::FixBuildingTerritories(m_Host), 1);
    // The old ID dies because the building is created again for the new owner. Code that holds an
    // entity ID across this call must look the entity up again.
    EXPECT_FALSE(Exists(onHills));
    EXPECT_TRUE(Exists(onWild));
    EXPECT_EQ(GetEntitiesEditing()->GetPlayerID(onWild), 2);
    // Counts whatever player 3 now owns that has a placement, whichever building type was picked.
    // Nothing belonged to player 3 before, so the single hit must be the replacement, and its X
    // shows that it kept its place.
    int32_t blacksmithsOfPlayer3 = 0;
    for (const uint32_t id : Editor::AllEntities()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (GetEntitiesEditing()->GetPlayerID(id) == 3 && GetEntitiesEditing()->GetPlacement(id, position, orientation)) {
            EXPECT_FLOAT_EQ(position.X, 1500.0f);
            ++blacksmithsOfPlayer3;
        }
    }
    EXPECT_EQ(blacksmithsOfPlayer3, 1);
    // Now every building stands on its own or on ownerless land.
    EXPECT_EQ(Editor::FixBuildingTerritories(m_Host), 0);
}

TEST_F(MapOperationsTest, SmoothingAveragesTheWindowInsideTheGridAndCannotBeUndone) {
    NewMap(65);
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const uint16_t flat = terrain->GetHeight(30, 30);
    // On level ground the average equals the height itself. The corner is the telling case:
    // dividing by the full window, including positions outside the grid, would lower it.
    Editor::SmoothMap(m_Host, 3);
    EXPECT_EQ(terrain->GetHeight(30, 30), flat);
    EXPECT_EQ(terrain->GetHeight(0, 0), flat);
    EXPECT_EQ(m_Host.HistoryClears, 1);
    // The host's flag starts as true and drops only when recording is switched off, so together
    // with the next line this shows that recording was off during the change and on again
    // afterwards.
    EXPECT_FALSE(m_Host.RecordingDuringChange);
    EXPECT_TRUE(m_Host.Recording);
    EXPECT_EQ(m_Host.Modified, 1);

    // At the corner only the 3 x 3 positions inside the grid count.
    terrain->SetHeight(0, 0, static_cast<uint16_t>(flat + 900));
    Editor::SmoothMap(m_Host, 3);
    // Nine positions count at the corner, eight at flat and one at flat + 900, so the average is
    // flat + 900 / 9 = flat + 100.
    EXPECT_EQ(terrain->GetHeight(0, 0), flat + 100);
}

// The map's centre is square (128, 128). On the horizontal line through it the rock at square 20
// survives and the one at square 10 does not; on the vertical line the territory behaves the same
// way at squares 20 and 10. The edge of the ellipse therefore lies between 10 and 20 squares from
// the map's side on both axes.
TEST_F(MapOperationsTest, TheBorderClearsOutsideTheEllipse) {
    NewMap(256);
    const uint32_t black = TerrainType(Editor::kBorderTerrainType);
    ASSERT_NE(black, 0u);
    const uint32_t inside = PlaceFor("D_Rock", 2000.0f, 12800.0f, 0);
    const uint32_t outside = PlaceFor("D_Rock", 1000.0f, 12800.0f, 0);
    const uint32_t territory = CreateTerritory(1, "All", 0xFFFFFFFFu, 1);
    for (int32_t y = 0; y < 256; ++y) {
        for (int32_t x = 0; x < 256; ++x) SetTerritoryAtPosition(territory, x, y);
    }
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    // Cell (32, 32) is in the middle of the 64 x 64 cells and must keep its type, while the corner
    // cells (0, 0) and (63, 63) turn to the border type.
    const uint32_t before = terrain->GetType(32, 32);

    // Cancelled at the warning: nothing changes.
    m_Host.Confirm = false;
    EXPECT_FALSE(Editor::ApplyMapBorder(m_Host, true));
    EXPECT_TRUE(Exists(outside));
    EXPECT_EQ(m_Host.Confirmations, 1);

    // Without asking (the new map and the save).
    EXPECT_TRUE(Editor::ApplyMapBorder(m_Host, false));
    EXPECT_EQ(m_Host.Confirmations, 1);
    EXPECT_TRUE(Exists(inside));
    EXPECT_FALSE(Exists(outside));
    EXPECT_EQ(terrain->GetType(0, 0), black);
    EXPECT_EQ(terrain->GetType(63, 63), black);
    EXPECT_EQ(terrain->GetType(32, 32), before);
    EXPECT_EQ(GetTerritoryAt(0, 0), 0u);
    EXPECT_EQ(GetTerritoryAt(128, 128), territory);
    EXPECT_EQ(GetTerritoryAt(128, 10), 0u);
    EXPECT_EQ(GetTerritoryAt(128, 20), territory);
    EXPECT_TRUE(m_Host.Recording);
    EXPECT_FALSE(m_Host.RecordingDuringChange);
    // One notification and one cleared history after two calls: the cancelled run reported
    // nothing.
    EXPECT_EQ(m_Host.MapChanges, 1);
    EXPECT_EQ(m_Host.HistoryClears, 1);
}

// On a map too small for the ellipse the operation returns false and touches nothing. The
// confirmation is switched off, so the refusal comes from the size alone, and the rock near the
// corner shows that nothing was cleared first.
TEST_F(MapOperationsTest, ABorderNeedsRoomForItsEllipse) {
    NewMap(32);
    const uint32_t rock = PlaceFor("D_Rock", 100.0f, 100.0f, 0);
    EXPECT_FALSE(Editor::ApplyMapBorder(m_Host, false));
    EXPECT_TRUE(Exists(rock));
}

// Mode 0 keeps the left half for two players, mode 1 the first quarter for four. With 64 squares a
// side the middle is at square 32: left is in square (10, 10), right in (50, 10) and lowerLeft in
// (10, 50), so mode 0 takes right and only mode 1 takes lowerLeft as well.
TEST_F(MapOperationsTest, TheStencilClearsTheOtherPlayersPartsOfTheMap) {
    NewMap(64);
    const uint32_t black = TerrainType(Editor::kBorderTerrainType);
    const uint32_t left = PlaceFor("D_Rock", 1000.0f, 1000.0f, 0);
    const uint32_t right = PlaceFor("D_Rock", 5000.0f, 1000.0f, 0);
    const uint32_t lowerLeft = PlaceFor("D_Rock", 1000.0f, 5000.0f, 0);
    const uint32_t east = CreateTerritory(1, "East", 0xFFFFFFFFu, 1);
    // The territory lies wholly at x >= 40, inside the half that mode 0 clears, so it loses all
    // its squares. One that reached into the left half would keep some and live on.
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 40; x < 64; ++x) SetTerritoryAtPosition(east, x, y);
    }
    UpdateTerritories();
    // Guards the check further down: a territory that was empty from the start would prove nothing
    // by being gone.
    ASSERT_GT(GetTerritorySize(east), 0u);

    m_Host.Confirm = false;
    EXPECT_FALSE(Editor::PrepareSymmetricMap(m_Host, 0));
    EXPECT_TRUE(Exists(right));

    m_Host.Confirm = true;
    EXPECT_TRUE(Editor::PrepareSymmetricMap(m_Host, 0));
    EXPECT_TRUE(Exists(left));
    EXPECT_FALSE(Exists(right));
    EXPECT_TRUE(Exists(lowerLeft));
    // The 64 squares make 16 cells a side, so cell 12 is in the cleared right half and cell 4 in
    // the kept left half.
    EXPECT_EQ(GetTerrainEditing()->GetType(12, 1), black);
    EXPECT_NE(GetTerrainEditing()->GetType(4, 1), black);
    // The emptied territory is gone.
    for (uint32_t t = GetFirstTerritory(); t < GetTerritoryEnd(); t = GetNextTerritory(t)) EXPECT_NE(t, east);
    EXPECT_EQ(m_Host.MapChanges, 1);
    EXPECT_EQ(m_Host.Modified, 1);

    EXPECT_TRUE(Editor::PrepareSymmetricMap(m_Host, 1));
    EXPECT_FALSE(Exists(lowerLeft));
    EXPECT_TRUE(Exists(left));
}

// The rocks of the map with their players.
struct SRock {
    // In world units, as GetPlacement reports it.
    EGL::C2DVector Position;
    int32_t Player;
};
// Collects only entities of type D_Rock and leaves out those without a placement, so the size of
// the result can be compared with the number of rocks expected.
std::vector<SRock> Rocks() {
    std::vector<SRock> rocks;
    const uint32_t rock = EGL::GetLogicPointers().EntityTypes->GetIDByName("D_Rock");
    for (const uint32_t id : Editor::AllEntities()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (GetEntitiesEditing()->GetEntityType(id) != rock) continue;
        if (GetEntitiesEditing()->GetPlacement(id, position, orientation)) {
            rocks.push_back({position, GetEntitiesEditing()->GetPlayerID(id)});
        }
    }
    return rocks;
}
// Positions may differ by less than one unit, a hundredth of a square, because turned coordinates
// are floating-point results. The player has to match exactly.
bool HasRockAt(const std::vector<SRock>& rocks, float x, float y, int32_t player) {
    for (const SRock& rock : rocks) {
        if (std::fabs(rock.Position.X - x) < 1.0f && std::fabs(rock.Position.Y - y) < 1.0f && rock.Player == player) {
            return true;
        }
    }
    return false;
}

TEST_F(MapOperationsTest, AFourPlayerMapTurnsItsFirstQuarterIntoTheOthers) {
    NewMap(256);
    // 64 x 64 cells (65 low-res corners a side).
    ASSERT_EQ(GetLowResGridSize().X / 4, 16);
    ASSERT_TRUE(PlaceFor("D_Rock", 1000.0f, 2000.0f, 0));
    {
        // The pause lasts until the closing brace, so the height is set without an undo step and
        // recording is enabled again before the operation runs.
        CActionRecordingPause pause;
        SetTerrainHeightWithUndo(10, 20, 3100);
    }
    m_Host.Confirm = false;
    EXPECT_FALSE(Editor::MakeSymmetricMap(m_Host, 1));
    EXPECT_EQ(Rocks().size(), 1u);

    m_Host.Confirm = true;
    ASSERT_TRUE(Editor::MakeSymmetricMap(m_Host, 1));
    // The copies are centred at the low-res (48, 16), (48, 48) and (16, 48):
    // the quarter turned about the map's centre (12800, 12800) by 90, 180
    // and 270 degrees.
    const std::vector<SRock> rocks = Rocks();
    EXPECT_EQ(rocks.size(), 4u);
    // With a side of 25600 units, a quarter turn takes (x, y) to (25600 - y, x). The rock at
    // (1000, 2000) goes to (23600, 1000), then to (24600, 23600), then to (2000, 24600). Player 0
    // stays player 0 in the copies.
    EXPECT_TRUE(HasRockAt(rocks, 1000.0f, 2000.0f, 0));
    EXPECT_TRUE(HasRockAt(rocks, 23600.0f, 1000.0f, 0));
    EXPECT_TRUE(HasRockAt(rocks, 24600.0f, 23600.0f, 0));
    EXPECT_TRUE(HasRockAt(rocks, 2000.0f, 24600.0f, 0));
    // The same turn in grid squares, with a side of 256: (10, 20) goes to (236, 10), (246, 236)
    // and (20, 246).
    EXPECT_EQ(GetTerrainHeight(236, 10), 3100);
    EXPECT_EQ(GetTerrainHeight(246, 236), 3100);
    EXPECT_EQ(GetTerrainHeight(20, 246), 3100);
    // Both calls asked, but only the confirmed one cleared the history and reported a change.
    EXPECT_EQ(m_Host.Confirmations, 2);
    EXPECT_EQ(m_Host.HistoryClears, 1);
    EXPECT_EQ(m_Host.MapChanges, 1);
    EXPECT_EQ(m_Host.Modified, 1);
    EXPECT_TRUE(m_Host.Recording);
    EXPECT_TRUE(IsActionRecordingEnabled());
}

// Over the sample map of two players: the left half turned into the right,
// its entities and territories given to player 2.
TEST_F(MapOperationsTest, ATwoPlayerMapTurnsItsLeftHalfForTheSecondPlayer) {
    const std::string sample = DataRoot() + "/base/shr/maps/sample";
    EGL::CMapInfo info;
    Tw::CStr mapScript, localScript, questScript;
    ASSERT_TRUE(World().ReadMap(sample.c_str(), info, mapScript, localScript, questScript));
    const SGridSize grid = GetHiResGridSize();
    // The half turn takes a coordinate p to far - p. The width is used for both axes, so the
    // checks below rely on a square map.
    const float far = static_cast<float>((grid.X - 1) * 100);
    ASSERT_TRUE(PlaceFor("D_Rock", 1000.0f, 2000.0f, 0));
    // A square of player 1's territory in the left half.
    int32_t westX = -1, westY = -1;
    for (int32_t y = 0; y < grid.Y && westX < 0; ++y) {
        // The search stops eight squares short of the middle, so the square found is clearly in
        // the left half and its turned partner clearly in the right. Both loops end at the first
        // hit because westX is then no longer negative.
        for (int32_t x = 0; x < grid.X / 2 - 8 && westX < 0; ++x) {
            const uint32_t territory = GetTerritoryAt(x, y);
            if (territory != 0 && GetTerritoryPlayer(territory) == 1) {
                westX = x;
                westY = y;
            }
        }
    }
    ASSERT_GE(westX, 0) << "the sample map's left half holds no territory of player 1";
    const uint32_t west = GetTerritoryAt(westX, westY);
    // A building of player 1 in the left half comes back for player 2.
    const std::string building = BuildingType();
    ASSERT_FALSE(building.empty());
    // Open ground in the west whose turned place in the east is open too.
    constexpr float kBuildingX = 6000.0f, kBuildingY = 12000.0f;
    ASSERT_TRUE(PlaceFor(building.c_str(), kBuildingX, kBuildingY, 1));

    ASSERT_TRUE(Editor::MakeSymmetricMap(m_Host, 0));
    bool found = false;
    for (const uint32_t id : Editor::AllEntities()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (GetEntitiesEditing()->GetEntityType(id) != EGL::GetLogicPointers().EntityTypes->GetIDByName(building.c_str()) ||
            !GetEntitiesEditing()->GetPlacement(id, position, orientation)) {
            continue;
        }
        // The turned copy must be at (far - 6000, far - 12000) and belong to player 2, although
        // the original belongs to player 1.
        found = found || (std::fabs(position.X - (far - kBuildingX)) < 1.0f && std::fabs(position.Y - (far - kBuildingY)) < 1.0f &&
                          GetEntitiesEditing()->GetPlayerID(id) == 2);
    }
    EXPECT_TRUE(found) << "no copy of the building for player 2";
    // Ownerless entities are turned too but stay with player 0; only player 1's property changes
    // hands.
    EXPECT_TRUE(HasRockAt(Rocks(), far - 1000.0f, far - 2000.0f, 0));
    EXPECT_TRUE(HasRockAt(Rocks(), 1000.0f, 2000.0f, 0));
    // In squares the partner of x is grid.X - 1 - x, as indices start at 0: column 0 pairs with
    // the last column.
    const uint32_t copy = GetTerritoryAt(grid.X - 1 - westX, grid.Y - 1 - westY);
    EXPECT_NE(copy, west);
    EXPECT_EQ(GetTerritoryPlayer(copy), 2);
    // The copy is a territory of its own, named after its source and its own ID: a source called
    // Hills whose copy has ID 7 gives "Hills Copy 7".
    EXPECT_EQ(std::string(GetTerritoryName(copy).c_str()), std::string(GetTerritoryName(west).c_str()) + " Copy " + std::to_string(copy));
    EXPECT_EQ(GetTerritoryAt(westX, westY), west);
}

// What a save's border could take of a map: its entities (type and
// place), the territory of every square of the territory grid with each
// territory's owner, the terrain type of every cell and the clutter items.
struct SBorderSnapshot {
    std::vector<uint32_t> Entities;
    // Runs parallel to Entities. The text is built while the entity still exists, so a lost one
    // can be named in the failure message after it is gone.
    std::vector<std::string> Places;
    // Stored row by row: square (x, y) is at y * width + x, and Owners uses the same index.
    std::vector<uint32_t> Territories;
    std::vector<int32_t> Owners;
    std::vector<uint32_t> Terrain;
    size_t Clutter = 0;

    // Clears or overwrites each field first, so one snapshot can be taken again. The entities are
    // looked up without a null check, which relies on the IDs being fresh from AllEntities.
    void Take() {
        Entities = Editor::AllEntities();
        Places.clear();
        for (const uint32_t id : Entities) {
            const EGL::CEntity* entity = EGL::GetEntityManager()->LookupEntityByID(id);
            Places.push_back(EGL::GetLogicPointers().EntityTypes->GetName(entity->EntityType).c_str() +
                             std::string(" at ") + std::to_string(entity->GetPosition().X) + ", " +
                             std::to_string(entity->GetPosition().Y));
        }
        const int32_t width = Editor::MapGridWidth(), height = Editor::MapGridHeight();
        Territories.clear();
        Owners.clear();
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                Territories.push_back(GetTerritoryAt(x, y));
                Owners.push_back(GetTerritoryPlayer(Territories.back()));
            }
        }
        Terrain.clear();
        EGL::ISurfaceEditing* terrain = GetTerrainEditing();
        // The grid counts corners, one more than the squares, so a width of 257 gives 256 / 4 = 64
        // cells.
        for (int32_t y = 0; y < (height - 1) / 4; ++y) {
            for (int32_t x = 0; x < (width - 1) / 4; ++x) Terrain.push_back(terrain->GetType(x, y));
        }
        Clutter = 0;
        const EGL::CClutterRegionArray& regions = *EGL::GetGameLogic()->GetClutterRegionArray()->GetRegions();
        for (uint32_t i = 0; i < regions.GetRegionCount(); ++i) {
            for (const auto& [type, items] : regions.GetRegion(i)->GetInfoMap()) Clutter += items.size();
        }
    }
};

// Every save of a map as wide as the sample map draws the border round it
// and validates it (the document's save): the sample map passes both
// without a question and without losing an entity, a territory's square,
// a territory's owner, a terrain type or clutter, so that it reopens as it
// was saved.
TEST_F(MapOperationsTest, TheSampleMapPassesTheBorderAndTheValidationOfASaveUnchanged) {
    const std::string sample = DataRoot() + "/base/shr/maps/sample";
    EGL::CMapInfo info;
    Tw::CStr mapScript, localScript, questScript;
    ASSERT_TRUE(World().ReadMap(sample.c_str(), info, mapScript, localScript, questScript));
    // Below this size the border refuses to run, and an unchanged map would then prove nothing.
    // The two checks after the snapshot guard against an empty map in the same way.
    ASSERT_GE(info.SizeX, Editor::kBorderMinimumSize);
    SBorderSnapshot before;
    before.Take();
    ASSERT_GT(before.Entities.size(), 5u);
    ASSERT_GT(before.Clutter, 0u);
    // Every territory of the map holds squares (the meadows' sites stand
    // in theirs).
    for (uint32_t t = GetFirstTerritory(); t < GetTerritoryEnd(); t = GetNextTerritory(t)) {
        EXPECT_GT(GetTerritorySize(t), 0u) << GetTerritoryName(t).c_str();
    }

    EXPECT_TRUE(Editor::ApplyMapBorder(m_Host, false));
    SBorderSnapshot after;
    after.Take();
    std::string lost;
    // Collects all losses into one text, so that a failure lists each missing entity with its type
    // and place instead of stopping at the first.
    for (size_t i = 0; i < before.Entities.size(); ++i) {
        if (!Exists(before.Entities[i])) lost += "\n" + before.Places[i];
    }
    EXPECT_EQ(lost, "") << "outside the border";
    const int32_t width = Editor::MapGridWidth();
    int32_t territorySquares = 0, ownerChanges = 0;
    std::string firstSquare;
    // Compares index by index, which holds because both snapshots walk a grid of the same size.
    for (size_t i = 0; i < before.Territories.size(); ++i) {
        if (after.Territories[i] != before.Territories[i]) {
            if (territorySquares++ == 0) {
                // Turns the index back into the square: with a width of 257, index 600 is column
                // 86 of row 2.
                firstSquare = std::to_string(i % width) + ", " + std::to_string(i / width) + " of " +
                              GetTerritoryName(before.Territories[i]).c_str();
            }
        }
        // Counted apart from the squares, because a territory can keep its squares and still
        // change its owner.
        if (after.Owners[i] != before.Owners[i]) ++ownerChanges;
    }
    EXPECT_EQ(territorySquares, 0) << "territory squares lost, the first at " << firstSquare;
    EXPECT_EQ(ownerChanges, 0) << "squares whose owner changed";
    int32_t blackened = 0;
    for (size_t i = 0; i < before.Terrain.size(); ++i) blackened += after.Terrain[i] != before.Terrain[i] ? 1 : 0;
    EXPECT_EQ(blackened, 0) << "cells whose terrain type the border changed";
    EXPECT_EQ(after.Clutter, before.Clutter) << "clutter items outside the border";
    Editor::ValidateMap(m_Host);
    // No entity was lost to the border, so an equal count here means that the validation found no
    // duplicates to delete.
    EXPECT_EQ(Editor::AllEntities().size(), before.Entities.size());
}

// A new map of a climate takes the terrain types of the zone's default
// template of the build's data, repeated from the map's corner; the
// heights stay, nothing is recorded, and a template that cannot be read
// leaves the map as it was.
TEST_F(MapOperationsTest, ANewMapIsFilledWithItsClimatesDefaultTemplate) {
    // The Nordic hills: 32 squares a side, meadow and grass in diagonals.
    const uint32_t nordic = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName("Nordic");
    ASSERT_NE(nordic, 0u);
    // Drops any configuration an earlier test loaded, so the one used here is read from the
    // build's data.
    DestroyTemplateConfig();
    CCopyBuffer hills;
    std::string error;
    ASSERT_TRUE(hills.Load(*Tw::GetFileSystemMgr(), "mapeditor\\hills.bin", &error)) << error;
    ASSERT_GE(hills.GetSizeX(), 4u);
    NewMap(129);
    // The terrain type of an untouched new map, kept for two checks: that the template really
    // changed something, and that the failed fill below changed nothing.
    const uint32_t ground = GetTerrainType(0, 0);
    {
        CActionRecordingPause pause;
        SetTerrainHeightWithUndo(70, 90, 2500);
    }
    ASSERT_TRUE(Editor::FillWithDefaultTemplate(m_Host, nordic));
    EXPECT_TRUE(IsTemplateConfigLoaded());
    const int32_t cells = (Editor::MapGridWidth() - 1) / 4;
    ASSERT_GT(cells, static_cast<int32_t>(hills.GetSizeX() / 4));  // more than one tile a side
    int32_t differing = 0;
    for (int32_t y = 0; y < cells; ++y) {
        for (int32_t x = 0; x < cells; ++x) {
            // The expected type comes from the template with its coordinates wrapped: for a tile
            // of 8 cells, cell 9 reads column 1 again. The assertion stops at the first wrong cell
            // instead of reporting each one.
            ASSERT_EQ(GetTerrainType(x, y), hills.GetWrappedTerrainType(x, y)) << x << "," << y;
            differing += GetTerrainType(x, y) != ground ? 1 : 0;
        }
    }
    // Without this, a template made only of the map's own ground type would pass even if nothing
    // had been filled.
    EXPECT_GT(differing, 0);
    EXPECT_EQ(GetTerrainHeight(70, 90), 2500);
    EXPECT_FALSE(m_Host.RecordingDuringChange);
    EXPECT_TRUE(m_Host.Recording);
    EXPECT_TRUE(IsActionRecordingEnabled());
    EXPECT_EQ(m_Host.HistoryClears, 1);

    // A default template that is not there: logged, the map unchanged.
    PatternFixtures::CMemoryFiles files;
    // The configuration itself can be read and names a template for Nordic, but gone.bin is not
    // among the files, so the failure comes from loading the template.
    files.Add("mapeditor\\Templates.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<TemplateConfig><DefaultTemplates><Template><Climate>Nordic</Climate>
<Properties><Name>Gone</Name><Filename>gone.bin</Filename><Description></Description></Properties>
</Template></DefaultTemplates><ClimateTemplateList></ClimateTemplateList></TemplateConfig>
)");
    // The configuration loaded by the first fill has to go, or its working template could be used
    // instead of the one in these files.
    DestroyTemplateConfig();
    NewMap(65);
    EXPECT_FALSE(Editor::FillWithDefaultTemplate(m_Host, nordic, &files));
    EXPECT_EQ(GetTerrainType(3, 3), ground);
    // Still the one from the successful fill: the failed one did not clear the history.
    EXPECT_EQ(m_Host.HistoryClears, 1);
    // Leaves no configuration from the in-memory files behind for later tests.
    DestroyTemplateConfig();
}

}  // namespace
}  // namespace MapOpsTest
