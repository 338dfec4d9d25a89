// The "Logic" functions over the world's size, the terrain and water grids
// and the settlers' task histories and time logs, on a running logic over
// the sample data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "EGameLogic/Settlers/TaskHistory.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/Tasks/TaskTimeLogger.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace GGlue::SampleData {
namespace {

// Calls the script functions as source text and then reads the landscape, the histories and the
// time logs directly to see what the calls changed. Two grids are involved: heights and flags are
// read per hi-res node, while water and terrain types are read per low-res node, which covers four
// by four hi-res nodes. The cases of a list share one world, so a later case may depend on what an
// earlier one wrote.
class TerrainScriptTest : public CScriptFunctionsTest {
protected:
    static std::string Id(uint32_t id) { return std::to_string(id); }
    EGL::CLandscape& Ground() { return *EGL::GetLogicLandscape(); }
    EGL::CTerrainHiRes& HiRes() { return *Ground().GetTerrainHiRes(); }
    EGL::CTerrainLowRes& LowRes() { return *Ground().GetTerrainLowRes(); }
    // The low-res node holding the hi-res node.
    uint32_t WaterHeight(int32_t x, int32_t y) { return LowRes().GetWaterHeight(x / 4, y / 4); }
    // The division drops the remainder: hi-res nodes 28 to 31 all read low-res node 7. It suits
    // positions from 0 up only, since -1 / 4 is also 0.
    uint32_t WaterType(int32_t x, int32_t y) { return LowRes().GetWaterType(x / 4, y / 4); }
    uint32_t TerrainType(int32_t x, int32_t y) { return LowRes().GetTerrainType(x / 4, y / 4); }
    // Taken along x but used for y as well, so the tests rely on a square map. Valid nodes run
    // from 0 to Size() - 1.
    int32_t Size() { return Ground().GetSizeX(); }
};

// The flag does not simply tell readers from writers. The functions marked true all read, but
// GetTerrainNodeType and WaterIsPositionShallow read too and are expected with false, so look up
// the flag of a function instead of deriving it from its kind.
TEST_F(TerrainScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"WorldGetSize", true},
                  {"EntityGetPos", true},
                  {"SetTerrainNodeHeight", false},
                  {"SetTerrainNodeType", false},
                  {"GetTerrainNodeType", false},
                  {"ExchangeTerrainType", false},
                  {"SetTerrainVertexColor", false},
                  {"UpdateBlocking", false},
                  {"WaterSetAbsoluteHeight", false},
                  {"WaterSetRelativeHeight", false},
                  {"WaterSetType", false},
                  {"ExchangeWaterType", false},
                  {"WaterIsPositionShallow", false},
                  {"SaveWaterFlow", false},
                  {"GetNoOfTasksInHistory", true},
                  {"GetTaskHistoryEntry", true},
                  {"GetHistoryTaskTypeName", true},
                  {"GetHistoryTaskFailureName", true},
                  {"GetHistoryFleeReasonName", true},
                  {"GetHistoryIdleReasonName", true},
                  {"GetLoggerTaskTypeName", true},
                  {"GetTaskLogMonthFractionsUsed", true},
                  {"GetWorkerLogCurrentTask", true}});
}

