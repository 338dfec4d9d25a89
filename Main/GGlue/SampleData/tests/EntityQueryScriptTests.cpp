// The "Logic" functions that find entities and tell where they are, how
// far apart, whether they can walk somewhere and what they are linked to,
// on a running logic over the sample data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Grid/GridManipulator.h"
#include "Pathfinding/System/System.h"

namespace GGlue::SampleData {
namespace {

// Places entities on a running logic and checks what the "Logic" script functions say about them.
// Apart from the registration check, each test creates its entities with Make or Row, pastes their
// ids as text into script expressions, and compares the answers with expected text through
// ExpectCases or Eval. Expected values come from the positions chosen here or are read from the
// entity in C++. Entities have to exist before the case tables are built, because the tables hold
// their ids. Two tests also change state between queries, so their later expectations rest on the
// earlier steps.
class EntityQueryScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Entities of a type in a row from (x, y), 100 apart.
    std::vector<uint32_t> Row(const char* type, int count, float x, float y, int32_t player = 1) {
        // The ids keep the order of creation, and the cases rely on it: the entry at index i is
        // the one expected at offset i in script results.
        std::vector<uint32_t> ids;
        for (int i = 0; i < count; ++i) ids.push_back(Make(type, x + 100.0f * static_cast<float>(i), y, player));
        return ids;
    }
};

// The one false in the table belongs to SetEntityExplorationRange, the only function listed that
// changes an entity; the others just answer questions.
TEST_F(EntityQueryScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"GetEntities", true},
                  {"GetEntitiesOfType", true},
                  {"GetNumberOfEntitiesOfType", true},
                  {"GetNumberOfEntitiesOfTypeOfPlayer", true},
                  {"GetPlayerEntities", true},
                  {"GetAllPlayerEntities", true},
                  {"GetNextEntityOfPlayerOfType", true},
                  {"GetEntitiesInArea", true},
                  {"GetPlayerEntitiesInArea", true},
                  {"IsPlayerEntityInArea", true},
                  {"IsPlayerEntityOfCategoryInArea", true},
                  {"GetEntityAtPosition", true},
                  {"GetEntityPosition", true},
                  {"GetEntityOrientation", true},
                  {"CheckEntitiesDistance", true},
                  {"GetDistanceBetweenEntities", true},
                  {"CanMoveFromTo", true},
                  {"IsEntityMoving", true},
                  {"GetSector", true},
                  {"GetCurrentPlayerSectorType", true},
                  {"GetEntityPlayerSectorType", true},
                  {"GetEntityExplorationRange", true},
                  {"SetEntityExplorationRange", false},
                  {"IsEntityOnWall", true},
                  {"IsEntityDefendingWall", true},
                  {"GetSpawnerEntity", true},
                  {"GetSpawnedEntities", true}});
}

