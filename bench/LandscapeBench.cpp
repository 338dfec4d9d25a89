// The landscape's per-frame work.
//
// BM_TerrainPass: the terrain pass (RenderTerrain: one draw of the shared
// grid a region, with its cached rasters) of a new 513-node map (256
// regions) seen whole from above, on the GL device (llvmpipe without a
// card), with the cache warm, against a plain draw of the same vertex
// count: the shared grid drawn once for each region drawn, with one simple
// effect and no cache (goal: at most 1.5).  The cache holds a baked texture
// for every region of this map, so the pass draws all of them (counter
// "regions"); the benchmark fails when it draws fewer (a region the cache
// has no entry for is left out of the frame, and both sides would draw
// less than the map).  It runs first, in one call: the others start the kit
// on the recording device for the rest of the program.
//
// BM_FogOfWarUpdate: the fog-of-war texture of a 1,024 x 1,024-square map
// for a 16 x 16-region window with 200 territories, against a memset and a
// memcpy of the same 256 KB (goal: at most 4).  BM_CacheAcquire: the terrain
// cache's Acquire for 256 visible regions a frame over 100 frames, against
// one lookup each in a map keyed by (column, row).  Each reports the
// counter "ratio" (our time / the anchor's time).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Landscape/LandscapeRegions.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "DeviceReadBack.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/Effects.h"
#include "View/MapView.h"

namespace {

namespace Kit = Platform::Kit;

constexpr int32_t kSquares = 1024;

// The kit on the recording device, started once for the program.
bool StartRecordingKit() {
    static const bool started = [] {
        Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
        Kit::EngineOpenParams open{};
        return Kit::Engine::Init(nullptr, 0, 16u << 20) && Kit::Engine::Open(&open) && Kit::Engine::Start();
    }();
    return started;
}

class CBenchExploration final : public ED::IExplorationHandler {
public:
    CBenchExploration() : m_Visible(kSquares * kSquares / 8), m_Seen(m_Visible.size()) {
        uint32_t seed = 5;
        for (size_t i = 0; i < m_Visible.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            m_Visible[i] = static_cast<uint8_t>(seed >> 24) & 0x0F;
            m_Seen[i] = static_cast<uint8_t>(seed >> 16);
        }
    }
    const uint8_t* GetVisibleNow() const override { return m_Visible.data(); }
    const uint8_t* GetSeen() const override { return m_Seen.data(); }
    int32_t GetPlaneWidth() const override { return kSquares; }
    int32_t GetPlaneHeight() const override { return kSquares; }
    float GetTerritoryKnowledge(uint32_t id) const override { return static_cast<float>(id % 5) / 4.0f; }
    const void* GetFogData() const override { return this; }

private:
    std::vector<uint8_t> m_Visible, m_Seen;
};

// 200 territories of 20 rows of 40-square runs each, spread over the map.
class CBenchTerritories final : public ED::ITerritorySquareRuns {
public:
    CBenchTerritories() : m_Runs(201) {
        for (uint32_t id = 0; id <= 200; ++id) {
            const uint32_t x = (id * 97) % 980, y = (id * 61) % 1000;
            for (uint32_t row = 0; row < 20 && y + row < kSquares; ++row)
                m_Runs[id].push_back(ED::PackSquareRun(x, y + row, 40));
        }
    }
    uint32_t GetFirstTerritoryID() const override { return 0; }
    uint32_t GetNextTerritoryID(uint32_t id) const override { return id < 200 ? id + 1 : 256; }
    bool GetBoundingRect(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const override {
        minX = static_cast<int32_t>((id * 97) % 980), minY = static_cast<int32_t>((id * 61) % 1000);
        maxX = minX + 39, maxY = minY + 19;
        return true;
    }
    const std::vector<uint32_t>& GetSquareRuns(uint32_t id) const override { return m_Runs[id]; }

private:
    std::vector<std::vector<uint32_t>> m_Runs;
};

void BM_TerrainPass(benchmark::State& state) {
    MapView::CMapSession session;
    MapView::SError error;
    constexpr int32_t kPassNodes = 513;
    constexpr size_t kPassRegions = 16 * 16;
    if (!session.OpenNew(kPassNodes, 64, error)) {
        state.SkipWithError((error.File + ": " + error.Reason).c_str());
        return;
    }
    // The whole map (51,200 units) in view from straight above.  The frame
    // sets the far clip plane from the regions seen last, so the first
    // update gets one that reaches the ground.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    auto* landscape = dynamic_cast<ED::CDisplayLandscape*>(ED::GetGlobalsLogic()->LandscapeParts.get());
    Kit::Camera* camera = base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    if (landscape == nullptr || camera == nullptr || base->RenderSettings == nullptr) {
        state.SkipWithError("no landscape display");
        return;
    }
    base->RenderSettings->SetFarClipPlaneMinAndMax(0.0f, 300000.0f);
    session.PlaceCamera(session.CentreX(), session.CentreY(), 2000.0f + 55000.0f, 0.0f);
    camera->SetFarClipPlane(300000.0f);
    MapView::SPicture picture;
    for (int frame = 0; frame < 3; ++frame) session.Frame(picture, error);  // bakes, then warm
    ED::CLandscapeRegions& regions = landscape->GetLandscapeRegions();
    ED::CLandscapeResources& resources = landscape->GetResources();
    const std::vector<ED::SVisibleTerrain>& visible = regions.GetVisibleList();
    TwRw::CEffect* plain = resources.GetEffect(ED::LandscapeEffectTerrainReflection);
    if (visible.size() != kPassRegions || plain == nullptr) {
        state.SkipWithError(("the frame draws " + std::to_string(visible.size()) + " of the map's " +
                             std::to_string(kPassRegions) + " regions")
                                .c_str());
        return;
    }
    Platform::Gfx::IDevice* device = Kit::Engine::GetDevice();
    const uint32_t sx = static_cast<uint32_t>(visible[0].Region->GetSquareCountX());
    const uint32_t sy = static_cast<uint32_t>(visible[0].Region->GetSquareCountY());
    TwBench::CPairedRounds rounds(2);
    // A side that draws nothing (its effect does not begin) makes the ratio
    // meaningless.
    bool drawn = true;
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            camera->BeginUpdate();
            if (side == 0) {
                drawn = regions.RenderTerrain() && drawn;
            } else if (!plain->BeginFirstPass()) {
                drawn = false;
            } else {
                // The grid and one region's heights, drawn for every region.
                resources.BindTerrainGrid();
                visible[0].Region->BindHeights(1);
                for (size_t i = 0; i < visible.size(); ++i)
                    device->DrawIndexedPrimitive(Platform::Gfx::PT_TRIANGLELIST, 0, 0, (sx + 1) * (sy + 1), 0,
                                                 2 * sx * sy);
                plain->End();
            }
            camera->EndUpdate();
            TwBench::FinishDrawing();
        });
        state.SetIterationTime(ours);
    }
    if (!drawn) {
        state.SkipWithError("the terrain pass or the plain draw did not begin its effect");
        return;
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    state.counters["regions"] = static_cast<double>(visible.size());
    TwBench::NameAnchors(state, "ratio: the shared grid drawn once a region with one plain effect (goal at most 1.5)");
}
BENCHMARK(BM_TerrainPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(30));

void BM_FogOfWarUpdate(benchmark::State& state) {
    if (!StartRecordingKit()) {
        state.SkipWithError("the kit does not start on the recording device");
        return;
    }
    ED::SLandscapeFogOfWarParams params;
    params.NeverSeenLuminance = 40;
    params.SeenLuminance = 120;
    ED::CLandscapeFogOfWar fog(params);
    const CBenchExploration exploration;
    const CBenchTerritories territories;
    std::vector<uint8_t> source(512 * 512, 7), target(512 * 512);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                fog.UpdateWindow(8, 8, 16, 16, &exploration, &territories);
            } else {
                std::memset(target.data(), 0, target.size());
                std::memcpy(target.data(), source.data(), source.size());
                benchmark::DoNotOptimize(target.data());
            }
        });
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: a memset and a memcpy of 256 KB (goal at most 4)");
}
BENCHMARK(BM_FogOfWarUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

void BM_CacheAcquire(benchmark::State& state) {
    if (!StartRecordingKit()) {
        state.SkipWithError("the kit does not start on the recording device");
        return;
    }
    ED::STerrainCacheParams params;
    params.Hardware = [] { return ED::STerrainCacheHardware{}; };
    params.Message = [](const char*) {};
    ED::CTerrainCache cache(params);
    std::map<std::pair<int32_t, int32_t>, int32_t> anchor;
    for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 0; c < 16; ++c) anchor[{c, r}] = c + r;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            int64_t sum = 0;
            for (int frame = 0; frame < 100; ++frame) {
                if (side == 0) cache.Age();
                for (int32_t r = 0; r < 16; ++r) {
                    for (int32_t c = 0; c < 16; ++c) {
                        const int32_t level = 4 - std::min(3, (std::abs(c - 8) + std::abs(r - 8)) / 4);
                        if (side == 0) {
                            sum += cache.Acquire(c, r, level) ? 1 : 0;
                        } else {
                            sum += anchor.find({c, r})->second;
                        }
                    }
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: one lookup a region in a map keyed by (column, row)");
}
BENCHMARK(BM_CacheAcquire)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
