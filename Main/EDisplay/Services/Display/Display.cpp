/*
 * Builds the display in stages and forwards the editor's calls to whichever stage exists. The base
 * comes first and lives as long as the display; the display logic and the visible-effect manager
 * come and go with AttachLogic. Until a logic is attached, updating and rendering return at once
 * and queries answer with empty or zero values. Update stores its turn and time and RenderMainView
 * stores its time, and RenderView and SaveScreenshot reuse these to draw again at the same moment.
 * The camera queries and ShowFrame go through the global main camera, so they follow it while
 * RenderView has another kit camera swapped in.
 */
#include "EDisplay/Services/Display/Display.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/IWeather.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Effects/GlobalEffects.h"
#include "EDisplay/Services/Effects/VisibleEffectManager.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "Platform/Kit/Raster/Image.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Registry.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// Set in the CDisplay constructor once the base exists, cleared at the end of the destructor; not
// an owning pointer.
CDisplay* g_Display = nullptr;

CCameraEx* MainCamera() {
    CGlobalsBaseEx* globals = GetGlobalsBase();
    return globals != nullptr ? globals->MainCamera.get() : nullptr;
}

Kit::Camera* MainKitCamera() {
    CCameraEx* camera = MainCamera();
    return camera != nullptr ? camera->GetKitCamera() : nullptr;
}

// The world matrix of the main camera's frame, or null without globals, camera, kit camera or
// frame. The pointer belongs to the frame, so read it at once and don't keep it.
const Kit::Matrix* MainCameraMatrix() {
    Kit::Camera* camera = MainKitCamera();
    return camera != nullptr && camera->GetFrame() != nullptr ? camera->GetFrame()->GetLTM() : nullptr;
}

}  // namespace

CDisplay* GetDisplay() { return g_Display; }

// Guards the names joined to the output folder. The colon is refused along with the slashes, which
// rules out "C:x.png"; ".." is refused anywhere in the name, so "a..b.png" fails as well.
bool IsPlainFileName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const std::string text = name;
    if (text.find_first_of("/\\:") != std::string::npos) return false;
    if (text == "." || text.find("..") != std::string::npos) return false;
    return true;
}

// Out-of-range indices are clamped before the shift: -3 gives 1024, 1 gives 2048, 7 gives 4096.
int32_t ScreenshotEdge(int32_t sizeIndex) { return 1024 << std::clamp(sizeIndex, 0, 2); }

// The properties and the clutter types are loaded before the globals are made, because the globals
// receive a raw pointer to the properties. Without a file system both tables exist but stay
// unloaded.
CDisplayBase::CDisplayBase(const SDisplayOptions& options) : m_ScreenshotMode(options.ScreenshotMode) {
    m_DisplayProps = std::make_unique<CDisplayProps>();
    if (options.FileSystem != nullptr) m_DisplayProps->Load(*options.FileSystem);
    // The clutter types; a broken file leaves the types read before it.
    m_ClutterTypes = std::make_unique<CClutterTypes>();
    if (options.FileSystem != nullptr) {
        try {
            m_ClutterTypes->Load(*options.FileSystem);
        } catch (const Tw::CException& error) {
            Tw::LogPrintf("Error: the clutter types could not be read: %s\n", error.what());
        }
    }
    // Publishes the table process-wide before the globals are built, so code run by their
    // construction can already look it up. The base keeps ownership.
    SetClutterTypes(m_ClutterTypes.get());
    // The models and stock properties come with their own code.
    m_Globals = std::make_unique<CGlobalsBaseEx>(options, m_DisplayProps.get());
}

// Does nothing while no logic globals or landscape parts exist.
void CDisplayBase::ReloadTerrainTextures() {
    CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic != nullptr && logic->LandscapeParts != nullptr) logic->LandscapeParts->ReloadTerrainTextures();
}

CDisplayBase::~CDisplayBase() {
    // The globals go first because they were given the raw properties pointer. The process-wide
    // clutter pointer is then cleared before its table is freed, so it never dangles.
    m_Globals.reset();
    SetClutterTypes(nullptr);
    m_ClutterTypes.reset();
    m_DisplayProps.reset();
}

// The order matters: the effects and the output folder are settled first, then the base is built,
// and only then is the display published through GetDisplay(). The global effects come last
// because they take pointers out of the base's globals.
CDisplay::CDisplay(const SDisplayOptions& options) {
    // 1
    m_ScreenshotMode = options.ScreenshotMode;
    // The registry can only switch the mode on: a value of exactly 1 sets it, while a missing
    // value or any other number leaves the creation option as it was.
    uint32_t registryValue = 0;
    if (Tw::ReadRegistryDword(Tw::RegistryScopeUserThenMachine, Tw::GetEngineRegistryKey().c_str(), "Development",
                              "ScreenshotMode", registryValue) &&
        registryValue == 1) {
        m_ScreenshotMode = true;
    }
    m_Effects = options.Effects;
    // Effects passed in the options win. Otherwise they are taken from the engine if it is a
    // TwRw::CEngine; with a null or different engine m_Effects stays null.
    if (m_Effects == nullptr) {
        if (auto* engine = dynamic_cast<TwRw::CEngine*>(options.Engine)) m_Effects = engine->m_Effects;
    }
    m_OutputFolder = options.OutputFolder != nullptr ? options.OutputFolder : "";
    SetDisplayOutputFolder(m_OutputFolder);
    // 2
    m_Base = std::make_unique<CDisplayBase>(options);
    // 3: only the creation option (not the registry value) hides the fog
    // of war and marks the screenshot view.
    CGlobalsBaseEx& globals = m_Base->Globals();
    if (options.ScreenshotMode && globals.RenderSettings != nullptr) {
        globals.RenderSettings->SetFlag(RenderFlagFogOfWar, true);
        globals.RenderSettings->SetFlag(RenderFlagScreenshotView, true);
    }
    // 4
    g_Display = this;
    // 5
    if (options.FileSystem != nullptr) {
        // A broken file is logged and the display is still created.
        try {
            m_BuildingEffects.Load(*options.FileSystem);
        } catch (const Tw::CException& error) {
            Tw::LogPrintf("Error: Config\\BuildingEffects.xml could not be read: %s\n", error.what());
        }
    }
    // The sound events of the animations.
    if (options.FileSystem != nullptr) {
        try {
            GetAnimationSoundProps().Load(*options.FileSystem);
        } catch (const Tw::CException& error) {
            // Unlike the clutter types, a failed read drops the entries already taken in, so the
            // sound events are either complete or empty.
            GetAnimationSoundProps().Clear();
            Tw::LogPrintf("Error: the animation sounds could not be read: %s\n", error.what());
        }
    }
    // 6
    if (Kit::Camera* camera = MainKitCamera()) camera->SetFogDistance(10000.0f);
    // 7
    m_GlobalEffects = std::make_unique<CGlobalEffects>(globals.RenderSettings.get(), globals.Notification.get());
}

CDisplay::~CDisplay() {
    // Teardown runs against the order of construction: the logic refers to the base's globals and
    // the global effects hold pointers to its render settings and notification, so both must be
    // gone before the base is.
    AttachLogic(nullptr);
    m_GlobalEffects.reset();
    m_Base.reset();
    // The check keeps a display created later from being unpublished by the end of an older one.
    if (g_Display == this) g_Display = nullptr;
}

// Detaches the current logic, then builds everything that depends on the new one; null only
// detaches. The raw gameLogic pointer is kept by the parts made here, so it must stay valid until
// the next AttachLogic or the display's end.
void CDisplay::AttachLogic(IDisplayGameLogic* gameLogic) {
    if (m_Attached) {
        m_Attached = false;
        m_WeatherHandler = nullptr;
        // The visible effects go before the display logic, the reverse of the order in which they
        // are made below.
        m_VisibleEffects.reset();
        m_DisplayLogic.reset();
    }
    if (gameLogic == nullptr) return;
    // The logic's models, textures and effects are loaded from the data,
    // which nothing changes meanwhile: each folder is checked once.
    Tw::CFileLookupBurst burst;
    m_DisplayLogic = std::make_unique<CDisplayLogic>(m_Base->Globals(), gameLogic, m_Effects);
    int32_t width = 0, height = 0;
    // These are node counts, one more than the squares along each side, hence the width - 1 and
    // height - 1 below.
    gameLogic->GetTerrainNodeSize(width, height);
    {
        CGlobalsBaseEx& base = m_Base->Globals();
        SVisibleEffectSources sources;
        sources.Effects = gameLogic->GetEffectsDisplay();
        sources.Factory = GetDisplayEffectFactory();
        sources.Cells = base.MainVisibleCells.get();
        sources.Settings = base.RenderSettings.get();
        // Whole regions of 32 squares, the remainder dropped: 129 nodes are 128 squares and 4
        // regions, 100 nodes are 99 squares and 3 regions. The max keeps an empty terrain at 0
        // instead of -1.
        sources.RegionCountX = std::max(width - 1, 0) / 32;
        sources.RegionCountY = std::max(height - 1, 0) / 32;
        // The viewing player is read on each call, not captured, so a change of player takes
        // effect without attaching again. Without settings player 0 is asked.
        sources.Exploration = [gameLogic, settings = base.RenderSettings.get()](int32_t x, int32_t y) {
            const uint32_t player = settings != nullptr ? settings->m_ViewingPlayer : 0;
            return gameLogic->GetExplorationState(player, x, y);
        };
        m_VisibleEffects = std::make_unique<CVisibleEffectManager>(std::move(sources));
    }
    if (CGlobalsBaseEx* globals = GetGlobalsBase(); globals != nullptr && globals->World != nullptr) {
        // The world is sized in squares, so 129 nodes give 128, which the world turns into 12800
        // units.
        globals->World->SetSize(std::max(width - 1, 0), std::max(height - 1, 0));
    }
    m_WeatherHandler = gameLogic->GetWeatherHandler();
    m_Attached = true;
}

