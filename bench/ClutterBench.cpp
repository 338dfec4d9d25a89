// The clutter's billboard grids against drawing the same blades one by one.
//
// BM_ClutterGrids: 50,000 clutter items in blocks of 8,000 (the display's
// clutter regions cut them so), each block's grid built and filled once,
// then every round draws them all as the clutter pass does (each grid
// culled, one draw call a block).  The anchor, in the same paired rounds,
// draws the same blades from the same vertex buffers one draw call a
// blade.  Both sides must draw the same triangles.  The counter "speedup"
// (median over the rounds of the anchor's time / ours) should be at least
// 5.  Drawn on the recording device: what is measured is the work on the
// processor's side of the draw calls.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Services/Clutter/ClutterBillboards.h"
#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "KitBenchSupport.h"
#include "PairedRounds.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "RunBudget.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

constexpr uint32_t kClutterBenchItems = 50000;

struct SClutterBench {
    SClutterBench() : types(&names) {
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><ClutterVector><Clutter id=\"ME_Grass\"/></ClutterVector></root>";
        auto* stream = new Tw::CMemoryStream();
        stream->Write(text.data(), static_cast<uint32_t>(text.size()));
        stream->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
        types.Read(*reader, "bench");
        // The items of a 3,200-unit square, 8,000 a block.
        for (uint32_t first = 0; first < kClutterBenchItems; first += ED::kClutterBlockItems) {
            auto grid = std::make_unique<ED::CSpeedGrassWrapper>();
            ED::TClutterItemsByType items;
            for (uint32_t i = first; i < std::min(first + ED::kClutterBlockItems, kClutterBenchItems); ++i) {
                ED::SClutterBlockItem item;
                item.X = static_cast<float>((i * 37) % 3200), item.Y = static_cast<float>((i * 101) % 3200);
                item.Index = i - first;
                items[1].push_back(item);
            }
            grid->Build(items, types, nullptr);
            grid->FillVertexBuffers(0, 0.0f);
            grids.push_back(std::move(grid));
        }
        view.Update({1600.0f, -3000.0f, 1500.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 0.8f,
                    0.75f, 20000.0f, 1.0f / 3000.0f);
    }

    void DrawGrids() {
        Kit::D3D9::SetFVF(ED::ClutterVertexFormat());
        for (const auto& grid : grids) grid->Draw(view);
    }
    void DrawOneByOne() {
        Gfx::IDevice* device = Kit::Engine::GetDevice();
        Kit::D3D9::SetFVF(ED::ClutterVertexFormat());
        for (const auto& grid : grids) {
            for (const auto& cell : grid->GetCells()) {
                Kit::D3D9::SetStreamSource(0, cell.Buffer.Get(), 0, sizeof(ED::SClutterVertex));
                for (uint32_t blade = 0; blade < cell.Blades.size(); ++blade)
                    device->DrawPrimitive(Gfx::PT_TRIANGLELIST, blade * 6, 2);
            }
        }
    }

    Tw::CIDManager names;
    ED::CClutterTypes types;
    std::vector<std::unique_ptr<ED::CSpeedGrassWrapper>> grids;
    ED::SClutterViewState view;
};

// One call of the benchmark: the grids and their buffers go before the kit stops.
void RunClutterGrids(benchmark::State& state) {
    SClutterBench bench;
    Gfx::Recording::Device* device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
    const auto side = [&](size_t which) {
        device->BeginScene();
        if (which == 0) {
            bench.DrawGrids();
        } else {
            bench.DrawOneByOne();
        }
        device->EndScene();
    };
    const auto primitives = [&](size_t which) {
        device->SetDrawHistory(Gfx::Recording::Device::History::Full);
        const uint64_t first = device->DrawCount();
        side(which);
        uint64_t count = 0;
        for (uint64_t n = first; n < device->DrawCount(); ++n) count += device->Draw(n).primitiveCount;
        device->SetDrawHistory(Gfx::Recording::Device::History::Off);
        return count;
    };
    const uint64_t ours = primitives(0), anchor = primitives(1);
    if (ours != 2u * kClutterBenchItems || anchor != ours) {
        state.SkipWithError(("the grids and the anchor draw differently: " + std::to_string(ours) + " against " +
                             std::to_string(anchor) + " triangles")
                                .c_str());
        return;
    }
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(side));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kClutterBenchItems);
    state.counters["speedup"] = rounds.SpeedOver(1);
    TwBench::NameAnchors(state, "speedup: the same blades drawn one draw call each (goal at least 5)");
}

void BM_ClutterGrids(benchmark::State& state) {
    if (!KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit");
        return;
    }
    RunClutterGrids(state);
    KitBench::StopKit();
}

BENCHMARK(BM_ClutterGrids)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(21));

}  // namespace
