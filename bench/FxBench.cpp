// The effect system's hot paths, each against a same-run baseline; the
// counter "ratio" is (measured time) / (baseline time):
// - BM_EffectDrawCycle: 10,000 draw cycles of an effect on the recording
//   device (BeginPass, 4 vector and 4 matrix sets that change, CommitChanges,
//   EndPass) against 10,000 x 8 direct SetVertexShaderConstantF calls;
// - BM_CreateEffect: compiling a 200-line effect with two includes against
//   reading its three files' bytes from disk.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "PairedRounds.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Fx/Effect.h"

namespace {

using namespace Platform;
using namespace Platform::Gfx;
using Clock = std::chrono::steady_clock;

// Measures two costs of the effect system, setting parameters through a pass and compiling from
// source, with a baseline timed right after each measured part. The effect sources are generated
// as text, and both benchmarks use a recording device whose trace is switched off. For compiling,
// the includes come from memory, while copies of the same files in a temporary folder serve the
// reading baseline. Both benchmarks add up the two times over all iterations and report the
// quotient of the sums, and only the measured part is given to the library as iteration time.
double FxBenchSeconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Serves includes from memory, so that compiling touches no disk through it while the baseline
// does.
class FxBenchInclude final : public Fx::IInclude {
public:
    // The transparent std::less<> lets Open search with a string_view without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> files;
    // Lends a pointer into the map's own string, so the map must stay unchanged while the compiler
    // reads it. The name has to match a key exactly; an unknown one returns E_FAIL with the
    // outputs untouched.
    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        const auto it = files.find(std::string_view(name));
        if (it == files.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = static_cast<uint32_t>(it->second.size());
        return S_OK;
    }
    // Nothing to free, since Open only lent the text.
    Result Close(const void*) override { return S_OK; }
};

// Three files of about 200 lines together: parameters, samplers, programs and
// techniques as the display's effects have them.
std::map<std::string, std::string> FxBenchFiles() {
    // The lines come to 52 here, 22 in the fog file and 123 in the main one, 197 in all.
    std::string lighting = "shared float4x4 View : VIEW;\nshared float4x4 Projection : PROJECTION;\n";
    for (int i = 0; i < 24; ++i) lighting += "shared float4 Light" + std::to_string(i) + " : LIGHT_" + std::to_string(i) + ";\n";
    lighting += "glsl_common {{\n";
    for (int i = 0; i < 24; ++i) lighting += "  vec4 Lit" + std::to_string(i) + "(vec4 c) { return c * Light" + std::to_string(i) + "; }\n";
    lighting += "}}\n";
    std::string fog = "shared float FogStart : FogStart;\nshared float FogEnd : FogEnd;\n";
    for (int i = 0; i < 20; ++i) fog += "float4 FogTerm" + std::to_string(i) + " = {0, 0, 0, 1};\n";
    // The quoted names must equal the keys returned at the end, because the include handler looks
    // them up as written.
    std::string main = "// tw-effect 1\n#include \"Lighting.fxh\"\n#include \"Fog.fxh\"\n";
    main += "float4x4 World : WORLD;\nfloat4 Bones[56] : BONES;\ntexture Diffuse0 : DIFFUSE0;\n";
    for (int i = 0; i < 30; ++i) main += "float4 Value" + std::to_string(i) + " <string UIName = \"Value\";> = {1, 0, 0, 1};\n";
    main += "sampler2D DiffuseSampler { Texture = <Diffuse0>; MinFilter = Linear; MagFilter = Linear; AddressU = Wrap; }\n";
    main += "glsl_vertex VS {{\n  layout(location = TW_LOC_POSITION) in vec3 p;\n  out vec2 uv;\n  void main() {\n";
    for (int i = 0; i < 20; ++i) main += "    uv += Value" + std::to_string(i) + ".xy;\n";
    main += "    tw_Output(Projection * View * World * vec4(p, 1.0));\n  }\n}}\n";
    main += "glsl_fragment PS {{\n  in vec2 uv;\n  void main() {\n    vec4 c = texture(DiffuseSampler, uv);\n";
    // Uses Lit0 to Lit19 and FogTerm0 to FogTerm19. The lighting file defines 24 helpers, so this
    // loop can grow to 24 before it names a missing one; the remainder keeps the fog index below
    // 20.
    for (int i = 0; i < 20; ++i) main += "    c = Lit" + std::to_string(i) + "(c) + FogTerm" + std::to_string(i % 20) + ";\n";
    main += "    tw_FragColor = tw_Fragment(c);\n  }\n}}\n";
    // Eight techniques of two passes each, all on the same two programs; they differ in name and
    // in the option annotation, "+Q0" to "+Q7".
    for (int t = 0; t < 8; ++t) {
        main += "technique T" + std::to_string(t) + " <string option = \"+Q" + std::to_string(t) + "\";> requires(ps >= 2.0) {\n";
        main += "  pass P0 { VertexShader = VS; PixelShader = PS; CullMode = CCW; ZWriteEnable = true; SrcBlend = SrcAlpha; }\n";
        main += "  pass P1 { VertexShader = VS; PixelShader = PS; AlphaBlendEnable = true; DestBlend = InvSrcAlpha; }\n}\n";
    }
    // The keys serve both as include names and as file names on disk.
    return {{"Main.fx", main}, {"Lighting.fxh", lighting}, {"Fog.fxh", fog}};
}

void BM_EffectDrawCycle(benchmark::State& state) {
    const ComPtr<Recording::Device> device = Recording::Device::Create();
    // Set on the one device that both sides call, so neither time includes tracing.
    device->GetTrace().SetMode(Trace::Mode::Off);
    const std::string text =
        "// tw-effect 1\n"
        "float4x4 World; float4x4 WorldView; float4x4 WorldViewProjection; float4x4 TextureTransform0;\n"
        "float4 PlayerColor; float4 Luminance; float4 BoundingSphere : register(c8); float4 EyePosition;\n"
        "glsl_vertex VS {{ in vec3 p; void main() { tw_Output(WorldViewProjection * World * WorldView * "
        "TextureTransform0 * vec4(p, 1.0) + BoundingSphere + EyePosition); } }}\n"
        "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(PlayerColor * Luminance); } }}\n"
        "technique T { pass P0 { VertexShader = VS; PixelShader = PS; CullMode = CCW; } }\n";
    ComPtr<Fx::IEffect> effect;
    // The text has no #include and no shared parameters, so it gets neither an include handler nor
    // a pool.
    Fx::CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, nullptr,
                     effect.ReleaseAndGetAddressOf());
    const char* vectors[] = {"PlayerColor", "Luminance", "BoundingSphere", "EyePosition"};
    const char* matrices[] = {"World", "WorldView", "WorldViewProjection", "TextureTransform0"};
    // Handles are looked up once here, which keeps the search by name out of the timed loop.
    Fx::Handle vh[4], mh[4];
    for (int i = 0; i < 4; ++i) {
        vh[i] = effect->GetParameterByName(nullptr, vectors[i]);
        mh[i] = effect->GetParameterByName(nullptr, matrices[i]);
    }
    // Begun once for all iterations and ended after them, so the timed part holds only the work of
    // the passes.
    effect->Begin(nullptr, Fx::FX_DONOTSAVESTATE);
    constexpr int kCycles = 10000;
    double cycles = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kCycles; ++i) {
            // Changes with every cycle, so no set repeats the value before it and an effect that
            // skips unchanged values would gain nothing.
            const float f = static_cast<float>(i);
            const Vec4 v{f, f, f, 1};
            Matrix m{};
            m.m[3][0] = f;
            effect->BeginPass(0);
            for (int k = 0; k < 4; ++k) {
                effect->SetVector(vh[k], &v);
                effect->SetMatrix(mh[k], &m);
            }
            // The sets come after BeginPass, so they need this call to reach the device within the
            // pass.
            effect->CommitChanges();
            effect->EndPass();
        }
        // Read before the baseline starts, so the direct calls are not counted in it.
        const double seconds = FxBenchSeconds(start);
        const auto directStart = Clock::now();
        for (int i = 0; i < kCycles; ++i) {
            const float f = static_cast<float>(i);
            // One array serves both kinds of call: its first four floats match the vector above,
            // and element 12 is the matrix's m[3][0].
            const float v[16] = {f, f, f, 1, 0, 0, 0, 0, 0, 0, 0, 0, f, 0, 0, 0};
            // Even k sends one register and odd k four, so a cycle sends 4 * 1 + 4 * 4 = 20
            // registers. The starts are 0, 4 and so on up to 28, and the last call ends at
            // register 31.
            for (uint32_t k = 0; k < 8; ++k) device->SetVertexShaderConstantF(k * 4, v, k % 2 == 0 ? 1 : 4);
        }
        baseline += FxBenchSeconds(directStart);
        cycles += seconds;
        state.SetIterationTime(seconds);
    }
    effect->End();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCycles));
    state.counters["ratio"] = baseline > 0 ? cycles / baseline : 0;
    TwBench::NameAnchors(state, "ratio: direct SetVertexShaderConstantF calls");
}
BENCHMARK(BM_EffectDrawCycle)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CreateEffect(benchmark::State& state) {
    const ComPtr<Recording::Device> device = Recording::Device::Create();
    device->GetTrace().SetMode(Trace::Mode::Off);
    const auto files = FxBenchFiles();
    // The name is fixed and the whole folder is removed at the end, so nothing else should be kept
    // in it.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tw-fxbench";
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
        // Binary mode keeps the bytes on disk equal to the text that is compiled.
        if (FILE* f = std::fopen((folder / name).c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
    }
    FxBenchInclude include;
    // Copied by range because the two map types differ in their comparator and cannot be assigned
    // to each other.
    include.files.insert(files.begin(), files.end());
    const std::string& main = files.at("Main.fx");
    double create = 0, baseline = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A new pool each time, so no shared parameter is left over from the previous compile;
        // making it is part of the measured time. Effect and pool are released at the end of the
        // iteration, the effect first, outside both timed spans.
        ComPtr<Fx::IEffectPool> pool;
        Fx::CreateEffectPool(pool.ReleaseAndGetAddressOf());
        ComPtr<Fx::IEffect> effect;
        Fx::CreateEffect(device.Get(), main.data(), static_cast<uint32_t>(main.size()), nullptr, &include, 0x8000,
                         pool.Get(), effect.ReleaseAndGetAddressOf());
        benchmark::DoNotOptimize(effect.Get());
        const double seconds = FxBenchSeconds(start);
        const auto readStart = Clock::now();
        for (const auto& entry : files) {
            // Starts empty for each file, so the baseline also pays for growing the string.
            std::string bytes;
            if (FILE* f = std::fopen((folder / entry.first).c_str(), "rb")) {
                char buffer[65536];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
                std::fclose(f);
            }
            benchmark::DoNotOptimize(bytes.data());
        }
        baseline += FxBenchSeconds(readStart);
        create += seconds;
        state.SetIterationTime(seconds);
    }
    // Runs after the last iteration, since every baseline pass reads these files again.
    std::filesystem::remove_all(folder);
    state.counters["ratio"] = baseline > 0 ? create / baseline : 0;
    TwBench::NameAnchors(state, "ratio: reading the effect's three files");
}
BENCHMARK(BM_CreateEffect)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
