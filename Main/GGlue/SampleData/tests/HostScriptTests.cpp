// The script host's "Logic" functions on a running logic over the sample
// data: climate and calendar, sectors and square blocking, notes, the
// script-command permission and the trade posts.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Script/Lua/LuaState.h"

namespace GGlue::SampleData {
namespace {

class HostScriptTest : public CScriptFunctionsTest {
protected:
    EGL::CLandscape& Ground() { return *EGL::GetLogicLandscape(); }
    uint32_t Cell(int32_t x, int32_t y) { return Ground().GetGrid().GetCell(x, y); }
    std::string Sector(int32_t player, int32_t type, float x, float y, int32_t size) {
        return Number(Ground().GetSectorID(player, type, EGL::C2DVector(x, y), size));
    }
};

TEST_F(HostScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"SetClimateZone", false},
                  {"PreInitClimateZone", false},
                  {"GetClimateZone", true},
                  {"SetMonthOffset", false},
                  {"GetCurrentMonth", true},
                  {"GetCurrentTemperature", true},
                  {"GetPlayerSectorAtPosition", true},
                  {"GetPlayerSectorID", true},
                  {"DEBUG_GetSectorAtPosition", true},
                  {"DEBUG_BlockSquareAtPosition", false},
                  {"DEBUG_UnblockSquareAtPosition", false},
                  {"DEBUG_SetPlayerIDSquareAtPosition", false},
                  {"DoesRoadConnectionExist", true},
                  {"SetRectangleAreaDefinitionCacheSize", true},
                  {"DEBUG_AddNote", true},
                  {"AllowSendScript", false},
                  {"TradePost_GetNrOfTradeSlots", true},
                  {"TradePost_GetTradeDefinition", true},
                  {"TradePost_GetPlayerSpecificTradeDefinition", true},
                  {"TradePost_SetTradeDefinition", false},
                  {"TradePost_GetActiveTradeSlot", true},
                  {"TradePost_SetActiveTradeSlot", false},
                  {"TradePost_SetTradePartnerGenerateGoodsFlag", false},
                  {"TradePost_SetTradePartnerPlayerID", false},
                  {"TradePost_SetActiveFlag", false},
                  {"TradePost_GetActiveFlag", true}});
}

TEST_F(HostScriptTest, ClimateAndCalendar) {
    const EGL::CSeasonsHandler* seasons = Logic().GetSeasonsHandler();
    ASSERT_NE(seasons, nullptr);
    ExpectCases({
        {"Logic.GetClimateZone()", "0"},
        {"Logic.SetClimateZone(Logic.GetClimateZone())", "", true},
        {"Logic.SetClimateZone(99)", "", true},
        {"Logic.SetClimateZone('Asia')", "", true},
        {"Logic.SetClimateZone(ClimateZones.Nordic)", ""},
        {"Logic.GetClimateZone()", "3"},
        {"Logic.SetMonthOffset(3)", ""},
        {"Logic.GetCurrentMonth()", "3"},
        {"Logic.SetMonthOffset(13)", "", true},
        {"Logic.SetMonthOffset(0)", "", true},
        {"Logic.GetCurrentMonth()", "3"},
    });
    EXPECT_EQ(Eval("Logic.GetCurrentTemperature()"), Number(seasons->GetTemperature()));
    // A map without a zone of its own starts in the first zone.
    Run("Logic.PreInitClimateZone()");
    EXPECT_EQ(Eval("Logic.GetClimateZone()"), "1");
}

TEST_F(HostScriptTest, SectorsAnswerForPositionsInTheWorldAndSizeClassesOneToFour) {
    ASSERT_NE(Sector(1, 3, 550, 550, 1), "0");
    ExpectCases({
        {"Logic.GetPlayerSectorAtPosition(1, 550, 550)", Sector(1, 3, 550, 550, 1)},
        {"Logic.GetPlayerSectorAtPosition(1, 550, 550, 2)", Sector(1, 3, 550, 550, 2)},
        {"Logic.GetPlayerSectorAtPosition(1, 550, 550, 7)", Sector(1, 3, 550, 550, 1)},
        {"Logic.GetPlayerSectorAtPosition(1, 550, 550, nil)", Sector(1, 3, 550, 550, 1)},
        {"Logic.GetPlayerSectorAtPosition(1, -1, 550)", "0", true},
        {"Logic.GetPlayerSectorAtPosition(1, 9600, 550)", "0", true},
        {"Logic.GetPlayerSectorAtPosition(1, 0/0, 550)", "0", true},
        {"Logic.GetPlayerSectorAtPosition(9, 550, 550)", "0", true},
        {"Logic.GetPlayerSectorAtPosition('1', 550, 550)", Sector(1, 3, 550, 550, 1)},
        {"Logic.GetPlayerSectorID(2, 1, 550, 550)", Sector(2, 1, 550, 550, 1)},
        {"Logic.GetPlayerSectorID(2, 9, 550, 550, 3)", Sector(2, 0, 550, 550, 3)},
        {"Logic.GetPlayerSectorID(2, 1, 550, 1e9)", "0", true},
        {"Logic.DEBUG_GetSectorAtPosition(550, 550)",
         Number(Ground().GetSectorAtPositionForSize(EGL::C2DVector(550, 550), 1))},
        {"Logic.DEBUG_GetSectorAtPosition(550, 550, 4)",
         Number(Ground().GetSectorAtPositionForSize(EGL::C2DVector(550, 550), 4))},
        {"Logic.DEBUG_GetSectorAtPosition()", "0", true},
    });
}

TEST_F(HostScriptTest, SquareBlockingAndOwnersStayOnTheGrid) {
    ExpectCases({
        {"Logic.DEBUG_BlockSquareAtPosition(1000, 1000, 3)", ""},
        {"Logic.DEBUG_BlockSquareAtPosition(1000, 1000, 0)", "", true},
        {"Logic.DEBUG_BlockSquareAtPosition(1000, 1000, -5)", "", true},
        {"Logic.DEBUG_BlockSquareAtPosition(-100, 1000, 3)", "", true},
        {"Logic.DEBUG_SetPlayerIDSquareAtPosition(2000, 2000, 1, 3)", ""},
        {"Logic.DEBUG_SetPlayerIDSquareAtPosition(2000, 2000, 1, 9)", "", true},
    });
    for (int32_t x = 9; x <= 11; ++x) {
        for (int32_t y = 9; y <= 11; ++y) EXPECT_NE(Cell(x, y) & EPath::CellRemovable, 0u) << x << "," << y;
    }
    EXPECT_EQ(Cell(12, 10) & EPath::CellRemovable, 0u);
    EXPECT_EQ(Cell(20, 20) & EPath::CellOwnerMask, 3u);
    Run("Logic.DEBUG_UnblockSquareAtPosition(1000, 1000, 3)");
    EXPECT_EQ(Cell(10, 10) & EPath::CellRemovable, 0u);

    // A huge square covers the grid once, at the cost of the grid.
    const auto start = std::chrono::steady_clock::now();
    Run("Logic.DEBUG_BlockSquareAtPosition(50, 50, 2^31 - 1)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(Cell(0, 0) & EPath::CellRemovable, 0u);
    EXPECT_NE(Cell(95, 95) & EPath::CellRemovable, 0u);
}

TEST_F(HostScriptTest, NotesGoToTheGuiTableAndTheScriptPermissionFollowsItsFlag) {
    Run("GUI = {AddNote = function(text) Note = text end}");
    ExpectCases({
        {"Logic.DEBUG_AddNote('look here')", ""},
        {"Note", "'look here'"},
        {"Logic.DEBUG_AddNote()", "", true},
        {"Note", "'look here'"},
    });
    Run("Logic.AllowSendScript(true)");
    EXPECT_TRUE(Logic().AreScriptCommandsAllowed());
    Run("Logic.AllowSendScript(false)");
    EXPECT_FALSE(Logic().AreScriptCommandsAllowed());
    Run("Logic.AllowSendScript(1)");
    EXPECT_TRUE(Logic().AreScriptCommandsAllowed());
}

// The script layer over a stand-in trade post (on a bakery, which has no
// trade post of its own).
TEST_F(HostScriptTest, TradePostSlotsAreCheckedAndTheActiveSlotMustBeSet) {
    const uint32_t postId = Make("B_Bakery", 3000, 3000);
    const uint32_t woodcutter = Make("B_Woodcutter", 5000, 5000);
    ASSERT_NE(postId, 0u);
    auto* post = new CFakeTradePost();
    Entity(postId)->AddBehavior(post);
    const std::string p = std::to_string(postId);
    const std::string w = std::to_string(woodcutter);
    ExpectCases({
        {"Logic.TradePost_GetNrOfTradeSlots(" + p + ")", "4"},
        {"Logic.TradePost_GetNrOfTradeSlots(" + w + ")", "0", true},
        {"Logic.TradePost_GetNrOfTradeSlots(0)", "0", true},
        {"Logic.TradePost_SetTradeDefinition(" + p + ", 0, Goods.G_Wood, 6, Goods.G_Stone, 3)", "true"},
        {"Logic.TradePost_SetTradeDefinition(" + p + ", 0, Goods.G_Wood, 6, Goods.G_Wood, 3)", "false", true},
        {"Logic.TradePost_SetTradeDefinition(" + p + ", 4, Goods.G_Wood, 6, Goods.G_Stone, 3)", "false", true},
        {"Logic.TradePost_SetTradeDefinition(" + p + ", 1, Goods.G_Wood, 0, Goods.G_Stone, 3)", "false", true},
        {"Logic.TradePost_SetTradeDefinition(" + p + ", 1, 0, 6, Goods.G_Stone, 3)", "false", true},
        {"Logic.TradePost_SetTradeDefinition(" + w + ", 1, Goods.G_Wood, 6, Goods.G_Stone, 3)", "false", true},
        {"Logic.TradePost_GetTradeDefinition(" + p + ", 0)", "{2,6,3,3}"},
        {"Logic.TradePost_GetTradeDefinition(" + p + ", 1)", ""},
        {"Logic.TradePost_GetTradeDefinition(" + p + ", -1)", "", true},
        {"Logic.TradePost_GetPlayerSpecificTradeDefinition(" + p + ", 0, 2)", "{2,3,3,3}"},
        {"Logic.TradePost_GetPlayerSpecificTradeDefinition(" + p + ", 0, 1)", "{2,6,3,3}"},
        {"Logic.TradePost_GetPlayerSpecificTradeDefinition(" + p + ", 0, 12)", "", true},
        {"Logic.TradePost_SetActiveTradeSlot(" + p + ", 2)", ""},
        {"Logic.TradePost_GetActiveTradeSlot(" + p + ")", "-1"},
        {"Logic.TradePost_SetActiveTradeSlot(" + p + ", 0)", ""},
        {"Logic.TradePost_GetActiveTradeSlot(" + p + ")", "0"},
        {"Logic.TradePost_SetActiveTradeSlot(" + p + ", 7)", "", true},
        {"Logic.TradePost_GetActiveTradeSlot(" + p + ")", "0"},
        {"Logic.TradePost_GetActiveTradeSlot(" + w + ")", "-1", true},
        {"Logic.TradePost_SetActiveFlag(" + p + ", true)", ""},
        {"Logic.TradePost_GetActiveFlag(" + p + ")", "true"},
        {"Logic.TradePost_GetActiveFlag(" + w + ")", "false", true},
        {"Logic.TradePost_SetTradePartnerPlayerID(" + p + ", 3)", ""},
        {"Logic.TradePost_SetTradePartnerPlayerID(" + p + ", 10)", "", true},
        {"Logic.TradePost_SetTradePartnerGenerateGoodsFlag(" + p + ", true)", ""},
    });
    EXPECT_EQ(post->Slots[0].GivenGood, 2u);
    EXPECT_FALSE(post->Set[1]);
    EXPECT_EQ(post->Active, 0);
    EXPECT_EQ(post->Partner, 3);
    EXPECT_TRUE(post->Generate);
    // By its script name as well.
    Entity(postId)->SetName("Post");
    EXPECT_EQ(Eval("Logic.TradePost_GetNrOfTradeSlots('Post')"), "4");
}

TEST_F(HostScriptTest, TradePostTurnsTellTheScriptWhatBecameOfTheTrade) {
    const uint32_t postId = Make("B_Bakery", 3000, 3000, 2);
    ASSERT_NE(postId, 0u);
    auto* post = new CFakeTradePost();
    Entity(postId)->AddBehavior(post);
    post->Partner = 4;
    Run("Told = '' "
        "function GameCallback_Feedback_TradeExecuted(...) Told = Told .. 'made:' .. table.concat({...}, ',') .. ' ' "
        "end "
        "function GameCallback_Feedback_TradeNotExecuted(...) Told = Told .. 'not:' .. table.concat({...}, ',') "
        ".. ' ' end");
    for (int32_t code : {0, 3, 5}) {
        post->CheckCode = code;
        EXPECT_EQ(EGL::RunTradePostTurn(*post), code);
    }
    Logic().FlushScriptCalls();
    const std::string id = std::to_string(postId);
    EXPECT_EQ(Eval("Told"), "'made:2," + id + ",0,0,0,0,0,0 not:2," + id + ",3,4,0,0,0,0 '");
    EXPECT_EQ(post->Executed, 1);
}

// A script calling a function badly in a loop leaves a few lines in the
// log, not one a call; a new logic reports afresh.
TEST_F(HostScriptTest, BadCallsAreReportedAFewTimesPerFunctionAndLogic) {
    const auto lines = [](const std::string& log, const std::string& text) {
        size_t count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    };
    TakeLog();
    Run("for i = 1, 1000 do Logic.GetEntityType(0) Logic.GetEntityHealth(-i) end");
    std::string log = TakeLog();
    EXPECT_EQ(lines(log, "Logic.GetEntityType: no entity 0"), 16u);
    EXPECT_EQ(lines(log, "Logic.GetEntityType: further bad calls are not reported"), 1u);
    EXPECT_EQ(lines(log, "Logic.GetEntityHealth:"), 17u);
    Reload();
    Run("Logic.GetEntityType(0)");
    EXPECT_EQ(lines(TakeLog(), "Logic.GetEntityType: no entity 0"), 1u);
}

// Every function of the table takes any arguments: it answers (with its
// failure value) and raises no script error, and the logic still runs.
TEST_F(HostScriptTest, EveryLogicFunctionAnswersHostileArgumentsWithoutAnError) {
    Make("U_Woodcutter", 2000, 2000, 1);
    Make("B_StoreHouse", 4000, 4000, 1);
    const std::string woodcutter = std::to_string(Make("B_Woodcutter", 6000, 6000, 1));
    Run("Names = {} for name, f in pairs(Logic) do if type(f) == 'function' then Names[#Names + 1] = name end end "
        "table.sort(Names)");
    const std::vector<std::string> argumentLists = {
        "",
        "nil, nil, nil, nil, nil, nil, nil",
        "{}, {}, {}",
        "'', 'Hut', '../../x', '/tmp/x'",
        "0/0, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0",
        "1/0, -1/0, 1/0, -1/0, 1/0, -1/0, 1/0",
        "-2^31, 2^31, 2^53, -1e300, 1e300, -1, 9",
        "65537, 1, 2, 3, 4, 5, 6, 7",
        "true, false, true, false, true, false",
        woodcutter + ", " + woodcutter + ", 1, 2, 3, 4, 5",
        woodcutter + ", -1, 1e300, 0/0, '', {}, nil, 9",
    };
    const int count = std::stoi(Eval("#Names"));
    ASSERT_GT(count, 150);
    lua_State* L = Lua()->GetLua();
    for (int i = 1; i <= count; ++i) {
        const std::string name = Eval("Names[" + std::to_string(i) + "]");
        for (const std::string& arguments : argumentLists) {
            const int top = lua_gettop(L);
            const std::string call = "Logic[Names[" + std::to_string(i) + "]](" + arguments + ")";
            const std::string results = Eval(call);
            EXPECT_EQ(results.rfind("error:", 0), std::string::npos) << name << "(" << arguments << "): " << results;
            EXPECT_EQ(lua_gettop(L), top) << name;
        }
    }
    Turns(2);
    EXPECT_EQ(Eval("Logic.GetEntityTypeName(Entities.D_Rock)"), "'D_Rock'");
}

}  // namespace
}  // namespace GGlue::SampleData
