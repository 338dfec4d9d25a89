// The "Logic" functions for testing maps, the first add-on's wells and
// mines and the avalanche, on a running logic over the sample data.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Civil/StockBehavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/BuildingPlacementScan.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Movement/DefaultMovement.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/ScriptFunctions/ScriptSwitches.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/CellTests.h"

namespace GGlue::SampleData {
namespace {

// Calls debugging, add-on and avalanche script functions as script text against a running logic,
// then reads the C++ objects or cells behind them to see what changed. Tests create entities, put
// their ids into expressions and pass these to ExpectCases, Eval or Run. A case holds the
// expression, the expected result text and, for calls with unusable arguments, a further true. The
// logic is shared by all steps of a test, so cases build on earlier ones and their order matters.
// Add-on constants live outside the fixture, which is why TearDown destroys them before the base
// class cleans up.
class DebugScriptTest : public CScriptFunctionsTest {
protected:
    void TearDown() override {
        // Runs after every test, including those that never created the constants. Without it,
        // add-on constants from one test would still exist in the next, and the checks that expect
        // no answer without the add-on would depend on test order.
        EGL::DestroyLogicConstantsEx1();
        CScriptFunctionsTest::TearDown();
    }
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // Takes grid squares, not world positions. A square is 100 units wide, so an entity at 3000,
    // 3000 stands on square 30, 30.
    uint32_t Cell(int32_t x, int32_t y) { return EGL::GetLogicLandscape()->GetGrid().GetCell(x, y); }
};

TEST_F(DebugScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"ToggleDebugMode", true},
                  {"VTuneLogicTurns", true},
                  {"DebugDumpSettlersToAttract", true},
                  {"DEBUG_TestNearbyEntityIterator", true},
                  {"DEBUG_EnablePrunedCoarseWaypointFavoring", false},
                  {"DEBUG_SetBuildingOnFire", false},
                  {"DEBUG_GoToTheRight", false},
                  {"DEBUG_SetPosition", false},
                  {"DEBUG_Hit", false},
                  {"DEBUG_GetTasklist", true},
                  {"DEBUG_BlockSquareUnderEntity", false},
                  {"DEBUG_DisplayPathingWaypoints", false},
                  {"DEBUG_EnablePathSmoothing", false},
                  {"DEBUG_EnablePathStraightening", false},
                  {"DEBUG_SetTurnRadius", false},
                  {"DEBUG_DisplayGoodReservations", false},
                  {"DEBUG_GetEntitiesHoldingReservations", true},
                  {"Extra1_GetVeliraTradeModifier", true},
                  {"Extra1_SetResourceAmount", false},
                  {"Extra1_BreakWell", false},
                  {"Extra1_RepairWell", false},
                  {"OnAvalancheLaunched", false},
                  {"DEBUG_DoesPathExist", true}});
}

// The open map connects any two squares for a player's units; a player
// outside 0 to 8, another kind or a position outside the world answers
// false; a size outside 1 to 4 counts as 1.
TEST_F(DebugScriptTest, APathExistsOnlyForPlayersZeroToEight) {
    // Players 8 and 9 straddle the upper limit. The last case keeps y at 7000 and moves only x out
    // to 80000, so nothing but the position can make it false.
    ExpectCases({{"Logic.DEBUG_DoesPathExist(1, 1, 1000, 1000, 8000, 7000)", "true"},
                 {"Logic.DEBUG_DoesPathExist(8, 1, 1000, 1000, 8000, 7000, 2)", "true"},
                 {"Logic.DEBUG_DoesPathExist(1, 1, 1000, 1000, 8000, 7000, 9)", "true"},
                 {"Logic.DEBUG_DoesPathExist(-1, 1, 1000, 1000, 8000, 7000)", "false"},
                 {"Logic.DEBUG_DoesPathExist(9, 1, 1000, 1000, 8000, 7000)", "false"},
                 {"Logic.DEBUG_DoesPathExist(1, 2, 1000, 1000, 8000, 7000)", "false"},
                 {"Logic.DEBUG_DoesPathExist(1, 1, 1000, 1000, 80000, 7000)", "false"}});
}

