// Models through the effect pipeline, the vertex pools and the tangent
// builder against their floors, on the recording device with the trace
// off.  Each counter "ratio" is the median over paired rounds of our time /
// the anchor's time.
//
// BM_EffectPipelineAtomics: 2,000 atomics of the generated blacksmith drawn
//   through the effect pipeline (World, WorldViewProjection and Diffuse0 per
//   atomic), against the kit's default pipeline drawing the same atomics.
//   Goal: ratio at most 2.
// BM_VertexPoolFreshFrames: 10,000 vertex allocations a frame over three
//   frames from a pool, each placed afresh every frame (released, allocated
//   and locked: the same work as the anchor's), against a bump allocator
//   over one buffer.  Goal: ratio at most 3.
// BM_VertexPoolKeptFrames: the same allocations kept from frame to frame
//   and locked again in place, as the landscape's regions rewrite theirs,
//   against the same bump allocator (reported).
// BM_TangentsAndWeld: the tangent builder and OptimizeTriangleList on a
//   20,000-vertex grid, against the kit's tangent filler (the tangent weld
//   looks only near each vertex; OptimizeTriangleList's weld asks its
//   caller's equality of every earlier vertex: reported, no goal).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KitBenchSupport.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"
#include "TwRwExt/Pipeline/PipelineInstance.h"
#include "TwRwExt/Resources/VBPool.h"
#include "TwRwExt/Utils/DrawUtils.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// A folder with "Default" and the model effect, mounted into the virtual
// file system.
class CMbFolder : public KitBench::CEffectFolder {
public:
    CMbFolder() : CEffectFolder("tw-modelbench") {
        Add("Default.fx", "// tw-effect 1\nshared float4x4 ViewProjection : ViewProjection;\ntechnique T { pass P0 { } }\n");
        Add("Model.fx",
            "// tw-effect 1\nfloat4x4 World : World;\nfloat4x4 WorldViewProjection : WorldViewProjection;\n"
            "texture Diffuse0 : Diffuse0;\nsampler2D S { Texture = <Diffuse0>; }\n"
            "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p;\n"
            "  void main() { tw_Output(WorldViewProjection * (World * vec4(p, 1.0))); } }}\n"
            "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(texture(S, vec2(0.5))); } }}\n"
            "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
    }
};

void BM_EffectPipelineAtomics(benchmark::State& state) {
    constexpr int kAtomics = 2000;
    CMbFolder folder;
    if (!folder.Mount() || !KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit or folder");
        return;
    }
    TwRw::RegisterAtomDataPlugin();
    TwRw::SetEffectPipelineMaker(&TwRw::CreateEffectPipeline);
    TwRw::IEffects* effects = TwRw::CreateEffects(Kit::Engine::GetDevice());
    Kit::Clump* smith = KitBench::ReadSampleModel(TW_DATA_DIR, "b_blacksmith.dff");
    if (smith == nullptr || TwRw::GetEffectKitPipeline(effects) == nullptr) {
        state.SkipWithError("no model or no pipeline (is the data built?)");
        effects->Release();
        KitBench::StopKit();
        return;
    }
    TwRw::CEffectProxyRef model = effects->GetProxyByName("Model");
    std::vector<Kit::Atomic*> ours, kits;
    for (int i = 0; i < kAtomics; ++i) {
        Kit::Atomic* source = smith->Atomics()[static_cast<size_t>(i) % smith->Atomics().size()];
        Kit::Atomic* a = source->Clone();
        TwRw::AssignAtomicEffect(effects, a, model);
        ours.push_back(a);
        Kit::Atomic* b = source->Clone();
        b->SetPipeline(Kit::Pipeline::GetDefaultAtomicPipeline());
        kits.push_back(b);
    }
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            device->BeginScene();
            for (Kit::Atomic* a : side == 0 ? ours : kits) a->Render();
            device->EndScene();
        }));
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: the kit's default pipeline drawing the same atomics");
    for (Kit::Atomic* a : ours) Kit::Atomic::Destroy(a);
    for (Kit::Atomic* a : kits) Kit::Atomic::Destroy(a);
    Kit::Clump::Destroy(smith);
    effects->Release();
    TwRw::SetEffectPipelineMaker(nullptr);
    KitBench::StopKit();
}
BENCHMARK(BM_EffectPipelineAtomics)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

// A frame of the pool: every allocation placed afresh (released, then
// allocated and locked again, as geometry made anew each frame), or kept
// from the last frame and locked again in place (as the landscape's
// regions rewrite theirs).
enum class EPoolFrame { Fresh, Kept };

void PoolFrames(benchmark::State& state, EPoolFrame kind) {
    constexpr int kAllocations = 10000;
    constexpr uint32_t kBytes = 4 * 32;  // a quad of 32-byte vertices
    if (!KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit");
        return;
    }
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    TwRw::SVBPoolDesc desc;
    desc.Device = device;
    desc.FVF = Gfx::FVF_XYZ | Gfx::FVF_NORMAL | Gfx::FVF_TEX1;
    desc.VerticesPerBucket = 0x4000;
    desc.Buckets = 3;
    TwRw::CVBPool* pool = TwRw::CreateVBPool(desc);
    std::vector<std::unique_ptr<TwRw::CVBAllocation>> allocations;
    for (int i = 0; i < kAllocations; ++i) allocations.push_back(std::make_unique<TwRw::CVBAllocation>());
    Platform::ComPtr<Gfx::IVertexBuffer> bump;
    device->CreateVertexBuffer(kAllocations * kBytes, Gfx::USAGE_WRITEONLY | Gfx::USAGE_DYNAMIC, desc.FVF,
                               Gfx::POOL_DEFAULT, bump.ReleaseAndGetAddressOf());
    uint32_t frame = TwRw::GetFrameNumber();
    int placed = 0;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            for (int f = 0; f < 3; ++f) {
                if (side == 0) {
                    TwRw::SetFrameNumber(++frame);
                    placed = 0;
                    for (auto& a : allocations) {
                        if (kind == EPoolFrame::Fresh) TwRw::FreeAllocation(a.get());
                        void* data = nullptr;
                        if (pool->Allocate(a.get(), kBytes, &data)) {
                            static_cast<uint8_t*>(data)[0] = 1;
                            TwRw::UnlockAllocation(a.get());
                            ++placed;
                        }
                    }
                } else {
                    uint32_t offset = 0;
                    for (int i = 0; i < kAllocations; ++i) {
                        void* data = nullptr;
                        const uint32_t flags = offset == 0 ? Gfx::LOCK_DISCARD : Gfx::LOCK_NOOVERWRITE;
                        if (Platform::Succeeded(bump->Lock(offset, kBytes, &data, flags))) {
                            static_cast<uint8_t*>(data)[0] = 1;
                            bump->Unlock();
                        }
                        offset += kBytes;
                    }
                }
            }
        }));
    }
    allocations.clear();
    pool->Release();
    bump = nullptr;
    KitBench::StopKit();
    // A pool that cannot hold the frame's allocations does less work than
    // the bump allocator.
    if (placed != kAllocations) {
        state.SkipWithError(("the pool placed " + std::to_string(placed) + " of the frame's allocations").c_str());
        return;
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: a bump allocator over one buffer");
}

void BM_VertexPoolFreshFrames(benchmark::State& state) { PoolFrames(state, EPoolFrame::Fresh); }
void BM_VertexPoolKeptFrames(benchmark::State& state) { PoolFrames(state, EPoolFrame::Kept); }
BENCHMARK(BM_VertexPoolFreshFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));
BENCHMARK(BM_VertexPoolKeptFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

bool MbSamePosition(void* context, uint32_t a, uint32_t b) {
    const Gfx::Vec3* p = static_cast<const Gfx::Vec3*>(context);
    return p[a].x == p[b].x && p[a].y == p[b].y && p[a].z == p[b].z;
}

void BM_TangentsAndWeld(benchmark::State& state) {
    if (!Kit::Engine::Init(nullptr, 0, 0)) {
        state.SkipWithError("no kit");
        return;
    }
    Kit::Clump* grid = Kit::Testing::MakeGridClump(20000);
    Kit::Geometry* g = grid != nullptr ? grid->Atomics()[0]->GetGeometry() : nullptr;
    if (g == nullptr) {
        state.SkipWithError("no grid");
        Kit::Engine::Term();
        return;
    }
    const uint32_t n = static_cast<uint32_t>(g->GetNumVertices());
    const Kit::MeshHeader::Mesh& mesh = g->GetMeshHeader()->meshes[0];
    std::vector<Gfx::Vec4> tangents;
    std::vector<uint16_t> indices(static_cast<size_t>(g->GetNumTriangles()) * 3);
    std::vector<uint32_t> remap(n);
    std::vector<uint8_t> filled(size_t{n} * 16);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            if (side == 0) {
                TwRw::BuildMeshTangents(g->GetMorphTarget(0)->positions, g->GetMorphTarget(0)->normals,
                                        g->GetTexCoords(0), n, mesh.indices, mesh.numIndices, tangents);
                benchmark::DoNotOptimize(TwRw::OptimizeTriangleList(
                    g->GetMorphTarget(0)->positions, &MbSamePosition, g->GetTriangles(),
                    static_cast<uint32_t>(g->GetNumTriangles()), n, indices.data(), remap.data()));
            } else {
                Kit::FillTangents(g, mesh, filled.data(), 16);
            }
            benchmark::ClobberMemory();
        }));
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: the kit's tangent filler");
    Kit::Clump::Destroy(grid);
    Kit::Engine::Term();
}
BENCHMARK(BM_TangentsAndWeld)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace

