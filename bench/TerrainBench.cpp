// The landscape's queries, the terrain regions' rebuild and the model
// ground outline.
//
// BM_RegionRebuild: every height of a 1,025-node map changed, then all
// 1,024 regions' vertex data and texture layers rebuilt and their meshes
// copied out as the upload does, against writing the same number of 32-byte
// vertices and 16-bit indices into plain memory (goal: at most 3).
// BM_GetHeight: GetHeight at 1,000,000 random positions of a 1,025-node map
// against 1,000,000 reads of the node array at the same nodes (goal: at
// most 4).  BM_OutlineFootprint: the outline and footprint of a model of
// about 10,000 triangles against one pass over its triangles (reported; the
// walk of the grid is steps x triangles).  Each reports the counter "ratio"
// (our time / the anchor's time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EDisplay/Services/Landscape/TerrainRegionGeometry.h"
#include "EDisplay/Services/Landscape/TerrainTextures.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "PairedRounds.h"
#include "RunBudget.h"

namespace {

namespace Kit = Platform::Kit;

// 1,025 nodes a side bound 1,024 squares, which the region bench cuts into 32 x 32 regions of 32
// squares. The loops there write out 32 and 33 as plain numbers, so a new size here has to be
// carried into them by hand.
constexpr int32_t kNodes = 1025;
constexpr size_t kQueries = 1000000;

// The map shared by the three benchmarks. Landscape is given the addresses of HiRes and LowRes, so
// it is declared after them: members are destroyed in reverse order and the grids outlive it. The
// low-res grid has 1025 / 4 + 1 = 257 nodes a side.
struct SLandscapeBench {
    EGL::CTerrainHiRes HiRes{kNodes, kNodes};
    EGL::CTerrainLowRes LowRes{kNodes / 4 + 1, kNodes / 4 + 1};
    std::unique_ptr<ED::CLandscape> Landscape;
    std::vector<float> X, Y;

    SLandscapeBench() {
        // A fixed seed gives the same map and positions in every run; the unsigned arithmetic
        // wraps at 2^32 by definition.
        uint32_t seed = 11;
        for (int32_t y = 0; y < kNodes; ++y)
            for (int32_t x = 0; x < kNodes; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // A repeating slope plus noise of 0 to 7 from the generator's high bits, since the
                // low bits of such a generator repeat quickly. Node (100, 50) gets 2000 + 850 %
                // 400 = 2050 plus the noise; the largest height is 2000 + 399 + 7 = 2406, well
                // inside 16 bits.
                HiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + (x * 7 + y * 3) % 400 + ((seed >> 28) & 7)));
            }
        Landscape = std::make_unique<ED::CLandscape>(nullptr, &HiRes, &LowRes);
        X.resize(kQueries);
        Y.resize(kQueries);
        for (size_t i = 0; i < kQueries; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Hundredths from 0 to 102,399.99, just short of the map's 1,024 squares of 100 units.
            // Dividing by 100 therefore gives a square index of at most 1023, which the anchor's
            // array reads count on.
            X[i] = static_cast<float>(seed % 10240000u) / 100.0f;
            seed = seed * 1664525u + 1013904223u;
            Y[i] = static_cast<float>(seed % 10240000u) / 100.0f;
        }
    }
};

// Built on the first call and kept until the process ends. What one benchmark writes into the
// grids is still there for the next: the region bench changes both the heights and the terrain
// types.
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
        // Side 0 is the code under test, the other side its anchor. The value returned becomes the
        // iteration's manual time, and TimeOver(1) gives the ratio to side 1 after the loop.
        const double ours = rounds.Round([&](size_t side) {
            float sum = 0.0f;
            if (side == 0) {
                for (size_t i = 0; i < kQueries; ++i) sum += bench.Landscape->GetHeight(bench.X[i], bench.Y[i]);
            } else {
                for (size_t i = 0; i < kQueries; ++i) {
                    const size_t x = static_cast<size_t>(bench.X[i] / 100.0f);
                    const size_t y = static_cast<size_t>(bench.Y[i] / 100.0f);
                    // The array is addressed with the full row width as its stride, and the + 1 on
                    // both axes steps over one leading row and column: square (0, 0) reads element
                    // stride + 1.
                    sum += static_cast<float>(nodes[(y + 1) * stride + x + 1]);
                }
            }
            // Without a use of the sum the compiler could drop the loops and leave nothing to
            // time.
            benchmark::DoNotOptimize(sum);
        });
        state.SetIterationTime(ours);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kQueries));
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: 1,000,000 reads of the node array (goal at most 4)");
}
// Manual time makes the report use the values passed to SetIterationTime; the loop's wall time
// would count the anchor as well.
BENCHMARK(BM_GetHeight)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

