/*
 * Runs a map's calendar and monthly weather on a clock of ten turns to the second. A climate zone
 * must be loaded or read from a save first, because ExecuteTurn does nothing until Valid is set.
 * Each turn then checks for a month's end and a season's transition; at each update period the
 * weather drawn one period earlier comes into force and a new one is drawn. A scripted event is
 * prepared in one record, copied into another and hides the normal weather, which keeps advancing
 * beneath it.
 */
#include "EGameLogic/Seasons/SeasonsHandler.h"

#include <cstdint>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/System/Random16.h"
#include "TwLib/Xml/XmlSerializationReader.h"
#include "TwLib/Xml/XmlSerializationWriter.h"

namespace EGL {
namespace {

constexpr const char* kRandomizeRainCaller = "void EGL::CSeasonsHandler::RandomizeRain(EGL::CWeather&, int)";
constexpr const char* kRandomizeTemperatureCaller = "void EGL::CSeasonsHandler::RandomizeTemperature()";
constexpr const char* kClimateFolder = "config\\Climate\\";
constexpr const char* kClimateSuffix = "_Logic.xml";

// The remainder takes the sign of the value, so 12 is added before the second one: -1 becomes 11,
// and 12 becomes 0.
int32_t WrapMonthIndex(int32_t value) { return ((value % 12) + 12) % 12; }

// Durations longer than this many seconds would overflow the turn counts.
constexpr int32_t kMaxSeasonSeconds = INT32_MAX / 10;

// Whole part of a value from outside data, kept within the integers (0 for
// not a number).
int32_t SaturatingInt(double value) {
    // Not a number differs from itself. The limits are tested before the cast, since casting a
    // double outside the integer range is undefined.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

CSeasonsHandler::CSeasonsHandler(ISeasonsWorld& world) : m_World(world) {}

int32_t CSeasonsHandler::CurrentTurn() const { return m_World.GetCurrentTurn(); }

// An overlong duration counts as none too, so that ten times the result still fits an int32_t.
int32_t CSeasonsHandler::MonthSeconds() const {
    const CSeasonsHandlerProps* props = m_World.GetSeasonsProps();
    return props != nullptr && props->MonthDuration > 0 && props->MonthDuration <= kMaxSeasonSeconds
               ? props->MonthDuration
               : 0;
}

int32_t CSeasonsHandler::UpdateSeconds() const {
    const CSeasonsHandlerProps* props = m_World.GetSeasonsProps();
    return props != nullptr && props->WeatherUpdateSeconds > 0 && props->WeatherUpdateSeconds <= kMaxSeasonSeconds
               ? props->WeatherUpdateSeconds
               : 0;
}

// Whole seconds of the turn divided by the month's seconds; a calendar
// without a month length stays in its first month.
int32_t CSeasonsHandler::RawMonth(int32_t turn) const {
    const int32_t seconds = MonthSeconds();
    if (turn < 1 || seconds == 0) return 0;
    return (turn / 10) / seconds;
}

int32_t CSeasonsHandler::GetMonthOfTurn(int32_t turn, bool raw) const {
    const int32_t month = RawMonth(turn);
    if (raw) return month;
    // Raw month 14 with MonthOffset 3 gives (14 + 3) % 12 + 1 = 6.
    return static_cast<int32_t>((static_cast<uint32_t>(month) + MonthOffset) % 12u) + 1;
}

int32_t CSeasonsHandler::GetNextMonth(bool raw) const {
    const int32_t month = RawMonth(CurrentTurn());
    if (raw) return month + 1;
    return static_cast<int32_t>((MonthOffset + static_cast<uint32_t>(month) + 1u) % 12u) + 1;
}

int32_t CSeasonsHandler::GetMonthAtNextUpdate() const {
    // Added up as double and saturated, since a turn near INT32_MAX plus the update period would
    // overflow an int32_t.
    return GetMonthOfTurn(SaturatingInt(static_cast<double>(CurrentTurn()) + UpdateSeconds() * 10.0), false);
}

int32_t CSeasonsHandler::GetMonthDurationInTurns() const { return MonthSeconds() * 10; }

// With a month of 30 seconds, turn 725 lies in raw month 72 / 30 = 2, which began at turn 600; the
// 125 turns since make 12 whole seconds.
int32_t CSeasonsHandler::GetSecondsIntoMonth() const {
    const int32_t turn = CurrentTurn();
    return (turn - RawMonth(turn) * GetMonthDurationInTurns()) / 10;
}

// The index counts from 0, so callers with a calendar month subtract 1. It wraps, which makes -1
// the year's last month. The result is null for each index until the zone has its twelve months.
const CClimateMonth* CSeasonsHandler::MonthRecord(int32_t index) const {
    if (ClimateZone.Months.size() < kMonthsPerYear) return nullptr;
    return &ClimateZone.Months[static_cast<size_t>(WrapMonthIndex(index))];
}

uint32_t CSeasonsHandler::GetSeasonOfMonth(int32_t month) const {
    const CClimateMonth* record = MonthRecord(month - 1);
    return record != nullptr ? record->Season : 0;
}

int32_t CSeasonsHandler::GetTemperature() const {
    return SaturatingInt(static_cast<double>(Difference) + ActiveWeather().Temperature);
}

bool CSeasonsHandler::IsGoodTypeGrowing(uint32_t good) const { return ActiveWeather().IsGoodTypeGrowing(good); }

bool CSeasonsHandler::IsGoodTypeGrowingInMonth(uint32_t good, int32_t month) const {
    const CClimateMonth* record = MonthRecord(month - 1);
    if (record == nullptr) return true;
    for (uint32_t listed : record->GoodTypesNotGrowing) {
        if (listed == good) return false;
    }
    return true;
}

bool CSeasonsHandler::IsWaterFrozen() const { return m_World.HasLandscape() && m_World.IsWaterFrozen(); }

bool CSeasonsHandler::IsShallowWaterFlooded() const {
    return m_World.HasLandscape() && m_World.IsShallowWaterFlooded();
}

// Takes no random draw. Without a zone the caller's record stays as it was, so callers pass a
// fresh one to get defaults.
void CSeasonsHandler::GetWeatherOfMonth(CWeather& out, int32_t index) const {
    if (index < 0) index = GetMonth(false) - 1;
    const CClimateMonth* record = MonthRecord(index);
    if (record == nullptr) return;
    out.Temperature = record->Temperature;
    out.PrecipitationSnow = record->PrecipitationSnow;
    out.WaterFreeze = record->WaterFreeze;
    out.ShallowWaterFloods = record->ShallowWaterFloods;
    out.WaterRegenerationFactor = record->WaterRegenerationFactor;
    out.PrecipitationHeaviness = record->PrecipitationHeaviness;
    out.GoodTypesNotGrowing = record->GoodTypesNotGrowing;
    out.PrecipitationFalling = record->PrecipitationProbability == 1.0f;
}

void CSeasonsHandler::DrawWeatherOfMonth(CWeather& out, int32_t index) {
    // Resolved here as well, since RandomizeRain would wrap -1 to the year's last month instead of
    // taking the current one.
    if (index < 0) index = GetMonth(false) - 1;
    GetWeatherOfMonth(out, index);
    RandomizeRain(out, index);
}

// The first snow month after a month without snow always snows.
void CSeasonsHandler::RandomizeRain(CWeather& weather, int32_t index) {
    const CClimateMonth* record = MonthRecord(index);
    const CClimateMonth* previous = MonthRecord(index - 1);
    float probability = record != nullptr ? record->PrecipitationProbability : 0.0f;
    // previous needs no null check: MonthRecord's null depends on the number of months, not on the
    // index.
    if (record != nullptr && record->PrecipitationSnow && !previous->PrecipitationSnow) probability = 1.0f;
    // Drawn even when the probability is 0 or 1, so that the number of draws does not depend on
    // the climate file.
    const float draw = m_World.GetRandom(kRandomizeRainCaller).RandomFloat(0.0f, 1.0f);
    weather.PrecipitationFalling = probability >= draw;
}

// The remainder decides: 1 raises Difference, 2 lowers it, 0 leaves it. The limit stops outward
// steps only, so with a limit of 3 a Difference of 5 can still come down to 4.
void CSeasonsHandler::RandomizeTemperature() {
    const CSeasonsHandlerProps* props = m_World.GetSeasonsProps();
    const int64_t maximum = props != nullptr ? props->MaxTemperatureModulation : 0;
    switch (m_World.GetRandom(kRandomizeTemperatureCaller).Step() % 3u) {
        case 1:
            if (Difference < maximum) ++Difference;
            break;
        case 2:
            if (-maximum < Difference) --Difference;
            break;
        default: break;
    }
}

int32_t CSeasonsHandler::DrawNextPrecipitationState() {
    CWeather next;
    DrawWeatherOfMonth(next, GetNextMonth(false) - 1);
    return next.GetPrecipitationState();
}

// Reads the file into a local record and changes members only after that, which is how a failure
// leaves the handler as it was. Success takes three rain draws in a fixed order: current weather,
// next weather, next month's precipitation state.
void CSeasonsHandler::LoadClimateZone(uint32_t zone) {
    const CSeasonsHandlerProps* props = m_World.GetSeasonsProps();
    if (props == nullptr || props->MonthDuration <= 0 || props->WeatherUpdateSeconds <= 0 ||
        props->MonthDuration > kMaxSeasonSeconds || props->WeatherUpdateSeconds > kMaxSeasonSeconds) {
        throw Tw::CException("The seasons need a positive MonthDuration and WeatherUpdateSeconds.", __FILE__,
                             __LINE__);
    }
    const Tw::CIDManager* zones = Tw::GetIDManagerByKey(kClimateZonesIDManagerKey);
    if (zones == nullptr || zone == 0 || !zones->IsValidID(zone)) {
        Tw::ThrowFormattedError("There is no climate zone %u.", zone);
    }
    Tw::CStr path(kClimateFolder);
    path += zones->GetName(zone);
    path += kClimateSuffix;
    CClimateZoneProps read;
    read.LoadFromFile(m_World.GetFileSystem(), path);

    ClimateZone = std::move(read);
    CWeather current;
    DrawWeatherOfMonth(current, GetMonth(false) - 1);
    CurrentNormalWeather = current;
    ApplyWeather(CurrentNormalWeather);
    ClimateZoneID = static_cast<int32_t>(zone);
    Valid = true;
    CWeather next;
    DrawWeatherOfMonth(next, GetMonthAtNextUpdate() - 1);
    NextNormalWeather = next;
    NextPrecipitationState = DrawNextPrecipitationState();
}

// Overwrites the whole prepared event, its goods included, so it has to come before
// AddEventGoodTypeNotGrowing. Month 3 reads index 2, and month 0 passes -1 for the current month.
void CSeasonsHandler::InitWeatherEventFromMonth(int32_t month) {
    if (month < 0 || month > 12) return;
    CWeather weather;
    GetWeatherOfMonth(weather, month == 0 ? -1 : month - 1);
    NextEventWeather = weather;
}

void CSeasonsHandler::AddEventGoodTypeNotGrowing(uint32_t good) {
    if (good != 0 && NextEventWeather.IsGoodTypeGrowing(good)) NextEventWeather.GoodTypesNotGrowing.push_back(good);
}

// Works on a copy, so later changes to NextEventWeather wait for the next activation. Unlike
// ExecuteTurn, it floods without asking the script.
void CSeasonsHandler::ActivateWeatherEvent() {
    CurrentEventWeather = NextEventWeather;
    EventActive = true;
    ApplyWeather(CurrentEventWeather);
}

// CurrentNormalWeather was kept up to date during the event, so the landscape jumps to the present
// period's weather, not to the one before the event.
void CSeasonsHandler::DeactivateWeatherEvent() {
    EventActive = false;
    ApplyWeather(CurrentNormalWeather);
}

// State 1 stamps rain and 2 snow; -1 means that none was applied yet, and then the old state is
// set equal to the new one. A change from 1 to 2 stamps the snow's start and the rain's stop with
// the same turn.
void CSeasonsHandler::ApplyPrecipitation(const CWeather& weather) {
    const int32_t state = weather.GetPrecipitationState();
    const int32_t previous = PrecipitationState;
    OldPrecipitationState = previous == -1 ? state : previous;
    PrecipitationState = state;
    if (previous == state) return;
    const int32_t turn = CurrentTurn();
    if (state == 1) LastRainStartTurn = turn;
    if (state == 2) LastSnowStartTurn = turn;
    if (previous == 1) LastRainStopTurn = turn;
    if (previous == 2) LastSnowStopTurn = turn;
}

void CSeasonsHandler::ApplyFreeze(const CWeather& weather) {
    if (!m_World.HasLandscape()) return;
    const bool frozen = m_World.IsWaterFrozen();
    if (weather.WaterFreeze && !frozen) LastIceFreezeTurn = CurrentTurn();
    if (!weather.WaterFreeze && frozen) LastIceThawTurn = CurrentTurn();
    m_World.SetWaterFrozen(weather.WaterFreeze);
}

// The flag is read back after it is set, so stamps and script calls follow a change the landscape
// really made. LastFloodFreeTurn receives the turn in which a flood begins, LastFloodTurn the one
// in which it ends.
void CSeasonsHandler::ApplyFlood(const CWeather& weather) {
    if (!m_World.HasLandscape()) return;
    const bool before = m_World.IsShallowWaterFlooded();
    m_World.SetShallowWaterFlooded(weather.ShallowWaterFloods);
    const bool after = m_World.IsShallowWaterFlooded();
    if (!before && after) {
        LastFloodFreeTurn = CurrentTurn();
        m_World.QueueScriptCall("GameCallback_Feedback_ShallowWaterFlooded", 0, 0);
    } else if (before && !after) {
        LastFloodTurn = CurrentTurn();
        m_World.QueueScriptCall("GameCallback_Feedback_ShallowWaterUnflooded", 0, 0);
    }
}

void CSeasonsHandler::ApplyWeather(const CWeather& weather) {
    ApplyPrecipitation(weather);
    ApplyFreeze(weather);
    ApplyFlood(weather);
}

// The steps get rarer as they go, with early returns between them: each turn, each second, each
// update period. The handler's own random draws come in steps 1 and 4, and their order must stay
// for replays to match.
void CSeasonsHandler::ExecuteTurn() {
    if (!Valid) return;
    const CSeasonsHandlerProps* props = m_World.GetSeasonsProps();
    const int32_t monthSeconds = MonthSeconds();
    const int32_t updateSeconds = UpdateSeconds();
    if (props == nullptr || monthSeconds == 0 || updateSeconds == 0) return;
    const int32_t turn = CurrentTurn();

    // 1. The end of a month.
    const int32_t before = RawMonth(turn - 1);
    const int32_t now = RawMonth(turn);
    if (before != now) {
        // With a month of 60 seconds, turn 599 is in raw month 0 and turn 600 in raw month 1, so
        // the script gets 1 and 2. MonthOffset is not applied to these numbers.
        m_World.CallScript("GameCallback_EndOfMonth", before % 12 + 1, now % 12 + 1);
        m_World.QueueScriptCall("GameCallback_Feedback_EndOfMonth", before % 12 + 1, now % 12 + 1);
        NextPrecipitationState = DrawNextPrecipitationState();
    }

    // 2. The season's transition in the last part of a month before another
    // season.
    const float fraction = props->InterpolationMonthFraction;
    const int32_t seconds = GetSecondsIntoMonth();
    const float monthPart = static_cast<float>(seconds) / static_cast<float>(monthSeconds);
    const int32_t month = GetMonth(false);
    const int32_t nextMonth = GetNextMonth(false);
    // Without a zone both seasons are 0, so a transition also proves that the month records read
    // below exist.
    const bool inTransition =
        GetSeasonOfMonth(month) != GetSeasonOfMonth(nextMonth) && !(monthPart < fraction);
    if (!inTransition) {
        SeasonTransitionStartTurn = 0;
        SeasonTransitionEndTurn = 0;
    } else if (SeasonTransitionStartTurn == SeasonTransitionEndTurn) {
        // Equal stamps mean that no transition is recorded yet; once they differ, later turns
        // leave them alone.
        SeasonTransitionStartTurn = turn;
        SeasonTransitionEndTurn =
            SaturatingInt(turn + static_cast<double>(static_cast<float>(monthSeconds * 10) * fraction));
    }

    // 3. Once a second: the temperature slides towards the next month's.
    if (turn % 10 != 0) return;
    if (inTransition) {
        // Runs from 0 at the fraction towards 1 at the month's end. With a fraction of 0.75,
        // second 80 of 100 gives 0.05 / 0.25 = 0.2, and temperatures 10 and 20 give 12. A fraction
        // of 1 does not get here, as monthPart stays below 1.
        const float share = (monthPart - fraction) / (1.0f - fraction);
        const float t1 = static_cast<float>(MonthRecord(month - 1)->Temperature);
        const float t2 = static_cast<float>(MonthRecord(nextMonth - 1)->Temperature);
        CurrentNormalWeather.Temperature = SaturatingInt(t1 + (t2 - t1) * share);
    }

    // 4. Each update period: the weather drawn for it comes.
    if (seconds % updateSeconds != 0) return;
    RandomizeTemperature();
    CurrentNormalWeather = NextNormalWeather;
    CWeather next;
    DrawWeatherOfMonth(next, GetMonthAtNextUpdate() - 1);
    NextNormalWeather = next;
    // The draws above are made during an event too; only the landscape and the precipitation state
    // are left to the event.
    if (EventActive) return;
    ApplyPrecipitation(CurrentNormalWeather);
    ApplyFreeze(CurrentNormalWeather);
    if (m_World.HasLandscape() && CurrentNormalWeather.ShallowWaterFloods != m_World.IsShallowWaterFlooded()) {
        // A flood may end without asking, but starting one needs the script's leave. After a
        // refusal the script is asked again at the next update whose weather floods.
        if (!CurrentNormalWeather.ShallowWaterFloods ||
            m_World.CallScriptForBool("GameCallback_IsShallowWaterFloodingAllowed")) {
            ApplyFlood(CurrentNormalWeather);
        }
    }
}

void CSeasonsHandler::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    const bool reading = serializer->IsReading();
    serializer->SerializeUInt32(MonthOffset, "MonthOffset", 0);
    serializer->SerializeBool(EventActive, "EventActive", 0);
    // The zone by name; a handler without one writes the empty name.
    uint32_t zone = ClimateZoneID > 0 ? static_cast<uint32_t>(ClimateZoneID) : 0u;
    serializer->SerializeID(zone, Tw::GetIDManagerByKey(kClimateZonesIDManagerKey), "ClimateZoneID", 0);
    serializer->SerializeInt32(Difference, "Difference", 0);
    serializer->SerializeBool(Valid, "Valid", 0);
    serializer->SerializeInt32(PrecipitationState, "PrecipitationState", 0);
    serializer->SerializeInt32(OldPrecipitationState, "OldPrecipitationState", 0);
    serializer->SerializeInt32(NextPrecipitationState, "NextPrecipitationState", 0);
    serializer->SerializeInt32(LastRainStartTurn, "LastRainStartTurn", 0);
    serializer->SerializeInt32(LastRainStopTurn, "LastRainStopTurn", 0);
    serializer->SerializeInt32(LastSnowStartTurn, "LastSnowStartTurn", 0);
    serializer->SerializeInt32(LastSnowStopTurn, "LastSnowStopTurn", 0);
    serializer->SerializeInt32(LastIceFreezeTurn, "LastIceFreezeTurn", 0);
    serializer->SerializeInt32(LastIceThawTurn, "LastIceThawTurn", 0);
    serializer->SerializeInt32(SeasonTransitionStartTurn, "SeasonTransitionStartTurn", 0);
    serializer->SerializeInt32(SeasonTransitionEndTurn, "SeasonTransitionEndTurn", 0);
    const auto weather = [serializer](CWeather& record, const char* name) {
        const uint32_t recordVersion = serializer->BeginOfBlock(name, 1, 2, 0);
        record.Serialize(serializer, recordVersion);
        serializer->EndOfBlock();
    };
    const uint32_t zoneVersion = serializer->BeginOfBlock("ClimateZone", 1, 1, 0);
    ClimateZone.Serialize(serializer, zoneVersion);
    serializer->EndOfBlock();
    weather(CurrentNormalWeather, "CurrentNormalWeather");
    weather(NextNormalWeather, "NextNormalWeather");
    weather(CurrentEventWeather, "CurrentEventWeather");
    weather(NextEventWeather, "NextEventWeather");
    // The XML forms always carry the flood stamps.
    const bool xml = dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr ||
                     dynamic_cast<Tw::CXmlSerializationWriter*>(serializer) != nullptr;
    if (version > 1 || xml) {
        serializer->SerializeInt32(LastFloodTurn, "LastFloodTurn", Tw::SerializationFlagOptional);
        serializer->SerializeInt32(LastFloodFreeTurn, "LastFloodFreeTurn", Tw::SerializationFlagOptional);
    }
    if (!reading) return;
    ClimateZoneID = zone != 0 ? static_cast<int32_t>(zone) : -1;
    // Checked last, so the members already hold the read values when this throws. A handler that
    // is not Valid may lack months.
    if (Valid && ClimateZone.Months.size() < kMonthsPerYear) {
        throw Tw::CException("The saved seasons have a climate zone without its twelve months.", __FILE__, __LINE__);
    }
}

}  // namespace EGL
