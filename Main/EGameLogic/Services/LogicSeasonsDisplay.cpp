/*
 * Passes each question on to the seasons handler, so the answers follow its current state. The
 * rain and snow stop turns are the exception: they are worked out from three recorded turns,
 * because the start of one kind of precipitation can also end the other.
 */
#include "EGameLogic/Services/LogicSeasonsDisplay.h"

#include "EGameLogic/Seasons/SeasonsHandler.h"

namespace EGL {

int32_t CSeasonsDisplay::GetPrecipitationState() const { return m_Seasons.PrecipitationState; }
int32_t CSeasonsDisplay::GetNextPrecipitationState() const { return m_Seasons.NextPrecipitationState; }
int32_t CSeasonsDisplay::GetOldPrecipitationState() const { return m_Seasons.OldPrecipitationState; }
int32_t CSeasonsDisplay::GetMonth() const { return m_Seasons.GetMonth(false); }
int32_t CSeasonsDisplay::GetNextMonth() const { return m_Seasons.GetNextMonth(false); }
int32_t CSeasonsDisplay::GetSeasonTransitionStartTurn() const { return m_Seasons.SeasonTransitionStartTurn; }
int32_t CSeasonsDisplay::GetSeasonTransitionEndTurn() const { return m_Seasons.SeasonTransitionEndTurn; }
int32_t CSeasonsDisplay::GetClimateZoneID() const { return m_Seasons.ClimateZoneID; }
int32_t CSeasonsDisplay::GetSeasonOfMonth(int32_t month) const {
    return static_cast<int32_t>(m_Seasons.GetSeasonOfMonth(month));
}
int32_t CSeasonsDisplay::GetLastRainStartTurn() const { return m_Seasons.LastRainStartTurn; }
// Rain and snow use the same rule with their roles swapped; here the snow start is the one that
// can cut the rain short.
int32_t CSeasonsDisplay::GetRainStopTurn() const {
    return EffectiveStopTurn(m_Seasons.LastRainStartTurn, m_Seasons.LastRainStopTurn, m_Seasons.LastSnowStartTurn);
}
int32_t CSeasonsDisplay::GetLastSnowStartTurn() const { return m_Seasons.LastSnowStartTurn; }
int32_t CSeasonsDisplay::GetSnowStopTurn() const {
    return EffectiveStopTurn(m_Seasons.LastSnowStartTurn, m_Seasons.LastSnowStopTurn, m_Seasons.LastRainStartTurn);
}
int32_t CSeasonsDisplay::GetLastIceFreezeTurn() const { return m_Seasons.LastIceFreezeTurn; }
int32_t CSeasonsDisplay::GetLastIceThawTurn() const { return m_Seasons.LastIceThawTurn; }
bool CSeasonsDisplay::IsWaterFrozen() const { return m_Seasons.IsWaterFrozen(); }
bool CSeasonsDisplay::IsShallowWaterFlooded() const { return m_Seasons.IsShallowWaterFlooded(); }

// A stop before the start belongs to an earlier spell, so it does not count as the end of this
// one. With start 10 and otherStart 20, a stop of 15 gives 15, while a stop of 5 (left from
// before) or 25 (too late) gives 20. With start 30 and otherStart 20 the other kind began earlier
// and the recorded stop is returned as it is, even if it lies before the start.
int32_t CSeasonsDisplay::EffectiveStopTurn(int32_t start, int32_t stop, int32_t otherStart) {
    if (start == NeverTurn) return stop;
    if (start < otherStart && (stop < start || stop > otherStart)) return otherStart;
    return stop;
}

}  // namespace EGL
