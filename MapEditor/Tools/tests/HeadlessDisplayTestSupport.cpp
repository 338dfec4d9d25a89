/*
 * Runs the real engine and display on the GL backend at 256 by 256 over a given game logic, so
 * that tests can look at what a frame shows. Start builds the parts in the order they need one
 * another and has to succeed before the accessors or FrameOver are used, as these go straight to
 * the parts. FrameOver places the main camera, draws a frame and hands back the clumps it found
 * visible. PreviewEffectName then tells which preview effect an atomic wears. The parts are taken
 * down by their own destructor.
 */
#include "MapEditor/Tools/tests/HeadlessDisplayTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TwLib/FileSystem/tests/TempFolder.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "MapEditor/Display/DisplayServices.h"
#include "MapEditor/Tools/SupportSelectionMark.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Engine/Engine.h"

namespace MapWorldTest {

// Start fills the members one after another and may stop halfway, so a null pointer means that
// part was never made. Engine is a plain pointer and is released by hand.
struct CHeadlessDisplay::SParts {
    Tw::Testing::CTempFolder Shots;  // the display's output folder, gone last
    TwRw::CEngine* Engine = nullptr;
    ED::SDisplayLandscapeSource Landscape;
    std::unique_ptr<ED::CEntityDisplaySetup> Entities;
    std::unique_ptr<Editor::CDisplayServices> Services;
    std::unique_ptr<ED::CDisplay> Display;
    std::unique_ptr<ED::CGameLogicDisplay> Logic;

    ~SParts() {
        // Cleared first, because the GetModel function put there by Start holds a plain pointer to
        // Entities.
        GetToolDisplay() = SToolDisplay{};
        // The display lets go of the logic display before that is destroyed on the next line.
        if (Display != nullptr) Display->AttachLogic(nullptr);
        Logic.reset();
        Display.reset();
        Entities.reset();
        Services.reset();
        // The installed pointer refers to the Landscape member, which ends with this struct.
        ED::InstallDisplayLandscape(nullptr);
        // Comes after the display, entities and services, which were all set up with this engine.
        if (Engine != nullptr) Engine->Release();
    }
};

CHeadlessDisplay::CHeadlessDisplay() = default;
// Defined here, where SParts is complete, since destroying the parts needs its full definition.
CHeadlessDisplay::~CHeadlessDisplay() = default;

// A failed ASSERT leaves only this function, so the caller has to check for a fatal failure before
// using the display. The logic must outlive this object, because the landscape source and the
// logic display keep pointers to it.
void CHeadlessDisplay::Start(EGL::CGameLogic& logic) {
    m_Parts = std::make_unique<SParts>();
    SParts& parts = *m_Parts;
    GGlue::CGluePropsMgr& typeData = CMapWorldTest::TypeDataProps();
    Platform::Profile profile;
    ASSERT_TRUE(Platform::Gfx::GL::ContextProfile(nullptr, &profile)) << Platform::Gfx::GL::LastCreateError();
    // The backend has to be chosen before CreateEngine, which starts the device.
    Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::GL, &profile);
    TwRw::CEngineOptions options;
    options.Display.Width = 256;
    options.Display.Height = 256;
    Editor::CDisplayServices::ApplyTo(options);
    parts.Engine = TwRw::CreateEngine(&options);
    ASSERT_NE(parts.Engine, nullptr) << "the engine does not start";

