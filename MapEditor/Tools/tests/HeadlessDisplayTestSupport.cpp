#include "MapEditor/Tools/tests/HeadlessDisplayTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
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
#include "MapEditor/Document/tests/MapWorldTestSupport.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Engine/Engine.h"

namespace MapWorldTest {

struct CHeadlessDisplay::SParts {
    TwRw::CEngine* Engine = nullptr;
    ED::SDisplayLandscapeSource Landscape;
    std::unique_ptr<ED::CEntityDisplaySetup> Entities;
    std::unique_ptr<Editor::CDisplayServices> Services;
    std::unique_ptr<ED::CDisplay> Display;
    std::unique_ptr<ED::CGameLogicDisplay> Logic;

    ~SParts() {
        GetToolDisplay() = SToolDisplay{};
        if (Display != nullptr) Display->AttachLogic(nullptr);
        Logic.reset();
        Display.reset();
        Entities.reset();
        Services.reset();
        ED::InstallDisplayLandscape(nullptr);
        if (Engine != nullptr) Engine->Release();
    }
};

CHeadlessDisplay::CHeadlessDisplay() = default;
CHeadlessDisplay::~CHeadlessDisplay() = default;

void CHeadlessDisplay::Start(EGL::CGameLogic& logic) {
    m_Parts = std::make_unique<SParts>();
    SParts& parts = *m_Parts;
    GGlue::CGluePropsMgr& typeData = CMapWorldTest::TypeDataProps();
    Platform::Profile profile;
    ASSERT_TRUE(Platform::Gfx::GL::ContextProfile(nullptr, &profile)) << Platform::Gfx::GL::LastCreateError();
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
    if (GGlue::IGlueWaterPropsMgr* water = typeData.GetWaterPropsMgr()) {
        parts.Landscape.Water = water->GetDisplayWaterProps();
    }
    ED::InstallDisplayLandscape(&parts.Landscape);
    GGlue::IEntitiesPropsMgr* types = typeData.GetEntitiesPropsMgr();
    parts.Entities = std::make_unique<ED::CEntityDisplaySetup>(ED::SEntityDisplaySetupInit{
        Tw::GetFileSystemMgr(), types->GetModelIDManager(), types->GetDisplayEntitiesProps(), parts.Engine->m_Effects,
        typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps(), types->GetBuildingBannerGroups(),
        typeData.GetGoodsPropsMgr()->GetDisplayGoodsProps()});
    Editor::SDisplayServicesInit services;
    services.DataRoot = CMapWorldTest::DataRoot();
    services.OutputFolder = ::testing::TempDir() + "headless-display-shots";
    services.Models = types->GetModelIDManager();
    services.Animations = types->GetAnimationIDManager();
    services.Effects = typeData.GetEffectsPropsMgr()->GetDisplayEffectsProps();
    services.ModelLoader = parts.Entities->GetModelLoader();
    parts.Services = std::make_unique<Editor::CDisplayServices>(std::move(services));
    ED::SDisplayOptions display;
    display.Engine = parts.Engine;
    display.FileSystem = Tw::GetFileSystemMgr();
    parts.Services->ApplyTo(display);
    display.EntityTypes = ED::MakeEntityTypeDisplayFlags(*types->GetDisplayEntitiesProps());
    parts.Display = std::make_unique<ED::CDisplay>(display);
    parts.Display->Resize(256, 256);
    parts.Entities->Install();
    SToolDisplay& tools = GetToolDisplay();
    tools.ModelIDs = types->GetModelIDManager();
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

}  // namespace MapWorldTest
