#pragma once
// EGL::CSeasonsHandler: the map's calendar and its monthly weather.  The
// calendar counts months of "MonthDuration" seconds from the logic's turn 0
// (shifted by MonthOffset); each update period of "WeatherUpdateSeconds"
// takes the weather drawn for it from the current month of the climate
// zone, moves the temperature offset by one step at most, freezes and
// floods the landscape's water and tells the map script when a month ends.
// A scripted weather event can stand in for the drawn weather.
//
// Every draw goes through the logic's random source; the order and number
// of draws are part of what makes a saved game replay the same.

#include <cstdint>

#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Seasons/Climate.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class ISeasonsWorld;
class CSeasonsHandlerProps;

class CSeasonsHandler final : public ISeasonsHandler, public ISavedState {
public:
    // A turn stamp that was never set.
    static constexpr int32_t kNever = static_cast<int32_t>(0x80000000u);

    explicit CSeasonsHandler(ISeasonsWorld& world);

    // --- calendar (at the logic's current turn where no turn is given) ------
    // Raw months count from turn 0; calendar months are 1 to 12 with
    // MonthOffset applied.
    int32_t GetMonthOfTurn(int32_t turn, bool raw) const;
    int32_t GetMonth(bool raw) const { return GetMonthOfTurn(CurrentTurn(), raw); }
    int32_t GetNextMonth(bool raw) const;
    int32_t GetMonthAtNextUpdate() const;
    int32_t GetMonthDurationInTurns() const;
    int32_t GetSecondsIntoMonth() const;
    // 0 while no zone is loaded.
    uint32_t GetSeasonOfMonth(int32_t month) const;
    int32_t GetTemperature() const;
    bool IsGoodTypeGrowing(uint32_t good) const;
    bool IsGoodTypeGrowingInMonth(uint32_t good, int32_t month) const;
    bool IsWaterFrozen() const;
    bool IsShallowWaterFlooded() const;

    // --- weather of a month --------------------------------------------------
    // The month's values (index 0 to 11, -1: the current calendar month);
    // it rains for sure only when the probability is exactly 1.
    void GetWeatherOfMonth(CWeather& out, int32_t index) const;
    // The month's weather with its rain drawn.
    void DrawWeatherOfMonth(CWeather& out, int32_t index);
    void RandomizeRain(CWeather& weather, int32_t index);
    void RandomizeTemperature();

    // Reads the zone's climate file and starts its weather.  Throws
    // Tw::CException, changing nothing, for an unknown zone, a missing or
    // bad file, or seasons props without positive durations.
    void LoadClimateZone(uint32_t zone);

    // --- scripted weather event --------------------------------------------------
    // Month 1 to 12, 0 for the current one; other values are ignored.
    void InitWeatherEventFromMonth(int32_t month);
    void AddEventGoodTypeNotGrowing(uint32_t good);
    void ActivateWeatherEvent();
    void DeactivateWeatherEvent();

    // --- ISeasonsHandler, ISavedState ------------------------------------------
    void ExecuteTurn() override;
    void SerializeState(Tw::ISerializer* serializer) override { Serialize(serializer, 1); }
    // Saves keep the flood stamps.
    uint32_t GetSavedStateVersion() const override { return 2; }
    void SerializeStateOfVersion(Tw::ISerializer* serializer, uint32_t version) override {
        Serialize(serializer, version);
    }
    // The handler's values; the flood stamps from version 2 on or in XML.
    // Throws Tw::CException for a saved zone that lacks months.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    uint32_t MonthOffset = 0;
    bool EventActive = false;
    CClimateZoneProps ClimateZone;
    int32_t ClimateZoneID = -1;
    int32_t Difference = 0;
    bool Valid = false;
    int32_t PrecipitationState = -1;
    int32_t NextPrecipitationState = -1;
    int32_t OldPrecipitationState = -1;
    int32_t LastRainStartTurn = kNever;
    int32_t LastRainStopTurn = kNever;
    int32_t LastSnowStartTurn = kNever;
    int32_t LastSnowStopTurn = kNever;
    int32_t LastIceFreezeTurn = kNever;
    int32_t LastIceThawTurn = kNever;
    int32_t LastFloodFreeTurn = kNever;
    int32_t LastFloodTurn = kNever;
    int32_t SeasonTransitionStartTurn = 0;
    int32_t SeasonTransitionEndTurn = 0;
    CWeather CurrentNormalWeather;
    CWeather NextNormalWeather;
    CWeather CurrentEventWeather;
    CWeather NextEventWeather;

    // The weather in force: the weather event's while one is active.
    const CWeather& ActiveWeather() const { return EventActive ? CurrentEventWeather : CurrentNormalWeather; }

private:
    int32_t CurrentTurn() const;
    // The props' durations; 0 for none or a non-positive one.
    int32_t MonthSeconds() const;
    int32_t UpdateSeconds() const;
    int32_t RawMonth(int32_t turn) const;
    const CClimateMonth* MonthRecord(int32_t index) const;
    // The state of a weather drawn for the next calendar month.
    int32_t DrawNextPrecipitationState();
    void ApplyPrecipitation(const CWeather& weather);
    void ApplyFreeze(const CWeather& weather);
    void ApplyFlood(const CWeather& weather);
    void ApplyWeather(const CWeather& weather);

    ISeasonsWorld& m_World;
};

}  // namespace EGL
