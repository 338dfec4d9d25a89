/*
 * Gives map scripts the "MapEditor" function table and lets the editor call functions those
 * scripts define. Everything works on one shared state: registering a Lua state empties the script
 * menu and binds the functions, scripts then add menu entries, and a popup choice or a change of
 * camera type runs a script function by name through the callback switch. The open document, the
 * text set and the Lua state may each be absent, and the functions here check for that before
 * using them.
 */
#include "MapEditor/Document/EditorScriptTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Camera/Script/ScriptState.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Win/System/Time.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Script/Lua/LuaStateBlock.h"
#include "Script/Triggers/ScriptCallbacks.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/Text/TextSet.h"

namespace Editor {
using Platform::Win::HCURSOR;
using Platform::Win::HMENU;
using Platform::Win::POINT;
using Platform::Win::LONG_PTR;
namespace {

constexpr const char* kTable = "MapEditor";
// Menu commands count up from here. Staying above 0 matters, because the popup menu answers 0 when
// nothing was chosen.
constexpr uint32_t kFirstScriptCommand = 5;

// What the host keeps for one menu entry beside the name's bytes.
constexpr size_t kMenuEntryHostBytes = 64;

// State is a plain pointer that is not owned. MenuHostBytes has to equal the sum of the
// reservations made for Menu, as that is the amount ClearMenu gives back.
struct SScriptTableState {
    EScr::CLuaState* State = nullptr;
    std::map<uint32_t, std::string> Menu;
    // Charged to the state's host memory limit for the menu.
    size_t MenuHostBytes = 0;
    bool MenuRefusalLogged = false;
    const Tw::ITextSet* Texts = nullptr;
    int32_t CameraType = CameraTypeNormal;
    EScr::CScriptCallbackSwitch Callbacks;
};

SScriptTableState& TableState() {
    static SScriptTableState state;
    return state;
}

EScr::CLuaState* Lua(lua_State* L) { return EScr::CLuaState::From(L); }

int SetMaxAnimals(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (MapEditorDocument* document = GetDocument(); document != nullptr && Lua(L)->IsNumber(1)) {
        // A map's script hands any number: one that is not finite is
        // ignored, one beyond the integer range is held at its end.
        const double value = Lua(L)->ToNumber(1);
        if (std::isfinite(value)) {
            // Converting a double outside the int32_t range is undefined in C++, so the clamp has
            // to come before the cast: 1e12 becomes 2147483647.
            document->SetMaxAnimals(static_cast<int32_t>(
                std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX))));
        }
    }
    return 0;
}

int GetSystemTimeDateString(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    Platform::Win::SYSTEMTIME now{};
    Platform::Win::GetLocalTime(&now);
    Lua(L)->PushString(FormatSystemTimeDate(now.year, now.month, now.day, now.hour, now.minute, now.second).c_str());
    return 1;
}

int GetGameExtraNo(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    Lua(L)->PushInteger(Tw::GetDataLevel());
    return 1;
}

int GetClimateZone(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    MapEditorDocument* document = GetDocument();
    Lua(L)->PushString(document != nullptr ? document->GetClimateZoneName().c_str() : "");
    return 1;
}

int GetStringTableText(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    // An argument that is not a string is looked up as the empty key instead of raising a script
    // error.
    const char* key = Lua(L)->IsString(1) ? Lua(L)->ToString(1) : "";
    const Tw::ITextSet* texts = TableState().Texts;
    // The converted text is a temporary that lives until the end of this statement, so PushString
    // has to be done with the pointer by then.
    Lua(L)->PushString(texts != nullptr ? Platform::Utf16ToUtf8(texts->GetTextByName(key)).c_str() : "");
    return 1;
}

int GetMapName(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    MapEditorDocument* document = GetDocument();
    Lua(L)->PushString(document != nullptr ? document->GetMapInfo().Name.c_str() : "");
    return 1;
}

// Adds the named function to the menu, without checking that it exists; CallIfExists does that
// when the entry is chosen. A refused entry returns to the script like an accepted one, with no
// result.
int RegisterFunction(lua_State* L) {
    Tw::SetFpuSinglePrecision();
    if (!Lua(L)->IsString(1)) return 0;
    // The menu is kept by the host: what a map's script copies into it
    // counts against the state's limit of host memory.
    SScriptTableState& table = TableState();
    size_t length = 0;
    // The length comes from Lua rather than from a terminator, so a name with zero bytes inside is
    // charged and stored in full.
    const char* name = lua_tolstring(L, 1, &length);
    const size_t bytes = length + kMenuEntryHostBytes;
    // The reservation is made before the name is copied, so a script cannot make the host allocate
    // first and be refused afterwards. A 20-byte name is charged as 84.
    if (!EScr::ReserveHostMemory(L, bytes)) {
        // Logged once until the menu is cleared, so a script that registers in a loop cannot flood
        // the log; the name is cut to 64 bytes for the same reason.
        if (!table.MenuRefusalLogged) {
            Tw::LogPrintf("MapEditor.RegisterFunction: the script menu would pass the limit of what the host keeps "
                          "for the scripts; \"%.64s\" and further entries that do not fit are refused.\n",
                          name);
            table.MenuRefusalLogged = true;
        }
        return 0;
    }
    table.MenuHostBytes += bytes;
    // The command follows from the menu's size: the first entry gets 5, the third gets 7. Commands
    // stay unique because entries are never removed singly, only all at once.
    table.Menu.emplace(static_cast<uint32_t>(table.Menu.size()) + kFirstScriptCommand, std::string(name, length));
    return 0;
}

void ClearMenu(SScriptTableState& table) {
    // The bytes go back to the state they were charged to, so that state still has to be alive
    // here. Call RegisterEditorScriptTable with null or a new state before closing the old one.
    if (table.State != nullptr) EScr::ReleaseHostMemory(table.State->GetLua(), table.MenuHostBytes);
    table.MenuHostBytes = 0;
    table.MenuRefusalLogged = false;
    table.Menu.clear();
}

// A callback a map's script defines: reported when it fails, switched off
// once a script limit stops it.
void CallIfExists(const char* name) {
    SScriptTableState& table = TableState();
    EScr::CLuaState* state = table.State;
    // Scripts need not define a callback; a missing one is skipped silently and never reaches the
    // switch.
    if (state == nullptr || !state->IsGlobalFunction(name)) return;
    table.Callbacks.Run(state, name, [state, name] { state->CallGlobalFunc(name); });
}

}  // namespace

std::string FormatSystemTimeDate(int year, int month, int day, int hour, int minute, int second) {
    char text[64];
    // Numbers are padded with zeros: 9, 5 and 7 for the time give (09'05''07).
    snprintf(text, sizeof text, "(%.4d.%.2d.%.2d) (%.2d'%.2d''%.2d)", year, month, day, hour, minute, second);
    return text;
}

void RegisterEditorScriptTable(EScr::CLuaState* state) {
    SScriptTableState& table = TableState();
    // Has to run before State is replaced, as the menu's memory charge belongs to the old state.
    ClearMenu(table);
    table.Callbacks.Reset();
    table.State = state;
    // Null detaches the table: the menu is already empty, and script callbacks find no state to
    // run in.
    if (state == nullptr) return;
    state->RegisterFunction(kTable, "SetMaxAnimals", &SetMaxAnimals, "The animal warning's threshold.");
    state->RegisterFunction(kTable, "GetSystemTimeDateString", &GetSystemTimeDateString, "The local date and time.");
    state->RegisterFunction(kTable, "GetGameExtraNo", &GetGameExtraNo, "The active add-on number.");
    state->RegisterFunction(kTable, "GetClimateZone", &GetClimateZone, "The map's climate zone.");
    state->RegisterFunction(kTable, "GetStringTableText", &GetStringTableText, "A localised text by its key.");
    state->RegisterFunction(kTable, "GetMapName", &GetMapName, "The map's name.");
    state->RegisterFunction(kTable, "RegisterFunction", &RegisterFunction, "Adds a function to the script menu.");
}

void SetEditorTextSet(const Tw::ITextSet* texts) { TableState().Texts = texts; }

void SwitchOnScriptCallbacks() {
    // Both switches are reset, the editor's own and the camera library's, since each can turn
    // callbacks off separately.
    TableState().Callbacks.Reset();
    ECam::SwitchOnScriptCallbacks();
}

const std::map<uint32_t, std::string>& GetScriptFunctionMenu() { return TableState().Menu; }

uint32_t ShowScriptFunctionMenu(HWND owner) {
    namespace W = Platform::Win;
    HMENU menu = W::CreatePopupMenu();
    for (const auto& [command, name] : TableState().Menu) {
        W::AppendMenu(menu, W::MF_STRING, command, Platform::Utf8ToUtf16(name));
    }
    POINT cursor{};
    W::GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call return the chosen command instead of posting it to the owner. A
    // dismissed menu returns 0, which matches no entry, so nothing runs and the caller receives 0.
    const uint32_t chosen = static_cast<uint32_t>(
        W::TrackPopupMenu(menu, W::TPM_RETURNCMD | W::TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner));
    W::DestroyMenu(menu);
    const auto it = TableState().Menu.find(chosen);
    if (it != TableState().Menu.end()) CallIfExists(it->second.c_str());
    return chosen;
}

void SelectCameraType(int32_t type) {
    // The row is the camera type. The first two columns are called at once on selection; the third
    // is only a name handed to the camera library for later.
    static const char* const kCallbacks[3][3] = {
        {"MapEditorCallback_NormalCamera_InitParams", "MapEditorCallback_NormalLighting_InitParams",
         "MapEditorCallback_NormalCamera_CalculateZoom"},
        {"MapEditorCallback_IngameCamera_InitParams", "MapEditorCallback_IngameLighting_InitParams",
         "MapEditorCallback_IngameCamera_CalculateZoom"},
        {"MapEditorCallback_TopviewCamera_InitParams", "MapEditorCallback_TopviewLighting_InitParams",
         "MapEditorCallback_TopviewCamera_CalculateZoom"},
    };
    // The type indexes the table above, so one out of range is ignored and the current camera
    // stays selected.
    if (type < CameraTypeNormal || type > CameraTypeTopView) return;
    // The type is stored here and in the camera callbacks before any script function runs, so
    // those functions already see the new camera. The setting-change callback comes last, once
    // parameters and zoom callback are in place.
    TableState().CameraType = type;
    GetEditorCameraCallbacks().SetCameraType(type);
    CallIfExists(kCallbacks[type][0]);
    CallIfExists(kCallbacks[type][1]);
    ECam::SetZoomCallbackName(kCallbacks[type][2]);
    CallIfExists("MapEditorCallback_SettingChange");
}

int32_t GetCameraType() { return TableState().CameraType; }

}  // namespace Editor
