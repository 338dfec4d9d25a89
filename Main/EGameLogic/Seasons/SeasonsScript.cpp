// The script functions of the seasons and the weather ("Logic" table of the
// global state).

#include <cmath>
#include <cstdint>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "Script/Bindings/ScriptArguments.h"
#include "Script/Bindings/ScriptBinding.h"
#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

CSeasonsHandler* ScriptSeasons() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

CWeatherHandler* ScriptWeather() {
    Tw::SetFpuSinglePrecision();
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? dynamic_cast<CWeatherHandler*>(logic->GetWeatherHandler()) : nullptr;
}

// PreInitClimateZone(): reads the map's climate zone (the first zone for
// a map that names none) and starts its weather; a zone that cannot be read
// is reported in the log.
int PreInitClimateZoneScript(lua_State*) {
    CSeasonsHandler* seasons = ScriptSeasons();
    const CGameLogic* logic = CGameLogic::Get();
    if (seasons == nullptr) return 0;
    const uint32_t zone = logic->GetClimateZone() != 0 ? logic->GetClimateZone() : 1u;
    try {
        seasons->LoadClimateZone(zone);
    } catch (const Tw::CException& error) {
        Tw::LogPrintf("The climate zone could not be loaded: %s\n", error.GetMessage().c_str());
    }
    return 0;
}

// InitWeatherEventFromMonth(month): the event's weather from a month (1 to
// 12; 0 the current one).
int InitWeatherEventFromMonthScript(lua_State* L) {
    if (CSeasonsHandler* seasons = ScriptSeasons()) {
        seasons->InitWeatherEventFromMonth(EScr::CLuaState::From(L)->ToInteger(1));
    }
    return 0;
}

int ActivateWeatherEventScript(lua_State*) {
    if (CSeasonsHandler* seasons = ScriptSeasons()) seasons->ActivateWeatherEvent();
    return 0;
}

int DeactivateWeatherEventScript(lua_State*) {
    if (CSeasonsHandler* seasons = ScriptSeasons()) seasons->DeactivateWeatherEvent();
    return 0;
}

// WeatherEventAddGoodTypeNotGrowing(good)
int WeatherEventAddGoodTypeNotGrowingScript(lua_State* L) {
    if (CSeasonsHandler* seasons = ScriptSeasons()) {
        seasons->AddEventGoodTypeNotGrowing(
            static_cast<uint32_t>(EScr::GetIdFromScriptArgument(EScr::CLuaState::From(L), 1)));
    }
    return 0;
}

// GetTimeToNextWeatherPeriod(): seconds (-0.1 when no element holds).
int GetTimeToNextWeatherPeriodScript(lua_State* L) {
    const CWeatherHandler* weather = ScriptWeather();
    const int32_t turns = weather != nullptr ? weather->GetTimeToNextPeriod() : -1;
    EScr::CLuaState::From(L)->PushNumber(static_cast<double>(turns) * 0.1);
    return 1;
}

int GetNextWeatherStateScript(lua_State* L) {
    const CWeatherHandler* weather = ScriptWeather();
    EScr::CLuaState::From(L)->PushNumber(weather != nullptr ? weather->GetNextWeatherState() : 1);
    return 1;
}

// SetWeatherOffset(seconds): moves the weather plan to the turn; negative
// and out-of-range values are ignored.
int SetWeatherOffsetScript(lua_State* L) {
    CWeatherHandler* weather = ScriptWeather();
    if (weather == nullptr) return 0;
    const double turns = EScr::CLuaState::From(L)->ToNumber(1) / 0.1;
    if (!std::isfinite(turns) || turns < 0.0 || turns > static_cast<double>(INT32_MAX)) return 0;
    weather->SetPeriodTurn(static_cast<int32_t>(turns));
    return 0;
}

int IsWeatherChangeActiveScript(lua_State* L) {
    const CWeatherHandler* weather = ScriptWeather();
    EScr::CLuaState::From(L)->PushBoolean(weather != nullptr && weather->IsWeatherChangeActive() ? 1u : 0u);
    return 1;
}

// AddWeatherElement(...): weather elements come only from saved games.
int AddWeatherElementScript(lua_State*) { return 0; }

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "PreInitClimateZone", PreInitClimateZoneScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "InitWeatherEventFromMonth",
                    InitWeatherEventFromMonthScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ActivateWeatherEvent",
                    ActivateWeatherEventScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DeactivateWeatherEvent",
                    DeactivateWeatherEventScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "WeatherEventAddGoodTypeNotGrowing",
                    WeatherEventAddGoodTypeNotGrowingScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "GetTimeToNextWeatherPeriod",
                    GetTimeToNextWeatherPeriodScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "GetNextWeatherState",
                    GetNextWeatherStateScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetWeatherOffset", SetWeatherOffsetScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "IsWeatherChangeActive",
                    IsWeatherChangeActiveScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "AddWeatherElement", AddWeatherElementScript);

}  // namespace
}  // namespace EGL
