// Runs arbitrary script code in the map document's script state, as a map's
// quest script runs, against the "MapEditor", "Camera" and "Display" tables
// at the default limits: the real document over the sample data, with a
// display on the recording device and the editor's camera callbacks.  After
// each input an editor frame runs (cameras, display, a logic turn with its
// triggers).  Hostile code must end in a stopped or failed script, never in
// a crash, a hang, unbounded memory, a camera at NaN or a file written;
// whatever it leaves behind (globals, triggers, cutscenes, menu entries) is
// taken away before the next input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "Camera/Cutscene/CutsceneManager.h"
#include "Camera/Manager/CameraManager.h"
#include "Camera/Script/ScriptState.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "FuzzSupport.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Document/CameraCallbacks.h"
#include "MapEditor/Document/DocumentCameraSource.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "SampleTypeData.h"
#include "Script/Lua/LuaApi.h"
#include "Script/Lua/LuaState.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "TwLib/Errors/UserNotify.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

class CEditorScriptFuzzEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = 128, *height = 128, *depth = 32;
    }
};

struct SEditorScriptFuzzWorld {
    TwFuzz::CSilentNotify Notify;
    GGlue::CGluePropsMgr TypeData;
    EGL::SGameLogicInit Init{};
    Editor::CNullDocumentHost Host;
    CEditorScriptFuzzEngine Engine;
    ED::SDisplayLandscapeSource Landscape;
    std::unique_ptr<ED::CDisplay> Display;
    std::unique_ptr<Editor::MapEditorDocument> Document;
    std::unique_ptr<Editor::CDocumentCameraSource> CameraSource;
    std::set<std::string> Globals;  // the state's globals before any input
    double Time = 1.0;
};

SEditorScriptFuzzWorld* g_EditorScriptFuzz = nullptr;

EScr::CLuaState& EditorScriptFuzzLua() { return *g_EditorScriptFuzz->Document->GetWorld().GetScriptState(); }

std::set<std::string> EditorScriptFuzzGlobals() {
    lua_State* L = EditorScriptFuzzLua().GetLua();
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    return names;
}

// The tables as the editor registers them: the document registers
// "MapEditor" and "Camera", the display's registration "Display".
void EditorScriptFuzzRegisterTables() {
    EScr::CLuaState* state = &EditorScriptFuzzLua();
    Editor::RegisterEditorScriptTable(state);
    ECam::SetScriptState(state);
    ED::RegisterDisplayScriptTable(state);
}

void EditorScriptFuzzSetUp() {
    g_EditorScriptFuzz = new SEditorScriptFuzzWorld();
    SEditorScriptFuzzWorld& world = *g_EditorScriptFuzz;
    Tw::SetUserNotifySink(&world.Notify);
    TwFuzz::LoadSampleTypeData(world.TypeData, world.Init);
    Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
    Platform::Kit::EngineOpenParams open{};
    if (!Platform::Kit::Engine::Init(nullptr, 0, 16u << 20) || !Platform::Kit::Engine::Open(&open) ||
        !Platform::Kit::Engine::Start()) {
        fprintf(stderr, "EditorScriptFuzz: the kit does not start on the recording device\n");
        exit(1);
    }
    world.Landscape.Terrain = world.TypeData.GetTerrainPropsMgr()->GetDisplayTerrainProps();
    ED::InstallDisplayLandscape(&world.Landscape);
    ED::SDisplayOptions options;
    options.Engine = &world.Engine;
    world.Display = std::make_unique<ED::CDisplay>(options);
    const std::string backups = (TwFuzz::TempFolder() / "backups").string();
    world.Document = std::make_unique<Editor::MapEditorDocument>(world.Init, 0, world.Host, Tw::CStr(backups.c_str()));
    world.Document->SetLandscapeSource(&world.Landscape);
    world.Document->SetDisplay(world.Display.get());
    world.CameraSource = std::make_unique<Editor::CDocumentCameraSource>(*world.Document);
    Editor::GetEditorCameraCallbacks().SetSource(world.CameraSource.get());
    if (!world.Document->NewMap(33)) exit(1);
    // A script that asks the process to end after its cutscenes never ends the run.
    ECam::GetCutsceneManager()->SetExitFunction([](int) {});
    EditorScriptFuzzRegisterTables();
    world.Globals = EditorScriptFuzzGlobals();
}

void EditorScriptFuzzWriteSeeds(const char* folder) {
    const char* const seeds[] = {
        "MapEditor.SetMaxAnimals(12) MapEditor.RegisterFunction('Act') x = MapEditor.GetMapName() "
        "y = MapEditor.GetClimateZone() z = MapEditor.GetStringTableText('menu/quest') "
        "w = MapEditor.GetSystemTimeDateString() v = MapEditor.GetGameExtraNo()",
        "Camera.RTS_SetLookAtPosition(1600, 1600) Camera.RTS_SetZoomFactor(0.5) Camera.RTS_SetRotationAngle(45) "
        "Camera.SwitchCameraBehaviour(2, 0.5) Camera.FreeView_SetPosition(100, 200) "
        "Camera.ThroneRoom_SetPitchAndYaw(10, 20) Camera.CloseUp_SetDistanceMinMax(100, 900) "
        "sx, sy = Camera.GetScreenCoord(1600, 1600, 0)",
        "Camera.StartCutscene('Intro') Camera.ActivateAutoRecordCutscene() Camera.SaveAutoRecordCutscene('') "
        "Camera.LoadAndPlayAutoRecordCutscene('maps') Camera.CancelCutscene()",
        "for k, v in pairs(Display) do if type(v) == 'function' then pcall(v, 1, 2, 3) end end",
        "Display.SetCameraLookAtEntity(1) Display.ShadowsSetMethod(0) Display.SaveScreenshot(0, 'shot.png') "
        "n = Display.GetFramesRendered()",
        "function MapEditorCallback_IngameCamera_InitParams() Camera.RTS_SetZoomFactor(0.3) end "
        "function MapEditorCallback_SettingChange() end",
        "function Every() Camera.RTS_SetLookAtZ(100) end "
        "Trigger.RequestTrigger(Events.LOGIC_EVENT_EVERY_TURN, nil, 'Every', 1)",
        "Camera.RTS_SetLookAtPosition(0/0, 1/0) Camera.RTS_SetZoomDistance(-1/0) Camera.SwitchCameraBehaviour(0, 0/0)",
    };
    int index = 0;
    for (const char* seed : seeds) TwFuzz::WriteSeed(folder, "script-" + std::to_string(index++), seed);
}

bool EditorScriptFuzzFinite(const ECam::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Takes away what an input left: its globals, triggers, cutscenes and
// tables as it changed them.
void EditorScriptFuzzCleanUp() {
    EScr::CLuaState& lua = EditorScriptFuzzLua();
    lua_State* L = lua.GetLua();
    lua_settop(L, 0);
    for (const std::string& name : EditorScriptFuzzGlobals()) {
        if (g_EditorScriptFuzz->Globals.count(name) != 0) continue;
        lua_pushnil(L);
        lua_setglobal(L, name.c_str());
    }
    if (EScr::CScriptTriggerSystem* triggers = EScr::GetScriptTriggerSystem()) {
        for (uint32_t i = 0; i < triggers->GetStateSystemCount(); ++i) {
            EScr::CLuaStateSpecificTriggerSystem* system = triggers->GetStateSystemAt(i);
            for (uint32_t id : system->GetTriggerIDs()) system->UnrequestTrigger(id);
            system->DisableTriggerSystem(0);
        }
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    ECam::GetCutsceneManager()->Clear();
    EditorScriptFuzzRegisterTables();
    Editor::SwitchOnScriptCallbacks();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        EditorScriptFuzzWriteSeeds(folder);
        exit(0);
    }
    EditorScriptFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    SEditorScriptFuzzWorld& world = *g_EditorScriptFuzz;
    const std::string code(reinterpret_cast<const char*>(data), size);
    EditorScriptFuzzLua().DoBuffer(code.data(), static_cast<uint32_t>(code.size()), "fuzz", 0);
    // An editor frame: the camera types' callbacks, the cameras, the display
    // and a turn of the logic with its triggers.
    Editor::SelectCameraType(static_cast<int32_t>(size % 3));
    for (int frame = 0; frame < 2; ++frame) {
        world.Time += 0.1;
        const float t = static_cast<float>(world.Time);
        ECam::GetCameraManager()->Update(0, t, world.Time);
        world.Display->Update(0, t, world.Time, true);
        world.Display->RenderMainView(t);
    }
    if (EGL::CGameLogic* logic = world.Document->GetWorld().GetGameLogic()) logic->ExecuteTurn();
    const ECam::CCamera& camera = ECam::GetCameraManager()->GetCurrentCamera();
    if (!EditorScriptFuzzFinite(camera.GetPosition()) || !EditorScriptFuzzFinite(camera.GetLookAt())) {
        fprintf(stderr, "EditorScriptFuzz: the camera is at a point that is no number\n");
        abort();
    }
    EditorScriptFuzzCleanUp();
    return 0;
}
