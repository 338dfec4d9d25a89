// The "Logic" functions over settlers, knights and the players' monthly
// statistics, on a running logic over the sample data.  No knight behavior
// of the logic answers the knights' query events yet: stubs answer them
// from a table.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Players/GameStatistics.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Settlers/CivilUnitBehavior.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestFakes.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Settlers are made in the sample world and driven through Lua; where a function asks a settler by
// event, a recorder added as a further behavior supplies the answer or notes what arrived.
class SettlerScriptTest : public CScriptFunctionsTest {
protected:
    void TearDown() override {
        // Runs after every test, also after one that a failed ASSERT cut short, so the add-on
        // constants that the geologist test creates don't reach the next test.
        EGL::DestroyLogicConstantsEx1();
        CScriptFunctionsTest::TearDown();
    }
    static std::string Id(uint32_t id) { return std::to_string(id); }
    // A knight of the player whose behaviors answer the table's queries.
    uint32_t Knight(float x, int32_t sortKey, std::map<uint32_t, int32_t> answers) {
        const uint32_t id = Make("H_Knight_Chivalry", x, 2000, 1);
        // Each knight's stub is built with the same nine event ids, whichever of them its table
        // answers. Two knights therefore differ only in position, sort key and answers.
        auto* stub = new CEventRecorder({0x17002, 0x15015, 0x15020, 0x1900C, 0x1500B, 0x15002, 0x15008, 0x15009,
                                         0x1500A});
        stub->Answers = std::move(answers);
        // Set after the table is moved in, so the sortKey argument wins over an entry for 0x15015
        // in the table.
        stub->Answers[0x15015] = sortKey;
        Entity(id)->AddBehavior(stub);
        m_Stubs[id] = stub;
        return id;
    }
    std::map<uint32_t, CEventRecorder*> m_Stubs;
};

TEST_F(SettlerScriptTest, FunctionsAreRegisteredInTheirStates) {
    // True expects the function in both states; false expects it in the global state and fails if
    // the local one has it too. Names are looked up letter for letter, so the spelling here must
    // be that of the registration.
    ExpectStates({{"IsSettler", true},          {"IsLeader", true},
                  {"IsWorker", true},           {"IsKnight", true},
                  {"IsEntertainer", true},      {"IsSpouse", true},
                  {"GetNumberOfSettlers", true}, {"GetNumberOfSpouses", true},
                  {"GetCurrentTaskList", true}, {"GetSettlersWorkBuilding", true},
                  {"GetMerchantBuildingId", true}, {"GetEntityDamage", true},
                  {"GetSizeOfSettlerGoodStack", true},
                  {"GetGoodTypeAndAmountOfSettlerGoodStackByIndex", true},
                  {"Geologist_GetTargetStateAndCost", true},
                  {"TorchBuilding", false},     {"SetOnScreenInformation", true},
                  {"SetModelAndAnimSet", false}, {"SetSpeedFactor", false},
                  {"ChangeSettlerPlayerID", false}, {"DEBUG_SetSettlerPosition", false},
                  {"MoveSettler", false},       {"CheckSettlerPlacement", false},
                  {"DEBUG_CreateSpouseForWorker", false}, {"DEBUG_GetNearbySettlers", true},
                  {"GetKnights", true},         {"KnightIsAbilitySupported", true},
                  {"KnightGetAbiltityChargeSeconds", true}, {"KnightGetAbilityRechargeTime", true},
                  {"KnightSetAbilityChargeSeconds", true}, {"KnightPlunderIsPossible", true},
                  {"KnightConvertIsPossible", true}, {"KnightTributeIsPossible", true},
                  {"KnightGetCurrentResurrectionTime", true}, {"KnightGetResurrectionProgress", true},
                  {"KnightGetTotalResurrectionTime", true}, {"GetFirstMonthInLog", true},
                  {"GetSizeOfMonthlyLog", true}, {"GetWorkerStatsTotal", true},
                  {"GetTaxTotal", true},        {"GetCollectTotal", true},
                  {"GetTradeIncomeTotal", true}, {"GetWorkerStatsByMonth", true},
                  {"GetTaxesByMonth", true},    {"GetCollectByMonth", true},
                  {"GetTradeIncomeByMonth", true}, {"GetCathedralID", true}});
}

// Two rules run through the cases: an existing entity of the wrong kind gives a quiet "no", while
// id 0 or an unknown player gives the same "no" with a report in the log. The form of the answer
// belongs to each function: IsSettler, IsLeader and IsWorker give 1 or 0, the others true or
// false.
TEST_F(SettlerScriptTest, KindsOfSettlersAnswerNumbersOrBooleans) {
    const uint32_t worker = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t leader = Make("U_MilitaryLeader", 2500, 2000, 1);
    const uint32_t bakery = Make("B_Bakery", 4000, 4000, 1);
    const uint32_t spouse = Make("U_Spouse", 3000, 2000, 1);
    const uint32_t married = Make("U_Spouse", 3200, 2000, 1);
    // This attachment alone makes the two spouses differ: IsSpouse gives "true,false" for the
    // attached one and "false,true" for the other. GetNumberOfSpouses(1) then counts one of them,
    // although two entities of the type exist.
    Entity(married)->AttachEntity(EGL::ATTACHMENT_SPOUSE_WORKER, worker, 0, 0);
    auto* entertainer = new CFakeEntertainer;
    // The behavior decides, not the entity type: with it the woodcutter counts as an entertainer,
    // and it still answers IsWorker with 1.
    Entity(worker)->AddBehavior(entertainer);
    // Taken before the cases, as the expected text of GetNumberOfSettlers(0): a type of 0 must
    // count the same as no type at all. The total of 3 is the woodcutter and the two spouses.
    const std::string settlers = Eval("Logic.GetNumberOfSettlers()");
    ExpectCases({
        {"Logic.IsSettler(" + Id(worker) + ")", "1"},
        {"Logic.IsSettler(" + Id(bakery) + ")", "0"},
        {"Logic.IsSettler(0)", "0", true},
        {"Logic.IsLeader(" + Id(leader) + ")", "1"},
        {"Logic.IsLeader(" + Id(worker) + ")", "0"},
        {"Logic.IsWorker(" + Id(worker) + ")", "1"},
        {"Logic.IsWorker(" + Id(bakery) + ")", "0"},
        {"Logic.IsEntertainer(" + Id(worker) + ")", "true"},
        {"Logic.IsEntertainer(" + Id(spouse) + ")", "false"},
        {"Logic.IsSpouse(" + Id(spouse) + ")", "false,true"},
        {"Logic.IsSpouse(" + Id(married) + ")", "true,false"},
        {"Logic.IsSpouse(" + Id(worker) + ")", "false,false"},
        {"Logic.IsSpouse(0)", "false,false", true},
        {"Logic.GetNumberOfSettlers(" + Id(TypeOf("U_Spouse")) + ")", "2"},
        {"Logic.GetNumberOfSettlers(0)", settlers},
        {"Logic.GetNumberOfSpouses(1)", "1"},
        {"Logic.GetNumberOfSpouses(9)", "0", true},
        {"Logic.IsKnight(" + Id(worker) + ")", "false"},
    });
    // The leader is a settler of a class of its own.
    EXPECT_EQ(settlers, "3");
}

TEST_F(SettlerScriptTest, WhatASettlerCarriesAndDoes) {
    // The geologist carries goods as a worker does.
    const uint32_t worker = Make("U_Geologist", 2000, 2000, 1);
    // The lines below dereference the entity, so the test has to stop here if it could not be
    // made.
    ASSERT_NE(Entity(worker), nullptr);
    const uint32_t bakery = Make("B_Bakery", 4000, 4000, 1);
    auto* civil = EGL::FindBehaviorInterface<EGL::CCivilUnitBehavior>(*Entity(worker));
    ASSERT_NE(civil, nullptr);
    // The two hands get different sizes to tell them apart: without a second argument the stack
    // functions read Hands[0], with false they read Hands[1]. Indices count from 0, so index 1 of
    // the first hand is "5,6", and 2 and -1 lie outside its two entries.
    civil->Hands[0].Stack = {EGL::CGoodAmount(3, 4), EGL::CGoodAmount(5, 6)};
    civil->Hands[1].Stack = {EGL::CGoodAmount(7, 8)};
    auto* recorder = new CEventRecorder({0x1300C, 0x1400D, 0x14013, 0x12006, 0x12002, 0x20015, 0x2004C, 0x1300E});
    // The only query given an answer here; GetMerchantBuildingId must hand back this bakery's id.
    recorder->Answers[0x1300C] = static_cast<int32_t>(bakery);
    Entity(worker)->AddBehavior(recorder);
    // The cases below can then address the settler by name as well as by id.
    Run("Logic.SetEntityName(" + Id(worker) + ", 'Hans')");
    const std::string w = Id(worker);
    // The order matters, as the recorder's text is compared as a whole afterwards. For the task
    // list only the type of the result is checked, not which list the geologist happens to run;
    // the bakery gives no result and no report.
    ExpectCases({
        {"Logic.GetSizeOfSettlerGoodStack('Hans')", "2"},
        {"Logic.GetSizeOfSettlerGoodStack('Hans', false)", "1"},
        {"Logic.GetSizeOfSettlerGoodStack(" + Id(bakery) + ")", "", true},
        {"Logic.GetSizeOfSettlerGoodStack(0)", "", true},
        {"Logic.GetGoodTypeAndAmountOfSettlerGoodStackByIndex('Hans', 1)", "5,6"},
        {"Logic.GetGoodTypeAndAmountOfSettlerGoodStackByIndex('Hans', 0, false)", "7,8"},
        {"Logic.GetGoodTypeAndAmountOfSettlerGoodStackByIndex('Hans', 2)", "", true},
        {"Logic.GetGoodTypeAndAmountOfSettlerGoodStackByIndex('Hans', -1)", "", true},
        {"Logic.GetMerchantBuildingId('Hans')", Id(bakery)},
        {"Logic.GetMerchantBuildingId(0)", "0", true},
        {"Logic.GetEntityDamage(" + w + ")", "0"},
        {"Logic.GetEntityDamage(0)", "", true},
        {"Logic.TorchBuilding(" + w + ")", "false"},
        {"Logic.TorchBuilding(0)", "false", true},
        {"Logic.SetModelAndAnimSet(" + w + ", 12, 34)", ""},
        {"Logic.SetModelAndAnimSet(" + w + ", 'x', 34)", "", true},
        {"Logic.SetSpeedFactor(" + w + ", 1.5)", ""},
        {"Logic.SetSpeedFactor(" + w + ", 0/0)", "", true},
        {"Logic.DEBUG_CreateSpouseForWorker(" + w + ")", ""},
        {"Logic.SetOnScreenInformation(" + w + ", 7)", ""},
        {"Logic.GetSettlersWorkBuilding(" + w + ")", "0"},
        {"Logic.GetSettlersWorkBuilding(0)", "0", true},
        {"type(Logic.GetCurrentTaskList(" + w + "))", "'string'"},
        {"Logic.GetCurrentTaskList(" + Id(bakery) + ")", ""},
    });
    // Proves that rejected calls send nothing: SetSpeedFactor and SetModelAndAnimSet are each
    // called twice, once with a bad argument, yet 20015:1.5 and 12006:34 appear once. A new case
    // above that sends one of the recorded events has to be added here at its place in the order.
    EXPECT_EQ(recorder->Joined(), "1300c? 1400d? 14013? 12006:34 12002 20015:1.5 2004c? 1300e");
    EXPECT_EQ(Entity(worker)->OnScreenInformation, 7);
    // Attached only now, because the cases above expect 0 as the work building of a settler
    // without one.
    Entity(worker)->AttachEntity(EGL::ATTACHMENT_APPROACHING_WORKER_CONSTRUCTION_SITE, bakery, 0, 0);
    EXPECT_EQ(Eval("Logic.GetSettlersWorkBuilding(" + w + ")"), Id(bakery));
}

// The function is tested as a link: which geologist, target and player it passes on to the check,
// and how it turns the answer and the cost list into two results.
TEST_F(SettlerScriptTest, GeologistTargetsAreCheckedByTheWorkerBehavior) {
    const uint32_t geologist = Make("U_Geologist", 2000, 2000, 2);
    const uint32_t mine = Make("R_StoneMine", 3000, 3000, 0);
    const uint32_t bakery = Make("B_Bakery", 4000, 4000, 1);
    // Without the mine the name below would go to id 0 and the failures after it would mislead.
    ASSERT_NE(mine, 0u);
    Run("Logic.SetEntityName(" + Id(mine) + ", 'Mine')");
    const std::string g = Id(geologist);
    const std::string m = Id(mine);
    const uint32_t gold = 1;
    // Stands in for the check: it answers with CanGo and Costs and notes each question in Asked as
    // "geologist,target,player".
    CFakeGeologistTargets targets;
    targets.CanGo = true;
    targets.Costs.Add(EGL::CGoodAmount(gold, 1500));
    // Without the add-on's logic properties nothing is checked.
    ExpectCases({{"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Mine')", "false,0"}});
    // The "false,0" above could also come from a refusal; the empty list shows that the check was
    // not asked.
    EXPECT_TRUE(targets.Asked.empty());

    // Has to come after the case above, which needs the constants to be absent.
    EGL::CreateLogicConstantsEx1();
    // Id 0 is a valid geologist here, meaning one not yet made, unlike the 0 that other functions
    // report. An unknown id such as 99999, a building or a text that names nothing is reported.
    ExpectCases({
        {"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Mine')", "true,1500"},
        {"Logic.Geologist_GetTargetStateAndCost(0, " + m + ")", "true,1500"},
        // Bad arguments are reported and reach no check.
        {"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Nobody')", "false,0", true},
        {"Logic.Geologist_GetTargetStateAndCost(" + g + ", 0)", "false,0", true},
        {"Logic.Geologist_GetTargetStateAndCost(99999, 'Mine')", "false,0", true},
        {"Logic.Geologist_GetTargetStateAndCost('x', 'Mine')", "false,0", true},
        {"Logic.Geologist_GetTargetStateAndCost(" + Id(bakery) + ", 'Mine')", "false,0", true},
    });
    // A new geologist has no player until the check finds one.
    EXPECT_EQ(targets.Asked, (std::vector<std::string>{g + "," + m + ",2", "0," + m + ",0"}));

    // The cost is told even when the geologist cannot go, and only when it is
    // a single good.
    targets.CanGo = false;
    ExpectCases({{"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Mine')", "false,1500"}});
    targets.CanGo = true;
    // With two goods in the list there is no single amount to tell, so the cost becomes 0 while
    // the first result stays true. The empty list below gives the same.
    targets.Costs.Add(EGL::CGoodAmount(gold + 1, 10));
    ExpectCases({{"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Mine')", "true,0"}});
    targets.Costs = EGL::CGoodAmounts();
    ExpectCases({{"Logic.Geologist_GetTargetStateAndCost(" + g + ", 'Mine')", "true,0"}});
    // Two questions from the valid cases above and one from each of the three single cases; the
    // five bad calls added none.
    EXPECT_EQ(targets.Asked.size(), 5u);
}

// The cases build on each other: the first one moves the woodcutter from (2000, 2000) to (3000,
// 3100), and the searches and the final position check rely on it.
TEST_F(SettlerScriptTest, SettlersMoveAndChangeHandsOnlyWithinTheWorld) {
    const uint32_t worker = Make("U_Woodcutter", 2000, 2000, 1);
    const uint32_t other = Make("U_Woodcutter", 2300, 2000, 2);
    Make("B_Bakery", 2100, 2600, 1);
    const std::string w = Id(worker);
    // From (3000, 3100) the other settler is about 1304 away, so a radius of 500 finds only the
    // moved one. From (2300, 2000) a radius of 1400 reaches both. The bakery, about 632 from
    // there, is in range too but is not listed, as it is no settler.
    ExpectCases({
        {"Logic.DEBUG_SetSettlerPosition(" + w + ", 3000, 3100)", ""},
        {"Logic.DEBUG_SetSettlerPosition(" + w + ", -5, 3100)", "", true},
        {"Logic.DEBUG_SetSettlerPosition(" + w + ", 3000, 1e9)", "", true},
        {"Logic.DEBUG_GetNearbySettlers(3000, 3100, 500)", w},
        {"Logic.DEBUG_GetNearbySettlers(3000, 3100, 0)", "", true},
        {"Logic.DEBUG_GetNearbySettlers(-1, 3100, 500)", "", true},
        {"Logic.DEBUG_GetNearbySettlers(2300, 2000, 1400)", Id(other) + "," + w},
        {"Logic.ChangeSettlerPlayerID(" + w + ", 1)", w},
        {"Logic.ChangeSettlerPlayerID(" + w + ", 9)", w, true},
        {"Logic.ChangeSettlerPlayerID(0, 2)", "0", true},
    });
    // Still the place set by the first case, so the two rejected moves, to -5 and to 1e9, changed
    // neither coordinate.
    EXPECT_EQ(Entity(worker)->GetPosition().X, 3000.0f);
    EXPECT_EQ(Entity(worker)->GetPosition().Y, 3100.0f);
    // The settler is looked up by the returned id, since the old one need not hold after a change
    // of player. This comes last because the cases above use the old id.
    const std::string changed = Eval("Logic.ChangeSettlerPlayerID(" + w + ", 2)");
    ASSERT_NE(changed, "0");
    EXPECT_EQ(Entity(static_cast<uint32_t>(std::stoul(changed)))->PlayerID, 2);
}

