// The instanced batches against drawing the same models one by one.
//
// BM_InstancedBatches: 10,000 flower patches of the sample data's model
// (given a texture, which the batches need) placed in one landscape area
// and drawn through the batch manager's batches: one instanced draw call.
// The anchor, in the same paired rounds, draws the same mesh once an
// instance, each with its instance data set as shader constants.  Both
// sides must draw the same triangles.  The counter "speedup" (median over
// the rounds of the anchor's time / ours) should be at least 5.  Drawn on
// the recording device: what is measured is the work on the processor's
// side of the draw calls.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Batches/Batch.h"
#include "EDisplay/Services/Batches/ModelBatch.h"
#include "KitBenchSupport.h"
#include "PairedRounds.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "RunBudget.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

constexpr uint32_t kBatchBenchCount = 10000;

void BM_InstancedBatches(benchmark::State& state) {
    if (!KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit");
        return;
    }
    Kit::Clump* clump = KitBench::ReadSampleModel(TW_DATA_DIR, "d_flowers.dff");
    Kit::Geometry* geometry = clump != nullptr && !clump->Atomics().empty() ? clump->Atomics()[0]->GetGeometry() : nullptr;
    if (geometry == nullptr || geometry->GetNumMaterials() < 1) {
        if (clump != nullptr) Kit::Clump::Destroy(clump);
        state.SkipWithError("the sample data has no flower model");
        return;
    }
    Kit::Texture* texture = Kit::Texture::Create(Kit::Raster::Create(4, 4, 32, Kit::RASTER_TEXTURE));
    geometry->GetMaterial(0)->SetTexture(texture);
    {
        ED::SModelBatchSource source;
        source.Clump = clump;
        const ED::CModelBatch model(source);
        ED::SBatchDeclarations declarations;
        ED::CBatch batch;
        std::vector<const ED::CBatchInstance*> instances;
        for (uint32_t i = 0; i < kBatchBenchCount; ++i) {
            ED::SBatchPlacement placement;
            placement.X = 20.0f + 6.0f * static_cast<float>(i % 100), placement.Y = 20.0f + 6.0f * static_cast<float>(i / 100);
            placement.Rotation = 0.01f * static_cast<float>(i);
            auto instance = std::make_unique<ED::CBatchInstance>(i + 1, model, placement, 0.0f, false, 128.0f);
            instances.push_back(instance.get());
            batch.Add(std::move(instance));
        }
        Gfx::IDevice* device = Kit::Engine::GetDevice();
        Gfx::Mesh* mesh = model.GetMesh();
        if (mesh == nullptr || !declarations.Create(device)) {
            state.SkipWithError("the flower model makes no batch");
        } else {
            batch.Build();
            Platform::ComPtr<Gfx::IVertexBuffer> vertices;
            Platform::ComPtr<Gfx::IIndexBuffer> indices;
            mesh->GetVertexBuffer(vertices.ReleaseAndGetAddressOf());
            mesh->GetIndexBuffer(indices.ReleaseAndGetAddressOf());
            auto* recording = Gfx::Recording::Device::From(device);
            const auto side = [&](size_t which) {
                recording->BeginScene();
                if (which == 0) {
                    batch.Render(nullptr, declarations);
                } else {
                    device->SetStreamSource(0, vertices.Get(), 0, mesh->GetNumBytesPerVertex());
                    device->SetVertexDeclaration(declarations.Plain.Get());
                    device->SetIndices(indices.Get());
                    for (const ED::CBatchInstance* instance : instances) {
                        device->SetVertexShaderConstantF(12, instance->GetInstanceData(), 4);
                        device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, mesh->GetNumVertices(), 0,
                                                     mesh->GetNumFaces());
                    }
                }
                recording->EndScene();
            };
            const auto triangles = [&](size_t which) {
                recording->SetDrawHistory(Gfx::Recording::Device::History::Full);
                const uint64_t first = recording->DrawCount();
                side(which);
                uint64_t count = 0;
                for (uint64_t n = first; n < recording->DrawCount(); ++n)
                    count += uint64_t(recording->Draw(n).primitiveCount) * recording->Draw(n).instances;
                recording->SetDrawHistory(Gfx::Recording::Device::History::Off);
                return count;
            };
            const uint64_t ours = triangles(0), anchor = triangles(1);
            if (ours != uint64_t(kBatchBenchCount) * mesh->GetNumFaces() || anchor != ours) {
                state.SkipWithError(("the batch and the anchor draw differently: " + std::to_string(ours) +
                                     " against " + std::to_string(anchor) + " triangles")
                                        .c_str());
            } else {
                TwBench::CPairedRounds rounds(2);
                for (auto _ : state) state.SetIterationTime(rounds.Round(side));
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatchBenchCount);
                state.counters["speedup"] = rounds.SpeedOver(1);
                TwBench::NameAnchors(state, "speedup: the same models drawn one draw call each (goal at least 5)");
            }
        }
    }
    Kit::Clump::Destroy(clump);
    Kit::Texture::Destroy(texture);
    KitBench::StopKit();
}
BENCHMARK(BM_InstancedBatches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(TwBench::Rounds(21));

}  // namespace
