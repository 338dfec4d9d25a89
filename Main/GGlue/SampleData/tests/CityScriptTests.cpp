// The "Logic" functions over a player's city on a running logic over the
// sample data: three city statuses (100 gold; 300 gold and 50 stone; 800
// gold and 50 iron), three tax levels, three prosperity factors, four knight
// titles (0, 100, 400, 1000 points), and the famine and the plague sharing
// one buff category.

#include <gtest/gtest.h>

#include <string>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Each test builds a table of script expressions with the text they should give and lets the
// fixture evaluate it against the running logic. The rows run in order and share one player's
// state, so a setter row changes what later rows read, and moving a row can change its expected
// value. Rows with a third value of true are the rejected calls, such as an unknown player or a
// negative index, and later rows check that some of them left the state alone. Where no script
// setter is used, the tests write the player status directly.
class CityScriptTest : public CScriptFunctionsTest {
protected:
    // Gives the live status, not a copy, so a write here is what the next script call reads. The
    // pointer is dereferenced without a check, so the player must have a status; the tests use
    // player 1.
    EGL::CPlayerStatus& Status(int32_t player) { return *Logic().GetPlayers()->GetPlayerStatus(player); }
};

// The flag is true for the functions that only read and false for those that change the player. A
// function added to the list needs the flag that fits its effect.
TEST_F(CityScriptTest, FunctionsAreRegisteredInTheirStates) {
    ExpectStates({{"GetNumberOfEmployedWorkers", true},
                  {"CanAddBuilding", true},
                  {"GetNumberOfEmployedCityWorkers", true},
                  {"GetNumberOfUnavailableWorkers", true},
                  {"GetMaxNumberOfEmployedWorkers", true},
                  {"GetNumberOfCityStatuses", true},
                  {"PlayerGetCityStatus", true},
                  {"PlayerSetCityStatus", false},
                  {"PlayerGetCityStatusCost", true},
                  {"GetCityReputation", true},
                  {"GetCityReputationDelta", true},
                  {"GetNumberOfTaxLevels", true},
                  {"GetTaxationLevel", true},
                  {"SetTaxationLevel", false},
                  {"GetEstimatedTax", true},
                  {"GetNumberOfTaxableBuildings", true},
                  {"GetNumberOfBuildingProsperityFactors", true},
                  {"GetBuildingProsperityFactors", true},
                  {"GetNumberOfProsperBuildings", true},
                  {"GetNumberOfKnightTitles", true},
                  {"GetPrestigePointsRequiredForKnightTitle", true},
                  {"GetKnightTitle", true},
                  {"SetKnightTitle", false},
                  {"GetPrestigePoints", true},
                  {"AdjustPrestigePoints", false},
                  {"GetKnightID", true},
                  {"SetPrimaryKnightID", false},
                  {"GetNumberOfBuffs", true},
                  {"GetBuffIDs", true},
                  {"GetBuff", true},
                  {"AddBuff", false},
                  {"RemoveBuff", false}});
}

// A cost sums the entries above the current status up to and including the target. From status 0
// to 3 the gold is 100 + 300 + 800 = 1200; from 1 it is 300 + 800 = 1100. A target equal to the
// current status spans no entries and costs 0.
TEST_F(CityScriptTest, WorkersAndCityStatusCostsStayWithinTheLists) {
    // The two counts differ so that a function reading the wrong one shows up. CanAddBuilding
    // answers with the number 7, the same as the employed workers, and not with a yes or no.
    Status(1).Workers = 7;
    Status(1).CityWorkers = 3;
    ExpectCases({
        {"Logic.GetNumberOfEmployedWorkers(1)", "7"},
        {"Logic.CanAddBuilding(1)", "7"},
        {"Logic.GetNumberOfEmployedCityWorkers(1)", "3"},
        {"Logic.GetNumberOfUnavailableWorkers(1)", "0"},
        {"Logic.GetMaxNumberOfEmployedWorkers(1)", "25"},  // no cathedral: the first entry
        {"Logic.GetNumberOfEmployedWorkers(9)", "0", true},
        {"Logic.GetNumberOfCityStatuses()", "3"},
        {"Logic.PlayerGetCityStatus(1)", "0"},
        {"Logic.PlayerGetCityStatus(0)", "", true},
        {"Logic.PlayerGetCityStatusCost(1, 1, Goods.G_Gold)", "100"},
        {"Logic.PlayerGetCityStatusCost(1, 3, Goods.G_Gold)", "1200"},
        {"Logic.PlayerGetCityStatusCost(1, 3)", "0"},
        {"Logic.PlayerGetCityStatusCost(1, 3, -1)", "0"},
        {"Logic.PlayerSetCityStatus(1, 1)", ""},
        // From status 1 to 3: the entries 2 and 3.
        {"Logic.PlayerGetCityStatusCost(1, 3, Goods.G_Gold)", "1100"},
        {"Logic.PlayerGetCityStatusCost(1, 3, Goods.G_Stone)", "50"},
        {"Logic.PlayerGetCityStatusCost(1, 1, Goods.G_Gold)", "0"},
        // A target far beyond the list stops at its end (it looped up to
        // the target and read past the list).
        {"Logic.PlayerGetCityStatusCost(1, 2147483647, Goods.G_Gold)", "1100"},
        {"Logic.PlayerGetCityStatusCost(9, 3, Goods.G_Gold)", "0", true},
        // Statuses beyond the list are kept; their costs are 0.
        {"Logic.PlayerSetCityStatus(1, 50)", ""},
        {"Logic.PlayerGetCityStatus(1)", "50"},
        {"Logic.PlayerGetCityStatusCost(1, 60, Goods.G_Gold)", "0"},
        {"Logic.PlayerSetCityStatus(1, -1)", "", true},
        {"Logic.PlayerSetCityStatus(9, 1)", "", true},
        {"Logic.PlayerGetCityStatus(1)", "50"},
    });
}

// Indices start at 0, so three levels end at 2. Too high an index is tolerated, being clamped by
// the setter and read as 0 by the getters, while a negative one is rejected and leaves the stored
// level at 2.
TEST_F(CityScriptTest, TaxesReputationAndProsperityAreReadWithinTheirLists) {
    ExpectCases({
        {"Logic.GetCityReputation(9)", "0.5", true},
        {"Logic.GetCityReputationDelta(9)", "0", true},
        {"Logic.GetNumberOfTaxLevels()", "3"},
        {"Logic.SetTaxationLevel(1, 2)", ""},
        {"Logic.GetTaxationLevel(1)", "2"},
        // Beyond the levels: the last one is kept, which every reader can
        // index; the estimate beyond the levels is 0.
        {"Logic.SetTaxationLevel(1, 3)", ""},
        {"Logic.GetTaxationLevel(1)", "2"},
        {"Logic.GetEstimatedTax(1, 3)", "0"},
        {"Logic.GetEstimatedTax(1, 2147483647)", "0"},
        {"Logic.GetEstimatedTax(1, -1)", "0", true},
        {"Logic.SetTaxationLevel(1, -1)", "", true},
        {"Logic.SetTaxationLevel(0, 1)", "", true},
        {"Logic.GetTaxationLevel(1)", "2"},
        {"Logic.GetNumberOfTaxableBuildings(1)", "0"},
        {"Logic.GetNumberOfBuildingProsperityFactors()", "3"},
        {"Logic.GetBuildingProsperityFactors(1)", "1.5"},
        {"Logic.GetBuildingProsperityFactors(3)", "0"},
        {"Logic.GetBuildingProsperityFactors(-1)", "0", true},
        {"Logic.GetNumberOfProsperBuildings(1, 0)", "0"},
        {"Logic.GetNumberOfProsperBuildings(1, 1e9)", "0"},
        {"Logic.GetNumberOfProsperBuildings(10, 0)", "0", true},
    });
    // The delta is the target minus the current reputation, 0.75 - 0.25 = 0.5. These fractions are
    // exact in binary, so comparing the printed text is reliable.
    Status(1).CityReputation = 0.25f;
    Status(1).TargetCityReputation = 0.75f;
    ExpectCases({{"Logic.GetCityReputation(1)", "0.25"}, {"Logic.GetCityReputationDelta(1)", "0.5"}});
}

// Setting the title already held is accepted but not reported, so two calls with 2 leave a single
// '1:2,0 ' entry. A loss larger than the points held is dropped whole, not cut to 0: 30 - 50
// leaves 30, while 30 - 30 reaches 0.
TEST_F(CityScriptTest, TitlesAndPrestigeChangeWithinTheirBounds) {
    // Changed must start as a string, because the callback appends to it and joining to nil is an
    // error in Lua.
    Run("Changed = '' function GameCallback_KnightTitleChanged(p, new, old) Changed = Changed .. p .. ':' .. new .. "
        "',' .. old .. ' ' end");
    ExpectCases({
        {"Logic.GetNumberOfKnightTitles()", "4"},
        {"Logic.GetPrestigePointsRequiredForKnightTitle(2)", "400"},
        {"Logic.GetPrestigePointsRequiredForKnightTitle(4)", "0"},
        {"Logic.SetKnightTitle(1, 2)", ""},
        {"Logic.SetKnightTitle(1, 2)", ""},
        {"Logic.SetKnightTitle(1, 4)", "", true},
        {"Logic.SetKnightTitle(1, -1)", "", true},
        {"Logic.GetKnightTitle(1)", "2"},
        {"Changed", "'1:2,0 '"},
        {"Logic.AdjustPrestigePoints(1, 30)", ""},
        {"Logic.AdjustPrestigePoints(1, -50)", ""},
        {"Logic.GetPrestigePoints(1)", "30"},
        {"Logic.AdjustPrestigePoints(1, -30)", ""},
        {"Logic.GetPrestigePoints(1)", "0"},
        {"Logic.AdjustPrestigePoints(1, 'x')", "", true},
        {"Logic.GetKnightID(1)", "0"},
        {"Logic.GetKnightID(9)", "0", true},
        {"Logic.SetPrimaryKnightID(1, 99999)", "", true},
    });
    // A gain stops at the largest count rather than wrapping round to 0.
    Status(1).PrestigePoints = 4294967000u;
    // Only 295 points fit below the limit of 4294967295, far less than the gain. An unchecked
    // 32-bit sum would come out as 2147483351.
    ExpectCases({{"Logic.AdjustPrestigePoints(1, 2147483647)", ""}});
    EXPECT_EQ(Status(1).PrestigePoints, 4294967295u);
}

// Adding goes by buff type but removal by category, so removing the hardship category takes away
// the plague that had replaced the famine and leaves the festival. A type that is not active reads
// as 0,0,0.
TEST_F(CityScriptTest, BuffsOfOneCategoryReplaceEachOtherSilently) {
    Run("Changes = 0 function GameCallback_Feedback_PlayerBuffsChanged(p, t) Changes = Changes + 1 end");
    // The last value is 0.1 held in single precision and printed with nine digits, hence
    // 0.100000001.
    ExpectCases({
        {"Logic.AddBuff(1, Buffs.B_Famine)", ""},
        {"Logic.AddBuff(1, Buffs.B_Festival)", ""},
        {"Logic.GetNumberOfBuffs(1)", "2"},
        {"Logic.GetBuffIDs(1)", "{" + Eval("Buffs.B_Famine") + "," + Eval("Buffs.B_Festival") + "}"},
        {"Logic.GetBuff(1, Buffs.B_Festival)", Eval("BuffCategories.BC_Festival") + ",300,0.100000001"},
    });
    // The counter is read after a turn, so the check holds whether a change is reported at once or
    // during the turn.
    Turns(1);
    EXPECT_EQ(Eval("Changes"), "2");
    // The plague takes the famine's place: no callback, the same count.
    ExpectCases({
        {"Logic.AddBuff(1, Buffs.B_Plague)", ""},
        {"Logic.GetNumberOfBuffs(1)", "2"},
        {"Logic.GetBuff(1, Buffs.B_Famine)", "0,0,0"},
        {"Logic.AddBuff(1, 0)", "", true},
        {"Logic.AddBuff(1, 1e9)", "", true},
        {"Logic.AddBuff(9, Buffs.B_Famine)", "", true},
        {"Logic.GetBuff(9, Buffs.B_Famine)", "", true},
        {"Logic.GetBuffIDs(9)", "{}", true},
        // A category, not a type.
        {"Logic.RemoveBuff(1, BuffCategories.BC_Hardship)", ""},
        {"Logic.GetBuffIDs(1)", "{" + Eval("Buffs.B_Festival") + "}"},
        {"Logic.RemoveBuff(1, 1e9)", "", true},
    });
    Turns(1);
    // Only the removal adds to the earlier 2. Reporting the replacement too would give 4, and the
    // rejected calls must add nothing.
    EXPECT_EQ(Eval("Changes"), "3");
}

}  // namespace
}  // namespace GGlue::SampleData