TEST_F(DebugScriptTest, SwitchesToggleAndANewLogicStartsThemAfresh) {
    // The debug switch starts off, so a single toggle turns it on. Waypoint favoring starts on and
    // is switched off here, which gives both switches a value that differs from their start.
    ExpectCases({{"Logic.ToggleDebugMode()", ""},
                 {"Logic.VTuneLogicTurns(5)", ""},
                 {"Logic.DebugDumpSettlersToAttract(3)", ""},
                 {"Logic.DEBUG_EnablePrunedCoarseWaypointFavoring(false)", ""}});
    EXPECT_TRUE(EGL::IsLogicDebugMode());
    EXPECT_FALSE(EGL::CBehaviorDefaultMovement::IsPrunedCoarseWaypointFavoring());
    // A second call has to turn the mode off again, which tells a toggle from a function that
    // merely sets it.
    Run("Logic.ToggleDebugMode()");
    EXPECT_FALSE(EGL::IsLogicDebugMode());
    // Turns the mode on once more, so that the reload has something to reset. Left off, the check
    // after Reload would pass even if nothing were cleared.
    Run("Logic.ToggleDebugMode()");
    // The placement checks the GUI switches on are process-wide as well.
    EGL::SetBuildingPlacementChecksActive(true);
    // At this point all three switches hold the opposite of what is expected below, so each
    // expectation proves a reset by the new logic.
    Reload();
    EXPECT_FALSE(EGL::IsLogicDebugMode());
    EXPECT_TRUE(EGL::CBehaviorDefaultMovement::IsPrunedCoarseWaypointFavoring());
    EXPECT_FALSE(EGL::AreBuildingPlacementChecksActive());
}

TEST_F(DebugScriptTest, EntityDebuggingReachesTheEntityAndItsBehaviors) {
    const uint32_t rock = Make("D_Rock", 2000, 2000, 0);
    // Records just these three event ids, in order of arrival. The test keeps using this pointer
    // after handing it to the rock, so the rock must stay alive until the recording has been read.
    auto* recorder = new CEventRecorder({0x2002D, 0x20003, 0x14005});
    Entity(rock)->AddBehavior(recorder);
    const uint32_t settler = Make("U_Woodcutter", 4000, 4000, 1);
    const std::string r = Id(rock);
    const std::string s = Id(settler);
    ExpectCases({
        {"Logic.DEBUG_SetBuildingOnFire(" + r + ", 0.5)", ""},
        {"Logic.DEBUG_SetBuildingOnFire(" + r + ")", "", true},
        {"Logic.DEBUG_GoToTheRight(" + r + ", 300)", ""},
        {"Logic.DEBUG_Hit(" + r + ")", ""},
        {"Logic.DEBUG_Hit(" + r + ", " + s + ")", ""},
        {"Logic.DEBUG_Hit(0)", "", true},
    });
    // The calls in order: fire with 0.5 arrives with -1 as its second value; going right by 300
    // from 2000, 2000 aims at 2000, 1700, so y shrinks; a hit without an attacker carries 0, and
    // the last one carries the settler's id. The call without an amount and the hit on entity 0
    // leave no entry.
    EXPECT_EQ(recorder->Joined(), "2002d:0.5,-1 20003:2000,1700 14005:0 14005:" + s);

    // 0/0 gives NaN, for which every ordered comparison is false, so a range check that only looks
    // for values too small or too large would let it through. Reading the position after both bad
    // calls shows that the settler stayed at 4500, 4100. An entity without a task list answers
    // 'none', as does id 0.
    ExpectCases({
        {"Logic.DEBUG_SetPosition(" + s + ", 4500, 4100)", ""},
        {"Logic.DEBUG_SetPosition(" + s + ", 9600, 4100)", "", true},
        {"Logic.DEBUG_SetPosition(" + s + ", 0/0, 4100)", "", true},
        {"Logic.GetEntityPosition(" + s + ")", "4500,4100"},
        {"Logic.DEBUG_GetTasklist(0)", "'none'", true},
        {"Logic.DEBUG_GetTasklist(" + r + ")", "'none'"},
        {"Logic.SetTaskList(" + s + ", TaskLists.TL_ANIMAL_IDLE)", ""},
        {"Logic.DEBUG_GetTasklist(" + s + ")", "'TL_ANIMAL_IDLE'"},
    });

    // Movement debugging of the settler's default movement.
    auto* movement = Entity(settler)->GetBehavior<EGL::CBehaviorDefaultMovement>();
    ASSERT_NE(movement, nullptr);
    // Radius 3 is accepted and 9 is not. The rock stands for entities without a default movement,
    // on which these calls are rejected.
    ExpectCases({
        {"Logic.DEBUG_DisplayPathingWaypoints(" + s + ", true)", ""},
        {"Logic.DEBUG_EnablePathSmoothing(" + s + ", false)", ""},
        {"Logic.DEBUG_EnablePathStraightening(" + s + ", false)", ""},
        {"Logic.DEBUG_SetTurnRadius(" + s + ", 3)", ""},
        {"Logic.DEBUG_SetTurnRadius(" + s + ", 9)", "", true},
        {"Logic.DEBUG_DisplayPathingWaypoints(" + r + ", true)", "", true},
        {"Logic.DEBUG_EnablePathSmoothing(" + r + ", true)", "", true},
    });
    // Read after the rejected calls as well: the attempt to enable smoothing on the rock must not
    // have switched the settler's smoothing back on.
    EXPECT_TRUE(movement->DbgPrintPaths);
    EXPECT_FALSE(movement->SmoothPath);
    EXPECT_FALSE(movement->GetStraighten());
}