// One settler stands on free ground and one inside a blocked area, to show that MoveSettler serves
// only the first and that CheckSettlerPlacement moves only the second.
TEST_F(SettlerScriptTest, SettlersWalkFromFreeGroundAndLeaveBlockedGround) {
    const uint32_t walker = Make("U_Woodcutter", 2050, 2050, 1);
    const uint32_t stuck = Make("U_Woodcutter", 5050, 5050, 1);
    // Each settler gets its own recorder for the move event, so an order sent to the wrong one
    // would show.
    auto* recorder = new CEventRecorder({0x30007});
    Entity(walker)->AddBehavior(recorder);
    auto* stuckRecorder = new CEventRecorder({0x30007});
    Entity(stuck)->AddBehavior(stuckRecorder);
    Run("Logic.DEBUG_BlockSquareAtPosition(5050, 5050, 3)");
    // Makes sure the block really covers the settler; otherwise the rejected move and the later
    // release would test nothing.
    ASSERT_TRUE(EGL::GetLogicLandscape()->IsPositionBlocked(Entity(stuck)->GetPosition()));
    ExpectCases({
        {"Logic.MoveSettler(" + Id(walker) + ", 4000, 4000)", ""},
        {"Logic.MoveSettler(" + Id(stuck) + ", 4050, 4050)", "", true},
        {"Logic.MoveSettler(" + Id(walker) + ", 0/0, 4050)", "", true},
    });
    // One event only: the call with 0/0, which is not a number, was reported and sent no order.
    EXPECT_EQ(recorder->Joined(), "30007:4000,4000");
    EXPECT_EQ(stuckRecorder->Joined(), "");
    // A target inside the block: the nearest free square of the sector.
    recorder->Events.clear();
    Run("Logic.MoveSettler(" + Id(walker) + ", 5050, 5050)");
    ASSERT_EQ(recorder->Events.size(), 1u);
    // Only the blocked target itself is ruled out; the exact square chosen instead is left open.
    EXPECT_NE(recorder->Joined(), "30007:5050,5050");

    Run("Logic.CheckSettlerPlacement()");
    const EGL::C2DVector freed = Entity(stuck)->GetPosition();
    EXPECT_FALSE(EGL::GetLogicLandscape()->IsPositionBlocked(freed));
    // Compares squares to spare the root: the settler may be at most 300 from where it stood, so
    // it is released nearby and not sent across the map.
    EXPECT_LE(freed.GetSquaredDistance(EGL::C2DVector(5050, 5050)), 300.0f * 300.0f);
    // Neither the move orders, which were only recorded, nor the placement check shifted the
    // settler on free ground.
    EXPECT_EQ(Entity(walker)->GetPosition().X, 2050.0f);
}

// Both knights are of the same entity type and differ in what their stubs answer, so the expected
// values show which answers come from the behaviors.
TEST_F(SettlerScriptTest, KnightsAnswerTheirAbilitiesAndSortByTheirKey) {
    // The numbers are chosen to be recognizable in the results: 40 returns as the current
    // resurrection time, and 12 and 30 of the second knight as its charge and recharge seconds.
    // Ability 3 is supported by the first knight only.
    const uint32_t first = Knight(2000, 5, {{0x17002, 1}, {0x15020, 3}, {0x1900C, 1}, {0x1500B, 40}, {0x15002, 1}});
    const uint32_t second = Knight(2500, 2, {{0x15008, 12}, {0x15009, 30}});
    const std::string f = Id(first);
    const std::string s = Id(second);
    // The total time is read from the loaded properties and formatted as Eval does, so a change in
    // the sample data does not break the case.
    const EGL::CLogicProperties& rules = EGL::GetPlayerServices().GetLogicProperties();
    // GetKnights writes into the caller's table from index 1 and leaves the rest alone. The
    // knights have keys 5 and 2, so the lower key comes first and {9,9,9,9} becomes second, first,
    // 9, 9. Player 2 has no knight and the table stays empty. Both tables are Lua globals, so the
    // cases can read them later.
    Run("knights = {9, 9, 9, 9} Logic.GetKnights(1, knights) none = {} Logic.GetKnights(2, none)");
    // The second knight is in the list above, yet IsKnight denies it: the list does not depend on
    // that answer. Queries its table leaves out come back as 0 or false without a report.
    ExpectCases({
        {"knights", "{" + s + "," + f + ",9,9}"},
        {"none", "{}"},
        {"Logic.GetKnights(1, 5)", "", true},
        {"Logic.IsKnight(" + f + ")", "true"},
        {"Logic.IsKnight(" + s + ")", "false"},
        {"Logic.KnightPlunderIsPossible(" + f + ")", "1"},
        {"Logic.KnightConvertIsPossible(" + f + ")", "1"},
        {"Logic.KnightPlunderIsPossible(" + s + ")", "0"},
        {"Logic.KnightConvertIsPossible(" + s + ")", "0"},
        {"Logic.KnightTributeIsPossible(" + f + ")", "true"},
        {"Logic.KnightGetCurrentResurrectionTime(" + f + ")", "40"},
        {"Logic.KnightGetCurrentResurrectionTime(0)", "0", true},
        // The knight's own behavior answers: not comatose, the coma is over.
        {"Logic.KnightGetResurrectionProgress(" + f + ")", "1"},
        {"Logic.KnightGetTotalResurrectionTime()", Number(rules.GetHeroResurrectionTime())},
        {"Logic.KnightIsAbilitySupported(" + f + ", 3)", "true"},
        {"Logic.KnightIsAbilitySupported(" + s + ", 3)", "false"},
        {"Logic.KnightGetAbiltityChargeSeconds(" + s + ", 3)", "12"},
        {"Logic.KnightGetAbilityRechargeTime(" + s + ", 3)", "30"},
        {"Logic.KnightGetAbilityRechargeTime(0, 3)", "", true},
        {"Logic.KnightSetAbilityChargeSeconds(" + s + ", 3, 25)", "25"},
        {"Logic.KnightSetAbilityChargeSeconds(0, 3, 25)", "", true},
    });
}

// A month is a position in the log and not a calendar month: month 1 is Entries[0], whatever
// FirstMonth says.
TEST_F(SettlerScriptTest, MonthlyStatisticsCountMonthsFromOne) {
    // A reference, so the values written below land in the log that the script functions read.
    EGL::CMonthlyLog& log = Logic().GetPlayers()->GetPlayerStatus(1)->GetStatistics().MonthlyLog;
    log.FirstMonth = 4;
    log.Entries.resize(2);
    // Each statistic gets its own pair of values, so reading the wrong field or month shows. The
    // totals are sums over both entries: 1 + 2 = 3, 10 + 11 = 21, 20 + 21 = 41 and 30 + 31 = 61.
    log.Entries[0].Worker.DiedInBattle = 1;
    log.Entries[0].Taxes = 10;
    log.Entries[0].Collect = 20;
    log.Entries[0].TradeIncome = 30;
    log.Entries[1].Worker.DiedInBattle = 2;
    log.Entries[1].Taxes = 11;
    log.Entries[1].Collect = 21;
    log.Entries[1].TradeIncome = 31;
    const uint32_t cathedral = Make("B_Cathedral", 4000, 4000, 1);
    // Month 3 is past the two entries and gives a quiet 0, while 0 and -1 are no months at all and
    // are reported. In the same way player 2, who has no cathedral, gets 0 without a report, but
    // the unknown player 9 is reported.
    ExpectCases({
        {"Logic.GetFirstMonthInLog(1)", "4"},
        {"Logic.GetSizeOfMonthlyLog(1)", "2"},
        {"Logic.GetWorkerStatsTotal(1)", "3"},
        {"Logic.GetTaxTotal(1)", "21"},
        {"Logic.GetCollectTotal(1)", "41"},
        {"Logic.GetTradeIncomeTotal(1)", "61"},
        {"Logic.GetWorkerStatsByMonth(1, 2)", "2"},
        {"Logic.GetTaxesByMonth(1, 1)", "10"},
        {"Logic.GetCollectByMonth(1, 2)", "21"},
        {"Logic.GetTradeIncomeByMonth(1, 2)", "31"},
        {"Logic.GetWorkerStatsByMonth(1, 3)", "0"},
        {"Logic.GetTaxesByMonth(1, 0)", "0", true},
        {"Logic.GetTaxesByMonth(1, -1)", "0", true},
        {"Logic.GetTaxTotal(9)", "0", true},
        {"Logic.GetCathedralID(1)", Id(cathedral)},
        {"Logic.GetCathedralID(2)", "0"},
    });
}

}  // namespace
}  // namespace GGlue::SampleData
