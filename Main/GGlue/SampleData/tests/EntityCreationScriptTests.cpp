// The "Logic" functions that create and delete entities and tell their
// identity, on a running logic over the sample data.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Runs script calls given as text on a running logic and checks both the answer and the entity
// behind it. A test makes entities with Make or Created, pastes their ids into further calls
// through Id, and then reads the entity itself or compares answers in an ExpectCases table. The
// rows of a table build on each other in several tests, because a call in one row changes the
// state a later row reads, so rows cannot be reordered freely. An id of 0 stands for no entity.
class EntityCreationScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // The number a call answers (0 when it answers none).
    uint32_t Created(const std::string& call) {
        // An empty answer and the text "0" both come out as 0 here, so a test that must tell them
        // apart compares the text in an ExpectCases row instead. Any other answer has to start
        // with a number, since std::stoul throws on text such as "nil".
        const std::string text = Eval(call);
        return text.empty() ? 0u : static_cast<uint32_t>(std::stoul(text));
    }
};

TEST_F(EntityCreationScriptTest, FunctionsAreRegisteredInTheirStates) {
    // Calls that change something are listed with false and queries with true.
    // GetEntityScriptingValue is the exception: it only reads, yet it is expected with false like
    // its setter.
    ExpectStates({{"CreateEntity", false},          {"CreateEntityOnUnblockedLand", false},
                  {"CreateEntityAtBuilding", false}, {"DestroyEntity", false},
                  {"ChangeEntityPlayerID", false},   {"SuspendAllEntities", false},
                  {"ResumeAllEntities", false},      {"GetEntityType", true},
                  {"EntityGetPlayer", true},         {"GetEntityName", true},
                  {"SetEntityName", false},          {"GetEntityIDByName", true},
                  {"IsEntityDestroyed", true},       {"IsEntityAlive", true},
                  {"SetEntityScriptingValue", false}, {"GetEntityScriptingValue", false},
                  {"GetEntityTypeName", true},       {"GetEntityTypeID", true},
                  {"GetGoodTypeName", true},         {"GetGoodTypeID", true},
                  {"GetEntityCategoryName", true},   {"GetEntityTypesInCategory", true},
                  {"IsEntityTypeInCategory", true},  {"IsEntityInCategory", true},
                  {"GetEntityTypeCostOfGoodType", true}, {"GetEntityTypeFullCost", true}});
}

TEST_F(EntityCreationScriptTest, CreateEntityPlacesOnTheMapAndRefusesWhatIsOffIt) {
    // The arguments are type, x, y, angle and player. The angle is given in degrees, while the
    // entity keeps radians: 90 * pi / 180 = 1.5707964.
    const uint32_t id = Created("Logic.CreateEntity(Entities.U_Woodcutter, 1000, 1200, 90, 1)");
    const EGL::CEntity* settler = Entity(id);
    ASSERT_NE(settler, nullptr);
    EXPECT_EQ(settler->EntityType, TypeOf("U_Woodcutter"));
    EXPECT_EQ(settler->PlayerID, 1);
    EXPECT_FLOAT_EQ(settler->Orientation, 1.5707964f);
    EXPECT_FLOAT_EQ(settler->Position.X, 1000.0f);
    // A refused creation answers nothing at all, not 0. Squares are 100 units wide, so 97 of them
    // cover x from 0 to just under 9700, and 9700 itself is already outside. The expressions 1/0
    // and 0/0 bring infinity and not-a-number into a coordinate and the angle. The other rows try
    // type 0, a type given by name instead of by id, and player 9.
    ExpectCases({
        // One square beyond the last square of the 97 x 97 map.
        {"Logic.CreateEntity(Entities.U_Woodcutter, 9700, 1200, 0, 1)", "", true},
        {"Logic.CreateEntity(Entities.U_Woodcutter, -100, 1200, 0, 1)", "", true},
        {"Logic.CreateEntity(Entities.U_Woodcutter, 1/0, 1200, 0, 1)", "", true},
        {"Logic.CreateEntity(0, 1000, 1200, 0, 1)", "", true},
        {"Logic.CreateEntity('U_Woodcutter', 1000, 1200, 0, 1)", "", true},
        {"Logic.CreateEntity(Entities.U_Woodcutter, 1000, 1200, 0, 9)", "", true},
        {"Logic.CreateEntity(Entities.U_Woodcutter, 1000, 1200, 0/0, 1)", "", true},
    });
}

TEST_F(EntityCreationScriptTest, CreateEntityOnUnblockedLandMovesOffBlockedGround) {
    EGL::CLandscape& ground = *EGL::GetLogicLandscape();
    Run("Logic.DEBUG_BlockSquareAtPosition(3000, 3000, 5)");
    // Without this check the test could pass on ground that was never blocked, where nothing has
    // to move.
    ASSERT_TRUE(ground.IsPositionBlocked(EGL::C2DVector(3000, 3000)));
    const uint32_t moved = Created("Logic.CreateEntityOnUnblockedLand(Entities.U_Woodcutter, 3000, 3000, 0, 1)");
    ASSERT_NE(Entity(moved), nullptr);
    const EGL::C2DVector place = Entity(moved)->Position;
    EXPECT_FALSE(ground.IsPositionBlocked(place));
    // The place found may lie at most 300 units, or three squares, from the wanted one on each
    // axis, so a free spot far away does not count as a success.
    EXPECT_LE(std::fabs(place.X - 3000.0f), 300.0f);
    EXPECT_LE(std::fabs(place.Y - 3000.0f), 300.0f);
    // Free ground keeps the position.
    const uint32_t kept = Created("Logic.CreateEntityOnUnblockedLand(Entities.U_Woodcutter, 6010, 6020, 0, 1)");
    ASSERT_NE(Entity(kept), nullptr);
    // 6010 is not a multiple of 100, so a position snapped to the corner of its square would show
    // up here as 6000.
    EXPECT_FLOAT_EQ(Entity(kept)->Position.X, 6010.0f);
    // Nothing free within ten squares of a settler's size.
    Run("Logic.DEBUG_BlockSquareAtPosition(5000, 5000, 31)");
    ExpectCases({{"Logic.CreateEntityOnUnblockedLand(Entities.U_Woodcutter, 5000, 5000, 0, 1)", "", true},
                 {"Logic.CreateEntityOnUnblockedLand(-1, 5000, 5000, 0, 1)", "", true}});
}

TEST_F(EntityCreationScriptTest, CreateEntityAtBuildingTakesTheEntranceOfBuildingsOnly) {
    const uint32_t storehouse = Make("B_StoreHouse", 4000, 4000);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000);
    ASSERT_NE(storehouse, 0u);
    const uint32_t id = Created("Logic.CreateEntityAtBuilding(Entities.U_Woodcutter, " + Id(storehouse) + ", 0, 1)");
    ASSERT_NE(Entity(id), nullptr);
    // The expected place is asked from the building itself, so the test does not depend on where
    // the sample data puts the entrance of a storehouse.
    const EGL::C2DVector entrance = EntityAs<EGL::CBuilding>(storehouse)->GetEntrancePosition();
    EXPECT_FLOAT_EQ(Entity(id)->Position.X, entrance.X);
    EXPECT_FLOAT_EQ(Entity(id)->Position.Y, entrance.Y);
    // Here a refusal answers 0, unlike CreateEntity, which answers nothing. The rows try an entity
    // that is no building, a name nobody carries, and type 0 at a valid building.
    ExpectCases({{"Logic.CreateEntityAtBuilding(Entities.U_Woodcutter, " + Id(settler) + ", 0, 1)", "0", true},
                 {"Logic.CreateEntityAtBuilding(Entities.U_Woodcutter, 'nobody', 0, 1)", "0", true},
                 {"Logic.CreateEntityAtBuilding(0, " + Id(storehouse) + ", 0, 1)", "0", true}});
}

TEST_F(EntityCreationScriptTest, IdentityOwnerAndRemoval) {
    const uint32_t a = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t b = Make("U_Woodcutter", 2200, 2000, 1);
    const std::string woodcutter = Number(TypeOf("U_Woodcutter"));
    // The order matters: b has to be alive until its DestroyEntity row, and only the second
    // removal of b is a refusal. An id in quotes works like the number. Unknown ids, unknown names
    // and even a table count as destroyed rather than as an error. Changing the owner to player 9
    // is refused and answers the old id, so a is still there for the calls after the table.
    ExpectCases({
        {"Logic.GetEntityType(" + Id(a) + ")", woodcutter},
        {"Logic.GetEntityType(0)", "0", true},
        {"Logic.GetEntityType('" + Id(a) + "')", woodcutter},
        {"Logic.EntityGetPlayer(" + Id(a) + ")", "1"},
        {"Logic.EntityGetPlayer(123456)", "0", true},
        {"Logic.IsEntityDestroyed(" + Id(a) + ")", "false"},
        {"Logic.IsEntityDestroyed(99999)", "true"},
        {"Logic.IsEntityDestroyed('nobody')", "true"},
        {"Logic.IsEntityDestroyed({})", "true"},
        {"Logic.IsEntityAlive(" + Id(a) + ")", "true"},
        {"Logic.IsEntityAlive(99999)", "false"},
        {"Logic.IsEntityAlive(true)", "false"},
        {"Logic.ChangeEntityPlayerID(" + Id(a) + ", 9)", Id(a), true},
        {"Logic.ChangeEntityPlayerID(0, 2)", "0", true},
        {"Logic.SuspendAllEntities()", ""},
        {"Logic.ResumeAllEntities()", ""},
        {"Logic.DestroyEntity(" + Id(b) + ")", ""},
        {"Logic.IsEntityDestroyed(" + Id(b) + ")", "true"},
        {"Logic.DestroyEntity(" + Id(b) + ")", "", true},
    });
    // A successful change of owner answers a new id, and the old one then reads as destroyed.
    // Whoever keeps the id of an entity must take over the answer of this call.
    const uint32_t moved = Created("Logic.ChangeEntityPlayerID(" + Id(a) + ", 2)");
    ASSERT_NE(Entity(moved), nullptr);
    EXPECT_NE(moved, a);
    EXPECT_EQ(Entity(moved)->PlayerID, 2);
    EXPECT_EQ(Eval("Logic.IsEntityDestroyed(" + Id(a) + ")"), "true");
}

TEST_F(EntityCreationScriptTest, NamesAndScriptValues) {
    const uint32_t a = Make("U_Woodcutter", 2000, 2000);
    const uint32_t b = Make("U_Woodcutter", 2400, 2000);
    // The name rows are one sequence: a is named, found by that name, and no longer found once its
    // name is set to the empty string. A table as name is refused, while an empty name is a valid
    // way to clear it. Of the script value indexes, 1 and 2 are accepted, 0 and 4 are refused, and
    // a value not yet set reads 0.
    ExpectCases({
        {"Logic.GetEntityName(" + Id(a) + ")", "''"},
        {"Logic.SetEntityName(" + Id(a) + ", 'Hut')", ""},
        {"Logic.GetEntityName(" + Id(a) + ")", "'Hut'"},
        {"Logic.GetEntityIDByName('Hut')", Id(a)},
        {"Logic.IsEntityAlive('Hut')", "true"},
        {"Logic.GetEntityIDByName('')", "0"},
        {"Logic.GetEntityIDByName({})", "0"},
        {"Logic.SetEntityName(" + Id(a) + ", '')", ""},
        {"Logic.GetEntityIDByName('Hut')", "0"},
        {"Logic.SetEntityName(" + Id(a) + ", {})", "", true},
        {"Logic.SetEntityName(0, 'Hut')", "", true},
        {"Logic.GetEntityName(0)", "''", true},
        // A number is looked up as its text.
        {"Logic.SetEntityName(" + Id(b) + ", '17')", ""},
        {"Logic.GetEntityIDByName(17)", Id(b)},
        {"Logic.SetEntityScriptingValue(" + Id(a) + ", 2, -40)", ""},
        {"Logic.GetEntityScriptingValue(" + Id(a) + ", 2)", "-40"},
        {"Logic.GetEntityScriptingValue(" + Id(a) + ", 1)", "0"},
        {"Logic.SetEntityScriptingValue(" + Id(a) + ", 4, 1)", "", true},
        {"Logic.SetEntityScriptingValue(" + Id(a) + ", 0, 1)", "", true},
        {"Logic.GetEntityScriptingValue(" + Id(a) + ", 4)", "", true},
        {"Logic.GetEntityScriptingValue(0, 1)", "", true},
    });
    // Scripts count the values from 1 and the array from 0, so the value set under index 2 is at
    // ScriptingValues[1]. The next check would catch an index used without that shift.
    EXPECT_EQ(Entity(a)->ScriptingValues[1], -40);
    EXPECT_EQ(Entity(a)->ScriptingValues[2], 0);
}

TEST_F(EntityCreationScriptTest, RenamingOneOfTwoEntitiesOfANameKeepsTheOtherRegistered) {
    const uint32_t a = Make("U_Woodcutter", 2000, 2000);
    const uint32_t b = Make("U_Woodcutter", 2400, 2000);
    Run("Logic.SetEntityName(" + Id(a) + ", 'Twin') Logic.SetEntityName(" + Id(b) + ", 'Twin')");
    // Two entities may carry the same name; the lookup then answers the one named last.
    EXPECT_EQ(Eval("Logic.GetEntityIDByName('Twin')"), Id(b));
    // Giving a another name must not remove the entry for 'Twin', because that entry now belongs
    // to b.
    Run("Logic.SetEntityName(" + Id(a) + ", 'Other')");
    EXPECT_EQ(Eval("Logic.GetEntityIDByName('Twin')"), Id(b));
    Run("Logic.DestroyEntity(" + Id(a) + ")");
    // A turn passes after the removal, so a name entry dropped only while the logic runs on would
    // be noticed as well.
    Turns(1);
    EXPECT_EQ(Eval("Logic.GetEntityIDByName('Twin')"), Id(b));
}

TEST_F(EntityCreationScriptTest, TypeGoodAndCategoryNames) {
    const Tw::CIDManager* types = EGL::GetLogicPointers().EntityTypes;
    const uint32_t woodcutter = TypeOf("B_Woodcutter");
    const EGL::CEntityProps* props = EGL::GetLogicPointers().EntitiesProps->GetProps(woodcutter);
    ASSERT_NE(props, nullptr);
    const std::string outerRim = "EntityCategories.OuterRimBuilding";
    // A missing entry evaluates to "nil", on which the std::stoul below would throw, so the test
    // stops here first.
    ASSERT_NE(Eval(outerRim), "nil");
    // The types of the category, computed from the props.
    const uint32_t category = static_cast<uint32_t>(std::stoul(Eval(outerRim)));
    std::string inCategory;
    // Starts at 1 because 0 is not a usable type, and skips ids without props. The ids are joined
    // in ascending order, so types 5 and 9 would give "5,9", the form the script call has to
    // answer.
    for (uint32_t type = 1; type < types->GetNumberOfIDs(); ++type) {
        const EGL::CEntityProps* each = EGL::GetLogicPointers().EntitiesProps->GetProps(type);
        if (each != nullptr && each->HasCategory(category)) inCategory += (inCategory.empty() ? "" : ",") + Id(type);
    }
    // Makes sure the list is not empty, as the row for GetEntityTypesInCategory would otherwise
    // compare nothing with nothing.
    ASSERT_NE(inCategory.find(Id(woodcutter)), std::string::npos);
    const std::string b = Id(woodcutter);
    const uint32_t building = Make("B_Woodcutter", 3000, 3000);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000);
    // Type 0 has the name nil, whereas an unknown positive type has an empty one. The category
    // questions answer 1 or 0, not true or false. The full cost lists the good type and then its
    // amount: "2,3" is good 2, which is G_Wood by the GetGoodTypeID row, three times, matching the
    // single cost row. A type without costs gives an empty answer.
    ExpectCases({
        {"Logic.GetEntityTypeName(" + b + ")", "'B_Woodcutter'"},
        {"Logic.GetEntityTypeName(0)", "nil"},
        {"Logic.GetEntityTypeName(100000)", "''"},
        {"Logic.GetEntityTypeName(-3)", "''", true},
        {"Logic.GetEntityTypeID('B_Woodcutter')", b},
        {"Logic.GetEntityTypeID('')", "0"},
        {"Logic.GetEntityTypeID('B_Nothing')", "0"},
        {"Logic.GetGoodTypeName(Goods.G_Wood)", "'G_Wood'"},
        {"Logic.GetGoodTypeName(0)", "nil"},
        {"Logic.GetGoodTypeID('G_Wood')", "2"},
        {"Logic.GetEntityCategoryName(" + outerRim + ")", "'OuterRimBuilding'"},
        {"Logic.GetEntityCategoryName(0)", "", true},
        {"Logic.GetEntityCategoryName(5000)", "", true},
        {"Logic.GetEntityTypesInCategory(" + outerRim + ")", inCategory},
        {"Logic.GetEntityTypesInCategory(-1)", "", true},
        {"Logic.IsEntityTypeInCategory(" + b + ", " + outerRim + ")", "1"},
        {"Logic.IsEntityTypeInCategory(Entities.U_Woodcutter, " + outerRim + ")", "0"},
        {"Logic.IsEntityTypeInCategory(0, " + outerRim + ")", "0", true},
        {"Logic.IsEntityInCategory(" + Id(building) + ", " + outerRim + ")", "1"},
        {"Logic.IsEntityInCategory(" + Id(settler) + ", " + outerRim + ")", "0"},
        {"Logic.IsEntityInCategory(0, " + outerRim + ")", "0", true},
        {"Logic.GetEntityTypeCostOfGoodType(" + b + ", Goods.G_Wood)", "3"},
        {"Logic.GetEntityTypeCostOfGoodType(" + b + ", Goods.G_Iron)", "0"},
        {"Logic.GetEntityTypeCostOfGoodType(" + b + ", 0)", "", true},
        {"Logic.GetEntityTypeCostOfGoodType(0, Goods.G_Wood)", "", true},
        {"Logic.GetEntityTypeFullCost(" + b + ")", "2,3"},
        {"Logic.GetEntityTypeFullCost(Entities.U_Woodcutter)", ""},
        {"Logic.GetEntityTypeFullCost(99999)", "", true},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