TEST_F(DebugScriptTest, BlockingUnderAnEntityIsBoundedByTheGrid) {
    const uint32_t rock = Make("D_Rock", 3000, 3000, 0);
    const std::string r = Id(rock);
    // The size is the side length in squares, centred on the entity. Size 3 around square 30
    // therefore covers 29 to 31 in both directions.
    ExpectCases({{"Logic.DEBUG_BlockSquareUnderEntity(" + r + ", 3)", ""},
                 {"Logic.DEBUG_BlockSquareUnderEntity(" + r + ", 0)", "", true},
                 {"Logic.DEBUG_BlockSquareUnderEntity(0, 3)", "", true}});
    EXPECT_NE(Cell(29, 29) & EPath::CellRemovable, 0u);
    EXPECT_NE(Cell(31, 31) & EPath::CellRemovable, 0u);
    // Square 32 is the first column past the block, so this catches a block that is one square too
    // wide.
    EXPECT_EQ(Cell(32, 31) & EPath::CellRemovable, 0u);
    const auto start = std::chrono::steady_clock::now();
    // 2^31 - 1 is the largest signed 32-bit value. Visiting every square of such a block would
    // take about 4.6 * 10^18 steps, so the call can finish in time only if the area is cut to the
    // grid before the loop. The corner square 0, 0 checks that the cut area still reaches the
    // edge.
    Run("Logic.DEBUG_BlockSquareUnderEntity(" + r + ", 2^31 - 1)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(Cell(0, 0) & EPath::CellRemovable, 0u);
}

TEST_F(DebugScriptTest, TheNearbyTestDeletesWhatTheSearchFindsAroundTheEntity) {
    const uint32_t centre = Make("U_Woodcutter", 3000, 3000, 1);
    const uint32_t near = Make("U_Woodcutter", 3500, 3000, 2);
    const uint32_t deer = Make("A_Deer", 3000, 4000, 0);
    const uint32_t far = Make("U_Woodcutter", 6000, 3000, 1);
    const uint32_t ornament = Make("D_Flowers", 3100, 3000, 0);
    // Makes sure the ornament was created, so that a failure at the end means it was deleted and
    // not that it never existed.
    ASSERT_NE(ornament, 0u);
    ExpectCases({{"Logic.DEBUG_TestNearbyEntityIterator(" + Id(centre) + ")", ""},
                 {"Logic.DEBUG_TestNearbyEntityIterator(0)", "", true}});
    // The neighbours at distances 500 and 1000 are gone although they belong to player 2 and
    // player 0, so the owner does not matter. The settler 3000 away is out of reach, the ornament
    // survives at only 100 because of its kind, and the entity in the centre is spared.
    EXPECT_NE(Entity(centre), nullptr);
    EXPECT_EQ(Entity(near), nullptr);
    EXPECT_EQ(Entity(deer), nullptr);
    EXPECT_NE(Entity(far), nullptr);
    EXPECT_NE(Entity(ornament), nullptr);
}

TEST_F(DebugScriptTest, StockReservationsForDebugging) {
    const uint32_t storehouse = Make("B_StoreHouse", 3000, 3000, 1);
    const uint32_t settler = Make("U_Woodcutter", 2000, 2000, 1);
    EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(storehouse));
    ASSERT_NE(stock, nullptr);
    const std::string h = Id(storehouse);
    ExpectCases({{"Logic.DEBUG_GetEntitiesHoldingReservations(" + h + ")", ""},
                 {"Logic.DEBUG_DisplayGoodReservations(" + h + ", true)", ""},
                 {"Logic.DEBUG_DisplayGoodReservations(" + Id(settler) + ", true)", "", true}});
    EXPECT_TRUE(stock->DbgShowReservations);
    // The good's id is looked up through the script, so the test does not depend on its number in
    // the sample data.
    const uint32_t wood = static_cast<uint32_t>(std::stoul(Eval("Goods.G_Wood")));
    // Goods go in before the reservation, so that the 4 reserved units are covered by the 10 in
    // stock.
    stock->AddGood(EGL::CGoodAmount(wood, 10), true, true, true);
    ASSERT_TRUE(stock->AddReservation(static_cast<int32_t>(settler), 1, EGL::CGoodAmount(wood, 4), 0));
    // The same query returned nothing before the reservation, so the settler's id can only come
    // from it.
    EXPECT_EQ(Eval("Logic.DEBUG_GetEntitiesHoldingReservations(" + h + ")"), Id(settler));
}