// Stands in for the texture lookup and finds nothing, so no texture has to be loaded for the
// layers to be built.
Kit::Texture* NoTexture(const char*, const char*) { return nullptr; }

// Four terrain types (two with their own transitions, two with the standard
// ones) scattered over the low-res nodes of the landscape bench's map.
struct SRegionBench {
    Tw::CIDManager Types, TextureNames;
    ED::CTerrainProps Props;
    std::unique_ptr<ED::CTerrainTextures> Textures;
    std::vector<ED::CTerrainRegionGeometry> Regions;

    explicit SRegionBench(SLandscapeBench& land) {
        // Props gets pointers to the two ID managers, which are declared before it and so are
        // destroyed after it.
        Props.SetIDManagers(&Types, &TextureNames);
        Props.GetTerrainTypes().resize(6);
        const char* names[] = {"BlackInternalUseOnly", "A", "B", "S", "T"};
        const uint32_t standard = TextureNames.RegisterID("Transitions01");
        for (int i = 0; i < 5; ++i) {
            Types.RegisterID(names[i]);
            // The i-th registered name fills slot i + 1 and slot 0 keeps its defaults, hence six
            // slots for five names. The order of the names thus decides which slot describes which
            // type.
            ED::CTerrainTypeProps& type = Props.GetTerrainTypes()[i + 1];
            type.Priority = i;
            type.TransitionsTexture =
                (i == 1 || i == 2) ? TextureNames.RegisterID((std::string(names[i]) + "_Trans").c_str()) : standard;
        }
        Textures = std::make_unique<ED::CTerrainTextures>(Props, nullptr, &NoTexture);
        uint32_t seed = 5;
        for (int32_t y = 0; y < land.LowRes.GetSizeY(); ++y)
            for (int32_t x = 0; x < land.LowRes.GetSizeX(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits modulo 4 give 0 to 3, so the types placed are 2 to 5: A, B, S
                // and T. Slot 1, the black type, is set up but not scattered.
                land.LowRes.SetTerrainType({x, y}, 2 + (seed >> 29) % 4);
            }
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t c = 0; c < 32; ++c) Regions.emplace_back(32 * c, 32 * r);
    }
};

