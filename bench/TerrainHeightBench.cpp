// The terrain height tool on a new 1025 x 1025 map: one dab (a click of the
// left button, the stroke's undo recording and its blocking rebuild) and a
// stroke of 60 dabs (a button down, 58 moves, the button up), each step
// followed by the editor's idle pass (which brings the display's changed
// regions up to date), against the same idle passes alone in the same run.
// Both run on the recording device with the trace off, the display attached
// to the document's logic.  The counters "dab_ratio" and "stroke_ratio" are
// the medians over rounds of the extra time a dab costs in idle passes:
// (steps with their idle passes - the idle passes alone) / the idle passes
// alone; at most 1 keeps a stroke as smooth as the editor at rest.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSampleData.h"
#include "Camera/Manager/CameraManager.h"
#include "KitBenchSupport.h"
#include "MapEditor/Display/EditorDisplay.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Document/Testing/NullDocumentHost.h"
#include "MapEditor/Shell/GameLoop.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"
#include "MapEditor/Tools/ToolManager.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "PairedRounds.h"
#include "TwLib/Events/InputEvents.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kHeightMapSize = 1024;  // squares: 1025 x 1025 nodes
constexpr int kHeightStrokeDabs = 60;

class CHeightEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = 256, *height = 256, *depth = 32;
    }
};

void HeightMouseOver(float x, float y) {
    SurfacePick.X = x;
    SurfacePick.Y = y;
    SurfacePick.Hit = true;
    SurfacePick.HiResX = static_cast<int32_t>(x / 100.0f + 0.5f);
    SurfacePick.HiResY = static_cast<int32_t>(y / 100.0f + 0.5f);
    SurfacePick.LowResX = static_cast<int32_t>(x / 400.0f + 0.5f);
    SurfacePick.LowResY = static_cast<int32_t>(y / 400.0f + 0.5f);
}

void BM_TerrainHeightDab(benchmark::State& state) {
    EGL::SGameLogicInit init{};
    std::unique_ptr<GGlue::CGluePropsMgr> types = LoadBenchTypeData(init);
    const fs::path scripts = fs::temp_directory_path() / ("tw-heightbench-" + std::to_string(::getpid()));
    fs::create_directories(scripts / "script" / "global");
    fs::create_directories(scripts / "script" / "local");
    std::ofstream(scripts / "script" / "global" / "globalscript.lua") << "-- global\n";
    std::ofstream(scripts / "script" / "local" / "localscript.lua") << "-- local\n";
    if (types == nullptr || !Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(scripts.string().c_str()), false, {}) ||
        !KitBench::StartRecordingKit()) {
        state.SkipWithError("no type data or no kit (is the data built?)");
        fs::remove_all(scripts);
        return;
    }
    {
        Editor::CNullDocumentHost host;
        CToolManager tools(nullptr);  // the tool manager without tools
        Editor::MapEditorDocument document(init, 0, host, "");
        CHeightEngine engine;
        ED::SDisplayOptions options;
        options.Engine = &engine;
        Editor::CMyDisplay display(options);
        document.SetDisplay(&display);
        const bool made = document.NewMap(kHeightMapSize);
        Editor::SEditorFrameHost frameHost;
        frameHost.HasDocument = true;
        frameHost.Display = &display;
        frameHost.Camera = ECam::GetCameraManager();
        frameHost.Tools = &tools;
        frameHost.Logic = document.GetWorld().GetGameLogic();
        Editor::CEditorFrame frame;
        CSupport_TerrainBrush brush;
        CTool_TerrainHeight tool(&brush);
        tool.Activate();
        const auto send = [&tool](uint32_t id) { tool.HandleInput(Tw::CMouseEvent(id, Tw::kMouseButtonLeft, 1, 0, 0, 0)); };
        const float middle = static_cast<float>(kHeightMapSize) * 50.0f;
        std::vector<double> dabRatios, strokeRatios;
        for (int i = 0; i < 5; ++i) frame.OnIdle(frameHost);
        // One dab before the rounds: the first of a run pays for memory
        // that every later one reuses.
        HeightMouseOver(middle, middle);
        send(Tw::EventMouseButtonDown);
        send(Tw::EventMouseButtonUp);
        frame.OnIdle(frameHost);
        for (auto _ : state) {
            ClearUndoHistory();
            const double idle = TwBench::TimeOnce([&] { frame.OnIdle(frameHost); });
            HeightMouseOver(middle, middle);
            const double dab = TwBench::TimeOnce([&] {
                send(Tw::EventMouseButtonDown);
                send(Tw::EventMouseButtonUp);
                frame.OnIdle(frameHost);
            });
            const double idles = TwBench::TimeOnce([&] {
                for (int i = 0; i < kHeightStrokeDabs; ++i) frame.OnIdle(frameHost);
            });
            const double stroke = TwBench::TimeOnce([&] {
                HeightMouseOver(middle - 3000.0f, middle);
                send(Tw::EventMouseButtonDown);
                frame.OnIdle(frameHost);
                for (int i = 1; i + 1 < kHeightStrokeDabs; ++i) {
                    HeightMouseOver(middle - 3000.0f + static_cast<float>(i) * 100.0f, middle);
                    send(Tw::EventMouseMove);
                    frame.OnIdle(frameHost);
                }
                send(Tw::EventMouseButtonUp);
                frame.OnIdle(frameHost);
            });
            dabRatios.push_back(idle > 0 ? (dab - idle) / idle : 0.0);
            strokeRatios.push_back(idles > 0 ? (stroke - idles) / idles : 0.0);
            state.SetIterationTime(dab - idle > 0 ? dab - idle : 0.0);
        }
        if (!made) state.SkipWithError("the 1025 x 1025 map was not made");
        state.counters["dab_ratio"] = TwBench::Median(dabRatios);
        state.counters["stroke_ratio"] = TwBench::Median(strokeRatios);
        TwBench::NameAnchors(state, "dab_ratio, stroke_ratio: a dab's extra time in idle passes of the same map");
        tool.Deactivate();
        ClearUndoHistory();
        document.SetDisplay(nullptr);
    }
    KitBench::StopKit();
    fs::remove_all(scripts);
}
// The time reported is one dab's extra time over an idle pass.
BENCHMARK(BM_TerrainHeightDab)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace
