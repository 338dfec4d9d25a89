// Feeds arbitrary effect files to the effect compiler: the preprocessor, the
// parser and the effect built from what they accept, on a recording device.
// The input is the effect's own file, optionally followed by include files,
// each after a line "//--- <name>"; includes come only from these.  Bad
// input must end in a compile error, never in a crash, a hang or memory the
// bounds of the format do not allow.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Fx/Testing/FxFixtures.h"
#include "fuzz/FuzzSupport.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;

constexpr std::string_view kEffectFuzzMarker = "\n//--- ";

class EffectFuzzInclude final : public Fx::IInclude {
public:
    std::map<std::string, std::string, std::less<>> files;
    int open = 0;

    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        const auto it = files.find(std::string_view(name));
        if (it == files.end()) return E_FAIL;
        ++open;
        *data = it->second.data();
        *bytes = static_cast<uint32_t>(it->second.size());
        return S_OK;
    }
    Result Close(const void*) override {
        --open;
        return S_OK;
    }
};

std::string EffectFuzzSeed(const char* main, const char* common) {
    return std::string(main) + std::string(kEffectFuzzMarker) + "Common.fxh\n" + common;
}

Gfx::Recording::Device& EffectFuzzDevice() {
    static Gfx::Recording::Device* device = [] {
        auto created = Gfx::Recording::Device::Create();
        created->GetTrace().SetMode(Trace::Mode::Off);
        created->SetDrawHistory(Gfx::Recording::Device::History::Off);
        return created.Detach();
    }();
    return *device;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        namespace T = Platform::Gfx::Fx::Testing;
        TwFuzz::WriteSeed(folder, "pass.fx", EffectFuzzSeed(T::kPassEffect, T::kCommonInclude));
        TwFuzz::WriteSeed(folder, "example.fx", EffectFuzzSeed(T::kExampleEffect, T::kCommonInclude));
        TwFuzz::WriteSeed(folder, "values.fx", T::kValueEffect);
        // A whole-number state far outside the integer range.
        TwFuzz::WriteSeed(folder, "state-range.fx",
                          "// tw-effect 1\nsampler2D S { MinFilter = 1e30; }\n"
                          "technique T { pass P { StencilRef = -1e30; } }\n");
        TwFuzz::WriteSeed(folder, "programs.fx",
                          std::string("// tw-effect 1\n#define N 2\nfloat4 R[N] : register(c4);\n#ifdef N\n") +
                              T::kFxPassThroughPrograms +
                              "#endif\ntechnique T requires(vs >= 2.0, format INST, instancing) "
                              "{ pass P { VertexShader = VS; PixelShader = PS; ColorOp[0] = Modulate; } }\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    EffectFuzzInclude include;
    size_t end = input.find(kEffectFuzzMarker);
    const std::string_view main = input.substr(0, end);
    while (end != std::string_view::npos) {
        const size_t nameStart = end + kEffectFuzzMarker.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos) break;
        end = input.find(kEffectFuzzMarker, nameEnd);
        include.files[std::string(input.substr(nameStart, nameEnd - nameStart))] =
            std::string(input.substr(nameEnd + 1, end == std::string_view::npos ? end : end - nameEnd - 1));
    }

    Gfx::Recording::Device& device = EffectFuzzDevice();
    ComPtr<Fx::IEffectPool> pool;
    Fx::CreateEffectPool(pool.ReleaseAndGetAddressOf());
    ComPtr<Fx::IEffect> effect;
    std::string errors;
    const Result created = Fx::CreateEffect(&device, main.data(), static_cast<uint32_t>(main.size()), nullptr, &include,
                                            0, pool.Get(), effect.ReleaseAndGetAddressOf(), &errors, "Fuzz.fx");
    if (include.open != 0) __builtin_trap();  // every opened include is closed
    if (Failed(created)) {
        if (errors.empty()) __builtin_trap();  // a failure always says why
        return 0;
    }
    // Use what was accepted: every technique's validation, and the first
    // technique's passes with every parameter set to its current value.
    Fx::EffectDesc desc{};
    effect->GetDesc(&desc);
    for (uint32_t t = 0; t < desc.Techniques && t < 16; ++t) effect->ValidateTechnique(effect->GetTechnique(t));
    for (uint32_t p = 0; p < desc.Parameters && p < 64; ++p) {
        const Fx::Handle h = effect->GetParameter(nullptr, p);
        uint8_t value[4096];
        Fx::ParameterDesc pd{};
        effect->GetParameterDesc(h, &pd);
        if (pd.Bytes <= sizeof value && Succeeded(effect->GetValue(h, value, pd.Bytes))) {
            effect->SetValue(h, value, pd.Bytes);
        }
        effect->IsParameterUsed(h, effect->GetTechnique(0));
    }
    uint32_t passes = 0;
    if (Succeeded(effect->Begin(&passes, Fx::FX_DONOTSAVESTATE))) {
        for (uint32_t i = 0; i < passes && i < 8; ++i) {
            effect->BeginPass(i);
            effect->CommitChanges();
            effect->EndPass();
        }
        effect->End();
    }
    return 0;
}
