#pragma once
// EGL::ISeasonsDisplay: what the display reads of the calendar and the weather.
// The logic's implementation reads the seasons handler at the time of each call;
// it keeps no state of its own.

#include <cstdint>

namespace EGL {

class ISeasonsDisplay {
public:
    // A turn value that means "never happened".
    static constexpr int32_t NeverTurn = static_cast<int32_t>(0x80000000u);

    virtual ~ISeasonsDisplay() = default;

    // 0 none, 1 rain, 2 snow, -1 before the first weather update.
    virtual int32_t GetPrecipitationState() const = 0;
    virtual int32_t GetNextPrecipitationState() const = 0;
    virtual int32_t GetOldPrecipitationState() const = 0;
    // Calendar months 1 to 12.
    virtual int32_t GetMonth() const = 0;
    virtual int32_t GetNextMonth() const = 0;
    // 0 when no season transition runs.
    virtual int32_t GetSeasonTransitionStartTurn() const = 0;
    virtual int32_t GetSeasonTransitionEndTurn() const = 0;
    // -1 until a zone is loaded.
    virtual int32_t GetClimateZoneID() const = 0;
    virtual int32_t GetSeasonOfMonth(int32_t month) const = 0;
    virtual int32_t GetLastRainStartTurn() const = 0;
    // The effective end of the last rain: a snow that started after the rain ends it.
    virtual int32_t GetRainStopTurn() const = 0;
    virtual int32_t GetLastSnowStartTurn() const = 0;
    virtual int32_t GetSnowStopTurn() const = 0;
    virtual int32_t GetLastIceFreezeTurn() const = 0;
    virtual int32_t GetLastIceThawTurn() const = 0;
    virtual bool IsWaterFrozen() const = 0;
    virtual bool IsShallowWaterFlooded() const = 0;
};

}  // namespace EGL
