// The display frame against the kit's world render, on the recording device
// with the trace off.  The counter "ratio" is the median over paired rounds
// of our time / the anchor's time.
//
// BM_DisplayFrame: RenderFrame of the display object's main camera over a
//   world of 2,000 clumps (the generated blacksmith, box and dummy tree, each
//   atomic drawn with its effect), against the kit's World::Render of the
//   same world inside one begun effect, after the same clear.  The camera
//   looks across the clumps, and both sides must draw the same calls and
//   primitives (else the run is skipped).  Goal: ratio at most 1.5 (sorting
//   into lists and setting each list's states once should cost little).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "KitBenchSupport.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

class CDfFolder : public KitBench::CEffectFolder {
public:
    CDfFolder() : CEffectFolder("tw-displayframebench") {
        Add("Default.fx", "// tw-effect 1\nshared float4x4 ViewProjection : ViewProjection;\ntechnique T { pass P0 { } }\n");
        Add("Model.fx",
            "// tw-effect 1\nfloat4x4 World : World;\nfloat4x4 WorldViewProjection : WorldViewProjection;\n"
            "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p;\n"
            "  void main() { tw_Output(WorldViewProjection * (World * vec4(p, 1.0))); } }}\n"
            "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0)); } }}\n"
            "technique T { pass P0 { VertexShader = VS; PixelShader = PS; } }\n");
    }
};

class CDfEngine final : public TwRw::IEngine {
public:
    void GetScreenSize(int32_t* width, int32_t* height, int32_t* depth) override {
        *width = 256, *height = 256, *depth = 32;
    }
};

class CDfLogic final : public ED::IDisplayGameLogic {
public:
    void GetTerrainNodeSize(int32_t& width, int32_t& height) const override { width = height = 65; }
    ED::IDisplayWeatherHandler* GetWeatherHandler() const override { return nullptr; }
    const void* GetPlayerExplorationHandler(uint32_t) const override { return nullptr; }
};

void BM_DisplayFrame(benchmark::State& state) {
    constexpr int kClumps = 2000;
    CDfFolder folder;
    if (!folder.Mount() || !KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit or folder");
        return;
    }
    Gfx::Recording::Device::From(Kit::Engine::GetDevice())->GetTrace().SetMode(Platform::Trace::Mode::Off);
    TwRw::RegisterAtomDataPlugin();
    TwRw::SetEffectPipelineMaker(&TwRw::CreateEffectPipeline);
    TwRw::IEffects* effects = TwRw::CreateEffects(Kit::Engine::GetDevice());
    std::vector<Kit::Clump*> models;
    for (const char* file : {"b_blacksmith.dff", "zxbox100.dff", "xd_dummytree.dff"}) {
        if (Kit::Clump* clump = KitBench::ReadSampleModel(TW_DATA_DIR, file)) models.push_back(clump);
    }
    if (models.empty() || TwRw::GetEffectKitPipeline(effects) == nullptr) {
        state.SkipWithError("no models or no pipeline (is the data built?)");
        for (Kit::Clump* clump : models) Kit::Clump::Destroy(clump);
        effects->Release();
        KitBench::StopKit();
        return;
    }
    {
        CDfEngine engine;
        CDfLogic logic;
        ED::SDisplayOptions options;
        options.Engine = &engine;
        options.Effects = effects;
        ED::CDisplay display(options);
        display.AttachLogic(&logic);
        ED::CGlobalsBaseEx& globals = *ED::GetGlobalsBase();
        // One pass over the alpha-tested crowns, as the anchor draws them.
        globals.QualityOptions->SetUserOption(ED::QualityTwoPassAlpha, 0);
        Kit::World* world = globals.World->GetKitWorld();
        Kit::Camera* camera = globals.MainCamera->GetKitCamera();
        // Over the near edge of the clumps' grid, looking down across it.
        Kit::Matrix* view = camera->GetFrame()->GetMatrix();
        const float s = std::sqrt(0.5f);
        view->right = {-1, 0, 0};
        view->up = {0, s, s};
        view->at = {0, s, -s};
        view->pos = {3200.0f, -2000.0f, 2000.0f};
        camera->GetFrame()->UpdateObjects();
        TwRw::CEffectProxyRef model = effects->GetProxyByName("Model");
        std::vector<Kit::Clump*> clones;
        for (int i = 0; i < kClumps; ++i) {
            Kit::Clump* clone = models[static_cast<size_t>(i) % models.size()]->Clone();
            clone->GetFrame()->Translate({static_cast<float>(i % 50) * 120.0f, static_cast<float>(i / 50) * 150.0f, 0.0f},
                                         Kit::Combine::Replace);
            for (Kit::Atomic* atomic : clone->Atomics()) TwRw::AssignAtomicEffect(effects, atomic, model);
            world->AddClump(clone);
            clones.push_back(clone);
        }
        TwRw::CEffect* anchorEffect = Tw::ResolveResourceProxy(effects->GetProxyByName("Model"));
        ED::CDisplayLogic* frame = display.GetDisplayLogic();
        float time = 1.0f;
        // Both sides clear the target as the frame does, so that the device's
        // clear costs the same on each.
        const Kit::RGBA black{0, 0, 0, 1};
        const auto side = [&](size_t which) {
            if (which == 0) {
                frame->RenderFrame(camera, time, &display);
                time += 0.03f;
                return;
            }
            camera->Clear(&black, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z | Kit::CAMERA_CLEAR_STENCIL);
            if (camera->BeginUpdate() == nullptr) return;
            // Every atomic drawn with the one effect begun here (an atomic's
            // own effect cannot begin again inside it).
            const bool begun = TwRw::BeginEffectScope(anchorEffect);
            if (begun) TwRw::UseEffectPipelineCurrent(effects);
            world->Render();
            if (begun) {
                TwRw::UseEffectPipelinePerAtomic(effects);
                TwRw::EndEffectScope(anchorEffect);
            }
            camera->EndUpdate();
        };
        // The draw calls and primitives of one pass of each side, which must
        // agree for the ratio to compare the same work.
        Gfx::Recording::Device* device = Gfx::Recording::Device::From(Kit::Engine::GetDevice());
        const auto drawn = [&](size_t which) {
            device->SetDrawHistory(Gfx::Recording::Device::History::Full);
            const uint64_t first = device->DrawCount();
            side(which);
            uint64_t primitives = 0;
            for (uint64_t n = first; n < device->DrawCount(); ++n) primitives += device->Draw(n).primitiveCount;
            const std::pair<uint64_t, uint64_t> counts{device->DrawCount() - first, primitives};
            device->SetDrawHistory(Gfx::Recording::Device::History::Off);
            return counts;
        };
        const auto ours = drawn(0), anchor = drawn(1);
        if (ours.first == 0 || ours != anchor) {
            state.SkipWithError(("the frame and the anchor draw differently: " + std::to_string(ours.first) +
                                 " draws, " + std::to_string(ours.second) + " primitives against " +
                                 std::to_string(anchor.first) + ", " + std::to_string(anchor.second))
                                    .c_str());
        } else {
            TwBench::CPairedRounds rounds(2);
            for (auto _ : state) state.SetIterationTime(rounds.Round(side));
            state.counters["ratio"] = rounds.TimeOver(1);
            TwBench::NameAnchors(state, "ratio: the kit's World::Render of the same world inside one begun effect");
        }
        for (Kit::Clump* clone : clones) {
            world->RemoveClump(clone);
            Kit::Clump::Destroy(clone);
        }
    }
    for (Kit::Clump* clump : models) Kit::Clump::Destroy(clump);
    effects->Release();
    TwRw::SetEffectPipelineMaker(nullptr);
    KitBench::StopKit();
}
BENCHMARK(BM_DisplayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
