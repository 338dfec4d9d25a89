// The "Logic" functions over the weather cycle, the months' climate and
// the scripted weather event that overrides the current month, and the
// query of the landscape's flooding of shallow water.
//
// The weather queries take a record selector: 1 the current month's
// weather, 2 the next month's, 3 the event in force, 4 the event being
// prepared; any other value the weather in force.  Months are 1 to 12, 0
// the current calendar month.

#include <cmath>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

// The turn length kept once as a single-precision value.
const float g_WeatherTurnSeconds = 0.1f;

// Looks the seasons handler up afresh on each call, so nothing here holds a pointer across the end
// of a game logic. The result is null without a logic, and the callers in this namespace test it
// before use.
CSeasonsHandler* WeatherSeasons() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

// The logic hands out its weather handler under a more general type, while the period data and the
// turn setter used below belong to CWeatherHandler. The dynamic_cast gives null both for a null
// handler and for one of another class, so one null test in the callers covers no logic, no
// handler and a foreign handler.
CWeatherHandler* WeatherCycle() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? dynamic_cast<CWeatherHandler*>(logic->GetWeatherHandler()) : nullptr;
}

// --- the weather cycle ---------------------------------------------------------------------------

int GetWeatherStateScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherState");
    const CWeatherHandler* weather = WeatherCycle();
    // Without a weather cycle the script still gets a number: state 1 rather than nil or 0.
    // GetNextWeatherState falls back to the same value, so the two agree when there is no cycle.
    return call.PushNumber(weather != nullptr ? weather->GetWeatherState() : 1);
}

int GetNextWeatherStateScript(lua_State* L) {
    CScriptCall call(L, "GetNextWeatherState");
    const CWeatherHandler* weather = WeatherCycle();
    return call.PushNumber(weather != nullptr ? weather->GetNextWeatherState() : 1);
}

// GetTimeToNextWeatherPeriod(): seconds (-0.1 when there is none).
int GetTimeToNextWeatherPeriodScript(lua_State* L) {
    CScriptCall call(L, "GetTimeToNextWeatherPeriod");
    const CWeatherHandler* weather = WeatherCycle();
    // The -1 stands for a missing handler and goes through the same scaling as a real count: 25
    // turns become 2.5 seconds, -1 becomes -0.1. A script should therefore test for a negative
    // result, not for exactly -1.
    const int32_t turns = weather != nullptr ? weather->GetTimeToNextPeriod() : -1;
    return call.PushNumber(static_cast<double>(turns) * 0.1);
}

// SetWeatherOffset(seconds): the cycle moves to the turn, wrapped around
// the cycle's length; a negative or endless value and an empty cycle change
// nothing.
int SetWeatherOffsetScript(lua_State* L) {
    CScriptCall call(L, "SetWeatherOffset");
    CWeatherHandler* weather = WeatherCycle();
    float seconds = 0.0f;
    // A missing handler ends the call before the argument is read, so a bad argument goes
    // unchecked then.
    if (weather == nullptr || !call.FiniteNumber(1, seconds)) return 0;
    // The division is done in single precision and only its result is widened. That matters for
    // the floor below: 12.5 / 0.1f rounds to exactly 125 turns as a float, while the same division
    // in double precision lands just under 125 and would floor to 124.
    const double turns = static_cast<double>(seconds / g_WeatherTurnSeconds);
    const uint32_t cycle = weather->WeatherElements.PeriodDuration;
    // A finite number of seconds can still overflow to infinity when divided by 0.1f, so the
    // quotient is tested again here. Dropping this test would let infinity reach fmod, which gives
    // NaN, and NaN has no defined conversion to an integer.
    if (!std::isfinite(turns) || turns < 0.0) {
        call.Fail("%g seconds is no offset", static_cast<double>(seconds));
        return 0;
    }
    // An empty cycle must leave before the fmod, since a remainder by zero is NaN.
    if (cycle == 0) return 0;
    // The part of a turn is dropped first, then the turn is wrapped: with a cycle of 100 turns,
    // 12.5 seconds is turn 125 and becomes turn 25. An offset of exactly one cycle gives turn 0.
    // The wrapping is done in double precision, so a huge offset is reduced before it is narrowed
    // to 32 bits.
    weather->SetPeriodTurn(static_cast<int32_t>(std::fmod(std::floor(turns), static_cast<double>(cycle))));
    return 0;
}

int IsWeatherChangeActiveScript(lua_State* L) {
    CScriptCall call(L, "IsWeatherChangeActive");
    const CWeatherHandler* weather = WeatherCycle();
    return call.PushBool(weather != nullptr && weather->IsWeatherChangeActive());
}

int GetEnergyRequiredForWeatherChangeScript(lua_State* L) {
    CScriptCall call(L, "GetEnergyRequiredForWeatherChange");
    const float energy = GetPlayerServices().GetLogicProperties().GetEnergyRequiredForWeatherChange();
    // Scripts see whole energy only, cut toward zero: a property of 49.9 reads as 49. An infinite
    // or NaN property reads as 0.
    return call.PushNumber(std::isfinite(energy) ? std::trunc(energy) : 0.0);
}

// SetDurationOfWeatherChange(player, seconds): player 0 sets it for every
// existing player.
int SetDurationOfWeatherChangeScript(lua_State* L) {
    CScriptCall call(L, "SetDurationOfWeatherChange");
    CGameLogic* logic = CGameLogic::Get();
    CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    int32_t player = 0;
    float seconds = 0.0f;
    // Both arguments are checked before any player is touched, so a bad duration changes no one.
    if (players == nullptr || !call.Player(1, player, true) || !call.FiniteNumber(2, seconds)) return 0;
    // One loop serves both forms: player 0 runs from 1 to 8, player 3 from 3 to 3. The upper bound
    // 8 is written out here, so it has to follow if the range of player numbers ever changes.
    for (int32_t p = player == 0 ? 1 : player; p <= (player == 0 ? 8 : player); ++p) {
        CPlayerStatus* status = players->DoesPlayerExist(p) ? players->GetPlayerStatus(p) : nullptr;
        if (status != nullptr) {
            status->SetDurationOfWeatherChange(seconds);
        } else if (player != 0) {
            call.Fail("player %d does not exist", p);
        }
    }
    return 0;
}

// AddWeatherElement(...), SetupGfxSet(...): weather elements and graphics
// sets come only from the map; these do nothing.
int AddWeatherElementScript(lua_State*) { return 0; }
int SetupGfxSetScript(lua_State*) { return 0; }

// --- the weather event ---------------------------------------------------------------------------

// A month 1 to 12 (0: the current one) at the index; false (reported)
// otherwise.
bool WeatherMonth(CScriptCall& call, int index, int32_t& month) {
    // The value is read before its type is tested because the failure message prints it. Callers
    // must not use the month after a false return, as it then holds the rejected value.
    month = call.Int(index);
    if (!call.IsNumber(index) || month < 0 || month > 12) return call.Fail("%d is no month", month);
    return true;
}

int InitWeatherEventFromMonthScript(lua_State* L) {
    CScriptCall call(L, "InitWeatherEventFromMonth");
    CSeasonsHandler* seasons = WeatherSeasons();
    int32_t month = 0;
    // The month is passed on as the script counts it, 0 to 12. MonthEntry below subtracts one for
    // GetWeatherOfMonth, so the two handler methods number months differently and their arguments
    // can't be exchanged.
    if (seasons != nullptr && WeatherMonth(call, 1, month)) seasons->InitWeatherEventFromMonth(month);
    return 0;
}

// The event being prepared, null without seasons.
CWeather* PreparedEvent() {
    // Returns the address of the handler's own NextEventWeather, not a copy, so the WeatherEvent
    // setters below write straight into it. Weather selector 4 reads the same record and shows
    // their changes at once.
    CSeasonsHandler* seasons = WeatherSeasons();
    return seasons != nullptr ? &seasons->NextEventWeather : nullptr;
}

int WeatherEventSetTemperatureScript(lua_State* L) {
    CScriptCall call(L, "WeatherEventSetTemperature");
    CWeather* event = PreparedEvent();
    // The type is tested first, so an argument that is no number leaves the old temperature in
    // place and is reported. Without seasons the call ends silently, whatever the argument.
    if (event != nullptr && call.IsNumber(1)) {
        event->Temperature = call.Int(1);
    } else if (event != nullptr) {
        call.Fail("argument 1 is no temperature");
    }
    return 0;
}

// Shared body of the four flag setters. The member pointer picks the field of the prepared event,
// and the function name is handed to CScriptCall so that the call runs under the name the script
// used.
int SetEventFlag(lua_State* L, const char* function, bool CWeather::*flag) {
    CScriptCall call(L, function);
    if (CWeather* event = PreparedEvent()) event->*flag = call.NonZero(1);
    return 0;
}

