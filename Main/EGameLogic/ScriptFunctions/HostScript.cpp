// The "Logic" functions of the script host: the climate zone and the
// calendar, player sectors and square blocking for tests, notes in the
// local state and the permission to run script commands from the net.

#include <algorithm>

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "Script/Bindings/ScriptBinding.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"

namespace EGL {
namespace {

constexpr int32_t kHostScriptSectorTypeCivil = 3;
constexpr int32_t kHostScriptRemovableBlocking = 2;

CSeasonsHandler* HostScriptSeasons() {
    CGameLogic* logic = CGameLogic::Get();
    return logic != nullptr ? logic->GetSeasonsHandler() : nullptr;
}

// A size class: absent, nil or outside 1 to 4 counts as 1.
int32_t HostScriptSizeClass(const CScriptCall& call, int index) {
    if (call.IsAbsent(index)) return 1;
    const int32_t size = call.Int(index);
    return size >= 1 && size <= 4 ? size : 1;
}

// The side of a square block of n squares around a position in the world:
// a block wider than twice the grid covers all of it, so n is held there;
// n <= 0 (or no number) gives 0, reported.
int32_t HostScriptBlockSide(CScriptCall& call, int index, const CLandscape& landscape) {
    const int32_t n = call.Int(index);
    if (!call.IsNumber(index) || n <= 0) {
        call.Fail("the block side %d is not positive", n);
        return 0;
    }
    const int32_t widest = 2 * std::max(landscape.GetSizeX(), landscape.GetSizeY()) + 1;
    return std::min(n, widest);
}

// --- climate and calendar --------------------------------------------------------------------

// SetClimateZone(zone): loads the zone's month table into the seasons.
int SetClimateZoneScript(lua_State* L) {
    CScriptCall call(L, "SetClimateZone");
    CSeasonsHandler* seasons = HostScriptSeasons();
    if (seasons == nullptr) return 0;
    const int32_t zone = call.Int(1);
    if (!call.IsNumber(1) || zone <= 0) {
        call.Fail("%d is no climate zone", zone);
        return 0;
    }
    try {
        seasons->LoadClimateZone(static_cast<uint32_t>(zone));
    } catch (const Tw::CException& error) {
        call.Fail("the climate zone %d could not be loaded: %s", zone, error.GetMessage().c_str());
    }
    return 0;
}

// GetClimateZone(): the zone the seasons run (0 while none is loaded).
int GetClimateZoneScript(lua_State* L) {
    CScriptCall call(L, "GetClimateZone");
    const CSeasonsHandler* seasons = HostScriptSeasons();
    return call.PushNumber(seasons != nullptr ? std::max(seasons->ClimateZoneID, 0) : 0);
}

// SetMonthOffset(month): the calendar starts at that month (1 to 12).
int SetMonthOffsetScript(lua_State* L) {
    CScriptCall call(L, "SetMonthOffset");
    CSeasonsHandler* seasons = HostScriptSeasons();
    if (seasons == nullptr) return 0;
    const int32_t month = call.Int(1);
    if (!call.IsNumber(1) || month < 1 || month > 12) {
        call.Fail("%d is no month", month);
        return 0;
    }
    seasons->MonthOffset = static_cast<uint32_t>(month - 1);
    return 0;
}

int GetCurrentMonthScript(lua_State* L) {
    CScriptCall call(L, "GetCurrentMonth");
    const CSeasonsHandler* seasons = HostScriptSeasons();
    return call.PushNumber(seasons != nullptr ? seasons->GetMonth(false) : 0);
}

int GetCurrentTemperatureScript(lua_State* L) {
    CScriptCall call(L, "GetCurrentTemperature");
    const CSeasonsHandler* seasons = HostScriptSeasons();
    return call.PushNumber(seasons != nullptr ? seasons->GetTemperature() : 0);
}

// --- sectors and squares -----------------------------------------------------------------------

// GetPlayerSectorAtPosition(player, x, y [, size])
int GetPlayerSectorAtPositionScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerSectorAtPosition");
    int32_t player = 0;
    C2DVector position;
    const CLandscape* landscape = GetScriptLandscape();
    if (!call.Player(1, player, true) || !call.WorldPosition(2, 3, position) || landscape == nullptr) {
        return call.PushNumber(0);
    }
    return call.PushNumber(landscape->GetSectorID(static_cast<uint32_t>(player), kHostScriptSectorTypeCivil,
                                                  position, HostScriptSizeClass(call, 4)));
}

// GetPlayerSectorID(player, type, x, y [, size]): a type outside 1 to 4
// counts as 0.
int GetPlayerSectorIDScript(lua_State* L) {
    CScriptCall call(L, "GetPlayerSectorID");
    int32_t player = 0;
    C2DVector position;
    const CLandscape* landscape = GetScriptLandscape();
    if (!call.Player(1, player, true) || !call.WorldPosition(3, 4, position) || landscape == nullptr) {
        return call.PushNumber(0);
    }
    const int32_t type = call.Int(2) >= 1 && call.Int(2) <= 4 ? call.Int(2) : 0;
    return call.PushNumber(landscape->GetSectorID(static_cast<uint32_t>(player), static_cast<uint32_t>(type),
                                                  position, HostScriptSizeClass(call, 5)));
}

// DEBUG_GetSectorAtPosition(x, y [, size])
int GetSectorAtPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_GetSectorAtPosition");
    C2DVector position;
    const CLandscape* landscape = GetScriptLandscape();
    if (!call.WorldPosition(1, 2, position) || landscape == nullptr) return call.PushNumber(0);
    return call.PushNumber(landscape->GetSectorAtPositionForSize(position, HostScriptSizeClass(call, 3)));
}

