// Takes effect files (data that modders edit) through the effect object's
// set-up on the recording device: the compiler, then the handles, the
// properties, the option mask and the technique choice, an options change,
// and one begin and end.  Whatever the file holds, the set-up must end in a
// loaded effect or none, never in a crash or a hang, and a begun effect
// must end with its state manager balanced.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Fx/Testing/FxFixtures.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/EffectOptions.h"
#include "TwRwExt/Effects/EffectStateManager.h"

namespace {

namespace Fx = Platform::Gfx::Fx;
namespace Kit = Platform::Kit;

bool StartKitOnce() {
    static const bool started = [] {
        Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
        Kit::EngineOpenParams open{};
        if (!Kit::Engine::Init(nullptr, 0, 16u << 20) || !Kit::Engine::Open(&open) || !Kit::Engine::Start()) {
            return false;
        }
        auto* device = Platform::Gfx::Recording::Device::From(Kit::Engine::GetDevice());
        device->GetTrace().SetMode(Platform::Trace::Mode::Off);
        device->SetDrawHistory(Platform::Gfx::Recording::Device::History::Off);
        return true;
    }();
    return started;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        namespace T = Platform::Gfx::Fx::Testing;
        TwFuzz::WriteSeed(folder, "example.fx", T::kExampleEffect);
        TwFuzz::WriteSeed(folder, "values.fx", T::kValueEffect);
        TwFuzz::WriteSeed(folder, "properties.fx",
                          std::string("// tw-effect 1\nbool EffectProperty_SaveStates2 = true;\n"
                                      "bool EffectProperty_IsUnit = true;\nint EffectProperty_Priority = 3;\n"
                                      "string EffectProperty_PS13Effect = \"Low\";\nfloat4x4 World : World;\n") +
                              T::kFxPassThroughPrograms +
                              "technique A <string o = \"+Q\"; string p = \"-R\";> { pass P { VertexShader = VS; "
                              "PixelShader = PS; AlphaBlendEnable = true; } }\ntechnique nop { }\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !StartKitOnce()) return 0;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    Platform::ComPtr<Fx::IEffectPool> pool;
    Fx::CreateEffectPool(pool.ReleaseAndGetAddressOf());
    Platform::ComPtr<Fx::IEffect> compiled;
    std::string errors;
    if (Platform::Failed(Fx::CreateEffect(Kit::Engine::GetDevice(), source.data(), static_cast<uint32_t>(source.size()),
                                          nullptr, nullptr, 0x8000, pool.Get(), compiled.ReleaseAndGetAddressOf(),
                                          &errors, "Fuzz.fx"))) {
        return 0;
    }
    TwRw::CEffectOptions options;
    Platform::ComPtr<TwRw::IEffectStateManager> manager =
        Platform::ComPtr<TwRw::IEffectStateManager>::Adopt(TwRw::CreateEffectStateManager(true));
    TwRw::CEffect effect;
    effect.SetName("Fuzz");
    effect.SetOptions(&options);
    effect.SetEffect(compiled.Get());
    effect.SetStateManager(manager.Get());
    // Switch every option the effect names once and let it choose again.
    for (uint32_t id = 1; id < options.m_Names.GetNumberOfIDs(); ++id) {
        options.SetOption(options.m_Names.GetName(id).c_str(), -1);
    }
    effect.CheckEffectOptions();
    if (effect.BeginFirstPass()) {
        for (uint32_t pass = 1; pass < effect.m_PassCount && pass < 8; ++pass) effect.SetPass(pass);
        effect.CommitChanges();
        effect.End();
    }
    if (static_cast<TwRw::CEffectStateManagerEx*>(manager.Get())->m_BeginDepth != 0) __builtin_trap();
    return 0;
}
