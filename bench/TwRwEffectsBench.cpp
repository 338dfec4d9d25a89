// The effect manager's per-frame work against its floors, on the recording
// device with the trace off.  Each counter "ratio" is the median over paired
// rounds of our time / the anchor's time.
//
// BM_SharedSettersUnchanged: one frame of every shared-parameter setter with
//   the values they already hold, against the same number of comparisons of
//   stored values.  Goal: ratio at most 2.
// BM_RecordingStateManager: 100,000 render-state sets between begin and end
//   through the recording state manager, against the plain one.  Goal:
//   ratio at most 2.
// BM_CheckEffectOptionsUnchanged: CheckEffectOptions over 200 loaded effects
//   with an unchanged change counter, against an empty loop over them.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "KitBenchSupport.h"
#include "PairedRounds.h"
#include "RunBudget.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/Effects.h"

namespace {

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// A folder of effect files on disk, mounted into the virtual file system.
class CFxBenchFolder : public KitBench::CEffectFolder {
public:
    CFxBenchFolder() : CEffectFolder("tw-fxbench") {}
};

// Both benchmarks that create an effect manager mount this text as Default.fx. It declares the
// shared parameters, some by semantic and some by name alone, and its one technique has an empty
// pass.
const char* const kFxBenchDefault =
    "// tw-effect 1\n"
    "shared float4x4 View : View;\nshared float4x4 ViewInverse : ViewInverse;\n"
    "shared float4x4 Projection : Projection;\nshared float4x4 ViewProjection : ViewProjection;\n"
    "shared float4 g_SkyColor;\nshared float4 g_GroundColor;\nshared float4 g_WeatherValues;\n"
    "shared float4 L0 : LIGHT_DIRECT_DIFFUSE_0;\nshared float4 L1 : LIGHT_DIRECT_DIFFUSE_1;\n"
    "shared float4 D0 : LIGHT_DIRECT_DIR_0;\nshared float4 D1 : LIGHT_DIRECT_DIR_1;\n"
    "shared float4 I0 : LIGHT_DIRECT_INTENSITY_0;\nshared float4 I1 : LIGHT_DIRECT_INTENSITY_1;\n"
    "shared float4 g_ShadowLightDirection;\nshared float4 g_LightApproximation;\n"
    "shared float Time : Time;\nshared float g_DepthBias;\nshared float g_DepthBiasEx;\n"
    "shared float g_SlopeScaleDepthBias;\nshared float g_SlopeScaleDepthBiasEx;\n"
    "technique T { pass P0 { } }\n";

// Holds one set of values with an untimed frame, then times 1,000 repeats of that frame as side 0
// and 1,000 rounds of plain comparisons as side 1. The ratio is taken over side 1.
void BM_SharedSettersUnchanged(benchmark::State& state) {
    CFxBenchFolder folder;
    folder.Add("Default.fx", kFxBenchDefault);
    // The folder must be filled before it is mounted. The kit starts only if the mount succeeds,
    // so a failed mount leaves no kit to stop on this exit.
    if (!folder.Mount() || !KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit or folder");
        return;
    }
    TwRw::IEffects* effects = TwRw::CreateEffects(Kit::Engine::GetDevice());
    // Both directions already have unit length: for down, 0.6 squared plus 0.8 squared is 0.36 +
    // 0.64 = 1.
    const float down[3] = {0, 0.6f, -0.8f}, shadow[3] = {0, 0, -1};
    const TwRw::SFloat4 sun{0.8f, 0.7f, 0.6f, 1}, black{0, 0, 0, 1};
    // Every argument is a constant or one of the manager's own fields, so a second call passes
    // what the first one left. Feeding m_SkyColor and m_GroundColor back keeps the ambient colors
    // unchanged whatever they start as.
    auto frame = [&] {
        effects->UpdateCameraMatrices();
        effects->SetAmbientColors(effects->m_SkyColor, effects->m_GroundColor);
        effects->SetDirectionalLights(sun, down, 1.0f, black, shadow, 0.0f);
        effects->SetShadowLightDirection(shadow);
        effects->SetWeatherValues(0.1f, 0.2f, 0.3f, 0.4f);
        effects->SetTime(1.0f);
        effects->SetDepthBias(0.001f);
        effects->SetDepthBiasEx(0.002f);
        effects->SetSlopeScaleDepthBias(0.5f);
        effects->SetSlopeScaleDepthBiasEx(0.25f);
    };
    frame();  // the values are held from here on
    // The anchor: the comparisons a frame makes (2 matrices, 13 vectors, 5
    // floats) of stored values against copies.
    struct SStored {
        Gfx::Matrix matrices[2];
        TwRw::SFloat4 vectors[13];
        float floats[5];
    };
    // Both are initialized the same way, so every comparison finds equality and memcmp has to go
    // through the whole matrix before it can answer.
    SStored stored{}, incoming{};
    constexpr int kFrames = 1000;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            for (int f = 0; f < kFrames; ++f) {
                if (side == 0) {
                    frame();
                } else {
                    // Letting the address escape makes the compiler assume the contents may have
                    // changed. Without it the comparisons could be folded or moved out of the
                    // frame loop.
                    benchmark::DoNotOptimize(&incoming);
                    // Adding up the results, with no early exit, keeps all 2 + 13 + 5 = 20
                    // comparisons in each frame.
                    int differing = 0;
                    for (const Gfx::Matrix& m : stored.matrices) {
                        differing += std::memcmp(&m, &incoming.matrices[0], sizeof m) != 0;
                    }
                    for (int i = 0; i < 13; ++i) differing += !(stored.vectors[i] == incoming.vectors[i]);
                    for (int i = 0; i < 5; ++i) differing += stored.floats[i] != incoming.floats[i];
                    // Using the sum keeps the loops above from being removed as dead code.
                    benchmark::DoNotOptimize(differing);
                }
            }
        }));
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: comparisons of stored values");
    // The effects were created on the kit's device, so they are released while the kit still runs.
    effects->Release();
    KitBench::StopKit();
}
// Manual time is needed because each iteration runs both sides; the library's own clock would add
// the anchor's time to the result.
BENCHMARK(BM_SharedSettersUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

// Drives the two state managers directly, so it needs the kit's device but no effect folder.
void BM_RecordingStateManager(benchmark::State& state) {
    if (!KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit");
        return;
    }
    Platform::ComPtr<TwRw::IEffectStateManager> recording =
        Platform::ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(true));
    Platform::ComPtr<TwRw::IEffectStateManager> plain =
        Platform::ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(false));
    const uint32_t states[] = {Gfx::RS_ALPHABLENDENABLE, Gfx::RS_ZWRITEENABLE, Gfx::RS_FOGENABLE, Gfx::RS_LIGHTING,
                               Gfx::RS_COLORVERTEX};
    constexpr int kSets = 100000;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            TwRw::IEffectStateManager* manager = side == 0 ? recording.Get() : plain.Get();
            manager->OnBegin();
            // The value flips after each pass over the five states: i = 0 to 4 sets them to 0, 5
            // to 9 to 1, 10 to 14 to 0 again. From the second pass on, each set therefore differs
            // from the previous one for its state.
            for (int i = 0; i < kSets; ++i) manager->SetRenderState(states[i % 5], static_cast<uint32_t>(i / 5) & 1u);
            manager->OnEnd();
        }));
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: the plain state manager");
    // Cleared by hand because the pointers would otherwise let go at the end of the function,
    // after StopKit.
    recording = nullptr;
    plain = nullptr;
    KitBench::StopKit();
}
BENCHMARK(BM_RecordingStateManager)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(TwBench::MinTime(0.5));