// Three limits are told apart here: the count the script asks for, the fixed cap of a function
// that returns its ids as separate values, and the number of entities there are. GetEntitiesOfType
// returns a table instead and is not cut at 30.
TEST_F(EntityQueryScriptTest, ListsAreCappedAndCountsBelowOneGiveNothing) {
    // 35 rocks are more than the 30 ids GetEntities hands out, so asking for 100 shows the cap and
    // not the supply.
    const std::vector<uint32_t> rocks = Row("D_Rock", 35, 500, 500, 0);
    // 50 settlers pass the cap of 48 for player lists by two, and leave 5 when a list starts at
    // offset 45.
    const std::vector<uint32_t> settlers = Row("U_Woodcutter", 50, 500, 2000, 1);
    // A settler of another player, made after the 50, must not show up in player 1's counts or in
    // the step from the last settler back to the first.
    Make("U_Woodcutter", 500, 3000, 2);
    // In Lua, parentheses around a call keep only its first result, here the count, while
    // select('#', ...) counts all results. So 30 rocks give 31 values, the count and 30 ids, and
    // 48 settlers give 49. The fourth argument of GetPlayerEntities is a zero-based offset: 2
    // starts at settlers[2]. Type 0 stands for any type in the player functions, but finds nothing
    // in GetEntities and GetEntitiesOfType.
    ExpectCases({
        {"select('#', Logic.GetEntities(Entities.D_Rock, 100))", "31"},
        {"(Logic.GetEntities(Entities.D_Rock, 100))", "30"},
        {"Logic.GetEntities(Entities.D_Rock, 2)", "2," + Id(rocks[0]) + "," + Id(rocks[1])},
        {"Logic.GetEntities(Entities.D_Rock, 0)", "0", true},
        {"Logic.GetEntities(0, 5)", "0", true},
        {"#Logic.GetEntitiesOfType(Entities.D_Rock)", "35"},
        {"Logic.GetEntitiesOfType(0)", "{}"},
        {"Logic.GetEntitiesOfType(99999)", "", true},
        {"Logic.GetNumberOfEntitiesOfType(Entities.D_Rock)", "35"},
        {"Logic.GetNumberOfEntitiesOfTypeOfPlayer(1, Entities.U_Woodcutter)", "50"},
        {"Logic.GetNumberOfEntitiesOfTypeOfPlayer(2, 0)", "1"},
        {"Logic.GetNumberOfEntitiesOfTypeOfPlayer(9, 0)", "0", true},
        {"(Logic.GetPlayerEntities(1, 0, 100))", "48"},
        {"select('#', Logic.GetPlayerEntities(1, Entities.U_Woodcutter, 100))", "49"},
        {"Logic.GetPlayerEntities(1, Entities.U_Woodcutter, 1, 2)", "1," + Id(settlers[2])},
        {"(Logic.GetPlayerEntities(1, Entities.U_Woodcutter, 100, 45))", "5"},
        {"Logic.GetPlayerEntities(1, 0, 0)", "0", true},
        {"Logic.GetPlayerEntities(1, 0, 5, -1)", "0", true},
        {"Logic.GetPlayerEntities(0, 0, 5)", "0", true},
        {"(Logic.GetAllPlayerEntities(1, 100))", "48"},
        {"Logic.GetAllPlayerEntities(1, -2)", "0", true},
        {"Logic.GetNextEntityOfPlayerOfType(" + Id(settlers[0]) + ")", Id(settlers[1])},
        {"Logic.GetNextEntityOfPlayerOfType(" + Id(settlers[49]) + ")", Id(settlers[0])},
        {"Logic.GetNextEntityOfPlayerOfType(0)", "0", true},
    });
    // With a single settler the search wraps round to where it began, so the entity is its own
    // successor and the answer is not 0.
    const uint32_t only = Make("U_Woodcutter", 500, 4000, 3);
    EXPECT_EQ(Eval("Logic.GetNextEntityOfPlayerOfType(" + Id(only) + ")"), Id(only));
}