int WeatherEventSetPrecipitationFallingScript(lua_State* L) {
    return SetEventFlag(L, "WeatherEventSetPrecipitationFalling", &CWeather::PrecipitationFalling);
}

int WeatherEventSetPrecipitationIsSnowScript(lua_State* L) {
    return SetEventFlag(L, "WeatherEventSetPrecipitationIsSnow", &CWeather::PrecipitationSnow);
}

int WeatherEventSetWaterFreezesScript(lua_State* L) {
    return SetEventFlag(L, "WeatherEventSetWaterFreezes", &CWeather::WaterFreeze);
}

int WeatherEventSetShallowWaterFloodsScript(lua_State* L) {
    return SetEventFlag(L, "WeatherEventSetShallowWaterFloods", &CWeather::ShallowWaterFloods);
}

// Shared body of the two factor setters, built like SetEventFlag. The number is read into a local
// first and stored only once accepted, so a rejected argument leaves the event's previous factor
// as it was. No range is imposed here beyond being finite.
int SetEventFactor(lua_State* L, const char* function, float CWeather::*factor) {
    CScriptCall call(L, function);
    CWeather* event = PreparedEvent();
    float value = 0.0f;
    if (event != nullptr && call.FiniteNumber(1, value)) event->*factor = value;
    return 0;
}

int WeatherEventSetWaterRegenerationFactorScript(lua_State* L) {
    return SetEventFactor(L, "WeatherEventSetWaterRegenerationFactor", &CWeather::WaterRegenerationFactor);
}

int WeatherEventSetPrecipitationHeavinessScript(lua_State* L) {
    return SetEventFactor(L, "WeatherEventSetPrecipitationHeaviness", &CWeather::PrecipitationHeaviness);
}

// WeatherEventAddGoodTypeNotGrowing(good): not 0, not twice.
int WeatherEventAddGoodTypeNotGrowingScript(lua_State* L) {
    CScriptCall call(L, "WeatherEventAddGoodTypeNotGrowing");
    CSeasonsHandler* seasons = WeatherSeasons();
    uint32_t good = 0;
    if (seasons != nullptr && call.GoodType(1, good)) seasons->AddEventGoodTypeNotGrowing(good);
    return 0;
}

int WeatherEventClearGoodTypesNotGrowingScript(lua_State* L) {
    CScriptCall call(L, "WeatherEventClearGoodTypesNotGrowing");
    // Empties only the list of goods; the temperature, flags and factors already prepared stay.
    if (CWeather* event = PreparedEvent()) event->GoodTypesNotGrowing.clear();
    return 0;
}

int ActivateWeatherEventScript(lua_State* L) {
    CScriptCall call(L, "ActivateWeatherEvent");
    if (CSeasonsHandler* seasons = WeatherSeasons()) seasons->ActivateWeatherEvent();
    return 0;
}

int DeactivateWeatherEventScript(lua_State* L) {
    CScriptCall call(L, "DeactivateWeatherEvent");
    if (CSeasonsHandler* seasons = WeatherSeasons()) seasons->DeactivateWeatherEvent();
    return 0;
}

int IsWeatherEventActiveScript(lua_State* L) {
    CScriptCall call(L, "IsWeatherEventActive");
    const CSeasonsHandler* seasons = WeatherSeasons();
    // Reads the same flag that decides, for the default selector in SelectedWeather, between the
    // event and the month.
    return call.PushBool(seasons != nullptr && seasons->EventActive);
}

// --- the weather queries -------------------------------------------------------------------------

// The record the selector at 1 names.
const CWeather* SelectedWeather(CScriptCall& call) {
    // A default record stands in when there are no seasons, which lets SelectedWeather promise a
    // non-null result; the queries below dereference it without a test. Being static and const, it
    // outlives the call and can't be altered by one.
    static const CWeather kNoWeather;
    const CSeasonsHandler* seasons = WeatherSeasons();
    if (seasons == nullptr) return &kNoWeather;
    // An argument that is missing or no number counts as 0 and so selects the weather in force.
    switch (call.IsNumber(1) ? call.Int(1) : 0) {
    case 1:
        return &seasons->CurrentNormalWeather;
    case 2:
        return &seasons->NextNormalWeather;
    case 3:
        // The event records are returned whether or not an event is active; only the default case
        // looks at EventActive. A script that wants an event's values only while it runs must ask
        // IsWeatherEventActive as well.
        return &seasons->CurrentEventWeather;
    case 4:
        return &seasons->NextEventWeather;
    default:
        return seasons->EventActive ? &seasons->CurrentEventWeather : &seasons->CurrentNormalWeather;
    }
}

int GetWeatherTemperatureScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherTemperature");
    return call.PushNumber(SelectedWeather(call)->Temperature);
}

int GetWeatherIsPrecipitationFallingScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherIsPrecipitationFalling");
    return call.PushBool(SelectedWeather(call)->PrecipitationFalling);
}

int GetWeatherIsPrecipitationSnowScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherIsPrecipitationSnow");
    return call.PushBool(SelectedWeather(call)->PrecipitationSnow);
}

int GetWeatherDoesWaterFreezeScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherDoesWaterFreeze");
    return call.PushBool(SelectedWeather(call)->WaterFreeze);
}

int GetWeatherDoesShallowWaterFloodScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherDoesShallowWaterFlood");
    return call.PushBool(SelectedWeather(call)->ShallowWaterFloods);
}

int GetWeatherWaterRegenrationFactorScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherWaterRegenrationFactor");
    return call.PushNumber(SelectedWeather(call)->WaterRegenerationFactor);
}

int GetWeatherPrecipitationHeavinessScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherPrecipitationHeaviness");
    return call.PushNumber(SelectedWeather(call)->PrecipitationHeaviness);
}

int GetWeatherIsGoodTypeGrowingScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherIsGoodTypeGrowing");
    const CWeather* weather = SelectedWeather(call);
    // The selector takes argument 1, so the good is argument 2. One that is no number is passed as
    // good 0 and not reported.
    return call.PushBool(weather->IsGoodTypeGrowing(call.IsNumber(2) ? static_cast<uint32_t>(call.Int(2)) : 0u));
}

// The entry of the month at 1 (0: the current one); false (reported) for
// other values or without seasons.
bool MonthEntry(CScriptCall& call, CWeather& weather) {
    const CSeasonsHandler* seasons = WeatherSeasons();
    int32_t month = 0;
    if (seasons == nullptr || !WeatherMonth(call, 1, month)) return false;
    // The handler counts months from 0 and takes -1 for the current one, so one subtraction maps
    // both forms: script month 3 becomes 2, script month 0 becomes -1.
    seasons->GetWeatherOfMonth(weather, month - 1);
    return true;
}

int GetWeatherDoesWaterFreezeByMonthScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherDoesWaterFreezeByMonth");
    CWeather weather;
    // When the month is refused, the function returns no result at all, so the script sees nil
    // rather than false. That keeps a bad month apart from a real negative answer; the other two
    // ByMonth queries do the same.
    return MonthEntry(call, weather) ? call.PushBool(weather.WaterFreeze) : 0;
}

int GetWeatherDoesShallowWaterFloodByMonthScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherDoesShallowWaterFloodByMonth");
    CWeather weather;
    return MonthEntry(call, weather) ? call.PushBool(weather.ShallowWaterFloods) : 0;
}

int GetWeatherIsGoodTypeGrowingByMonthScript(lua_State* L) {
    CScriptCall call(L, "GetWeatherIsGoodTypeGrowingByMonth");
    CWeather weather;
    if (!MonthEntry(call, weather)) return 0;
    return call.PushBool(weather.IsGoodTypeGrowing(call.IsNumber(2) ? static_cast<uint32_t>(call.Int(2)) : 0u));
}

int IsPrecipitationSnowScript(lua_State* L) {
    CScriptCall call(L, "IsPrecipitationSnow");
    const CSeasonsHandler* seasons = WeatherSeasons();
    CWeather weather;
    // Asks for the entry of the current month by -1, so an active weather event has no say here.
    // GetWeatherIsPrecipitationSnow with selector 0 is the query that follows the event. Without
    // seasons the default record answers.
    if (seasons != nullptr) seasons->GetWeatherOfMonth(weather, -1);
    return call.PushBool(weather.PrecipitationSnow);
}

int GetMonthSecondsScript(lua_State* L) {
    CScriptCall call(L, "GetMonthSeconds");
    const CSeasonsHandler* seasons = WeatherSeasons();
    return call.PushNumber(seasons != nullptr ? seasons->GetSecondsIntoMonth() : 0);
}

int GetMonthDurationInSecondsScript(lua_State* L) {
    CScriptCall call(L, "GetMonthDurationInSeconds");
    const CSeasonsHandler* seasons = WeatherSeasons();
    // Ten turns make one second, so 3000 turns are reported as 300.
    return call.PushNumber(seasons != nullptr ? seasons->GetMonthDurationInTurns() / 10 : 0);
}

// --- the landscape's flags (the setters are the landscape's) -----------------------------------------

int GetShallowWaterFloodFlagScript(lua_State* L) {
    CScriptCall call(L, "GetShallowWaterFloodFlag");
    const CLandscape* landscape = GetScriptLandscape();
    return call.PushBool(landscape != nullptr && landscape->IsShallowWaterFlooded());
}

// The macros paste the script name together with "Script" to find the C++ function, so renaming a
// function here also renames what scripts must call. CScripting registers the first registry in
// both script states and the second in the global state alone. A function that changes the game
// belongs in the second, which keeps it out of a separate local state.
#define WEATHER_BOTH(name) ESCR_SCRIPT_BINDING(EScr::GetScriptTableRegistry, "Logic", #name, name##Script)
#define WEATHER_GLOBAL(name) ESCR_SCRIPT_BINDING(EScr::GetGlobalStateScriptTableRegistry, "Logic", #name, name##Script)

WEATHER_BOTH(GetWeatherState);
WEATHER_BOTH(GetNextWeatherState);
WEATHER_BOTH(GetTimeToNextWeatherPeriod);
WEATHER_GLOBAL(SetWeatherOffset);
WEATHER_BOTH(IsWeatherChangeActive);
WEATHER_BOTH(GetEnergyRequiredForWeatherChange);
WEATHER_GLOBAL(SetDurationOfWeatherChange);
WEATHER_GLOBAL(AddWeatherElement);
WEATHER_GLOBAL(SetupGfxSet);
WEATHER_GLOBAL(InitWeatherEventFromMonth);
WEATHER_GLOBAL(WeatherEventSetTemperature);
WEATHER_GLOBAL(WeatherEventSetPrecipitationFalling);
WEATHER_GLOBAL(WeatherEventSetPrecipitationIsSnow);
WEATHER_GLOBAL(WeatherEventSetWaterFreezes);
WEATHER_GLOBAL(WeatherEventSetShallowWaterFloods);
WEATHER_GLOBAL(WeatherEventSetWaterRegenerationFactor);
WEATHER_GLOBAL(WeatherEventSetPrecipitationHeaviness);
WEATHER_GLOBAL(WeatherEventAddGoodTypeNotGrowing);
WEATHER_GLOBAL(WeatherEventClearGoodTypesNotGrowing);
WEATHER_GLOBAL(ActivateWeatherEvent);
WEATHER_GLOBAL(DeactivateWeatherEvent);
WEATHER_BOTH(IsWeatherEventActive);
WEATHER_BOTH(GetWeatherTemperature);
WEATHER_BOTH(GetWeatherIsPrecipitationFalling);
WEATHER_BOTH(GetWeatherIsPrecipitationSnow);
WEATHER_BOTH(GetWeatherDoesWaterFreeze);
WEATHER_BOTH(GetWeatherDoesShallowWaterFlood);
WEATHER_BOTH(GetWeatherWaterRegenrationFactor);
WEATHER_BOTH(GetWeatherPrecipitationHeaviness);
WEATHER_BOTH(GetWeatherIsGoodTypeGrowing);
WEATHER_BOTH(GetWeatherDoesWaterFreezeByMonth);
WEATHER_BOTH(GetWeatherDoesShallowWaterFloodByMonth);
WEATHER_BOTH(GetWeatherIsGoodTypeGrowingByMonth);
WEATHER_BOTH(IsPrecipitationSnow);
WEATHER_BOTH(GetMonthSeconds);
WEATHER_BOTH(GetMonthDurationInSeconds);
// Though only a query, this one is bound for the global state alone; a separate local state
// doesn't get it from here.
WEATHER_GLOBAL(GetShallowWaterFloodFlag);

#undef WEATHER_BOTH
#undef WEATHER_GLOBAL

}  // namespace
}  // namespace EGL
