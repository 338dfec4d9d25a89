/*
 * Drives CSeasonsHandler through its calendar, weather draws, floods, events, season transitions,
 * refused zones and saved blocks. The usual course is to load the fixture zone, plant a value in
 * the prepared weather, then raise World.Turn and call ExecuteTurn, because the handler takes the
 * turn from the world and does not count it. The expected turns rest on the world's settings: a
 * month of 120 seconds is 1200 turns, and the weather updates every 100 turns. Results are read
 * from the handler's public fields and from what the recording world noted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/tests/SeasonsTestWorld.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EGL::CSeasonsHandler;
using EGL::CWeather;
using SeasonsTest::CSeasonsTest;

class CSeasonsHandlerTest : public CSeasonsTest {
protected:
    // The handler with the fixture zone loaded at turn 0.
    CSeasonsHandler& Loaded(uint32_t monthOffset = 0) {
        // The offset must be set before the load, because loading already draws the starting
        // weather of the month it leads to: offset 11 at turn 0 starts in December.
        Handler.MonthOffset = monthOffset;
        Handler.LoadClimateZone(Zone("Generic"));
        return Handler;
    }
    void RunTo(int32_t turn) {
        // The turn is raised before the call, so the target itself is run: RunTo(100) from 0 runs
        // turns 1 to 100. None is skipped, since updates and month ends fall on exact turns. A
        // target at or below the current turn does nothing.
        while (World.Turn < turn) {
            ++World.Turn;
            Handler.ExecuteTurn();
        }
    }
    size_t Count(const std::string& call) const {
        // The whole text must match, so a call with other arguments or with the "queued " prefix
        // is not counted.
        return static_cast<size_t>(std::count(World.Calls.begin(), World.Calls.end(), call));
    }

    // Constructed before SetUp registers the names and writes the climate files, so a zone can be
    // loaded only from the test body on.
    CSeasonsHandler Handler{World};
};

TEST_F(CSeasonsHandlerTest, TheCalendarCountsMonthsOfTheirSecondsFromTurnZero) {
    Loaded(5);
    // With true the month is raw, counted from 0 without the offset; with false it is the calendar
    // month from 1 to 12. For turn 1199 and offset 5 that is (0 + 5) mod 12 + 1 = 6.
    EXPECT_EQ(Handler.GetMonthOfTurn(0, true), 0);
    EXPECT_EQ(Handler.GetMonthOfTurn(1199, true), 0);
    EXPECT_EQ(Handler.GetMonthOfTurn(1200, true), 1);
    EXPECT_EQ(Handler.GetMonthOfTurn(1199, false), 6);
    EXPECT_EQ(Handler.GetMonthOfTurn(1200, false), 7);
    EXPECT_EQ(Handler.GetMonthOfTurn(1200 * 7, false), 1);  // (7 + 5) mod 12 + 1
    // Turn 7655 lies 455 turns into raw month 6, which is calendar month (6 + 5) mod 12 + 1 = 12.
    // The next calendar month wraps to 1 while the raw one runs on to 7. At ten turns a second,
    // 455 turns are 45 whole seconds.
    World.Turn = 1200 * 6 + 455;
    EXPECT_EQ(Handler.GetMonth(false), 12);
    EXPECT_EQ(Handler.GetNextMonth(false), 1);
    EXPECT_EQ(Handler.GetNextMonth(true), 7);
    EXPECT_EQ(Handler.GetSecondsIntoMonth(), 45);
    EXPECT_EQ(Handler.GetMonthDurationInTurns(), 1200);
    // Turn 8350 still belongs to raw month 6, but the next update turn is 8400, the first of raw
    // month 7, which is calendar month 1.
    World.Turn = 1200 * 7 - 50;
    EXPECT_EQ(Handler.GetMonthAtNextUpdate(), 1);
    EXPECT_EQ(Handler.GetSeasonOfMonth(12), Season("Winter"));
    EXPECT_EQ(Handler.GetSeasonOfMonth(6), Season("Summer"));
}

TEST_F(CSeasonsHandlerTest, TheEndOfAMonthCallsTheScriptWithRawMonthsWhateverTheOffset) {
    for (uint32_t offset : {0u, 7u}) {
        SCOPED_TRACE(offset);
        World.Calls.clear();
        World.Turn = 0;
        CSeasonsHandler handler(World);
        handler.MonthOffset = offset;
        handler.LoadClimateZone(Zone("Generic"));
        for (World.Turn = 1; World.Turn <= 1199; ++World.Turn) handler.ExecuteTurn();
        EXPECT_EQ(std::count(World.Calls.begin(), World.Calls.end(), "GameCallback_EndOfMonth(1,2)"), 0);
        // The loop leaves World.Turn at 1200 without running it, so this call runs the first turn
        // of the second month. The script hears of the month's end twice, by a direct call and by
        // a queued one.
        handler.ExecuteTurn();  // turn 1200
        EXPECT_EQ(std::count(World.Calls.begin(), World.Calls.end(), "GameCallback_EndOfMonth(1,2)"), 1);
        EXPECT_EQ(std::count(World.Calls.begin(), World.Calls.end(), "queued GameCallback_Feedback_EndOfMonth(1,2)"),
                  1);
    }
}

TEST_F(CSeasonsHandlerTest, AMonthThatAlwaysRainsRainsAndTheFirstSnowMonthAlwaysSnows) {
    Loaded();
    CWeather values;
    // The month is an index from 0 here: 2 is March with its 5 degrees, and 3 is April, which
    // floods.
    Handler.GetWeatherOfMonth(values, 2);
    EXPECT_TRUE(values.PrecipitationFalling);
    EXPECT_EQ(values.Temperature, 5);
    Handler.GetWeatherOfMonth(values, 3);
    EXPECT_FALSE(values.PrecipitationFalling);
    EXPECT_TRUE(values.ShallowWaterFloods);
    EXPECT_FLOAT_EQ(values.WaterRegenerationFactor, 0.5f);
    EXPECT_FLOAT_EQ(values.PrecipitationHeaviness, 2.0f);

    // A chance of 0.3 gives about 90 snows in 300 draws. The wide bounds leave room for the random
    // sequence, yet fail if February never snowed (0) or always did (300).
    int32_t secondMonthSnows = 0;
    for (int i = 0; i < 300; ++i) {
        const int32_t before = World.Draws;
        CWeather rain;
        Handler.DrawWeatherOfMonth(rain, 2);
        EXPECT_EQ(World.Draws, before + 1);  // a sure month draws all the same
        EXPECT_EQ(rain.GetPrecipitationState(), 1);
        // December's own chance is only 0.4. It snows in every pass because November before it has
        // no snow, which makes December the first snow month.
        CWeather firstSnow;
        Handler.DrawWeatherOfMonth(firstSnow, 11);
        EXPECT_EQ(firstSnow.GetPrecipitationState(), 2);
        CWeather laterSnow;
        Handler.DrawWeatherOfMonth(laterSnow, 1);
        secondMonthSnows += laterSnow.PrecipitationFalling ? 1 : 0;
    }
    // The second snow month keeps its own chance of 0.3.
    EXPECT_GT(secondMonthSnows, 30);
    EXPECT_LT(secondMonthSnows, 200);
}

TEST_F(CSeasonsHandlerTest, TheTemperatureOffsetStepsWithinItsModulation) {
    // A modulation of 0 holds the offset at 0, but each step still takes its one draw, so this
    // setting does not shift the random sequence.
    World.Props.MaxTemperatureModulation = 0;
    for (int i = 0; i < 500; ++i) Handler.RandomizeTemperature();
    EXPECT_EQ(Handler.Difference, 0);
    EXPECT_EQ(World.Draws, 500);

    World.Props.MaxTemperatureModulation = 3;
    // The bound alone would also hold for an offset stuck at 0, so this flag shows that it really
    // steps.
    bool moved = false;
    for (int i = 0; i < 500; ++i) {
        Handler.RandomizeTemperature();
        ASSERT_LE(std::abs(Handler.Difference), 3);
        moved = moved || Handler.Difference != 0;
    }
    EXPECT_TRUE(moved);
}

TEST_F(CSeasonsHandlerTest, LoadingAZoneStartsItsWeatherWithThreeDraws) {
    Loaded(11);  // December: the first snow month snows and freezes
    EXPECT_TRUE(Handler.Valid);
    EXPECT_EQ(Handler.ClimateZoneID, static_cast<int32_t>(Zone("Generic")));
    EXPECT_EQ(World.Draws, 3);
    EXPECT_EQ(Handler.PrecipitationState, 2);
    EXPECT_EQ(Handler.OldPrecipitationState, 2);
    EXPECT_EQ(Handler.LastSnowStartTurn, 0);
    EXPECT_TRUE(World.Frozen);
    EXPECT_EQ(Handler.LastIceFreezeTurn, 0);
    // Exactly December's value from the fixture, so loading has not added a temperature offset
    // yet.
    EXPECT_EQ(Handler.GetTemperature(), -2);
    EXPECT_FALSE(Handler.IsGoodTypeGrowingInMonth(Grain(), 1));
    EXPECT_TRUE(Handler.IsGoodTypeGrowingInMonth(Grain(), 6));
}

TEST_F(CSeasonsHandlerTest, TheWeatherChangesOnlyOnUpdateSeconds) {
    Loaded(2);  // March, always rain
    // Drops the three draws of the load, so that the count below holds the updates alone.
    World.Draws = 0;
    std::vector<int32_t> changedAt;
    // An update applies the weather that was prepared before it and prepares the next. March does
    // not freeze, so frost planted here shows from turn 100 to turn 200 and makes this delay of
    // one update visible.
    Handler.NextNormalWeather.WaterFreeze = true;
    for (World.Turn = 1; World.Turn <= 999; ++World.Turn) {
        const bool frozen = World.Frozen;
        Handler.ExecuteTurn();
        if (frozen != World.Frozen) changedAt.push_back(World.Turn);
    }
    // The first update second applies the prepared frost, the next one
    // March's open water.
    EXPECT_EQ(changedAt, (std::vector<int32_t>{100, 200}));
    // Nine update seconds, each a temperature step and a rain draw.
    EXPECT_EQ(World.Draws, 18);
}

TEST_F(CSeasonsHandlerTest, FloodingWaitsForTheScriptButTheWaterAlwaysRecedes) {
    Loaded(2);
    World.FloodingAllowed = false;
    // Each update replaces the prepared weather with a newly drawn one, so the wanted flood value
    // is planted again before every run to the next update.
    Handler.NextNormalWeather.ShallowWaterFloods = true;
    RunTo(100);
    EXPECT_FALSE(World.Flooded);
    EXPECT_EQ(Count("GameCallback_IsShallowWaterFloodingAllowed()"), 1u);

    World.FloodingAllowed = true;
    Handler.NextNormalWeather.ShallowWaterFloods = true;
    RunTo(200);
    EXPECT_TRUE(World.Flooded);
    // LastFloodFreeTurn gets the turn on which the flood begins, LastFloodTurn further down the
    // turn on which it recedes.
    EXPECT_EQ(Handler.LastFloodFreeTurn, 200);
    EXPECT_EQ(Count("queued GameCallback_Feedback_ShallowWaterFlooded(0,0)"), 1u);

    World.FloodingAllowed = false;
    Handler.NextNormalWeather.ShallowWaterFloods = false;
    // Clearing the calls lets the checks below show that the script is not asked when the water
    // recedes; it only gets the queued feedback, although flooding is forbidden again.
    World.Calls.clear();
    RunTo(300);
    EXPECT_FALSE(World.Flooded);
    EXPECT_EQ(Handler.LastFloodTurn, 300);
    EXPECT_EQ(Count("GameCallback_IsShallowWaterFloodingAllowed()"), 0u);
    EXPECT_EQ(Count("queued GameCallback_Feedback_ShallowWaterUnflooded(0,0)"), 1u);
}

TEST_F(CSeasonsHandlerTest, AnActiveEventDrawsTheNextWeatherButDoesNotApplyIt) {
    Loaded(2);
    // Events count months from 1, so 6 is June with 20 degrees, unlike the index from 0 that
    // DrawWeatherOfMonth takes.
    Handler.InitWeatherEventFromMonth(6);
    Handler.AddEventGoodTypeNotGrowing(Grain());
    // A good already listed and the ID 0 are both ignored, so three calls leave one entry.
    Handler.AddEventGoodTypeNotGrowing(Grain());
    Handler.AddEventGoodTypeNotGrowing(0);
    EXPECT_EQ(Handler.NextEventWeather.GoodTypesNotGrowing, std::vector<uint32_t>{Grain()});
    Handler.ActivateWeatherEvent();
    EXPECT_EQ(Handler.PrecipitationState, 0);  // June's values are not drawn
    EXPECT_EQ(Handler.GetTemperature(), Handler.Difference + 20);
    EXPECT_FALSE(Handler.IsGoodTypeGrowing(Grain()));

    Handler.NextNormalWeather.WaterFreeze = true;
    // Under an event the update still takes its two draws and makes this prepared weather the
    // current normal one. Only the visible effects, here frost and rain, are held back.
    const CWeather prepared = Handler.NextNormalWeather;
    World.Draws = 0;
    RunTo(100);
    EXPECT_EQ(World.Draws, 2);
    EXPECT_EQ(Handler.CurrentNormalWeather, prepared);
    EXPECT_FALSE(World.Frozen);
    EXPECT_EQ(Handler.PrecipitationState, 0);

    // Ending the event applies the held-back normal weather at once, without waiting for the next
    // update turn.
    Handler.DeactivateWeatherEvent();
    EXPECT_TRUE(World.Frozen);
    EXPECT_EQ(Handler.PrecipitationState, 1);  // March always rains
    EXPECT_TRUE(Handler.IsGoodTypeGrowing(Grain()));
}

TEST_F(CSeasonsHandlerTest, TheSeasonTurnsInTheLastPartOfTheMonthBeforeAnother) {
    Loaded(0);
    // January passes without a transition because February is Winter too. February reaches its
    // half at turn 1200 + 0.5 * 1200 = 1800; until then a start turn of 0 means that no transition
    // runs.
    RunTo(1200 + 599);  // February, Winter before Spring, half the month gone
    EXPECT_EQ(Handler.SeasonTransitionStartTurn, 0);
    RunTo(1200 + 600);
    EXPECT_EQ(Handler.SeasonTransitionStartTurn, 1800);
    EXPECT_EQ(Handler.SeasonTransitionEndTurn, 2400);
    // The factor 0.65 is (99 - 60) / 60, the part of the 60-second transition that has passed. The
    // result of 3.25 is kept as 3.
    RunTo(1200 + 990);  // 99 seconds: 0 + (5 - 0) * 0.65
    EXPECT_EQ(Handler.CurrentNormalWeather.Temperature, 3);
    EXPECT_EQ(Handler.SeasonTransitionStartTurn, 1800);
    RunTo(2400 + 600);  // March to April stays Spring
    EXPECT_EQ(Handler.SeasonTransitionStartTurn, 0);
    EXPECT_EQ(Handler.SeasonTransitionEndTurn, 0);
}

// The transition starts when the month's fraction is reached and ends the
// fraction's share of a month later (not at the month's end): with a
// quarter it ends half way through February, with three quarters in March.
TEST_F(CSeasonsHandlerTest, TheTransitionLastsTheFractionOfAMonthFromItsStart) {
    struct SCase {
        float fraction;
        int32_t start;
        int32_t end;
    };
    // A fraction of 0.5 could not tell the two rules apart, since 1800 + 600 is also the month's
    // end. Here 0.25 gives 1200 + 300 = 1500 and 1500 + 300 = 1800, while 0.75 gives 1200 + 900 =
    // 2100 and 2100 + 900 = 3000.
    for (const SCase& c : {SCase{0.25f, 1500, 1800}, SCase{0.75f, 2100, 3000}}) {
        SCOPED_TRACE(c.fraction);
        World.Turn = 0;
        World.Props.InterpolationMonthFraction = c.fraction;
        CSeasonsHandler handler(World);
        handler.LoadClimateZone(Zone("Generic"));
        // Stops one turn short of the start, so that the check after it catches a transition that
        // begins too early.
        while (World.Turn < c.start - 1) {
            ++World.Turn;
            handler.ExecuteTurn();
        }
        EXPECT_EQ(handler.SeasonTransitionStartTurn, 0);
        ++World.Turn;
        handler.ExecuteTurn();
        EXPECT_EQ(handler.SeasonTransitionStartTurn, c.start);
        EXPECT_EQ(handler.SeasonTransitionEndTurn, c.end);
    }
}

TEST_F(CSeasonsHandlerTest, AZoneWithoutTwelveMonthsOrWithoutDurationsIsRefused) {
    EXPECT_NE(Tw::Testing::MessageOf([&] { Handler.LoadClimateZone(Zone("Nordic")); }).find("11 months"),
              std::string::npos);
    // A refused load leaves the handler without a zone: not valid, ID -1 and no months, not even
    // the eleven that were read.
    EXPECT_FALSE(Handler.Valid);
    EXPECT_EQ(Handler.ClimateZoneID, -1);
    EXPECT_TRUE(Handler.ClimateZone.Months.empty());
    EXPECT_THROW(Handler.LoadClimateZone(77), Tw::CException);
    World.Files.Erase("config\\Climate\\Generic_Logic.xml");
    EXPECT_ANY_THROW(Handler.LoadClimateZone(Zone("Generic")));
    EXPECT_FALSE(Handler.Valid);

    World.Files.Set("config\\Climate\\Generic_Logic.xml", SeasonsTest::ClimateXml(SeasonsTest::FixtureMonths()));
    // The pointer to member picks the field to spoil. Each pass first restores both durations and
    // then sets one to 0, so the two refusals are tested apart.
    for (auto bad : {&EGL::CSeasonsHandlerProps::MonthDuration, &EGL::CSeasonsHandlerProps::WeatherUpdateSeconds}) {
        CSeasonsHandler handler(World);
        World.Props.MonthDuration = 120;
        World.Props.WeatherUpdateSeconds = 10;
        World.Props.*bad = 0;
        EXPECT_THROW(handler.LoadClimateZone(Zone("Generic")), Tw::CException);
        EXPECT_FALSE(handler.Valid);
        // Turn 100 would be an update turn for a loaded handler, so the call would reach the
        // update if the refused load had left it running.
        World.Turn = 100;
        handler.ExecuteTurn();  // nothing runs, nothing divides
        EXPECT_EQ(handler.GetMonth(false), 1);
    }
    // None of the refused loads above took a draw, so a failed load leaves the random sequence
    // where it was.
    EXPECT_EQ(World.Draws, 0);
}

// The state that decides the coming weather, as a text.
std::string Snapshot(const CSeasonsHandler& handler, const SeasonsTest::CRecordingWorld& world) {
    // The seed is part of the text so that an extra or missing draw shows at once, even while the
    // weather itself still looks the same.
    return std::to_string(handler.PrecipitationState) + "/" + std::to_string(handler.NextPrecipitationState) + "/" +
           std::to_string(handler.GetTemperature()) + "/" + std::to_string(handler.LastRainStartTurn) + "/" +
           std::to_string(handler.LastSnowStopTurn) + "/" + (world.Frozen ? "F" : "-") + (world.Flooded ? "W" : "-") +
           "/" + std::to_string(world.Random.Seed);
}

TEST_F(CSeasonsHandlerTest, TheSavedBlockRoundTripsInBothForms) {
    Loaded(3);
    Handler.InitWeatherEventFromMonth(0);
    // The event is filled but not activated, so the block also has to carry a prepared event with
    // a list that is not empty.
    Handler.AddEventGoodTypeNotGrowing(Grain());
    RunTo(2500);
    Handler.LastFloodTurn = 77;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeLeanBinary}) {
        SCOPED_TRACE(mode);
        const std::string saved = SeasonsTest::WriteSavedBlock(Handler, mode, "SeasonsHandler");
        CSeasonsHandler read(World);
        SeasonsTest::ReadSavedBlock(read, saved, "SeasonsHandler");
        // Writing the read handler again and comparing the bytes covers each value the block
        // holds, including those not checked by name below.
        EXPECT_EQ(SeasonsTest::WriteSavedBlock(read, mode, "SeasonsHandler"), saved);
        // Both texts take the water flags and the seed from the same world, so a difference can
        // only come from the handlers' own fields.
        EXPECT_EQ(Snapshot(read, World), Snapshot(Handler, World));
        EXPECT_EQ(read.NextEventWeather.GoodTypesNotGrowing, std::vector<uint32_t>{Grain()});
        EXPECT_EQ(read.ClimateZone.Months.size(), 12u);
        if (mode == Tw::SerializationModeXml) EXPECT_EQ(read.LastFloodTurn, 77);
    }
    // A handler that never loaded a zone keeps its "none".
    CSeasonsHandler fresh(World);
    CSeasonsHandler read(World);
    SeasonsTest::ReadSavedBlock(read, SeasonsTest::WriteSavedBlock(fresh, Tw::SerializationModeXml, "S"), "S");
    EXPECT_EQ(read.ClimateZoneID, -1);
    EXPECT_FALSE(read.Valid);
}

TEST_F(CSeasonsHandlerTest, ASavedZoneWithoutItsMonthsIsRefused) {
    Loaded();
    std::string saved = SeasonsTest::WriteSavedBlock(Handler, Tw::SerializationModeXml, "SeasonsHandler");
    // Cuts from the first month up to the closing tag, so the zone block stays well formed but has
    // no months. The two checks below keep erase from running with a position that was not found.
    const size_t first = saved.find("<Month>");
    const size_t last = saved.find("</ClimateZone>");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    saved.erase(first, last - first);
    CSeasonsHandler read(World);
    EXPECT_THROW(SeasonsTest::ReadSavedBlock(read, saved, "SeasonsHandler"), Tw::CException);
}

TEST_F(CSeasonsHandlerTest, FiveThousandTurnsFromASavedStateReplayTheSame) {
    Loaded(1);
    RunTo(777);
    const std::string saved = SeasonsTest::WriteSavedBlock(Handler, Tw::SerializationModeLeanBinary, "SeasonsHandler");
    // A full copy of the world, because the block holds only the handler. The turn, the random
    // source and the water flags live in the world and must be put back before each run.
    const SeasonsTest::CRecordingWorld start = World;

    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        World.Turn = start.Turn;
        World.Random = start.Random;
        World.Frozen = start.Frozen;
        World.Flooded = start.Flooded;
        CSeasonsHandler handler(World);
        SeasonsTest::ReadSavedBlock(handler, saved, "SeasonsHandler");
        for (int i = 0; i < 5000; ++i) {
            ++World.Turn;
            handler.ExecuteTurn();
            run.push_back(Snapshot(handler, World));
        }
    }
    // Snapshots are taken after every turn, so a run that drifts for a while and then meets the
    // other again fails as well.
    EXPECT_EQ(runs[0], runs[1]);
    // The weather did change over the run.
    EXPECT_NE(runs[0].front(), runs[0].back());
}

}  // namespace