// From the centre (2000, 2000) the tree is 50 away, the near settler 100, the far one 600 and the
// building 1500. Radius 1000 therefore leaves out the building and radius 2000 takes it in, and
// results are expected nearest first.
TEST_F(EntityQueryScriptTest, AreaSearchesFindTheNearestOfTheirAccessCategories) {
    const uint32_t near = Make("U_Woodcutter", 2100, 2000, 1);
    const uint32_t far = Make("U_Woodcutter", 2600, 2000, 2);
    // The tree is nearest of all, yet a search without type or categories passes over it. It is
    // found only when its type is named or its access category is in the mask.
    const uint32_t tree = Make("T_Oak", 2050, 2000, 0);
    const uint32_t building = Make("B_Woodcutter", 3500, 2000, 1);
    // 20 settlers are more than the 16 ids an area search returns. They start over 5600 from
    // (2000, 2000), out of reach of the searches there that give a radius of 1000 or 2000.
    Row("U_Woodcutter", 20, 6000, 6000, 1);
    // The table below reads the tree's access category through its entity, so a failed creation
    // has to stop the test first.
    ASSERT_NE(tree, 0u);
    const std::string oak = "Entities.T_Oak";
    // Radius 0 sets no limit at these distances: it still finds the building 1500 away. A negative
    // radius, a count of 0 or a centre that is not a number (0/0) finds nothing. The category
    // argument is a bit mask, so one category is passed as 1 shifted by its number.
    // GetEntityAtPosition wants the exact spot, as half a unit beside the settler already gives 0.
    ExpectCases({
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 1000, 5)", "2," + Id(near) + "," + Id(far)},
        {"Logic.GetEntitiesInArea(" + oak + ", 2000, 2000, 1000, 5)", "1," + Id(tree)},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 1000, 5, " + Number(1u << Entity(tree)->GetAccessCategory()) + ")",
         "1," + Id(tree)},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 2000, 5)", "3," + Id(near) + "," + Id(far) + "," + Id(building)},
        {"(Logic.GetEntitiesInArea(0, 6000, 6000, 0, 100))", "16"},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 0, 1)", "1," + Id(near)},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, -5, 3)", "0", true},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 100, 0)", "0", true},
        {"Logic.GetEntitiesInArea(0, 2000, 2000, 100, 3, -1)", "0", true},
        {"Logic.GetEntitiesInArea(0, 0/0, 2000, 100, 3)", "0", true},
        {"Logic.GetPlayerEntitiesInArea(2, 0, 2000, 2000, 1000, 5)", "1," + Id(far)},
        {"Logic.GetPlayerEntitiesInArea(1, Entities.B_Woodcutter, 2000, 2000, 0, 5)", "1," + Id(building)},
        {"Logic.GetPlayerEntitiesInArea(11, 0, 2000, 2000, 1000, 5)", "0", true},
        {"Logic.IsPlayerEntityInArea(2, 2000, 2000, 1000)", "1"},
        {"Logic.IsPlayerEntityInArea(3, 2000, 2000, 1000)", "0"},
        {"Logic.IsPlayerEntityInArea(0, 2000, 2000, 1000)", "0", true},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 2000, 2000, 2000, EntityCategories.OuterRimBuilding)", "true"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 2000, 2000, 1000, EntityCategories.OuterRimBuilding)", "false"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 2000, 2000, 2000)", "false"},
        {"Logic.IsPlayerEntityOfCategoryInArea(1, 2000, 2000, 2000, 0, 99999)", "false"},
        {"Logic.GetEntityAtPosition(2100, 2000)", Id(near)},
        {"Logic.GetEntityAtPosition(2100.5, 2000)", "0"},
    });
}

TEST_F(EntityQueryScriptTest, AreaTestsReachFarRadiiAndCentresOffTheMap) {
    // About 12021 from the centre (500, 500), well inside the radius of 20000 used below.
    Make("U_Woodcutter", 9000, 9000, 4);
    // It is 550 from (9000, 500), inside 600, and 2450 from (12000, 500), inside 2600. The 0
    // expected for the second centre thus comes from the centre being off the map, not from the
    // distance.
    const uint32_t edge = Make("U_Woodcutter", 9550, 500, 5);
    ASSERT_NE(edge, 0u);
    ExpectCases({
        // Beyond the 5 x 5 regions around the centre.
        {"Logic.IsPlayerEntityInArea(4, 500, 500, 20000)", "1"},
        {"Logic.IsPlayerEntityInArea(5, 9000, 500, 600)", "1"},
        // A centre off the map finds nothing there.
        {"Logic.IsPlayerEntityInArea(5, 12000, 500, 2600)", "0", true},
        {"Logic.IsPlayerEntityOfCategoryInArea(5, -1, 500, 2600, 1)", "false", true},
    });
}

