#pragma once
// The weather override: one process-wide record that lets a developer
// drive the seasons, rain, snow and ice instead of the logic.  "Now" is the
// time of the last weather update.

#include <cstdint>

#include "EDisplay/Services/Environment/IWeather.h"

namespace ED {

struct SWeatherOverride {
    static constexpr float kNever = -1000000.0f;

    bool Active = false;
    int32_t Season = kSeasonWinter;
    float SeasonSwitchTime = kNever;
    bool Rain = false;
    bool Snow = false;
    bool Ice = false;
    float RainOnTime = kNever;
    float RainOffTime = kNever;
    float SnowOnTime = kNever;
    float SnowOffTime = kNever;
    float IceOnTime = kNever;
    float IceOffTime = kNever;
    float SeasonTransitionLength = 5.0f;
    float CurrentTime = 0.0f;
    float SnowDelay = 8.0f;
    float SnowThawTime = 18.0f;
    float SnowTransitionTime = 26.0f;

    // Switching a flag stores now as its on or off time; setting it to the
    // value it has stores nothing.
    void SetRain(bool on) { Switch(Rain, RainOnTime, RainOffTime, on); }
    void SetSnow(bool on) { Switch(Snow, SnowOnTime, SnowOffTime, on); }
    void SetIce(bool on) { Switch(Ice, IceOnTime, IceOffTime, on); }
    void SetSeason(int32_t season);
    void NextSeason();
    // The factor runs from 0 to 1 over the transition length after a season
    // switch; the next season follows the override's season.
    SSeasonState GetSeasonState() const;

private:
    void Switch(bool& flag, float& onTime, float& offTime, bool on);
};

// The season after `season` (1..4 cycle); (season modulo 4) + 1.
int32_t NextSeasonOf(int32_t season);

SWeatherOverride& GetWeatherOverride();
// Back to the start values (inactive).
void ResetWeatherOverride();

}  // namespace ED
