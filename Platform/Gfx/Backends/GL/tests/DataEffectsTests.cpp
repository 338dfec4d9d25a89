// Every effect file of the build's sample data (TW_DATA_ROOT), compiled by
// the driver as the engine compiles it (one pool per folder, "Default"
// first, includes from the effect's own folder) on a GL device with the
// "default" and the "ps14" capability profiles: no GLSL error in any
// technique, a technique that validates in each, and every pass of it drawn
// once without a GL error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "Platform/Gfx/Backends/GL/tests/GLTestSupport.h"
#include "Platform/Gfx/Fx/Effect.h"

namespace Platform::Gfx::GL {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

// With TW_DATA_ROOT unset the path becomes relative to the working directory, which the test's
// first assertion reports with a hint about the variable.
fs::path DeEffectFolder(bool ps13) {
    const char* root = std::getenv("TW_DATA_ROOT");
    const fs::path folder = fs::path(root != nullptr ? root : "") / "base/shr/graphics/effects";
    return ps13 ? folder / "ps13" : folder;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector, not an error.
std::vector<char> DeRead(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Includes from the effect's folder, names in any case.
class DeFolderInclude final : public Fx::IInclude {
public:
    explicit DeFolderInclude(fs::path folder) : m_Folder(std::move(folder)) {}
    // The text lives in m_Open until Close gets the same pointer back. Moving the unique_ptr into
    // the map does not move the vector it owns, so the address stored in *data stays valid.
    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        std::string file(name);
        // The asked-for name is lowered, not matched loosely, so on a case-sensitive file system
        // the files themselves must have lower-case names.
        std::transform(file.begin(), file.end(), file.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        // A name with a slash is refused, so an include cannot reach a subfolder. The outputs stay
        // untouched on failure.
        if (file.find('/') != std::string::npos || !fs::is_regular_file(m_Folder / file)) return E_FAIL;
        auto text = std::make_unique<std::vector<char>>(DeRead(m_Folder / file));
        *data = text->data();
        *bytes = static_cast<uint32_t>(text->size());
        m_Open[*data] = std::move(text);
        return S_OK;
    }
    // Frees the text that Open handed out. A pointer that is not open, or is closed a second time,
    // gives E_INVALIDARG.
    Result Close(const void* data) override { return m_Open.erase(data) == 1 ? S_OK : E_INVALIDARG; }

private:
    fs::path m_Folder;
    std::map<const void*, std::unique_ptr<std::vector<char>>> m_Open;
};

TEST(GLDataEffects, EveryEffectOfTheDataCompilesOnTheDriverUnderDefaultAndPs14) {
    ASSERT_TRUE(fs::is_directory(DeEffectFolder(false))) << DeEffectFolder(false) << " (is TW_DATA_ROOT set?)";
    int compiled = 0;
    // Two profiles times two folders make four rounds, each with a device, pool and include
    // handler of its own, so no shared parameter carries over between rounds.
    for (const char* profileName : {"default", "ps14"}) {
        for (const bool ps13 : {false, true}) {
            SCOPED_TRACE(std::string(profileName) + (ps13 ? ", ps13 folder" : ", main folder"));
            const std::optional<Platform::Profile> profile = MakeProfile(profileName);
            DeviceParams params;
            params.kind = BackendKind::GL;
            params.present.BackBufferWidth = params.present.BackBufferHeight = 32;
            // The profile is declared before the device, so it is destroyed after it.
            params.profile = &*profile;
            ComPtr<IDevice> device;
            ASSERT_EQ(CreateDevice(params, device.ReleaseAndGetAddressOf()), S_OK) << LastCreateError();
            ComPtr<Fx::IEffectPool> pool;
            Fx::CreateEffectPool(pool.ReleaseAndGetAddressOf());
            DeFolderInclude include(DeEffectFolder(ps13));
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(DeEffectFolder(ps13))) {
                // Takes only names ending in exactly ".fx"; include files with another extension
                // are reached through DeFolderInclude.
                if (entry.is_regular_file() && entry.path().extension() == ".fx") names.push_back(entry.path().filename().string());
            }
            // Directory order is unspecified, so the sort makes the run repeatable. When exactly
            // one name is "default.fx" it goes first: for a = "a.fx" and b = "default.fx" the
            // lambda returns false. Otherwise the order is alphabetical.
            std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return (a == "default.fx") != (b == "default.fx") ? a == "default.fx" : a < b;
            });
            ASSERT_GE(names.size(), 7u);
            // A layout with what the data's programs read.
            const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
                                              {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
                                              {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
                                              {0, 28, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
                                              {0, 36, DECLTYPE_FLOAT4, 0, DECLUSAGE_BLENDWEIGHT, 0},
                                              {0, 52, DECLTYPE_UBYTE4, 0, DECLUSAGE_BLENDINDICES, 0},
                                              DeclEnd()};
            ComPtr<IVertexDeclaration> declaration;
            ASSERT_EQ(device->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), S_OK);
            // Three vertices of 56 bytes, the end of the last element (52 + 4). All are zero, as
            // the draw is checked for its result and not for pixels.
            std::vector<uint8_t> vertices(3 * 56, 0);
            device->BeginScene();
            for (const std::string& name : names) {
                SCOPED_TRACE(name);
                const std::vector<char> text = DeRead(DeEffectFolder(ps13) / name);
                ComPtr<Fx::IEffect> effect;
                std::string errors;
                // An assertion here leaves the whole test, so the first effect that cannot be
                // created ends the run for the remaining files, folders and profiles.
                ASSERT_EQ(Fx::CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), nullptr,
                                           &include, 0x8000, pool.Get(), effect.ReleaseAndGetAddressOf(), &errors, name),
                          S_OK)
                    << errors;
                Fx::EffectDesc desc{};
                effect->GetDesc(&desc);
                for (uint32_t t = 0; t < desc.Techniques; ++t) {
                    // A technique may fail its requirements on this profile;
                    // its GLSL must compile all the same wherever it is tried.
                    effect->ValidateTechnique(effect->GetTechnique(t));
                    EXPECT_EQ(Fx::Effect::From(effect.Get())->CompileErrors(), "") << "technique " << t;
                }
                Fx::Handle technique = nullptr;
                // A null start searches from the first technique. The handle is checked apart from
                // the result, so a success without a technique still fails with a message of its
                // own.
                ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), S_OK);
                ASSERT_NE(technique, nullptr) << "no technique validates";
                ASSERT_EQ(effect->SetTechnique(technique), S_OK);
                uint32_t passes = 0;
                // Nothing is saved or restored around the passes, so the states they set stay on
                // the device for the next effect of the round.
                ASSERT_EQ(effect->Begin(&passes, Fx::FX_DONOTSAVESTATE), S_OK);
                for (uint32_t p = 0; p < passes; ++p) {
                    ASSERT_EQ(effect->BeginPass(p), S_OK);
                    device->SetVertexDeclaration(declaration.Get());
                    EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLELIST, 1, vertices.data(), 56), S_OK);
                    effect->EndPass();
                }
                effect->End();
                // Reached only once all passes of the effect have been drawn.
                ++compiled;
            }
            device->EndScene();
        }
    }
    // Four rounds of at least 7 effects each give 28.
    EXPECT_GE(compiled, 28);
}

}  // namespace
}  // namespace Platform::Gfx::GL