// Loads all the effects and checks them once before timing, so the rounds contain neither file
// reading nor a first check.
void BM_CheckEffectOptionsUnchanged(benchmark::State& state) {
    constexpr int kEffects = 200;
    CFxBenchFolder folder;
    folder.Add("Default.fx", kFxBenchDefault);
    auto name = [](int i) {
        // Large enough for any int: the longest text, "E-2147483648", takes 13 bytes with its
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "E%d", i);
        return std::string(text);
    };
    for (int i = 0; i < kEffects; ++i) {
        // The two techniques carry the same option name with opposite signs in their annotations,
        // which gives every effect an option to be checked.
        folder.Add(name(i) + ".fx",
                   "// tw-effect 1\ntechnique A <string o = \"+Q\";> { pass P0 { } }\n"
                   "technique B <string o = \"-Q\";> { pass P0 { } }\n");
    }
    if (!folder.Mount() || !KitBench::StartRecordingKit()) {
        state.SkipWithError("no kit or folder");
        return;
    }
    TwRw::IEffects* effects = TwRw::CreateEffects(Kit::Engine::GetDevice());
    // Resolving each proxy here proves that the effect really loaded; otherwise the check could
    // run over fewer than 200 effects and look too fast. By now the manager and the kit both
    // exist, so this exit has to release them.
    for (int i = 0; i < kEffects; ++i) {
        if (Tw::ResolveResourceProxy(effects->GetProxyByName(name(i).c_str())) == nullptr) {
            state.SkipWithError("an effect did not load");
            effects->Release();
            KitBench::StopKit();
            return;
        }
    }
    effects->CheckEffectOptions();
    constexpr int kChecks = 1000;
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) {
        state.SetIterationTime(rounds.Round([&](size_t side) {
            for (int c = 0; c < kChecks; ++c) {
                if (side == 0) {
                    effects->CheckEffectOptions();
                } else {
                    // Ids are walked from 1, leaving out id 0, and the count is asked for again at
                    // each step, so that call is part of the anchor's time.
                    for (uint32_t id = 1; id < effects->GetProxyCount(); ++id) {
                        benchmark::DoNotOptimize(effects->GetResourceProxyByID(id).Get());
                    }
                }
            }
        }));
    }
    state.counters["ratio"] = rounds.TimeOver(1);
    TwBench::NameAnchors(state, "ratio: an empty loop over the effects");
    effects->Release();
    KitBench::StopKit();
}
BENCHMARK(BM_CheckEffectOptionsUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(TwBench::MinTime(0.5));

}  // namespace
