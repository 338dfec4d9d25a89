// The weather display: fades, strengths, the season blend it feeds to the
// environment settings, timed sequences, wind and scattering values, the
// weather override and their script functions.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "EDisplay/Services/Environment/WeatherOverride.h"
#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Environment/tests/WeatherTestWorld.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDConfigTest::CDataFolder;
using EDConfigTest::kXmlHead;
using namespace EnvironmentTest;

constexpr float kNeverSeconds = ED::kWeatherNeverSeconds;

float Intensity(ED::CEnvironmentSettingsMgr& environment) {
    return environment.GetEffectiveEnvironmentSettings().FindFloatByID(ED::FindEnvironmentSettingID("LightIntensity"));
}

std::string SeasonRecord(const char* name, const char* clear, const char* rain, const char* closeUp) {
    return std::string("<Season><Name>") + name + "</Name><Standard><Default>" + clear + "</Default><Rain>" + rain +
           "</Rain></Standard><CloseUp><Default>" + closeUp + "</Default></CloseUp></Season>";
}

TEST(WeatherFade, FollowsTheOnAndOffTimes) {
    struct SCase {
        float On, Off, In, Out, Delay, Expected;
    };
    const SCase cases[] = {
        {5.0f, kNeverSeconds, 10.0f, 4.0f, 4.0f, 0.5f},   // on for 5 s of a 10 s fade
        {12.0f, kNeverSeconds, 10.0f, 4.0f, 4.0f, 1.0f},  // fully in
        {10.0f, 3.0f, 10.0f, 4.0f, 4.0f, 1.0f},           // off, still in the delay
        {10.0f, 6.0f, 10.0f, 4.0f, 4.0f, 0.5f},           // half way out
        {10.0f, 9.0f, 10.0f, 4.0f, 4.0f, 0.0f},           // gone
        {kNeverSeconds, kNeverSeconds, 10.0f, 4.0f, 4.0f, 0.0f},
    };
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(ED::WeatherFade(c.On, c.Off, c.In, c.Out, c.Delay), c.Expected) << c.On << " " << c.Off;
}

// A zone "Plain" whose Winter and Spring name sets with distinct light
// intensities: clear Winter 1, rainy Winter 10, clear Spring 2, rainy
// Spring 20, close-up Winter 100, close-up Spring 200.
class WeatherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ED::ResetWeatherForTests();
        Write("Sunny.xml", SetFile(Scalar("LightIntensity", "0") + Scalar("WindStrength", "2") +
                                       Scalar("ParticleHaze", "2") + Scalar("AirHaze", "1") +
                                       Scalar("DistanceFactor", "4") + Scalar("HenyeyGreenstein", "0.3"),
                                   "",
                                   Vector("SunIntensity", 1.0f, 2.0f, 3.0f) +
                                       Vector("ScatterLightDirection", 0.0f, 0.6f, -0.8f)));
        const std::pair<const char*, const char*> sets[] = {{"W", "1"},   {"WR", "10"},   {"Sp", "2"},
                                                            {"SpR", "20"}, {"CW", "100"}, {"CSp", "200"}};
        for (const auto& [name, value] : sets) Write(std::string(name) + ".xml", SetFile(Scalar("LightIntensity", value)));
        Write("Key.xml", SequenceFile(Entry("0.5", SetBody(Scalar("LightIntensity", "3")))));
        m_Data.Write("config/Climate/Plain_Display.xml",
                     std::string(kXmlHead) + "<root><Seasons>" + SeasonRecord("Winter", "W", "WR", "CW") +
                         SeasonRecord("Spring", "Sp", "SpR", "CSp") + "</Seasons></root>");
        m_World = std::make_unique<SWeatherWorld>(m_Data);
        m_World->Zones.SelectZone(1);
    }
    void Write(const std::string& name, const std::string& text) { m_Data.Write(kFolder + name, text); }
    // Winter to Spring from turn 0 to turn 100 (10 s).
    void WinterToSpring() {
        Seasons().Month = 2;
        Seasons().NextMonth = 3;
        Seasons().TransitionEnd = 100;
    }
    CFakeSeasonsDisplay& Seasons() { return m_World->Seasons; }
    ED::CWeather& Weather() { return m_World->Weather; }
    float Effective() { return Intensity(m_World->Environment); }

    CDataFolder m_Data;
    SZoneManagers m_Managers{"Plain"};
    std::unique_ptr<SWeatherWorld> m_World;
};