TEST_F(EntityQueryScriptTest, PositionsDistancesAndMovement) {
    const uint32_t a = Make("U_Woodcutter", 1000, 1000, 1);
    // The offset from the first settler is 300 by 400, which makes the distance exactly 500. A
    // limit of 500 still counts as near enough and 499 does not.
    const uint32_t b = Make("U_Woodcutter", 1300, 1400, 1);
    // The engine keeps radians and the script gets degrees, about 90 here. The expected text is
    // worked out from the stored value, so both sides share its rounding.
    Entity(a)->SetOrientation(1.5707964f);
    // The distance functions accept this name in place of an id, whereas GetEntityPosition answers
    // 0,0 for it.
    Entity(b)->SetName("B");
    const EGL::CEntity& settler = *Entity(a);
    ExpectCases({
        {"Logic.GetEntityPosition(" + Id(a) + ")", "1000,1000"},
        {"Logic.GetEntityPosition(0)", "0,0", true},
        {"Logic.GetEntityPosition('B')", "0,0", true},
        {"Logic.GetEntityOrientation(" + Id(a) + ")", Number(settler.Orientation * 57.29577791868205)},
        {"Logic.GetEntityOrientation('nobody')", "", true},
        {"Logic.CheckEntitiesDistance(" + Id(a) + ", 'B', 500)", "true"},
        {"Logic.CheckEntitiesDistance(" + Id(a) + ", 'B', 499)", "false"},
        {"Logic.CheckEntitiesDistance(" + Id(a) + ", 0, 500)", "false", true},
        {"Logic.GetDistanceBetweenEntities(" + Id(a) + ", 'B')", "500"},
        {"Logic.GetDistanceBetweenEntities(" + Id(a) + ", 77777)", "0", true},
        {"Logic.GetSector(" + Id(a) + ")", Number(settler.GetSector())},
        {"Logic.GetSector(0)", "0", true},
        {"Logic.GetCurrentPlayerSectorType(" + Id(a) + ")", Number(settler.GetPlayerSectorType())},
        {"Logic.GetEntityPlayerSectorType(" + Id(a) + ")", Number(settler.GetPlayerSectorType())},
        {"Logic.GetEntityPlayerSectorType(-4)", "0", true},
        {"Logic.GetEntityExplorationRange(" + Id(a) + ")", Number(Entity(a)->GetExplorationRange())},
        {"Logic.GetEntityExplorationRange(0)", "0", true},
        {"Logic.SetEntityExplorationRange(" + Id(a) + ", -1)", "", true},
        {"Logic.IsEntityMoving(" + Id(a) + ")", "false"},
        {"Logic.IsEntityMoving(0)", "false", true},
    });
    const uint32_t rock = Make("D_Rock", 5000, 5000, 0);
    Run("Logic.SetEntityExplorationRange(" + Id(rock) + ", 1234)");
    EXPECT_EQ(Eval("Logic.GetEntityExplorationRange(" + Id(rock) + ")"), "1234");
    // No turn runs between the order and the first check, so the settler has to count as moving as
    // soon as the order is given, and still after one turn.
    Run("Logic.MoveEntity(" + Id(a) + ", 3000, 1000)");
    EXPECT_EQ(Eval("Logic.IsEntityMoving(" + Id(a) + ")"), "true");
    Turns(1);
    EXPECT_EQ(Eval("Logic.IsEntityMoving(" + Id(a) + ")"), "true");
}