// DEBUG_BlockSquareAtPosition(x, y, n): removable blocking on n x n squares.
int BlockSquareAtPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_BlockSquareAtPosition");
    C2DVector position;
    CLandscape* landscape = GetScriptLandscape();
    if (!call.WorldPosition(1, 2, position) || landscape == nullptr) return 0;
    if (const int32_t n = HostScriptBlockSide(call, 3, *landscape)) {
        landscape->BlockSquare(position, n, kHostScriptRemovableBlocking);
    }
    return 0;
}

// DEBUG_UnblockSquareAtPosition(x, y, n)
int UnblockSquareAtPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_UnblockSquareAtPosition");
    C2DVector position;
    CLandscape* landscape = GetScriptLandscape();
    if (!call.WorldPosition(1, 2, position) || landscape == nullptr) return 0;
    if (const int32_t n = HostScriptBlockSide(call, 3, *landscape)) landscape->UnblockSquare(position, n);
    return 0;
}

// DEBUG_SetPlayerIDSquareAtPosition(x, y, n, player 0 to 8)
int SetPlayerIDSquareAtPositionScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_SetPlayerIDSquareAtPosition");
    C2DVector position;
    int32_t player = 0;
    CLandscape* landscape = GetScriptLandscape();
    if (!call.WorldPosition(1, 2, position) || !call.Player(4, player, true) || landscape == nullptr) return 0;
    if (const int32_t n = HostScriptBlockSide(call, 3, *landscape)) {
        landscape->SetOwnerInSquare(position, n, static_cast<uint32_t>(player));
    }
    return 0;
}

// --- notes and permissions -----------------------------------------------------------------------

// DEBUG_AddNote(text): GUI.AddNote(text) in the local state.
int AddNoteScript(lua_State* L) {
    CScriptCall call(L, "DEBUG_AddNote");
    const char* text = call.Text(1);
    if (text == nullptr) {
        call.Fail("argument 1 is no text");
        return 0;
    }
    if (EScr::CLuaState* local = GetLogicPointers().LocalScriptState) {
        // The text may be the argument itself: the call pushes a copy.
        const std::string copy(text);
        local->CallTableFuncPassingString("GUI", "AddNote", copy.c_str());
    }
    return 0;
}

// AllowSendScript(flag): whether script commands received from the net run.
int AllowSendScriptScript(lua_State* L) {
    CScriptCall call(L, "AllowSendScript");
    if (CGameLogic* logic = CGameLogic::Get()) logic->SetScriptCommandsAllowed(call.Truth(1));
    return 0;
}

ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetClimateZone", SetClimateZoneScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetClimateZone", GetClimateZoneScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetMonthOffset", SetMonthOffsetScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetCurrentMonth", GetCurrentMonthScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetCurrentTemperature", GetCurrentTemperatureScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetPlayerSectorAtPosition",
                    GetPlayerSectorAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "GetPlayerSectorID", GetPlayerSectorIDScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DEBUG_GetSectorAtPosition",
                    GetSectorAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DEBUG_BlockSquareAtPosition",
                    BlockSquareAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DEBUG_UnblockSquareAtPosition",
                    UnblockSquareAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "DEBUG_SetPlayerIDSquareAtPosition",
                    SetPlayerIDSquareAtPositionScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "DEBUG_AddNote", AddNoteScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "AllowSendScript", AllowSendScriptScript);

}  // namespace
}  // namespace EGL