TEST_F(WeatherTest, StrengthsFadeFromTheLogicsTurns) {
    ED::CDisplayProps& props = m_World->Props;
    props.WetTransitionTime = 10.0f;
    props.DryDelay = 4.0f;
    props.DryTime = 4.0f;
    Seasons().RainStart = 100;  // 10 s
    Weather().UpdateWeather(15.0f);
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 0.5f);
    Seasons().RainStop = 200;
    for (const auto& [time, strength] : {std::pair{23.0f, 1.0f}, {26.0f, 0.5f}, {29.0f, 0.0f}}) {
        Weather().UpdateWeather(time);
        EXPECT_FLOAT_EQ(Weather().GetRainStrength(), strength) << time;
    }
    // Snow is the squared fade: half way in gives a quarter.
    Seasons().SnowStart = 0;
    Weather().UpdateWeather(props.SnowTransitionTime / 2.0f);
    EXPECT_FLOAT_EQ(Weather().GetSnowStrength(), 0.25f);
    // Ice follows its own times; the flag is the logic's.
    Seasons().IceFreeze = 0;
    Seasons().Frozen = true;
    Weather().UpdateWeather(props.IceTransitionTime / 4.0f);
    EXPECT_FLOAT_EQ(Weather().GetIceStrength(), 0.25f);
    EXPECT_TRUE(Weather().IsIce());
    // A turn after the display time counts as just now.
    Seasons().IceFreeze = 1000;
    Weather().UpdateWeather(1.0f);
    EXPECT_FLOAT_EQ(Weather().GetIceStrength(), 0.0f);
}

TEST_F(WeatherTest, EventsThatNeverHappenedAreAMillionSecondsAgo) {
    Seasons().RainStart = 0;  // started, never stopped
    Weather().UpdateWeather(m_World->Props.WetTransitionTime / 2.0f);
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 0.5f);
    Seasons().RainStart = CFakeSeasonsDisplay::kNever;
    Weather().UpdateWeather(1.0f);
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 0.0f);
    EXPECT_FLOAT_EQ(Weather().GetSnowStrength(), 0.0f);
    EXPECT_FALSE(Weather().IsIce());
}

TEST_F(WeatherTest, UpdateFeedsTheSeasonAndWetLayers) {
    // Steady Winter, dry: Winter's clear set.
    Weather().UpdateWeather(1.0f);
    EXPECT_FLOAT_EQ(Effective(), 1.0f);
    // Rain on for 2.5 s of the zone's 5 s: half way to Winter's rain set.
    Seasons().RainStart = 0;
    Weather().UpdateWeather(2.5f);
    EXPECT_FLOAT_EQ(Effective(), 5.5f);
    // A season change a quarter through: both layers blend Winter to Spring.
    WinterToSpring();
    Weather().UpdateWeather(2.5f);
    EXPECT_FLOAT_EQ(Effective(), (1.25f + 12.5f) / 2.0f);
    // Past its end the progress holds at 1.
    Weather().UpdateWeather(50.0f);
    EXPECT_FLOAT_EQ(Effective(), 20.0f);
    // The close-up sets stand in for the standard ones.
    Seasons().RainStart = CFakeSeasonsDisplay::kNever;
    Weather().EnableCloseUpSettings();
    EXPECT_TRUE(Weather().IsCloseUpSettings());
    Weather().UpdateWeather(5.0f);
    EXPECT_FLOAT_EQ(Effective(), 150.0f);
    Weather().DisableCloseUpSettings();
    // Months of one season: no blend however the turns stand.
    Seasons().Month = 12;
    Seasons().NextMonth = 1;
    Weather().UpdateWeather(5.0f);
    EXPECT_FLOAT_EQ(Effective(), 1.0f);
    // Snow wets like rain.
    Seasons().SnowStart = 0;
    Weather().UpdateWeather(5.0f);
    EXPECT_FLOAT_EQ(Effective(), 10.0f);
}

TEST_F(WeatherTest, SeasonStateFromTheLogicIsNotClamped) {
    WinterToSpring();
    Weather().UpdateWeather(2.5f);
    ED::SSeasonState state = Weather().GetSeasonState();
    EXPECT_EQ(state.Current, ED::kSeasonWinter);
    EXPECT_EQ(state.Next, ED::kSeasonSpring);
    EXPECT_TRUE(state.InTransition);
    EXPECT_FLOAT_EQ(state.Progress, 0.25f);
    Weather().UpdateWeather(15.0f);
    EXPECT_FLOAT_EQ(Weather().GetSeasonState().Progress, 1.5f);
    Seasons().TransitionEnd = 0;
    state = Weather().GetSeasonState();
    EXPECT_FALSE(state.InTransition);
    EXPECT_EQ(state.Next, ED::kSeasonWinter);
    EXPECT_FLOAT_EQ(state.Progress, 0.0f);
}

TEST_F(WeatherTest, ZoneWithoutSeasonsAndNoLogicStayOnSunny) {
    m_World->Zones.SelectZone(0);
    Seasons().RainStart = 0;
    Weather().UpdateWeather(3.0f);
    EXPECT_FLOAT_EQ(Effective(), 0.0f);
    m_World->Zones.SelectZone(1);
    Weather().SetSeasonsDisplay(nullptr);
    Weather().UpdateWeather(3.0f);  // no logic: Summer (the first record here), dry
    EXPECT_FLOAT_EQ(Effective(), 1.0f);
    EXPECT_EQ(Weather().GetSeasonState().Current, ED::kSeasonSummer);
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 0.0f);
}

TEST_F(WeatherTest, TransitionsPlayTheirSequenceOverTheDuration) {
    const int32_t key = m_World->Environment.AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Key.xml"));
    ASSERT_GT(key, 0);
    Weather().UpdateWeather(1.0f);
    Weather().StartSettingsTransition(key, 2.0f);
    EXPECT_FLOAT_EQ(Effective(), 1.0f);  // starts at the next update
    Weather().UpdateWeather(10.0f);
    EXPECT_EQ(m_World->Environment.GetActiveSequenceCount(), 1u);
    EXPECT_FLOAT_EQ(Effective(), 1.0f);  // sequence time 0
    Weather().UpdateWeather(10.5f);
    EXPECT_FLOAT_EQ(Effective(), 2.0f);  // time 0.25: half way to the key
    Weather().UpdateWeather(11.0f);
    EXPECT_FLOAT_EQ(Effective(), 3.0f);  // time 0.5: the key
    Weather().UpdateWeather(12.0f);
    EXPECT_EQ(m_World->Environment.GetActiveSequenceCount(), 0u);
    EXPECT_EQ(Weather().GetTransitionCount(), 0u);
    EXPECT_FLOAT_EQ(Effective(), 1.0f);

    // A duration of 0 runs for 0.2 s; index 0 records are dropped unplayed.
    Weather().StartSettingsTransition(key, 0.0f);
    Weather().StartSettingsTransition(0, 5.0f);
    Weather().UpdateWeather(20.0f);
    EXPECT_EQ(Weather().GetTransitionCount(), 1u);
    Weather().UpdateWeather(20.05f);
    EXPECT_NEAR(Effective(), 2.0f, 1e-3f);
    Weather().UpdateWeather(20.25f);
    EXPECT_EQ(Weather().GetTransitionCount(), 0u);

    // Stopping ends the started ones and forgets the waiting ones.
    Weather().StartSettingsTransition(key, 4.0f);
    Weather().StartSettingsTransition(key, 4.0f);
    Weather().UpdateWeather(30.0f);
    Weather().StartSettingsTransition(key, 4.0f);
    EXPECT_EQ(m_World->Environment.GetActiveSequenceCount(), 2u);
    Weather().StopSettingsTransitions();
    EXPECT_EQ(m_World->Environment.GetActiveSequenceCount(), 0u);
    EXPECT_EQ(Weather().GetTransitionCount(), 0u);
    Weather().UpdateWeather(31.0f);
    EXPECT_EQ(m_World->Environment.GetActiveSequenceCount(), 0u);
}

TEST_F(WeatherTest, WindSunAndScatteringFollowTheEffectiveValues) {
    ED::CWeather& weather = Weather();
    EXPECT_FLOAT_EQ(weather.GetWindStrength(), 2.0f);
    const float t = 0.7f;
    const float wind = (std::sin(std::sin(t) * 2.0f + std::cos(2.0f * t + 0.2f)) + 0.9f) * 10.0f + 20.0f;
    EXPECT_FLOAT_EQ(weather.GetWindAt(t), wind);
    EXPECT_FLOAT_EQ(weather.GetWindScaledAt(t), wind / 20.0f);
    const TwRw::CRwV3d sun = weather.GetSunColor(4.0f);
    EXPECT_FLOAT_EQ(sun.x, 2.0f);
    EXPECT_FLOAT_EQ(sun.y, 4.0f);
    EXPECT_FLOAT_EQ(sun.z, 6.0f);
    EXPECT_FLOAT_EQ(weather.GetPhaseAsymmetry(), -0.3f);
    EXPECT_FLOAT_EQ(weather.GetDistanceFactor(), 4.0f);
    EXPECT_FLOAT_EQ(weather.GetScatterLightDirection().z, -0.8f);
    // Haze 2: c = (2 x 0.6544 - 0.651) x 1e-16 x 0.434 x pi.
    const double c = (2.0 * 0.6544 - 0.651) * 1e-16 * 0.434 * 3.14159265358979;
    const TwRw::CRwV3d particle = weather.GetParticleHazeCoefficient();
    EXPECT_NEAR(particle.x, c * 979415.0 * 979415.0 * 0.68455, 1e-9);
    EXPECT_NEAR(particle.z, c * 1340252.125 * 1340252.125 * 0.6691485, 1e-9);
    EXPECT_GT(particle.z, particle.x);
    // Air haze 1: the same wavelength in every channel.
    const TwRw::CRwV3d air = weather.GetAirHazeCoefficient();
    const double n = 0.0006001896 * 0.0006001896 * std::pow(3.14159265358979, 3.0) * 8.0;
    EXPECT_NEAR(air.x, n / (std::pow(4.75e-7, 4.0) * 7.635e25) * 6.105 / 5.755, 1e-9);
    EXPECT_FLOAT_EQ(air.x, air.z);
}

TEST_F(WeatherTest, OverrideStandsInForTheLogic) {
    ED::SWeatherOverride& override = ED::GetWeatherOverride();
    Weather().UpdateWeather(100.0f);
    override.Active = true;
    override.SetRain(true);
    EXPECT_FLOAT_EQ(override.RainOnTime, 100.0f);
    Weather().UpdateWeather(103.0f);
    override.SetRain(true);  // unchanged: no time stored
    EXPECT_FLOAT_EQ(override.RainOnTime, 100.0f);
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 3.0f / m_World->Props.WetTransitionTime);
    override.SetIce(true);
    EXPECT_TRUE(Weather().IsIce());
    EXPECT_FALSE(Seasons().IsWaterFrozen());
    // The override's own snow times.
    override.SnowTransitionTime = 4.0f;
    override.SetSnow(true);
    Weather().UpdateWeather(105.0f);
    EXPECT_FLOAT_EQ(Weather().GetSnowStrength(), 0.25f);

    // Its season state: Winter (1) at start; the switch starts a transition.
    override.SetSeason(ED::kSeasonFall);
    EXPECT_FLOAT_EQ(override.SeasonSwitchTime, 105.0f);
    override.NextSeason();
    EXPECT_EQ(override.Season, ED::kSeasonWinter);
    Weather().UpdateWeather(106.25f);
    const ED::SSeasonState state = Weather().GetSeasonState();
    EXPECT_EQ(state.Current, ED::kSeasonWinter);
    EXPECT_EQ(state.Next, ED::kSeasonSpring);
    EXPECT_TRUE(state.InTransition);
    EXPECT_FLOAT_EQ(state.Progress, 0.25f);
    // Its layers: clear Winter to Spring a quarter on, rain (and snow) wet
    // with the zone's 5 s: snow on for 1.25 s, rain for 6.25 s, so fully wet.
    EXPECT_FLOAT_EQ(Effective(), 12.5f);

    override.Active = false;
    EXPECT_TRUE(Weather().IsIce());  // the flag copied at the last update
    Weather().UpdateWeather(107.0f);
    EXPECT_FALSE(Weather().IsIce());
    EXPECT_FLOAT_EQ(Weather().GetRainStrength(), 0.0f);
    EXPECT_EQ(Weather().GetSeasonState().Current, ED::kSeasonWinter);
    // A new weather display starts with the override off.
    override.Active = true;
    ED::CWeather second(m_World->Environment, m_World->Zones, m_World->Props, &Seasons());
    EXPECT_FALSE(override.Active);
}

TEST(WeatherOverrideSeasons, NextSeasonCyclesAndTheFactorClamps) {
    ED::ResetWeatherForTests();
    ED::SWeatherOverride& override = ED::GetWeatherOverride();
    for (const auto& [from, to] : {std::pair{1, 2}, {2, 3}, {3, 4}, {4, 1}}) {
        override.Season = from;
        override.NextSeason();
        EXPECT_EQ(override.Season, to);
    }
    override.CurrentTime = 10.0f;
    override.SetSeason(2);
    EXPECT_FALSE(override.GetSeasonState().InTransition);  // factor 0 just after the switch
    override.CurrentTime = 30.0f;
    EXPECT_FLOAT_EQ(override.GetSeasonState().Progress, 1.0f);
    ED::ResetWeatherForTests();
    EXPECT_FALSE(ED::GetWeatherOverride().Active);
    EXPECT_EQ(ED::GetWeatherOverride().Season, 1);
}

class WeatherScriptTest : public EDTest::CDisplayScriptTest {
protected:
    void SetUp() override {
        CDisplayScriptTest::SetUp();
        ED::ResetWeatherForTests();
    }
};

TEST_F(WeatherScriptTest, OverrideFunctionsDriveTheRecord) {
    ED::SWeatherOverride& override = ED::GetWeatherOverride();
    override.CurrentTime = 7.0f;
    Run("Display.WeatherOverride_SetSeason(4)");
    EXPECT_TRUE(override.Active);
    EXPECT_FLOAT_EQ(override.SeasonSwitchTime, 7.0f);
    Run("Display.WeatherOverride_Deactivate()");
    EXPECT_FALSE(override.Active);
    Run("Display.WeatherOverride_NextSeason()");
    EXPECT_TRUE(override.Active);
    Run("season = Display.WeatherOverride_GetCurrentSeason()");
    lua_getglobal(m_State->GetLua(), "season");
    EXPECT_EQ(lua_tointeger(m_State->GetLua(), -1), 1);
    lua_pop(m_State->GetLua(), 1);
    EXPECT_EQ(CountResults("Display.WeatherOverride_GetCurrentSeason()"), 1);
    Run("Display.WeatherOverride_SetRainSnowIce(true, false, true)");
    EXPECT_TRUE(override.Rain);
    EXPECT_FALSE(override.Snow);
    EXPECT_FLOAT_EQ(override.RainOnTime, 7.0f);
    EXPECT_FLOAT_EQ(override.SnowOffTime, ED::SWeatherOverride::kNever);  // unchanged
    Run("Display.WeatherOverride_SetSeasonTransitionLength(2.5)");
    EXPECT_FLOAT_EQ(override.SeasonTransitionLength, 2.5f);
    Run("Display.WeatherOverride_SetSnowTransition(1.5, 2.5, 3.5)");
    EXPECT_FLOAT_EQ(override.SnowDelay, 1.5f);
    EXPECT_FLOAT_EQ(override.SnowThawTime, 2.5f);
    EXPECT_FLOAT_EQ(override.SnowTransitionTime, 3.5f);
}

TEST_F(WeatherScriptTest, WeatherFunctionsReachTheGlobalsWeather) {
    // Without a weather they do nothing.
    Run("Display.UseCloseUpSettings() Display.PlayEnvironmentSettingsSequence(1, 2) "
        "Display.StopAllEnvironmentSettingsSequences()");
    CDataFolder data;
    SWeatherWorld world(data);
    m_Globals.Weather = &world.Weather;
    Run("Display.UseCloseUpSettings()");
    EXPECT_TRUE(world.Weather.IsCloseUpSettings());
    Run("Display.UseStandardSettings()");
    EXPECT_FALSE(world.Weather.IsCloseUpSettings());
    Run("Display.PlayEnvironmentSettingsSequence(0, 2) Display.PlayEnvironmentSettingsSequence(3, 1.5)");
    EXPECT_EQ(world.Weather.GetTransitionCount(), 2u);
    world.Weather.UpdateWeather(1.0f);
    EXPECT_EQ(world.Environment.GetActiveSequenceCount(), 1u);
    Run("Display.StopAllEnvironmentSettingsSequences()");
    EXPECT_EQ(world.Weather.GetTransitionCount(), 0u);
    EXPECT_EQ(world.Environment.GetActiveSequenceCount(), 0u);
}

}  // namespace