void CDisplay::EmitNotification(bool value) {
    CGlobalsBaseEx& globals = m_Base->Globals();
    if (globals.Notification != nullptr) Tw::EmitSignal1(*globals.Notification, value);
}

void CDisplay::InvalidateLogic() {
    if (m_DisplayLogic != nullptr) m_DisplayLogic->Invalidate();
}

// Advances everything for one moment: gfx set transition, climate and weather, display logic,
// global effects, visible effects. The transition is handed to the render settings first so that
// the later steps run with the current one.
void CDisplay::Update(uint32_t turn, float time, double realTime, bool advanceEnvironment) {
    // Without an attached logic there is nothing to update.
    if (m_DisplayLogic == nullptr) return;
    CGlobalsBaseEx& globals = m_Base->Globals();
    CGlobalsLogicEx* logic = m_DisplayLogic->GetGlobals();
    // 1
    if (m_WeatherHandler != nullptr) {
        // Zeroed first, so fields the handler leaves alone reach the settings as 0.
        SGfxSetTransitionRecord record{};
        m_WeatherHandler->GetGfxSetTransition(record);
        if (globals.RenderSettings != nullptr) {
            globals.RenderSettings->SetGfxSetTransition(record.TargetSet, record.SourceSet, record.StartTurn,
                                                        record.DurationTurns);
        }
    }
    // 2
    if (advanceEnvironment) {
        if (logic->ClimateZones != nullptr) logic->ClimateZones->Update(static_cast<int32_t>(turn), time);
        if (logic->Weather != nullptr) logic->Weather->UpdateWeather(time);
    } else if (logic->ClimateZones != nullptr) {
        // With the environment held, the climate zones are still updated but always at turn 0 and
        // time 0, and the weather is not advanced.
        logic->ClimateZones->Update(0, 0.0f);
    }
    // 3
    m_DisplayLogic->Update(turn, time, static_cast<float>(realTime));
    // 4: the global weather effects, whatever the render flags.
    if (m_GlobalEffects != nullptr) m_GlobalEffects->Update(turn, time);
    // 5
    if (m_VisibleEffects != nullptr) m_VisibleEffects->Update(turn, time);
    // 6
    m_LastUpdateTurn = turn;
    // Kept with the turn so that RenderView can repeat this update with the same values.
    m_LastUpdateTime = time;
}

// Called back during rendering through the IDisplayRenderCallbacks interface; the time is not
// used.
void CDisplay::RenderGlobalEffects(float) {
    if (m_GlobalEffects != nullptr) m_GlobalEffects->Render();
}

void CDisplay::RenderMainView(float time) {
    if (m_DisplayLogic == nullptr) return;
    // The display passes itself as the callbacks. The time is stored only afterwards, so during
    // the call GetLastRenderTime still gives the previous frame's.
    m_DisplayLogic->RenderMainCamera(time, this);
    m_LastRenderTime = time;
}

// Draws the scene through the caller's camera, which stands in for the main camera's kit camera
// during both the update and the rendering. The stored times are reused, so the view shows the
// same moment as the last update and frame. Nothing is drawn without a logic, a main camera or a
// camera argument.
void CDisplay::RenderView(Kit::Camera* camera, uint32_t passMode) {
    CCameraEx* main = MainCamera();
    if (m_DisplayLogic == nullptr || main == nullptr || camera == nullptr) return;
    Kit::Camera* previous = main->ReplaceKitCamera(camera);
    Update(m_LastUpdateTurn, m_LastUpdateTime, m_LastRenderTime, true);
    if (m_DisplayLogic != nullptr) {
        m_DisplayLogic->SetPassMode(passMode);
        m_DisplayLogic->RenderFrame(camera, m_LastRenderTime, this);
        // Back to mode 0, or the next main view would be drawn in this pass mode.
        m_DisplayLogic->SetPassMode(0);
    }
    // Must be reached after every swap: the main camera would otherwise go on using a camera that
    // belongs to the caller.
    main->ReplaceKitCamera(previous);
}

void CDisplay::UpdateGUI(float time) {
    if (m_DisplayLogic != nullptr) m_DisplayLogic->UpdateGUI(time);
}

bool CDisplay::ShowFrame() {
    Kit::Camera* camera = MainKitCamera();
    if (camera == nullptr) return false;
    Platform::NativeWindow window{};
    // Without an engine the window stays value-initialised and is passed on as such.
    if (auto* engine = TwRw::GetEngine()) window = Platform::Win::ToNativeWindow(engine->m_Window);
    return camera->ShowRaster(window, 0) != nullptr;
}

// The main and the GUI camera are resized together so that both match the new view; either may be
// missing.
void CDisplay::Resize(uint32_t width, uint32_t height) {
    CGlobalsBaseEx& globals = m_Base->Globals();
    if (globals.MainCamera != nullptr) {
        globals.MainCamera->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
    if (globals.GUIScene != nullptr) {
        globals.GUIScene->GetCamera()->Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    }
}

// Turns the name into an ID through the animation ID manager from the options, then asks the
// resource manager. ID 0 counts as unknown, and each missing piece gives a duration of 0.
float CDisplay::GetAnimationDuration(const char* name) {
    IResourceManager* resources = m_Base->Globals().ResourceManager;
    if (resources == nullptr || name == nullptr) return 0.0f;
    const SDisplayOptions& options = m_Base->Globals().GetOptions();
    (void)options;
    Tw::CIDManager* animations = nullptr;
    if (const SResourceManagerInit* init = options.Resources) animations = init->AnimationIDs;
    const uint32_t id = animations != nullptr ? animations->GetIDByName(name) : 0;
    return id != 0 ? resources->GetAnimationDuration(id) : 0.0f;
}

const char* CDisplay::GetStatisticsText() const {
    return m_DisplayLogic != nullptr ? m_DisplayLogic->GetStatisticsText() : "";
}

const char* CDisplay::GetStatisticsText2() const {
    return m_DisplayLogic != nullptr ? m_DisplayLogic->GetStatisticsText2() : "";
}

void CDisplay::UpdateStatisticsText() {
    if (m_DisplayLogic != nullptr) m_DisplayLogic->UpdateStatisticsText();
}

// All three values are 0 when there is no main camera matrix; the up and at queries below do the
// same.
void CDisplay::GetCameraPosition(float& x, float& y, float& z) const {
    const Kit::Matrix* matrix = MainCameraMatrix();
    x = matrix != nullptr ? matrix->pos.x : 0.0f;
    y = matrix != nullptr ? matrix->pos.y : 0.0f;
    z = matrix != nullptr ? matrix->pos.z : 0.0f;
}

void CDisplay::GetCameraUp(float& x, float& y, float& z) const {
    const Kit::Matrix* matrix = MainCameraMatrix();
    x = matrix != nullptr ? matrix->up.x : 0.0f;
    y = matrix != nullptr ? matrix->up.y : 0.0f;
    z = matrix != nullptr ? matrix->up.z : 0.0f;
}

void CDisplay::GetCameraAt(float& x, float& y, float& z) const {
    const Kit::Matrix* matrix = MainCameraMatrix();
    x = matrix != nullptr ? matrix->at.x : 0.0f;
    y = matrix != nullptr ? matrix->at.y : 0.0f;
    z = matrix != nullptr ? matrix->at.z : 0.0f;
}

// Gives the full horizontal angle in degrees. A window of (1, 0.75) has atan(1) = 45 degrees for
// the half angle, so fov is 90 and aspect 1.333. Without a camera both arguments keep the caller's
// values, so set defaults before the call.
void CDisplay::GetCameraFieldOfView(float& fov, float& aspect) const {
    Kit::Camera* camera = MainKitCamera();
    if (camera == nullptr) return;
    const Kit::Vec2& window = camera->GetViewWindow();
    // The kit's view window is the tangent of the half angle.
    fov = 2.0f * std::atan(window.x) * 180.0f / 3.14159265358979f;
    // A window without height leaves aspect unchanged instead of dividing by zero.
    if (window.y > 0.0f) aspect = window.x / window.y;
}

// True only when a GUI manager exists and reports the message as handled.
bool CDisplay::HandleGUIMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    IGUIManager* gui = m_Base->Globals().GUIManager;
    return gui != nullptr && gui->MsgProc(message, wParam, lParam);
}

ISoundInterface* CDisplay::GetSoundInterface() {
    return m_DisplayLogic != nullptr ? m_DisplayLogic->GetSoundInterface() : nullptr;
}

uint32_t CDisplay::GetFramesRendered() const {
    return m_DisplayLogic != nullptr ? m_DisplayLogic->GetFramesRendered() : 0;
}

// Draws the current scene once into a temporary square camera and writes the result to a file.
// Unlike RenderView it neither swaps the main camera nor runs an update, so the scene stays as
// last updated.
bool CDisplay::SaveScreenshot(int32_t sizeIndex, const char* fileName) {
    // 1
    if (!(m_LastRenderTime > 0.0f) || m_DisplayLogic == nullptr) return false;
    // At least one main view must have been rendered by now, since its time is used again below.
    // An empty output folder refuses every name.
    if (!IsPlainFileName(fileName) || m_OutputFolder.empty()) {
        Tw::LogPrintf("Error: refused the screenshot file name \"%s\"\n", fileName != nullptr ? fileName : "");
        return false;
    }
    Kit::Camera* main = MainKitCamera();
    CGlobalsBaseEx* globals = GetGlobalsBase();
    if (main == nullptr || globals == nullptr || globals->World == nullptr) return false;
    // 2, 3
    const int32_t edge = ScreenshotEdge(sizeIndex);
    Kit::Camera* camera = CreateKitCamera(edge, edge, 32, true);
    if (camera == nullptr) return false;
    // Clip planes, fog, projection, offset and window are copied so that the picture shows what
    // the main camera sees.
    camera->SetNearClipPlane(main->GetNearClipPlane());
    camera->SetFarClipPlane(main->GetFarClipPlane());
    camera->SetFogDistance(main->GetFogDistance());
    camera->SetProjection(main->GetProjection());
    camera->SetViewOffset(main->GetViewOffset());
    camera->SetViewWindow(main->GetViewWindow());
    *camera->GetFrame()->GetMatrix() = *main->GetFrame()->GetMatrix();
    // The matrix was written directly through its pointer, so the frame has to be told to update
    // what is attached to it.
    camera->GetFrame()->UpdateObjects();
    // 4
    Kit::World* world = globals->World->GetKitWorld();
    // The camera belongs to the world only for this one rendering and must be taken out again
    // before it is destroyed.
    world->AddCamera(camera);
    m_DisplayLogic->RenderFrame(camera, m_LastRenderTime, this);
    world->RemoveCamera(camera);
    // 5
    bool written = false;
    Kit::Image* image = Kit::Image::Create(edge, edge, 32);
    if (image != nullptr) {
        const std::string path = (std::filesystem::path(m_OutputFolder) / fileName).string();
        // Each step needs the one before: pixels are allocated, filled from the camera's raster,
        // then written. The first null stops the chain and leaves written false.
        written = image->AllocatePixels() != nullptr && image->SetFromRaster(camera->GetRaster()) != nullptr &&
                  image->Write(path.c_str()) != nullptr;
        // Released whether or not the file was written; the camera follows, as its raster is no
        // longer needed.
        Kit::Image::Destroy(image);
    }
    DestroyKitCamera(camera);
    return written;
}

// Can be called repeatedly: a key already taken is left alone. The managers are function statics
// that are never freed, so the registered pointers stay valid for the life of the process.
void RegisterDisplayIDManagers() {
    if (Tw::GetIDManagerByKey(kSeasonVisibilityIDManagerKey) == nullptr) {
        static Tw::CIDManager* s_Seasons = nullptr;
        // Filled only when first made, so registering again after the key was released does not
        // add the IDs twice.
        if (s_Seasons == nullptr) {
            s_Seasons = new Tw::CIDManager();
            FillSeasonVisibilityIDs(*s_Seasons);
        }
        s_Seasons->RegisterGlobally(kSeasonVisibilityIDManagerKey);
    }
    if (Tw::GetIDManagerByKey(kColorSetIDManagerKey) == nullptr) {
        // Registered empty, like the facial-actor manager below; no IDs are added here.
        static Tw::CIDManager* s_ColorSets = new Tw::CIDManager();
        s_ColorSets->RegisterGlobally(kColorSetIDManagerKey);
    }
    if (Tw::GetIDManagerByKey(kFacialActorIDManagerKey) == nullptr) {
        static Tw::CIDManager* s_Actors = new Tw::CIDManager();
        s_Actors->RegisterGlobally(kFacialActorIDManagerKey);
    }
}

}  // namespace ED
