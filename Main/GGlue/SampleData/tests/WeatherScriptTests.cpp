// The "Logic" functions over the weather cycle, the months' climate and the
// scripted weather event, on a running logic over the sample data and its
// first climate zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "GGlue/SampleData/tests/ScriptFunctionsTestSupport.h"

namespace GGlue::SampleData {
namespace {

// Checks the script calls for the weather cycle, the months' climate and the scripted event by
// running them as text against a live logic. The fixture starts the logic and prepares the climate
// zone, then hands out the season and weather handlers so that a test can compare a script's
// answer with the C++ state behind it. Rows given to ExpectCases run in order on that same logic,
// so an earlier row's effect is what the later ones read. Planned event weather is edited first
// and takes effect only once it is activated.
class WeatherScriptTest : public CScriptFunctionsTest {
protected:
    // The base set-up has to come first, since the script line needs a logic to run on; the tests
    // then read month weather that relies on the prepared climate zone.
    void SetUp() override {
        CScriptFunctionsTest::SetUp();
        Run("Logic.PreInitClimateZone()");
    }
    EGL::CSeasonsHandler& Seasons() { return *Logic().GetSeasonsHandler(); }
    // The cast reaches the concrete handler, because the tests write WeatherElements and read
    // WeatherPeriodTurn directly.
    EGL::CWeatherHandler& Weather() { return *dynamic_cast<EGL::CWeatherHandler*>(Logic().GetWeatherHandler()); }
    // A cycle of 100 turns: dry, with rain from turn 30 to 59.
    void PlanRain() {
        // Dry weather spans the whole cycle and keeps the default start and state; the offset test
        // reads that state as 1. Being there on every turn, it is what remains wherever no rain
        // applies.
        EGL::SWeatherElement dry;
        dry.Duration = 100;
        dry.IsPeriodic = true;
        dry.ID.UniqueID = 1;
        EGL::SWeatherElement rain;
        rain.StartTime = 30;
        rain.Duration = 30;
        rain.WeatherState = 2;
        // Both elements cover turns 30 to 59, and the higher priority lets rain win there.
        rain.Priority = 3;
        rain.IsPeriodic = true;
        rain.ID.UniqueID = 2;
        Weather().WeatherElements.PeriodDuration = 100;
        // Assigning the whole container drops any elements planned before, so only these two
        // decide the state. Each key repeats its element's UniqueID.
        Weather().WeatherElements.Elements = {{1, dry}, {2, rain}};
    }
};

TEST_F(WeatherScriptTest, FunctionsAreRegisteredInTheirStates) {
    // The pure queries are paired with true and the calls that change something with false;
    // GetShallowWaterFloodFlag is the one getter paired with false. Names must match the
    // registered spelling exactly, GetWeatherWaterRegenrationFactor included.
    ExpectStates({{"GetWeatherState", true},
                  {"GetNextWeatherState", true},
                  {"GetTimeToNextWeatherPeriod", true},
                  {"SetWeatherOffset", false},
                  {"IsWeatherChangeActive", true},
                  {"GetEnergyRequiredForWeatherChange", true},
                  {"SetDurationOfWeatherChange", false},
                  {"AddWeatherElement", false},
                  {"SetupGfxSet", false},
                  {"InitWeatherEventFromMonth", false},
                  {"WeatherEventSetTemperature", false},
                  {"WeatherEventSetPrecipitationFalling", false},
                  {"WeatherEventSetPrecipitationIsSnow", false},
                  {"WeatherEventSetWaterFreezes", false},
                  {"WeatherEventSetShallowWaterFloods", false},
                  {"WeatherEventSetWaterRegenerationFactor", false},
                  {"WeatherEventSetPrecipitationHeaviness", false},
                  {"WeatherEventAddGoodTypeNotGrowing", false},
                  {"WeatherEventClearGoodTypesNotGrowing", false},
                  {"ActivateWeatherEvent", false},
                  {"DeactivateWeatherEvent", false},
                  {"IsWeatherEventActive", true},
                  {"GetWeatherTemperature", true},
                  {"GetWeatherIsPrecipitationFalling", true},
                  {"GetWeatherIsPrecipitationSnow", true},
                  {"GetWeatherDoesWaterFreeze", true},
                  {"GetWeatherDoesShallowWaterFlood", true},
                  {"GetWeatherWaterRegenrationFactor", true},
                  {"GetWeatherPrecipitationHeaviness", true},
                  {"GetWeatherIsGoodTypeGrowing", true},
                  {"GetWeatherDoesWaterFreezeByMonth", true},
                  {"GetWeatherDoesShallowWaterFloodByMonth", true},
                  {"GetWeatherIsGoodTypeGrowingByMonth", true},
                  {"IsPrecipitationSnow", true},
                  {"GetMonthSeconds", true},
                  {"GetMonthDurationInSeconds", true},
                  {"SetShallowWaterFloodFlag", false},
                  {"GetShallowWaterFloodFlag", false},
                  {"DEBUG_SetFrozenWaterFlag", false}});
}

TEST_F(WeatherScriptTest, TheOffsetWrapsAroundTheCycle) {
    PlanRain();
    // Offsets are in seconds, at ten turns each. 4.5 gives turn 45, inside the rain; the rain ends
    // before turn 60, so 15 turns or 1.5 seconds remain until dry state 1. The negative, infinite
    // and NaN offsets are refused and leave turn 45 in place, which is why the state still reads 2
    // after them.
    ExpectCases({
        {"Logic.SetWeatherOffset(4.5)", ""},
        {"Logic.GetWeatherState()", "2"},
        {"Logic.GetTimeToNextWeatherPeriod()", "1.5"},
        {"Logic.GetNextWeatherState()", "1"},
        {"Logic.SetWeatherOffset(1)", ""},
        {"Logic.GetWeatherState()", "1"},
        // 14.5 seconds are turn 145, turn 45 of the cycle: rain.
        {"Logic.SetWeatherOffset(14.5)", ""},
        {"Logic.GetWeatherState()", "2"},
        {"Logic.SetWeatherOffset(-3)", "", true},
        {"Logic.SetWeatherOffset(math.huge)", "", true},
        {"Logic.SetWeatherOffset(0/0)", "", true},
        {"Logic.GetWeatherState()", "2"},
        // 1e10 turns, beyond any 32-bit turn: turn 0 of the cycle.
        {"Logic.SetWeatherOffset(1e9)", ""},
        {"Logic.GetWeatherState()", "1"},
    });
    // The turn is checked as well as the state, because state 1 would also be read at any turn
    // from 0 to 29 or 60 to 99.
    EXPECT_EQ(Weather().WeatherPeriodTurn, 0);
    // An empty cycle is left alone.
    Weather().WeatherElements.PeriodDuration = 0;
    // With a period of 0 there is no cycle to wrap into, so the turn stays 0 instead of becoming
    // 45.
    Run("Logic.SetWeatherOffset(4.5)");
    EXPECT_EQ(Weather().WeatherPeriodTurn, 0);
    EXPECT_EQ(Eval("Logic.GetWeatherState()"), "1");
}

TEST_F(WeatherScriptTest, TheEventOverridesTheMonthWhileActive) {
    // Taken before any event exists; the event is set 13 degrees higher, so the two sources can't
    // be confused.
    const int32_t monthTemperature = Seasons().CurrentNormalWeather.Temperature;
    const std::string grain = Eval("Goods.G_Grain");
    // The first argument of the getters picks the source: 1 the month, 3 the active event, 4 the
    // event still being prepared, and 0 the event while active, otherwise the month. So
    // temperature 0 equals the month's, rises by 13 on activation and falls back on deactivation,
    // while 1 never moves.
    ExpectCases({
        {"Logic.InitWeatherEventFromMonth(13)", "", true},
        {"Logic.InitWeatherEventFromMonth(0)", ""},
        {"Logic.WeatherEventSetTemperature(" + std::to_string(monthTemperature + 13) + ")", ""},
        {"Logic.WeatherEventSetTemperature('warm')", "", true},
        {"Logic.WeatherEventSetPrecipitationFalling(true)", ""},
        {"Logic.WeatherEventSetPrecipitationIsSnow(1)", ""},
        {"Logic.WeatherEventSetWaterFreezes(true)", ""},
        {"Logic.WeatherEventSetShallowWaterFloods(false)", ""},
        {"Logic.WeatherEventSetWaterRegenerationFactor(0.25)", ""},
        {"Logic.WeatherEventSetPrecipitationHeaviness(1/0)", "", true},
        {"Logic.WeatherEventSetPrecipitationHeaviness(0.75)", ""},
        {"Logic.WeatherEventAddGoodTypeNotGrowing(Goods.G_Grain)", ""},
        {"Logic.WeatherEventAddGoodTypeNotGrowing(Goods.G_Grain)", ""},
        {"Logic.WeatherEventAddGoodTypeNotGrowing(0)", "", true},
        {"Logic.GetWeatherIsGoodTypeGrowing(4, Goods.G_Grain)", "false"},
        {"Logic.IsWeatherEventActive()", "false"},
        {"Logic.GetWeatherTemperature(0)", Number(monthTemperature)},
        {"Logic.ActivateWeatherEvent()", ""},
        {"Logic.IsWeatherEventActive()", "true"},
        {"Logic.GetWeatherTemperature(0)", Number(monthTemperature + 13)},
        {"Logic.GetWeatherTemperature(3)", Number(monthTemperature + 13)},
        {"Logic.GetWeatherTemperature(1)", Number(monthTemperature)},
        {"Logic.GetWeatherIsPrecipitationFalling()", "true"},
        {"Logic.GetWeatherIsPrecipitationSnow(3)", "true"},
        {"Logic.GetWeatherDoesWaterFreeze(3)", "true"},
        {"Logic.GetWeatherDoesShallowWaterFlood(3)", "false"},
        {"Logic.GetWeatherWaterRegenrationFactor(3)", "0.25"},
        {"Logic.GetWeatherPrecipitationHeaviness(3)", "0.75"},
        {"Logic.GetWeatherIsGoodTypeGrowing(0, Goods.G_Grain)", "false"},
        {"Logic.DeactivateWeatherEvent()", ""},
        {"Logic.IsWeatherEventActive()", "false"},
        {"Logic.GetWeatherTemperature(0)", Number(monthTemperature)},
        {"Logic.WeatherEventClearGoodTypesNotGrowing()", ""},
        {"Logic.GetWeatherIsGoodTypeGrowing(4, Goods.G_Grain)", "true"},
    });
    // Clearing empties only the prepared weather; the list taken over at activation is still there
    // for the check below.
    EXPECT_EQ(Seasons().NextEventWeather.GoodTypesNotGrowing.size(), 0u);
    // The good was listed once, however often it was added.
    const std::vector<uint32_t>& listed = Seasons().CurrentEventWeather.GoodTypesNotGrowing;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), static_cast<uint32_t>(std::stoul(grain))), 1);
}

TEST_F(WeatherScriptTest, MonthZeroReadsTheCurrentCalendarMonth) {
    Run("Logic.SetMonthOffset(12)");
    // The rest compares against December, so another current month would make it meaningless.
    ASSERT_EQ(Eval("Logic.GetCurrentMonth()"), "12");
    EGL::CWeather december;
    // The handler counts months from 0, scripts from 1: index 11 here is month 12 there.
    Seasons().GetWeatherOfMonth(december, 11);
    const std::string freezes = december.WaterFreeze ? "true" : "false";
    const std::string floods = december.ShallowWaterFloods ? "true" : "false";
    const std::string snow = december.PrecipitationSnow ? "true" : "false";
    ExpectCases({
        {"Logic.GetWeatherDoesWaterFreezeByMonth(0)", freezes},
        {"Logic.GetWeatherDoesWaterFreezeByMonth(12)", freezes},
        {"Logic.GetWeatherDoesShallowWaterFloodByMonth(0)", floods},
        {"Logic.IsPrecipitationSnow()", snow},
        {"Logic.GetWeatherDoesWaterFreezeByMonth(13)", "", true},
        {"Logic.GetWeatherDoesShallowWaterFloodByMonth(-1)", "", true},
        {"Logic.GetWeatherIsGoodTypeGrowingByMonth('May', Goods.G_Grain)", "", true},
    });
    // Month 0 stands for the current month here too, so the prepared event starts out with
    // December's values.
    Run("Logic.InitWeatherEventFromMonth(0)");
    EXPECT_EQ(Seasons().NextEventWeather.WaterFreeze, december.WaterFreeze);
    EXPECT_EQ(Seasons().NextEventWeather.Temperature, december.Temperature);
}

