// The seasons and the weather inside the logic: the map's climate zone
// started by its script function, the turn's calls into the map script, the
// weather's trigger events, the seasons display object and both parts of a
// saved state replaying the same weather.

#include <string>
#include <vector>

#include "EGameLogic/GameLogic/tests/GameLogicMapTestSupport.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "EGameLogic/Testing/SavedBlocks.h"
#include "TwLib/DataFolders/Mount.h"

namespace MapTest {
namespace {

// Fixture for a logic running a loaded map. MakeMap comes first, then the script call
// Logic.PreInitClimateZone, then PlanRain, because the zone starts only with that script call and
// PlanRain replaces the elements the weather handler holds by then.
class CLogicSeasonsTest : public CMapTest {
protected:
    // The folder is written and mounted before the logic is created, so that LoadMap can find
    // "fixture" by its bare name.
    void MakeMap() {
        const std::string root = TestFolder();
        WriteMapFolder(root + "/fixture");
        MountFolder(root);
        Create();
        ASSERT_TRUE(m_Logic->LoadMap("fixture", MapInfo()));
    }
    // The cast reaches the concrete handler, whose WeatherElements the tests edit directly. It
    // yields null if the logic holds no handler of that class.
    EGL::CWeatherHandler* Weather() const { return dynamic_cast<EGL::CWeatherHandler*>(m_Logic->GetWeatherHandler()); }
    // Normal weather, and rain in turns 30 to 60 of every 100.
    void PlanRain() {
        EGL::CWeatherHandler* weather = Weather();
        ASSERT_NE(weather, nullptr);
        weather->WeatherElements.PeriodDuration = 100;
        // The first element spans the whole period and the second starts at 30 and lasts 30, so
        // the two overlap. Within the overlap the rain, state 2, is the one reported.
        weather->WeatherElements.Elements = {
            {1, EGL::Testing::MakeWeatherElement(1, 0, 100, 1, 0, true, 0, {1, 0})},
            {2, EGL::Testing::MakeWeatherElement(2, 30, 30, 2, 3, true, 0, {2, 5})}};
    }
    // The weather the display and the scripts see after each turn.
    std::vector<std::string> RunRecording(int turns) {
        std::vector<std::string> seen;
        const EGL::ISeasonsDisplay* display = m_Logic->GetSeasonsDisplay();
        for (int i = 0; i < turns; ++i) {
            m_Logic->ExecuteTurn();
            // One string per turn, so a mismatch points at the turn where two runs part. The
            // random seed is included because a single extra or missing draw shows there even
            // while the visible weather still agrees.
            seen.push_back(std::to_string(display->GetMonth()) + "/" +
                           std::to_string(display->GetPrecipitationState()) + "/" +
                           std::to_string(display->GetNextPrecipitationState()) + "/" +
                           std::to_string(m_Logic->GetSeasonsHandler()->GetTemperature()) + "/" +
                           std::to_string(display->IsWaterFrozen()) + "/" +
                           std::to_string(Weather()->GetWeatherState()) + "/" + std::to_string(m_Logic->GetRNG().Seed));
        }
        return seen;
    }
};

TEST_F(CLogicSeasonsTest, TheMapsClimateRunsWithTheTurnsAndTellsTheScripts) {
    MakeMap();
    const EGL::ISeasonsDisplay* display = m_Logic->GetSeasonsDisplay();
    ASSERT_NE(display, nullptr);
    // Loading the map alone starts no climate zone; -1 stands until the script function runs.
    EXPECT_EQ(display->GetClimateZoneID(), -1);
    Run("months = '' weather = '' "
        "function GameCallback_EndOfMonth(a, b) months = months .. a .. '>' .. b .. ',' end "
        "function OnWeather() weather = weather .. Event.GetOldWeatherState() .. '>' .. Event.GetNewWeatherState() "
        "  .. ',' end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_WEATHER_STATE_CHANGED, nil, 'OnWeather', 1) "
        "Logic.PreInitClimateZone()");
    EXPECT_EQ(display->GetClimateZoneID(), 1);
    EXPECT_EQ(display->GetMonth(), 1);
    EXPECT_NE(display->GetPrecipitationState(), -1);

    PlanRain();
    // A turn is 100 ms, so 4.5 seconds is turn 45 of the period. The rain ends at turn 60, 15
    // turns later, which gives 1.5 seconds and normal weather next. The change event fires inside
    // this call, before another turn runs.
    Run("Logic.SetWeatherOffset(4.5) offset = Logic.GetTimeToNextWeatherPeriod() next = Logic.GetNextWeatherState()");
    EXPECT_EQ(Global("offset"), "1.5");
    EXPECT_EQ(Global("next"), "1");
    EXPECT_EQ(Global("weather"), "1>2,");  // turn 45 is in the rain
    EXPECT_EQ(EGL::GetPlayerServices().GetElapsedMonths(), 0);
    for (int i = 0; i < 1200; ++i) m_Logic->ExecuteTurn();
    EXPECT_EQ(Global("months"), "1>2,");
    // The players' monthly records follow the calendar.
    EXPECT_EQ(EGL::GetPlayerServices().GetElapsedMonths(), 1);
    EXPECT_EQ(EGL::GetPlayerServices().GetCalendarMonth(), display->GetMonth());
    // Only the first three changes are compared, four characters each: into the rain by the
    // offset, out at turn 60, and in again at turn 30 of the next period. Later periods append
    // more.
    EXPECT_EQ(Global("weather").substr(0, 12), "1>2,2>1,1>2,");
    Run("Logic.AddWeatherElement(1, 2, 3) active = tostring(Logic.IsWeatherChangeActive())");
    EXPECT_EQ(Weather()->WeatherElements.Elements.size(), 2u);
    EXPECT_EQ(Global("active"), Weather()->IsWeatherChangeActive() ? "true" : "false");
}

TEST_F(CLogicSeasonsTest, ASavedStateReplaysTheSameWeatherInBothForms) {
    for (bool form : {true, false}) {
        SCOPED_TRACE(form ? "lean binary" : "XML");
        MakeMap();
        Run("Logic.PreInitClimateZone()");
        PlanRain();
        for (int i = 0; i < 345; ++i) m_Logic->ExecuteTurn();
        CRecordingSink sink;
        ASSERT_TRUE(SaveToMemory(sink, form));
        // Recorded after saving, so these turns continue from the saved moment and become the
        // expected result.
        const std::vector<std::string> first = RunRecording(1500);
        Destroy();
        MountSampleData();

        // The new logic gets no map, climate call or rain plan, so the zone and the two elements
        // checked below can come only from the loaded state.
        Create();
        ServeSavedState(sink);
        ASSERT_TRUE(m_Logic->Load("ignored", false));
        EXPECT_EQ(m_Logic->GetSeasonsDisplay()->GetClimateZoneID(), 1);
        EXPECT_EQ(Weather()->WeatherElements.Elements.size(), 2u);
        EXPECT_EQ(RunRecording(1500), first);
        Destroy();
        // The mounts are dropped after the logic is gone, and the next form starts again with its
        // own.
        Tw::SetLogicFileSystems(nullptr, nullptr);
    }
}

}  // namespace
}  // namespace MapTest