TEST_F(TerrainScriptTest, TerrainNodesChangeInsideTheGridOnly) {
    const EGL::C2DVector world = Ground().GetWorldSize();
    const uint32_t rock = Make("D_Rock", 1234, 2345, 0);
    // Has to come before the cases: with this flag set, the height call on node 20, 20 is expected
    // to return like any other and yet leave the height as it was.
    HiRes().SetFlags(20, 20, 0x2);
    const std::string last = Id(static_cast<uint32_t>(Size() - 1));
    // Borders are tried from both sides: x = -1 and x = Size() are refused, while Size() - 1 is
    // written. GetTerrainNodeType takes a world position, not a node; 1000, 1000 lies in the same
    // low-res node as hi-res node 9, 9, so it reads the 3 set just before.
    ExpectCases({
        {"Logic.WorldGetSize()", Number(world.X) + "," + Number(world.Y)},
        {"Logic.EntityGetPos(" + Id(rock) + ")",
         "1234,2345," + Number(Ground().GetHiResHeightAt(EGL::C2DVector(1234, 2345)))},
        {"Logic.EntityGetPos(0)", "0,0,0", true},
        {"Logic.SetTerrainNodeHeight(10, 12, 2345)", ""},
        {"Logic.SetTerrainNodeHeight(20, 20, 2345)", ""},
        {"Logic.SetTerrainNodeHeight(-2, 0, 2000)", "", true},
        {"Logic.SetTerrainNodeHeight(-1, 0, 2000)", "", true},
        {"Logic.SetTerrainNodeHeight(" + Id(static_cast<uint32_t>(Size())) + ", 0, 2000)", "", true},
        {"Logic.SetTerrainNodeHeight(" + last + ", " + last + ", 1500)", ""},
        {"Logic.SetTerrainNodeHeight(10, 12, 70000)", "", true},
        {"Logic.SetTerrainNodeType(9, 9, 3)", ""},
        {"Logic.SetTerrainNodeType(-5, 9, 3)", "", true},
        {"Logic.SetTerrainNodeType(9, 9, -3)", "", true},
        {"Logic.GetTerrainNodeType(1000, 1000)", "3"},
        {"Logic.GetTerrainNodeType(-1000, 1000)", "", true},
        {"Logic.GetTerrainNodeType(100000, 1000)", "", true},
        {"Logic.SetTerrainVertexColor(5, 6, 30, 60, 90)", ""},
        {"Logic.SetTerrainVertexColor(-2, 6, 30, 60, 90)", "", true},
        {"Logic.SetTerrainVertexColor(5, 1e9, 30, 60, 90)", "", true},
        {"Logic.UpdateBlocking(10, 10, 2, 2)", ""},
        {"Logic.UpdateBlocking(10, 10, 2)", "", true},
    });
    // Still the value of the first call: the later one with 70000 was refused and must not have
    // written a shortened number.
    EXPECT_EQ(HiRes().GetHeight(10, 12), 2345);
    EXPECT_NE(HiRes().GetHeight(20, 20), 2345);
    EXPECT_EQ(HiRes().GetHeight(Size() - 1, Size() - 1), 1500);
    EXPECT_EQ(TerrainType(9, 9), 3u);
    // The three colour arguments are stored in reverse order, so 30, 60, 90 is found as 90, 60,
    // 30. The fourth byte was not passed in; it is expected to be 60 for this colour.
    const EGL::CTerrainVertexColors::SCell& colour = Ground().GetVertexColors()->GetTerrainColorCell(5, 6);
    EXPECT_EQ(colour.Bytes[0], 90);
    EXPECT_EQ(colour.Bytes[1], 60);
    EXPECT_EQ(colour.Bytes[2], 30);
    EXPECT_EQ(colour.Bytes[3], 60);
}

TEST_F(TerrainScriptTest, RectanglesAreNormalisedAndCutAtTheGrid) {
    const std::string last = Id(static_cast<uint32_t>(Size() - 1));
    // The higher corner is given first and must be swapped with the lower one. Both corners belong
    // to the rectangle: node 8, 8 changes, while 12, 12, in the next low-res node, does not.
    Run("Logic.ExchangeTerrainType(8, 8, 0, 0, 0, 5)");
    EXPECT_EQ(TerrainType(0, 0), 5u);
    EXPECT_EQ(TerrainType(8, 8), 5u);
    EXPECT_NE(TerrainType(12, 12), 5u);
    const uint32_t before = TerrainType(12, 12);
    // This rectangle does reach 12, 12, but only nodes holding the old type 5 become 6. The type
    // there is not 5, so it has to stay as noted in before.
    Run("Logic.ExchangeTerrainType(0, 0, 12, 12, 5, 6)");
    EXPECT_EQ(TerrainType(4, 4), 6u);
    EXPECT_EQ(TerrainType(12, 12), before);

    // The ground height that the relative water height below is added to.
    HiRes().SetHeight(40, 40, 3000);
    // The order matters for the water types: the exchange over the whole grid has to follow the
    // type set at 30, 30 to act on it. A position outside the map and 0/0, which is not a number,
    // both count as shallow.
    ExpectCases({
        {"Logic.WaterSetAbsoluteHeight(10, 10, 2, 2, 20000)", ""},
        {"Logic.WaterSetAbsoluteHeight(20, 20, 24, 24, -5)", ""},
        {"Logic.WaterSetAbsoluteHeight(90, 90, 500, 500, 777)", ""},
        {"Logic.WaterSetRelativeHeight(40, 40, 40, 40, 250)", ""},
        {"Logic.WaterSetRelativeHeight(44, 44, 44, 44, -20000)", ""},
        {"Logic.WaterSetType(30, 30, 31, 31, 20)", ""},
        {"Logic.WaterSetType(30, 30, 31, 31, -1)", "", true},
        {"Logic.ExchangeWaterType(0, 0, " + last + ", " + last + ", 15, 4)", ""},
        {"Logic.ExchangeWaterType(0, 0, 3, 3, 0, 9)", ""},
        {"Logic.WaterSetType(1, 2, 3)", "", true},
        {"Logic.WaterIsPositionShallow(-100, 0)", "true"},
        {"Logic.WaterIsPositionShallow(0/0, 0)", "true", true},
    });
    // 20000 is cut to the upper limit of 10000, and again both corners are filled although the
    // higher one came first.
    EXPECT_EQ(WaterHeight(2, 2), 10000u);
    EXPECT_EQ(WaterHeight(10, 10), 10000u);
    // The absolute height of -5 ends at 0 instead of wrapping to a huge unsigned number; the
    // relative -20000 at node 44, 44 does the same.
    EXPECT_EQ(WaterHeight(20, 20), 0u);
    // The rectangle up to 500, 500 passes the border; it is cut there, not refused, and still
    // fills the last node.
    EXPECT_EQ(WaterHeight(Size() - 1, Size() - 1), 777u);
    // 3000 of ground plus 250.
    EXPECT_EQ(WaterHeight(40, 40), 3250u);
    EXPECT_EQ(WaterHeight(44, 44), 0u);
    // Two steps lead to 4: the type 20 was held at 15, and the later exchange turned 15 into 4.
    EXPECT_EQ(WaterType(30, 30), 4u);
    EXPECT_EQ(WaterType(0, 0), 9u);
    // The answer at this position depends on the sample map, so the script is compared with the
    // landscape's own answer, not with a fixed value.
    EXPECT_EQ(Eval("Logic.WaterIsPositionShallow(5000, 5000)"),
              Ground().IsPassableShallowWaterAt(EGL::C2DVector(5000, 5000)) ? "true" : "false");
}

TEST_F(TerrainScriptTest, WaterFlowIsNeverWrittenOutsideTheMapFolder) {
    const Tw::Testing::CTempFolder temp;
    // Created beforehand and left empty, so that a write could not fail merely for want of a
    // folder and a written file would show up.
    const std::filesystem::path outside = std::filesystem::path(temp.Path()) / "waterflow-outside";
    std::filesystem::create_directories(outside);
    // An absolute path, a path that climbs out of its folder and no path at all.
    Run("Logic.SaveWaterFlow('" + outside.string() + "') Logic.SaveWaterFlow('../../x') Logic.SaveWaterFlow()");
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::filesystem::remove_all(outside);
}

TEST_F(TerrainScriptTest, TaskHistoriesAndTimeLogs) {
    const uint32_t woodcutter = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t rock = Make("D_Rock", 3000, 3000, 0);
    const uint32_t building = Make("B_TradePost", 5000, 5000, 1);
    EGL::CTaskHistory* history = Entity(woodcutter)->GetTaskHistory();
    ASSERT_NE(history, nullptr);
    // The five values differ, so a mix-up of fields would show. The script returns them as
    // 5,7,6,8,2: the destination type comes before the good type. The two ones after them belong
    // to fields not set here.
    EGL::STaskHistoryEntry entry;
    entry.TaskType = 5;
    entry.GoodType = 6;
    entry.DestinationEntityType = 7;
    entry.Amount = 8;
    entry.Failure = 2;
    history->AddEntry(entry, true);
    const std::string w = Id(woodcutter);
    const Tw::CIDManager* taskTypes = Tw::GetIDManagerByKey(0xA7159DFDu);
    ASSERT_NE(taskTypes, nullptr);
    // Five entries means indices 0 to 4. The entry added above is at index 0, index 1 shows an
    // unused entry (1,0,0,0,1,1,1), and index 5 gives zeros. The name functions answer numbers
    // without a name, such as 0, -1 or 100000, with an empty string.
    ExpectCases({
        {"Logic.GetNoOfTasksInHistory()", "5"},
        {"Logic.GetTaskHistoryEntry(" + w + ", 0)", "5,7,6,8,2,1,1"},
        {"Logic.GetTaskHistoryEntry(" + w + ", 1)", "1,0,0,0,1,1,1"},
        {"Logic.GetTaskHistoryEntry(" + w + ", 5)", "0,0,0,0,0,0,0", true},
        {"Logic.GetTaskHistoryEntry(" + Id(rock) + ", 0)", "0,0,0,0,0,0,0"},
        {"Logic.GetHistoryTaskTypeName(5)", "'" + std::string(taskTypes->GetName(5).c_str()) + "'"},
        {"Logic.GetHistoryTaskTypeName(0)", "''"},
        {"Logic.GetHistoryTaskTypeName(100000)", "''"},
        {"Logic.GetHistoryTaskFailureName(2)",
         "'" + std::string(Tw::GetIDManagerByKey(0xFBDD050Du)->GetName(2).c_str()) + "'"},
        {"Logic.GetHistoryFleeReasonName(-1)", "''"},
        {"Logic.GetHistoryIdleReasonName(1)",
         "'" + std::string(Tw::GetIDManagerByKey(0x603B81CDu)->GetName(1).c_str()) + "'"},
        {"Logic.GetLoggerTaskTypeName(1)",
         "'" + std::string(Tw::GetIDManagerByKey(0x5D3FBE55u)->GetName(1).c_str()) + "'"},
        {"Logic.GetWorkerLogCurrentTask(" + w + ")", "0"},
        {"Logic.GetWorkerLogCurrentTask(" + Id(rock) + ")", "", true},
        // No time logged yet.
        {"Logic.GetTaskLogMonthFractionsUsed(" + Id(building) + ")", ""},
        {"Logic.GetTaskLogMonthFractionsUsed(" + w + ")", "", true},
    });
    // A deleted settler's entry is the empty one.
    Run("Logic.DestroyEntity(" + w + ")");
    // Not the zeros that the rock got: this is the same content as an unused entry, and nothing of
    // the 5,7,6,8,2 read before is left.
    ExpectCases({{"Logic.GetTaskHistoryEntry(" + w + ", 0)", "1,0,0,0,1,1,1", true}});
}

TEST_F(TerrainScriptTest, MonthFractionsSumTheWorkplacesLogs) {
    const uint32_t building = Make("B_TradePost", 5000, 5000, 1);
    const uint32_t first = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t second = Make("U_Woodcutter", 2200, 2000, 1);
    // The building's fractions are gathered from the workers attached to it as their workplace, so
    // both have to be attached before the script asks.
    for (uint32_t worker : {first, second}) {
        Entity(worker)->AttachEntity(EGL::ATTACHMENT_WORKER_WORKPLACE, building, 0, 0);
    }
    // Ten turns of type 2 in the first, thirty of type 3 in the second, in
    // the month that becomes the previous one.
    auto* one = Entity(first)->GetBehavior<EGL::CTaskTimeLogger>();
    auto* two = Entity(second)->GetBehavior<EGL::CTaskTimeLogger>();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->StartLogging(2, 0);
    two->StartLogging(3, 0);
    one->OnEverySecond(10, 1000);
    two->OnEverySecond(30, 1000);
    // With this second round the month is over, and the time logged so far is found under
    // GetMonthLog(1).
    one->OnEverySecond(1000, 1000);
    two->OnEverySecond(1000, 1000);
    const std::string fractions = Eval("Logic.GetTaskLogMonthFractionsUsed(" + Id(building) + ")");
    const auto& log = one->GetMonthLog(1);
    // Also keeps the total below from being zero.
    ASSERT_GT(log[2], 0u);
    // Each worker logged a single type, so two slots make up the whole sum. The total is a double
    // so that the divisions keep their fractions; logs of 10 and 30 would give 0.25 and 0.75.
    const double total = log[2] + two->GetMonthLog(1)[3];
    std::string expected;
    // The script returns a flat list of sixteen pairs, type number and share, in which types
    // without logged time appear with a share of 0.
    for (int i = 0; i < 16; ++i) {
        const double part = i == 2 ? log[2] / total : i == 3 ? two->GetMonthLog(1)[3] / total : 0.0;
        expected += (i > 0 ? "," : "") + std::to_string(i) + "," + Number(part);
    }
    EXPECT_EQ(fractions, expected);
    EXPECT_EQ(Eval("Logic.GetTaskLogMonthFractionsUsed(" + Id(building) + ", true)"), "");
    // The turn of the month does not end the task: the second worker is still in type 3.
    EXPECT_EQ(Eval("Logic.GetWorkerLogCurrentTask(" + Id(second) + ")"), "3");
}

}  // namespace
}  // namespace GGlue::SampleData