TEST_F(DebugScriptTest, AddOnFunctionsNeedTheAddOnAndKeepAmountsWithinTheMaximum) {
    const uint32_t mine = Make("R_StoneMine", 3000, 3000, 0);
    const uint32_t cisternType = TypeOf("B_Cistern");
    ASSERT_NE(mine, 0u);
    ASSERT_NE(cisternType, 0u);
    const uint32_t cistern = Make("B_Cistern", 6000, 6000, 1);
    ASSERT_NE(cistern, 0u);
    const std::string m = Id(mine);
    const std::string c = Id(cistern);
    // Without the add-on nothing answers and nothing changes.
    ExpectCases({{"Logic.Extra1_GetVeliraTradeModifier()", ""},
                 {"Logic.Extra1_SetResourceAmount(" + m + ", 5)", ""},
                 {"Logic.Extra1_BreakWell(" + c + ")", ""},
                 {"Logic.Extra1_RepairWell(" + c + ")", ""}});

    // From here on the add-on counts as present. The entity types are filled in before the
    // functions are used on the mine and the cistern.
    EGL::CLogicConstantsEx1* constants = EGL::CreateLogicConstantsEx1();
    constants->StoneMineEntityType = TypeOf("R_StoneMine");
    constants->CisternEntityType = cisternType;
    auto* doodad = EntityAs<EGL::CResourceDoodad>(mine);
    ASSERT_NE(doodad, nullptr);
    // The sample cistern's own well.
    auto* well = Entity(cistern)->GetBehavior<EGL::CWellBehavior>();
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->GetWellGoodType(), static_cast<uint32_t>(std::stoul(Eval("Goods.G_Water"))));
    EGL::CStockBehavior* stock = EGL::GetOutStockBehavior(*Entity(cistern));
    ASSERT_NE(stock, nullptr);
    // A low limit of 30 lets the later request for 500 show the cut to the maximum.
    stock->SetMaxAmount(false, 30);
    ExpectCases({
        {"Logic.Extra1_GetVeliraTradeModifier()", Number(constants->DeredoDadezEvidevar)},
        {"Logic.Extra1_SetResourceAmount(" + m + ", 7)", ""},
        {"Logic.Extra1_SetResourceAmount(" + m + ", -7)", "", true},
    });
    // Still 7 after the call with -7, so a negative amount is rejected without changing the mine.
    EXPECT_EQ(doodad->Amount, 7u);
    Run("Logic.Extra1_SetResourceAmount(" + m + ", 10^9)");
    EXPECT_EQ(doodad->Amount, doodad->GetRefillCapacity());

    // Going from 12 to 5 shows that the amount is set and not added, which would give 17. Asking
    // for 500 stops at 30, and breaking the well empties the stock. The mine has no well to break,
    // and a plain rock has no amount to set.
    ExpectCases({{"Logic.Extra1_SetResourceAmount(" + c + ", 12)", ""},
                 {"Logic.GetAmountOnOutStockByGoodType(" + c + ", Goods.G_Water)", "12"},
                 {"Logic.Extra1_SetResourceAmount(" + c + ", 5)", ""},
                 {"Logic.GetAmountOnOutStockByGoodType(" + c + ", Goods.G_Water)", "5"},
                 {"Logic.Extra1_SetResourceAmount(" + c + ", 500)", ""},
                 {"Logic.GetAmountOnOutStockByGoodType(" + c + ", Goods.G_Water)", "30"},
                 {"Logic.Extra1_BreakWell(" + c + ")", ""},
                 {"Logic.GetAmountOnOutStockByGoodType(" + c + ", Goods.G_Water)", "0"},
                 {"Logic.Extra1_BreakWell(" + m + ")", "", true},
                 {"Logic.Extra1_SetResourceAmount(" + Id(Make("D_Rock", 500, 500, 0)) + ", 5)", "", true}});
    EXPECT_TRUE(well->IsBroken());
    // Repairing only clears the broken state. The water lost on breaking does not come back, so
    // the stock is still 0 afterwards.
    Run("Logic.Extra1_RepairWell(" + c + ")");
    EXPECT_FALSE(well->IsBroken());
    EXPECT_EQ(Eval("Logic.GetAmountOnOutStockByGoodType(" + c + ", Goods.G_Water)"), "0");
}

