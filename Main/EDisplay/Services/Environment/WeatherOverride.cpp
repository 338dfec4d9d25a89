/*
 * Stamps season, rain, snow and ice switches with the record's own clock, CurrentTime, and turns
 * the time since the season switch into a blend factor on request.
 */
#include "EDisplay/Services/Environment/WeatherOverride.h"

#include <algorithm>

namespace ED {

int32_t NextSeasonOf(int32_t season) { return season % 4 + 1; }

void SWeatherOverride::Switch(bool& flag, float& onTime, float& offTime, bool on) {
    if (flag == on) return;
    flag = on;
    (on ? onTime : offTime) = CurrentTime;
}

void SWeatherOverride::SetSeason(int32_t season) {
    Season = season;
    SeasonSwitchTime = CurrentTime;
}

void SWeatherOverride::NextSeason() {
    SeasonSwitchTime = CurrentTime;
    Season = NextSeasonOf(Season);
}

SSeasonState SWeatherOverride::GetSeasonState() const {
    SSeasonState state;
    float factor = (CurrentTime - SeasonSwitchTime) / SeasonTransitionLength;
    // With the default length of 5, two seconds after a switch give 0.4. The start value kNever
    // gives a huge quotient, capped to 1.
    factor = factor > 0.0f ? std::min(factor, 1.0f) : 0.0f;  // NaN too
    state.Current = Season;
    state.Next = NextSeasonOf(Season);
    state.InTransition = factor != 0.0f;
    state.Progress = factor;
    return state;
}

SWeatherOverride& GetWeatherOverride() {
    static SWeatherOverride s_Override;
    return s_Override;
}

void ResetWeatherOverride() { GetWeatherOverride() = SWeatherOverride(); }

}  // namespace ED
