// The editor's idle pass (tools, camera, display update and main view,
// the logic's queued deletions, the listener) with the sample map loaded,
// against the same pass over an empty map of the same run.  The display is
// set up as the editor's start-up sets it up: the 3D engine on the GL
// device (off screen, 256 x 256 pixels), the landscape drawing the map's
// terrain, the entities drawn with their models, the editor's camera over
// the map.  The counter "ratio" is the median over rounds of (sample map
// time / empty map time); each round times a block of passes on either map
// (a map is loaded between blocks, outside the timing).  "regions" is the
// number of terrain regions the sample map's passes draw: the benchmark
// fails when they draw none.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "Camera/Display/DisplayCameraManager.h"
#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "MapEditor/Display/DisplayServices.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Document/EditorScriptTable.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "MapEditor/Shell/GameLoop.h"
#include "MapEditor/Tools/ToolManager.h"
#include "PairedRounds.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "RunBudget.h"
#include "TwLib/Errors/Exception.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

namespace fs = std::filesystem;

// The editor's display over the document, as its start-up makes it;
// released in reverse.
struct SIdleDisplay {
    TwRw::CEngine* Engine = nullptr;
    ED::SDisplayLandscapeSource Landscape;
    std::unique_ptr<ED::CEntityDisplaySetup> Entities;
    std::unique_ptr<Editor::CDisplayServices> Services;
    std::unique_ptr<Editor::CMyDisplay> Display;
    std::string Error;

    explicit SIdleDisplay(GGlue::CGluePropsMgr& types) {
        Platform::Profile profile;
        if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile)) {
            Error = Platform::Gfx::GL::LastCreateError();
            return;
        }
        Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::GL, &profile);
        TwRw::CEngineOptions options;
        options.Display.Width = 256;
        options.Display.Height = 256;
        options.Display.GammaEnabled = 0;
        Editor::CDisplayServices::ApplyTo(options);
        try {
            Engine = TwRw::CreateEngine(&options);
        } catch (const Tw::CException& e) {
            Error = e.GetMessage().c_str();
            return;
        }
        if (Engine == nullptr) {
            Error = "the 3D engine does not start";
            return;
        }
        Landscape.Terrain = types.GetTerrainPropsMgr()->GetDisplayTerrainProps();
        ED::InstallDisplayLandscape(&Landscape);
        ECam::InstallDisplayCameraManager();
        GGlue::IEntitiesPropsMgr* entities = types.GetEntitiesPropsMgr();
        Entities = std::make_unique<ED::CEntityDisplaySetup>(ED::SEntityDisplaySetupInit{
            Tw::GetFileSystemMgr(), entities->GetModelIDManager(), entities->GetDisplayEntitiesProps(),
            Engine->m_Effects});
        Editor::SDisplayServicesInit services;
        services.DataRoot = BenchDataRoot(TW_DATA_DIR);
        services.OutputFolder = (fs::temp_directory_path() / "tw-editoridle-shots").string();
        services.Models = entities->GetModelIDManager();
        services.Animations = entities->GetAnimationIDManager();
        services.Effects = types.GetEffectsPropsMgr()->GetDisplayEffectsProps();
        services.ModelLoader = Entities->GetModelLoader();
        Services = std::make_unique<Editor::CDisplayServices>(std::move(services));
        ED::SDisplayOptions display;
        display.Engine = Engine;
        display.FileSystem = Tw::GetFileSystemMgr();
        Services->ApplyTo(display);
        display.EntityTypes = ED::MakeEntityTypeDisplayFlags(*entities->GetDisplayEntitiesProps());
        Display = std::make_unique<Editor::CMyDisplay>(display);
        Entities->Install();
    }
    ~SIdleDisplay() {
        Display.reset();
        Entities.reset();
        Services.reset();
        ED::SetDisplayCameraManager(nullptr);
        ED::InstallDisplayLandscape(nullptr);
        if (Engine != nullptr) Engine->Release();
    }
};

// The terrain regions the last main view drew.
size_t DrawnRegions() {
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    auto* landscape = logic != nullptr ? dynamic_cast<ED::CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    return landscape != nullptr ? landscape->GetLandscapeRegions().GetVisibleList().size() : 0;
}

void BM_EditorIdlePass(benchmark::State& state) {
    constexpr int kPassesPerBlock = 50;
    EGL::SGameLogicInit init{};
    // The sample map is made by the build: its data, not the repository's.
    std::unique_ptr<GGlue::CGluePropsMgr> types = LoadBenchTypeData(init, TW_DATA_DIR);
    const std::string sample = BenchDataRoot(TW_DATA_DIR) + "/base/shr/maps/sample";
    // The world's start-up scripts.
    const fs::path scripts = fs::temp_directory_path() / ("tw-editoridle-" + std::to_string(::getpid()));
    fs::create_directories(scripts / "script" / "global");
    fs::create_directories(scripts / "script" / "local");
    std::ofstream(scripts / "script" / "global" / "globalscript.lua") << "-- global\n";
    std::ofstream(scripts / "script" / "local" / "localscript.lua") << "-- local\n";
    if (types == nullptr || !fs::is_directory(sample) ||
        !Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(scripts.string().c_str()), false, {})) {
        state.SkipWithError("no sample data (is the data built?)");
        fs::remove_all(scripts);
        return;
    }
    {
        SIdleDisplay display(*types);
        if (display.Display == nullptr) {
            state.SkipWithError(("the display does not start: " + display.Error).c_str());
            fs::remove_all(scripts);
            return;
        }
        Editor::CNullDocumentHost host;
        CToolManager tools(nullptr);  // the tool manager without tools
        Editor::MapEditorDocument document(init, 0, host, "");
        document.SetLandscapeSource(&display.Landscape);
        document.SetDisplay(display.Display.get());
        Editor::SelectCameraType(0);
        Editor::SEditorFrameHost frameHost;
        frameHost.HasDocument = true;
        frameHost.Display = display.Display.get();
        frameHost.Camera = ECam::GetCameraManager();
        frameHost.Tools = &tools;
        Editor::CEditorFrame frame;
        std::vector<double> ratios;
        bool loaded = true;
        size_t regions = 0;
        for (auto _ : state) {
            loaded = document.LoadMap(sample.c_str(), true) && loaded;
            frameHost.Logic = document.GetWorld().GetGameLogic();
            frame.OnIdle(frameHost);  // the first pass after a load bakes what it sees
            const double withMap = TwBench::TimeOnce([&] {
                for (int i = 0; i < kPassesPerBlock; ++i) frame.OnIdle(frameHost);
            });
            regions = DrawnRegions();
            document.NewMap();
            frameHost.Logic = document.GetWorld().GetGameLogic();
            frame.OnIdle(frameHost);
            const double empty = TwBench::TimeOnce([&] {
                for (int i = 0; i < kPassesPerBlock; ++i) frame.OnIdle(frameHost);
            });
            ratios.push_back(empty > 0 ? withMap / empty : 0.0);
            state.SetIterationTime(withMap / kPassesPerBlock);
        }
        document.SetDisplay(nullptr);
        document.SetLandscapeSource(nullptr);
        if (!loaded) {
            state.SkipWithError("the sample map did not load");
        } else if (regions == 0) {
            state.SkipWithError("the passes over the sample map drew no terrain");
        } else {
            state.counters["ratio"] = TwBench::Median(ratios);
            state.counters["regions"] = static_cast<double>(regions);
            TwBench::NameAnchors(state, "ratio: the same idle pass over an empty 65 x 65 map");
        }
    }
    fs::remove_all(scripts);
}
// Every iteration loads the map anew, so a fixed number of blocks keeps the
// run short; the time reported is one idle pass.
BENCHMARK(BM_EditorIdlePass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(TwBench::Rounds(12));

}  // namespace
