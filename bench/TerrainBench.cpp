// The landscape's queries and the model ground outline.
//
// BM_GetHeight: GetHeight at 1,000,000 random positions of a 1,025-node map
// against 1,000,000 reads of the node array at the same nodes (goal: at
// most 4).  BM_OutlineFootprint: the outline and footprint of a model of
// about 10,000 triangles against one pass over its triangles (reported; the
// walk of the grid is steps x triangles).  Each reports the counter "ratio"
// (our time / the anchor's time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "PairedRounds.h"

namespace {

namespace Kit = Platform::Kit;

constexpr int32_t kNodes = 1025;
constexpr size_t kQueries = 1000000;

struct SLandscapeBench {
    EGL::CTerrainHiRes HiRes{kNodes, kNodes};
    EGL::CTerrainLowRes LowRes{kNodes / 4 + 1, kNodes / 4 + 1};
    std::unique_ptr<ED::CLandscape> Landscape;
    std::vector<float> X, Y;

    SLandscapeBench() {
        uint32_t seed = 11;
        for (int32_t y = 0; y < kNodes; ++y)
            for (int32_t x = 0; x < kNodes; ++x) {
                seed = seed * 1664525u + 1013904223u;
                HiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + (x * 7 + y * 3) % 400 + ((seed >> 28) & 7)));
            }
        Landscape = std::make_unique<ED::CLandscape>(nullptr, &HiRes, &LowRes);
        X.resize(kQueries);
        Y.resize(kQueries);
        for (size_t i = 0; i < kQueries; ++i) {
            seed = seed * 1664525u + 1013904223u;
            X[i] = static_cast<float>(seed % 10240000u) / 100.0f;
            seed = seed * 1664525u + 1013904223u;
            Y[i] = static_cast<float>(seed % 10240000u) / 100.0f;
        }
    }
};

SLandscapeBench& LandscapeBench() {
    static SLandscapeBench* bench = new SLandscapeBench();
    return *bench;
}

void BM_GetHeight(benchmark::State& state) {
    SLandscapeBench& bench = LandscapeBench();
    const std::vector<uint16_t>& nodes = bench.HiRes.GetNodes();
    const size_t stride = static_cast<size_t>(bench.HiRes.GetTotalSizeX());
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            float sum = 0.0f;
            if (side == 0) {
                for (size_t i = 0; i < kQueries; ++i) sum += bench.Landscape->GetHeight(bench.X[i], bench.Y[i]);
            } else {
                for (size_t i = 0; i < kQueries; ++i) {
                    const size_t x = static_cast<size_t>(bench.X[i] / 100.0f);
                    const size_t y = static_cast<size_t>(bench.Y[i] / 100.0f);
                    sum += static_cast<float>(nodes[(y + 1) * stride + x + 1]);
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        state.SetIterationTime(ours);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kQueries));
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: 1,000,000 reads of the node array (goal at most 4)");
}
BENCHMARK(BM_GetHeight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

// A ring strip of n segments (2n triangles) with the red key on its outer
// edge, grown until it holds about 10,000 triangles.
ED::SOutlineGeometry RingModel(int segments) {
    ED::SOutlineGeometry g;
    for (int i = 0; i < segments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        g.Positions.push_back({1500.0f * std::cos(a), 1500.0f * std::sin(a), 0.0f});
        g.Colors.push_back({255, 0, 0, 255});
        g.Positions.push_back({1300.0f * std::cos(a), 1300.0f * std::sin(a), 40.0f});
        g.Colors.push_back({128, 128, 128, 255});
    }
    for (int i = 0; i < segments; ++i) {
        const auto o0 = static_cast<uint16_t>(2 * i), i0 = static_cast<uint16_t>(2 * i + 1);
        const auto o1 = static_cast<uint16_t>(2 * ((i + 1) % segments));
        const auto i1 = static_cast<uint16_t>(o1 + 1);
        g.Triangles.push_back({{o0, o1, i0}, 0});
        g.Triangles.push_back({{o1, i1, i0}, 0});
    }
    return g;
}

class CCountingCases : public ED::IOutlineCaseTable {
public:
    CCountingCases() {
        m_Case.Outside = [](ED::SOutlineHandlerArgs& a) {
            a.Squares->push_back(a.Square);
            return true;
        };
        m_Case.Next = {0, 3};
    }
    const ED::SOutlineCase* Find(const ED::SSidePair&, uint8_t, uint8_t) const override { return &m_Case; }

private:
    ED::SOutlineCase m_Case;
};

void BM_OutlineFootprint(benchmark::State& state) {
    SLandscapeBench& bench = LandscapeBench();
    const ED::SOutlineGeometry model = RingModel(5000);
    ED::SOutlineTerrain terrain;
    terrain.Landscape = bench.Landscape.get();
    terrain.LowRes = &bench.LowRes;
    const CCountingCases cases;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                ED::CModelOutline record = ED::ExtractModelOutline(model, "Ring");
                ED::SFootprint footprint;
                ED::ComputeFootprint(record, 50000.0f, 50000.0f, 0.3f, terrain, cases, footprint, true);
                benchmark::DoNotOptimize(footprint.TypeAbove);
            } else {
                float sum = 0.0f;
                for (const Kit::Triangle& t : model.Triangles)
                    sum += model.Positions[t.v[0]].x + model.Positions[t.v[1]].y + model.Positions[t.v[2]].z;
                benchmark::DoNotOptimize(sum);
            }
        });
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: one pass over the model's 10,000 triangles (reported)");
}
BENCHMARK(BM_OutlineFootprint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

