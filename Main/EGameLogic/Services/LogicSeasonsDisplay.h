#pragma once
// EGL::CSeasonsDisplay: the logic's seasons display object.  It answers
// every question from the seasons handler at the time of the call and keeps
// nothing of its own.

#include "EGameLogic/Services/SeasonsDisplay.h"

namespace EGL {

class CSeasonsHandler;

class CSeasonsDisplay final : public ISeasonsDisplay {
public:
    explicit CSeasonsDisplay(const CSeasonsHandler& seasons) : m_Seasons(seasons) {}

    int32_t GetPrecipitationState() const override;
    int32_t GetNextPrecipitationState() const override;
    int32_t GetOldPrecipitationState() const override;
    int32_t GetMonth() const override;
    int32_t GetNextMonth() const override;
    int32_t GetSeasonTransitionStartTurn() const override;
    int32_t GetSeasonTransitionEndTurn() const override;
    int32_t GetClimateZoneID() const override;
    int32_t GetSeasonOfMonth(int32_t month) const override;
    int32_t GetLastRainStartTurn() const override;
    int32_t GetRainStopTurn() const override;
    int32_t GetLastSnowStartTurn() const override;
    int32_t GetSnowStopTurn() const override;
    int32_t GetLastIceFreezeTurn() const override;
    int32_t GetLastIceThawTurn() const override;
    bool IsWaterFrozen() const override;
    bool IsShallowWaterFlooded() const override;

    // The end of a precipitation that began at start: its recorded stop,
    // unless the other kind began after it and it had not stopped before
    // that (or its stop lies after the other's start).
    static int32_t EffectiveStopTurn(int32_t start, int32_t stop, int32_t otherStart);

private:
    const CSeasonsHandler& m_Seasons;
};

}  // namespace EGL
