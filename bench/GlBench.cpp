// The GL device's change tracking and a model frame, each against a
// same-run baseline; the counter "ratio" is (measured time) / (baseline
// time):
// - BM_GlStateChangeDraws: 10,000 draws that each change one render state
//   (ZFUNC, so one group is sent to GL per draw) against 10,000 draws that
//   change nothing (nothing is sent but the draw);
// - BM_GlKitModelFrame: one frame of the kit_model scene (the generated
//   blacksmith through the kit's default pipeline) against a frame that
//   only clears.
// Both wait for the rasteriser (glFinish) inside the timed part.  Headless:
// EGL surfaceless on llvmpipe (LP_NUM_THREADS as the environment says).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "View/ModelView.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using Clock = std::chrono::steady_clock;

double GlBenchSeconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct GlBenchVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

void BM_GlStateChangeDraws(benchmark::State& state) {
    DeviceParams params;
    params.kind = BackendKind::GL;
    params.present.BackBufferWidth = params.present.BackBufferHeight = 64;
    ComPtr<IDevice> device;
    if (Failed(CreateDevice(params, device.ReleaseAndGetAddressOf()))) {
        state.SkipWithError(GL::LastCreateError().c_str());
        return;
    }
    GL::Device* gl = GL::Device::From(device.Get());
    const GlBenchVertex triangle[3] = {{1, 1, 0.5f, 1, 0xFFFFFFFF}, {5, 1, 0.5f, 1, 0xFFFFFFFF}, {1, 5, 0.5f, 1, 0xFFFFFFFF}};
    ComPtr<IVertexBuffer> vb;
    device->CreateVertexBuffer(sizeof triangle, USAGE_WRITEONLY, 0x044, POOL_MANAGED, vb.ReleaseAndGetAddressOf());
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, triangle, sizeof triangle);
    vb->Unlock();
    device->SetFVF(0x004 | 0x040);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(GlBenchVertex));
    device->SetRenderState(RS_LIGHTING, 0);
    device->BeginScene();
    const int draws = 10000;
    double changed = 0, unchanged = 0;
    uint64_t groups = 0;
    for (auto _ : state) {
        const uint64_t before = gl->GetStats().stateGroupApplications;
        const auto start = Clock::now();
        for (int i = 0; i < draws; ++i) {
            device->SetRenderState(RS_ZFUNC, (i & 1) != 0 ? CMP_LESS : CMP_LESSEQUAL);
            device->DrawPrimitive(PT_TRIANGLELIST, 0, 1);
        }
        gl->Finish();
        const double seconds = GlBenchSeconds(start);
        groups += gl->GetStats().stateGroupApplications - before;
        const auto baselineStart = Clock::now();
        for (int i = 0; i < draws; ++i) device->DrawPrimitive(PT_TRIANGLELIST, 0, 1);
        gl->Finish();
        unchanged += GlBenchSeconds(baselineStart);
        changed += seconds;
        state.SetIterationTime(seconds);
    }
    device->EndScene();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * draws);
    state.counters["ratio"] = unchanged > 0 ? changed / unchanged : 0;
    state.counters["groups/draw"] = static_cast<double>(groups) / static_cast<double>(state.iterations() * draws);
    TwBench::NameAnchors(state, "ratio: draws that change nothing");
}
BENCHMARK(BM_GlStateChangeDraws)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GlKitModelFrame(benchmark::State& state) {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string model = std::string(root != nullptr ? root : TW_DATA_DIR) + "/base/shr/graphics/models/b_blacksmith.dff";
    KitView::ModelScene scene;
    std::string error;
    if (!scene.Open(model, 256, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    GL::Device* gl = GL::Device::From(Kit::Engine::GetDevice());
    scene.Draw(true);  // programs and textures made before timing
    gl->Finish();
    double frame = 0, clearOnly = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.Draw(true);
        gl->Finish();
        const double seconds = GlBenchSeconds(start);
        const auto baselineStart = Clock::now();
        scene.Draw(false);
        gl->Finish();
        clearOnly += GlBenchSeconds(baselineStart);
        frame += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ratio"] = clearOnly > 0 ? frame / clearOnly : 0;
    TwBench::NameAnchors(state, "ratio: a frame that only clears");
}
BENCHMARK(BM_GlKitModelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