    EGL::CGameLogicLandscape* landscape = logic.GetMapLandscape();
    ASSERT_NE(landscape, nullptr);
    parts.Landscape.Logic = &landscape->Get();
    parts.Landscape.Terrain = typeData.GetTerrainPropsMgr()->GetDisplayTerrainProps();
    // Water props are optional; without them the Water field keeps its default.
    if (GGlue::IGlueWaterPropsMgr* water = typeData.GetWaterPropsMgr()) {
        parts.Landscape.Water = water->GetDisplayWaterProps();
    }
    ED::InstallDisplayLandscape(&parts.Landscape);
    GGlue::IEntitiesPropsMgr* types = typeData.GetEntitiesPropsMgr();
    // Needs the running engine for its effects, and must itself come before the services, which
    // take its model loader.
    parts.Entities = std::make_unique<ED::CEntityDisplaySetup>(ED::SEntityDisplaySetupInit{
        Tw::GetFileSystemMgr(), types->GetModelIDManager(), types->GetDisplayEntitiesProps(), parts.Engine->m_Effects,
        typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps(), types->GetBuildingBannerGroups(),
        typeData.GetGoodsPropsMgr()->GetDisplayGoodsProps()});
    Editor::SDisplayServicesInit services;
    services.DataRoot = CMapWorldTest::DataRoot();
    services.OutputFolder = parts.Shots.Path();
    services.Models = types->GetModelIDManager();
    services.Animations = types->GetAnimationIDManager();
    services.Effects = typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps();
    services.ModelLoader = parts.Entities->GetModelLoader();
    parts.Services = std::make_unique<Editor::CDisplayServices>(std::move(services));
    ED::SDisplayOptions display;
    display.Engine = parts.Engine;
    display.FileSystem = Tw::GetFileSystemMgr();
    // The services add their share to the options before the display is constructed from them.
    parts.Services->ApplyTo(display);
    display.EntityTypes = ED::MakeEntityTypeDisplayFlags(*types->GetDisplayEntitiesProps());
    parts.Display = std::make_unique<ED::CDisplay>(display);
    parts.Display->Resize(256, 256);
    parts.Entities->Install();
    SToolDisplay& tools = GetToolDisplay();
    tools.ModelIDs = types->GetModelIDManager();
    // The function below captures this plain pointer, not the parts; it stays good until the
    // destructor of SParts clears the tool display.
    ED::CEntityDisplaySetup* entities = parts.Entities.get();
    tools.GetModel = [entities](uint32_t model) -> Platform::Kit::Clump* {
        ED::CLoadedModel* loaded = entities->GetModel(model);
        return loaded != nullptr ? loaded->GetClump() : nullptr;
    };
    parts.Logic = std::make_unique<ED::CGameLogicDisplay>(&logic);
    parts.Display->AttachLogic(parts.Logic.get());
}

ED::CDisplay& CHeadlessDisplay::Display() { return *m_Parts->Display; }

ED::CEntityDisplaySetup& CHeadlessDisplay::Entities() { return *m_Parts->Entities; }

// Each call draws one frame with the camera 3000 above the given point. Without a main camera it
// records a test failure and returns an empty list.
std::vector<void*> CHeadlessDisplay::FrameOver(float x, float y, float z) {
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    Platform::Kit::Camera* camera =
        base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    if (camera == nullptr || camera->GetFrame() == nullptr) {
        ADD_FAILURE() << "the display has no main camera";
        return {};
    }
    // Looking down (at -z) with north up: right is up x at.
    Platform::Kit::Matrix look = Platform::Kit::MatrixIdentityKit();
    // Worked out: up (0, 1, 0) x at (0, 0, -1) = (-1, 0, 0), so the right vector points to
    // negative x.
    look.right = {-1.0f, 0.0f, 0.0f};
    look.up = {0.0f, 1.0f, 0.0f};
    look.at = {0.0f, 0.0f, -1.0f};
    look.pos = {x, y, z + 3000.0f};
    // Replace discards the placement of the previous call, so frames do not add up.
    camera->GetFrame()->Transform(look, Platform::Kit::Combine::Replace);
    camera->GetFrame()->UpdateObjects();
    // Done before the display's update, so that a selection changed since the last frame shows in
    // this one.
    GetSelectionMark().UpdateSelectionDisplay();
    // Time moves on by a tenth of a second per call, so successive frames never share a time.
    m_Time += 0.1f;
    m_Parts->Display->Update(0, m_Time, m_Time, false);
    m_Parts->Display->RenderMainView(m_Time);
    const ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    // Returned as a copy, so the caller's list does not change when a later frame is drawn.
    return logic != nullptr && logic->VisibleClumps != nullptr ? *logic->VisibleClumps : std::vector<void*>{};
}

// Answers "Placement", "WallPlacement", or an empty string when the atomic has another effect or
// none, or when the engine is not running.
const char* PreviewEffectName(Platform::Kit::Atomic* atomic) {
    TwRw::CEngine* engine = TwRw::GetEngine();
    if (atomic == nullptr || engine == nullptr || engine->m_Effects == nullptr) return "";
    const TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
    if (atom == nullptr) return "";
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    for (const char* name : {"Placement", "WallPlacement"}) {
        // Effects are compared by address after resolving both proxies. The null check matters: an
        // atomic without an effect would otherwise match a name that resolves to nothing.
        if (effect != nullptr && effect == Tw::ResolveResourceProxy(engine->m_Effects->GetProxyByName(name))) {
            return name;
        }
    }
    return "";
}

}  // namespace MapWorldTest