TEST_F(DebugScriptTest, TheAvalancheMovesTheSettlersItBuriesToTheTarget) {
    // Around the launch point 5000, 5000 stand a settler, a soldier of another player and a deer,
    // each within 200 units, while the last settler is 1500 away.
    const uint32_t settler = Make("U_Woodcutter", 5050, 5050, 1);
    const uint32_t soldier = Make("U_MilitarySword", 4950, 5150, 2);
    const uint32_t deer = Make("A_Deer", 5100, 4950, 0);
    const uint32_t away = Make("U_Woodcutter", 6500, 5000, 1);
    const std::string barrier = "Entities.D_AS_RockBarrier_Full";
    const std::string avalanche = Eval("Logic.OnAvalancheLaunched(" + barrier + ", 5000, 5000, 0, 0, 2000, 2000)");
    // std::stoul throws on empty text, so a missing result has to stop the test here.
    ASSERT_FALSE(avalanche.empty());
    EXPECT_NE(Entity(static_cast<uint32_t>(std::stoul(avalanche))), nullptr);
    // Both units land exactly on the target, whoever owns them. The deer lies just as close but is
    // not moved, so being near is not enough.
    EXPECT_EQ(Entity(settler)->Position, EGL::C2DVector(2000, 2000));
    EXPECT_EQ(Entity(soldier)->Position, EGL::C2DVector(2000, 2000));
    EXPECT_EQ(Entity(deer)->Position, EGL::C2DVector(5100, 4950));
    EXPECT_EQ(Entity(away)->Position, EGL::C2DVector(6500, 5000));
    // Each call has one bad argument: a target y outside the world, a launch x outside it, and
    // entity type 0.
    ExpectCases({{"Logic.OnAvalancheLaunched(" + barrier + ", 7000, 7000, 0, 0, 2000, 20000)", "", true},
                 {"Logic.OnAvalancheLaunched(" + barrier + ", 70000, 7000, 0, 0, 2000, 2000)", "", true},
                 {"Logic.OnAvalancheLaunched(0, 7000, 7000, 0, 0, 2000, 2000)", "", true}});
}

}  // namespace
}  // namespace GGlue::SampleData
