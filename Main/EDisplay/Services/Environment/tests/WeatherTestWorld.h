#pragma once
// A stand-in for the logic's seasons display, the type data's ID managers
// the zone files name, and a weather over a data
// folder, its environment settings, climate zones and display properties.

#include <array>
#include <initializer_list>
#include <memory>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/Weather.h"
#include "EGameLogic/Services/SeasonsDisplay.h"
#include "TwLib/IDManager/IDManager.h"

namespace EnvironmentTest {

class CFakeSeasonsDisplay final : public EGL::ISeasonsDisplay {
public:
    static constexpr int32_t kNever = EGL::ISeasonsDisplay::NeverTurn;

    int32_t GetPrecipitationState() const override { return Precipitation; }
    int32_t GetNextPrecipitationState() const override { return Precipitation; }
    int32_t GetOldPrecipitationState() const override { return Precipitation; }
    int32_t GetMonth() const override { return Month; }
    int32_t GetNextMonth() const override { return NextMonth; }
    int32_t GetSeasonTransitionStartTurn() const override { return TransitionStart; }
    int32_t GetSeasonTransitionEndTurn() const override { return TransitionEnd; }
    int32_t GetClimateZoneID() const override { return ZoneID; }
    int32_t GetSeasonOfMonth(int32_t month) const override {
        return month >= 1 && month <= 12 ? SeasonOfMonth[static_cast<size_t>(month)] : 0;
    }
    int32_t GetLastRainStartTurn() const override { return RainStart; }
    int32_t GetRainStopTurn() const override { return RainStop; }
    int32_t GetLastSnowStartTurn() const override { return SnowStart; }
    int32_t GetSnowStopTurn() const override { return SnowStop; }
    int32_t GetLastIceFreezeTurn() const override { return IceFreeze; }
    int32_t GetLastIceThawTurn() const override { return IceThaw; }
    bool IsWaterFrozen() const override { return Frozen; }
    bool IsShallowWaterFlooded() const override { return false; }

    int32_t Precipitation = 0;
    int32_t Month = 1;
    int32_t NextMonth = 1;
    int32_t TransitionStart = 0;
    int32_t TransitionEnd = 0;
    int32_t ZoneID = -1;
    // Winter December to February, then three months each.
    std::array<int32_t, 13> SeasonOfMonth{0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 1};
    int32_t RainStart = kNever;
    int32_t RainStop = kNever;
    int32_t SnowStart = kNever;
    int32_t SnowStop = kNever;
    int32_t IceFreeze = kNever;
    int32_t IceThaw = kNever;
    bool Frozen = false;
};

// The type data's managers the zone files name.
struct SZoneManagers {
    SZoneManagers(std::initializer_list<const char*> zoneNames) {
        for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) Seasons.RegisterID(name);
        for (const char* name : zoneNames) Zones.RegisterID(name);
    }
    Tw::CIDManager Seasons{ED::kSeasonIDManagerKey};
    Tw::CIDManager Zones{ED::kClimateZoneIDManagerKey};
    Tw::CIDManager Textures{ED::kDisplayTextureNamesIDManagerKey};
    Tw::CIDManager ColorSets{ED::kColorSetIDManagerKey};
};

// Build after writing the folder's files: the environment, the zones (from
// the registered climate-zone ID manager) and the weather over the fake.
struct SWeatherWorld {
    explicit SWeatherWorld(EDConfigTest::CDataFolder& data)
        : Environment(data.Files(), data.Path()),
          Zones(data.Files(), Environment),
          Weather(Environment, Zones, Props, &Seasons) {}

    ED::CDisplayProps Props;
    CFakeSeasonsDisplay Seasons;
    ED::CEnvironmentSettingsMgr Environment;
    ED::CClimateZoneMgr Zones;
    ED::CWeather Weather;
};

}  // namespace EnvironmentTest