void BM_RegionRebuild(benchmark::State& state) {
    SLandscapeBench& land = LandscapeBench();
    SRegionBench bench(land);
    // The upload's destination, sized by a first build.
    size_t vertices = 0, indices = 0;
    // The largest vertex and index counts of one region size the copy buffers. The timed copies do
    // not check bounds, so a later build must not exceed these counts; between rounds only heights
    // change, not terrain types.
    for (ED::CTerrainRegionGeometry& region : bench.Regions) {
        region.ComputeVertexData(land.HiRes);
        region.BuildLayers(land.HiRes, land.LowRes, *bench.Textures);
        vertices = std::max(vertices, region.GetMeshVertices().size());
        indices = std::max(indices, region.GetMeshIndices().size());
    }
    std::vector<ED::SRegionMeshVertex> vertexOut(vertices);
    std::vector<uint16_t> indexOut(indices);
    std::vector<float> heightOut(33 * 33);
    size_t totalVertices = 0, totalIndices = 0;
    for (const ED::CTerrainRegionGeometry& region : bench.Regions) {
        // The anchor writes the sum over all regions, while the copy buffers hold just one region
        // at a time and are overwritten by the next.
        totalVertices += region.GetMeshVertices().size();
        totalIndices += region.GetMeshIndices().size();
    }
    std::vector<ED::SRegionMeshVertex> plainVertices(totalVertices);
    std::vector<uint16_t> plainIndices(totalIndices);
    uint16_t lift = 0;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        const double ours = rounds.Round([&](size_t side) {
            if (side == 0) {
                // Successive rounds differ in lift % 8, so from the second rebuild on every node
                // really gets a new height. The counter's wrap from 65535 to 0 keeps this true, as
                // 65536 is a multiple of 8. Writing the heights is part of the time measured.
                ++lift;
                for (int32_t y = 0; y < kNodes; ++y)
                    for (int32_t x = 0; x < kNodes; ++x)
                        land.HiRes.SetHeight(x, y, static_cast<uint16_t>(2000 + (x * 7 + y * 3) % 400 + lift % 8));
                for (ED::CTerrainRegionGeometry& region : bench.Regions) {
                    // Vertex data first, then layers, then the mesh is read: the same order as in
                    // the sizing build above.
                    region.ComputeVertexData(land.HiRes);
                    region.BuildLayers(land.HiRes, land.LowRes, *bench.Textures);
                    const auto& v = region.GetMeshVertices();
                    const auto& i = region.GetMeshIndices();
                    // Copies 33 x 33 floats of 4 bytes, so GetHeights must hold at least 1,089
                    // values.
                    std::memcpy(heightOut.data(), region.GetHeights().data(), heightOut.size() * 4);
                    std::memcpy(vertexOut.data(), v.data(), v.size() * sizeof(v[0]));
                    std::memcpy(indexOut.data(), i.data(), i.size() * sizeof(i[0]));
                }
                benchmark::DoNotOptimize(vertexOut.data());
            } else {
                for (size_t k = 0; k < totalVertices; ++k) {
                    ED::SRegionMeshVertex& v = plainVertices[k];
                    // Cheap values that vary with k, so that real stores are made: k = 70 gives x
                    // = 6 / 32 = 0.1875, y = 2 / 32 = 0.0625 and z = 70.
                    v.v.x = static_cast<float>(k & 31) * 0.03125f;
                    v.v.y = static_cast<float>((k >> 5) & 31) * 0.03125f;
                    v.v.z = static_cast<float>(k & 1023);
                    v.v.nx = 0.0f;
                    v.v.ny = 0.0f;
                    v.v.nz = 1.0f;
                    v.u = v.v.x;
                    v.t = v.v.y;
                }
                for (size_t k = 0; k < totalIndices; ++k) plainIndices[k] = static_cast<uint16_t>(k % 1600);
                benchmark::DoNotOptimize(plainVertices.data());
                benchmark::DoNotOptimize(plainIndices.data());
            }
        });
        state.SetIterationTime(ours);
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    state.counters["vertices"] = static_cast<double>(totalVertices);
    TwBench::NameAnchors(state, "ratio: the same vertices and indices written into plain memory (goal at most 3)");
}
BENCHMARK(BM_RegionRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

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
        // The modulo closes the ring on its first vertices instead of duplicating them: segment
        // 4999 of 5,000 joins 9998 and 9999 to 0 and 1.
        const auto o1 = static_cast<uint16_t>(2 * ((i + 1) % segments));
        const auto i1 = static_cast<uint16_t>(o1 + 1);
        g.Triangles.push_back({{o0, o1, i0}, 0});
        g.Triangles.push_back({{o1, i1, i0}, 0});
    }
    return g;
}

// A case table that answers every lookup with the same case, whatever the sides and bytes asked
// for. Its handler just appends the current square, which keeps the cost of case handling small
// beside the walk itself. Find returns a pointer into the object, so the table must outlive its
// use.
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
                // The outline is extracted anew in each round, so the time covers extraction and
                // footprint together.
                ED::CModelOutline record = ED::ExtractModelOutline(model, "Ring");
                ED::SFootprint footprint;
                // Position 50,000 lies near the middle of the 102,400-unit map, so a ring of
                // radius 1,500 stays far from its edges.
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
BENCHMARK(BM_OutlineFootprint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace

