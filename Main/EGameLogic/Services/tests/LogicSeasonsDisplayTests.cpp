/*
 * Checks the stop-turn rule against a table of cases, then the display's getters against a live
 * handler. One display object serves the whole second test while the handler and the world change
 * under it, so a remembered answer would show up as a failure. The steps build on each other:
 * before a zone is loaded, in month 12, then after the turn has moved on.
 */
#include <gtest/gtest.h>

#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/tests/SeasonsTestWorld.h"
#include "EGameLogic/Services/LogicSeasonsDisplay.h"

namespace {

using EGL::CSeasonsDisplay;
constexpr int32_t kNever = EGL::ISeasonsDisplay::NeverTurn;

TEST(CSeasonsDisplayTest, ThePrecipitationEndsWhenTheOtherKindBeginsUnlessItStoppedBefore) {
    struct SCase {
        int32_t Start;
        int32_t Stop;
        int32_t Other;
        int32_t Expected;
    };
    // The other kind's start matters just when it is later than this kind's own start. With start
    // 100, stop 50 and other 200, the stop belongs to an earlier fall, so 200 is the answer; with
    // start 300 the other kind came first and the stop of 50 stands.
    const SCase cases[] = {
        {100, 50, 200, 200},           // never stopped: the snow ended it
        {100, 150, 200, 150},          // stopped between the two starts
        {100, 250, 200, 200},          // a stop after the snow began counts from the snow
        {kNever, 70, 200, 70},         // never began
        {300, 50, 200, 50},            // began after the other one
        {100, kNever, kNever, kNever}, // the other never began
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Start);
        EXPECT_EQ(CSeasonsDisplay::EffectiveStopTurn(c.Start, c.Stop, c.Other), c.Expected);
    }
}

class CSeasonsDisplayHandlerTest : public SeasonsTest::CSeasonsTest {};

TEST_F(CSeasonsDisplayHandlerTest, EveryAnswerIsReadFromTheHandlerAtTheTimeOfTheCall) {
    EGL::CSeasonsHandler seasons(World);
    CSeasonsDisplay display(seasons);
    EXPECT_EQ(display.GetClimateZoneID(), -1);
    EXPECT_EQ(display.GetPrecipitationState(), -1);
    EXPECT_EQ(display.GetSeasonOfMonth(1), 0);

    // With an offset of 11 the calendar stands at month 12, which also tests that the next month
    // wraps to 1.
    seasons.MonthOffset = 11;
    seasons.LoadClimateZone(Zone("Generic"));
    EXPECT_EQ(display.GetClimateZoneID(), static_cast<int32_t>(Zone("Generic")));
    EXPECT_EQ(display.GetMonth(), 12);
    EXPECT_EQ(display.GetNextMonth(), 1);
    EXPECT_EQ(display.GetSeasonOfMonth(4), static_cast<int32_t>(Season("Spring")));
    EXPECT_EQ(display.GetPrecipitationState(), 2);
    EXPECT_EQ(display.GetOldPrecipitationState(), 2);
    // Compared with the handler's own field, since the test fixes no number for the coming
    // weather.
    EXPECT_EQ(display.GetNextPrecipitationState(), seasons.NextPrecipitationState);
    EXPECT_TRUE(display.IsWaterFrozen());
    EXPECT_FALSE(display.IsShallowWaterFlooded());

    // The rain's stop of 50 lies before its start of 100, so the snow's start of 200 ends it. The
    // snow began after the rain, so its own stop of 400 stands.
    seasons.LastRainStartTurn = 100;
    seasons.LastRainStopTurn = 50;
    seasons.LastSnowStartTurn = 200;
    seasons.LastSnowStopTurn = 400;
    seasons.LastIceFreezeTurn = 7;
    seasons.LastIceThawTurn = 9;
    seasons.SeasonTransitionStartTurn = 11;
    seasons.SeasonTransitionEndTurn = 13;
    // The later turn carries the calendar from month 12 on to month 1 without a new display.
    World.Turn = 1200;
    World.Flooded = true;
    EXPECT_EQ(display.GetMonth(), 1);
    EXPECT_EQ(display.GetLastRainStartTurn(), 100);
    EXPECT_EQ(display.GetRainStopTurn(), 200);
    EXPECT_EQ(display.GetLastSnowStartTurn(), 200);
    EXPECT_EQ(display.GetSnowStopTurn(), 400);
    EXPECT_EQ(display.GetLastIceFreezeTurn(), 7);
    EXPECT_EQ(display.GetLastIceThawTurn(), 9);
    EXPECT_EQ(display.GetSeasonTransitionStartTurn(), 11);
    EXPECT_EQ(display.GetSeasonTransitionEndTurn(), 13);
    EXPECT_TRUE(display.IsShallowWaterFlooded());
    // Without a landscape the water is reported as not frozen.
    World.Landscape = false;
    EXPECT_FALSE(display.IsWaterFrozen());
}

}  // namespace