TEST_F(EntityQueryScriptTest, CanMoveFromToKeepsToOneSideOfAWall) {
    const uint32_t settler = Make("U_Woodcutter", 1000, 1000, 1);
    {
        // The manipulator lives only within these braces, so it is gone before the first query is
        // made.
        EPath::CGridManipulator wall =
            EGL::GetLogicLandscape()->GetPathfindingSystem().MakeManipulator(EPath::CellBlocked);
        // The blocked column runs through every row of the map; a single gap would let the settler
        // walk round and turn the expected false into true.
        for (int32_t y = 0; y < kMapSide; ++y) wall.Set(50, y);
    }
    const std::string s = Id(settler);
    // 3000 lies on the settler's side of the wall, 5000 on it, 7000 behind it and -7000 off the
    // map. Only the first can be reached.
    ExpectCases({
        {"Logic.CanMoveFromTo(" + s + ", 1000, 1000, 3000, 8000)", "true"},
        {"Logic.CanMoveFromTo(" + s + ", 1000, 1000, 7000, 1000)", "false"},
        {"Logic.CanMoveFromTo(" + s + ", 1000, 1000, 5000, 1000)", "false"},
        {"Logic.CanMoveFromTo(" + s + ", 1000, 1000, -7000, 1000)", "false"},
        {"Logic.CanMoveFromTo(0, 1000, 1000, 3000, 1000)", "false", true},
    });
}

TEST_F(EntityQueryScriptTest, WallAndSpawnerLinks) {
    const uint32_t soldier = Make("U_Woodcutter", 1000, 1000, 1);
    // Plain rocks serve as wall segments and spawner, because the answers follow from the
    // attachments made below and not from the entity's type.
    const uint32_t segment = Make("D_Rock", 1200, 1000, 0);
    const uint32_t walk = Make("D_Rock", 1400, 1000, 0);
    const uint32_t spawner = Make("D_Rock", 2000, 1000, 0);
    const uint32_t first = Make("U_Woodcutter", 2100, 1000, 0);
    const uint32_t second = Make("U_Woodcutter", 2200, 1000, 0);
    const std::string s = Id(soldier);
    // Before any link exists the wall functions return no value, while GetSpawnerEntity returns 0
    // for an entity without a spawner. For id 0 it returns no value either, as the second table
    // shows.
    ExpectCases({{"Logic.IsEntityOnWall(" + s + ")", ""},
                 {"Logic.IsEntityDefendingWall(" + s + ")", ""},
                 {"Logic.GetSpawnerEntity(" + Id(first) + ")", "0"},
                 {"Logic.GetSpawnedEntities(" + Id(spawner) + ")", ""}});
    Entity(soldier)->AttachEntity(EGL::ATTACHMENT_ENTITY_BLOCKING_WALLSEGMENT, segment, 0, 0);
    // The link is made on the spawner, and GetSpawnerEntity follows it backwards from the spawned
    // entity. GetSpawnedEntities lists the two in the order they are attached here.
    Entity(spawner)->AttachEntity(EGL::ATTACHMENT_SPAWNER_SPAWNED, first, 0, 0);
    Entity(spawner)->AttachEntity(EGL::ATTACHMENT_SPAWNER_SPAWNED, second, 0, 0);
    ExpectCases({{"Logic.IsEntityOnWall(" + s + ")", Id(segment)},
                 {"Logic.IsEntityDefendingWall(" + s + ")", Id(segment)},
                 {"Logic.GetSpawnerEntity(" + Id(first) + ")", Id(spawner)},
                 {"Logic.GetSpawnedEntities(" + Id(spawner) + ")", Id(first) + "," + Id(second)},
                 {"Logic.GetSpawnedEntities(0)", "", true},
                 {"Logic.GetSpawnerEntity(0)", "", true},
                 {"Logic.IsEntityOnWall(0)", "", true}});
    // With both links present the two functions part: IsEntityDefendingWall now names the segment
    // of this new link, while IsEntityOnWall stays with the blocking one. Adding this link earlier
    // would hide that both answer from the blocking link when it is alone.
    Entity(soldier)->AttachEntity(EGL::ATTACHMENT_ENTITY_ON_WALLSEGMENT, walk, 0, 0);
    EXPECT_EQ(Eval("Logic.IsEntityDefendingWall(" + s + ")"), Id(walk));
    EXPECT_EQ(Eval("Logic.IsEntityOnWall(" + s + ")"), Id(segment));
}

}  // namespace
}  // namespace GGlue::SampleData
