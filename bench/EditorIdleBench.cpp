// The editor's idle pass (tools, camera, display update and main view,
// the logic's queued deletions, the listener) with the sample map loaded,
// against the same pass over an empty map of the same run.  Both run on the
// recording device with the trace off, the display attached to the
// document's logic.  The counter "ratio" is the median over rounds of
// (sample map time / empty map time); each round times a block of passes on
// either map (a map is loaded between blocks, outside the timing).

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
#include "MapEditor/Tools/ToolManager.h"
#include "PairedRounds.h"
#include "TwRwExt/Engine/Engine.h"

namespace {

namespace fs = std::filesystem;

class CIdleEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = 256, *height = 256, *depth = 32;
    }
};

void BM_EditorIdlePass(benchmark::State& state) {
    constexpr int kPassesPerBlock = 50;
    EGL::SGameLogicInit init{};
    std::unique_ptr<GGlue::CGluePropsMgr> types(LoadBenchTypeData(init));
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string sample = std::string(root != nullptr ? root : TW_SOURCE_DIR "/Data") + "/base/shr/maps/sample";
    // The world's start-up scripts.
    const fs::path scripts = fs::temp_directory_path() / ("tw-editoridle-" + std::to_string(::getpid()));
    fs::create_directories(scripts / "script" / "global");
    fs::create_directories(scripts / "script" / "local");
    std::ofstream(scripts / "script" / "global" / "globalscript.lua") << "-- global\n";
    std::ofstream(scripts / "script" / "local" / "localscript.lua") << "-- local\n";
    if (types == nullptr || !fs::is_directory(sample) ||
        !Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(scripts.string().c_str()), false, {}) ||
        !KitBench::StartRecordingKit()) {
        state.SkipWithError("no sample data or no kit (is the data built?)");
        fs::remove_all(scripts);
        return;
    }
    {
        Editor::CNullDocumentHost host;
        CToolManager tools(nullptr);  // the tool manager without tools
        Editor::MapEditorDocument document(init, 0, host, "");
        CIdleEngine engine;
        ED::SDisplayOptions options;
        options.Engine = &engine;
        Editor::CMyDisplay display(options);
        document.SetDisplay(&display);
        Editor::SEditorFrameHost frameHost;
        frameHost.HasDocument = true;
        frameHost.Display = &display;
        frameHost.Camera = ECam::GetCameraManager();
        frameHost.Tools = &tools;
        Editor::CEditorFrame frame;
        std::vector<double> ratios;
        bool loaded = true;
        for (auto _ : state) {
            loaded = document.LoadMap(sample.c_str(), true) && loaded;
            frameHost.Logic = document.GetWorld().GetGameLogic();
            const double withMap = TwBench::TimeOnce([&] {
                for (int i = 0; i < kPassesPerBlock; ++i) frame.OnIdle(frameHost);
            });
            document.NewMap();
            frameHost.Logic = document.GetWorld().GetGameLogic();
            const double empty = TwBench::TimeOnce([&] {
                for (int i = 0; i < kPassesPerBlock; ++i) frame.OnIdle(frameHost);
            });
            ratios.push_back(empty > 0 ? withMap / empty : 0.0);
            state.SetIterationTime(withMap / kPassesPerBlock);
        }
        if (!loaded) state.SkipWithError("the sample map did not load");
        state.counters["ratio"] = TwBench::Median(ratios);
        TwBench::NameAnchors(state, "ratio: the same idle pass over an empty 65 x 65 map");
        document.SetDisplay(nullptr);
    }
    KitBench::StopKit();
    fs::remove_all(scripts);
}
// Every iteration loads the map anew, so a fixed number of blocks keeps the
// run short; the time reported is one idle pass.
BENCHMARK(BM_EditorIdlePass)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(12);

}  // namespace