TEST_F(WeatherScriptTest, CalendarSecondsDurationsAndFlags) {
    const int32_t monthSeconds = Seasons().GetMonthDurationInTurns() / 10;
    // 35 turns are 3.5 seconds, read as 3 whole seconds; a month of 3 seconds or less would have
    // wrapped by then.
    ASSERT_GT(monthSeconds, 3);
    Turns(35);
    const EGL::CLogicProperties& rules = EGL::GetPlayerServices().GetLogicProperties();
    // Player 0 addresses all players and must come first: the later call for player 1 then
    // replaces 12.5 with 4. Player 9 and a NaN duration are refused, leaving both values alone.
    ExpectCases({
        {"Logic.GetMonthDurationInSeconds()", Number(monthSeconds)},
        {"Logic.GetMonthSeconds()", "3"},
        {"Logic.GetEnergyRequiredForWeatherChange()",
         Number(std::trunc(rules.GetEnergyRequiredForWeatherChange()))},
        {"Logic.SetDurationOfWeatherChange(0, 12.5)", ""},
        {"Logic.SetDurationOfWeatherChange(1, 4)", ""},
        {"Logic.SetDurationOfWeatherChange(9, 4)", "", true},
        {"Logic.SetDurationOfWeatherChange(1, 0/0)", "", true},
        {"Logic.GetShallowWaterFloodFlag()", "false"},
        {"Logic.SetShallowWaterFloodFlag(true)", ""},
        {"Logic.GetShallowWaterFloodFlag()", "true"},
        {"Logic.AddWeatherElement(1, 2, 3)", ""},
        {"Logic.SetupGfxSet(1)", ""},
    });
    EGL::CPlayerManager& players = *Logic().GetPlayers();
    int existing = 0;
    for (int32_t player = 1; player <= 8; ++player) {
        if (!players.DoesPlayerExist(player)) continue;
        ++existing;
        // Exact comparison is fine, as 4 and 12.5 have exact float representations.
        EXPECT_EQ(players.GetPlayerStatus(player)->DurationOfWeatherChange, player == 1 ? 4.0f : 12.5f) << player;
    }
    // At least two players guarantee that one other than player 1 was checked for 12.5.
    EXPECT_GT(existing, 1);
}

}  // namespace
}  // namespace GGlue::SampleData
