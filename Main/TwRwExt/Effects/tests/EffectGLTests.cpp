// The effect manager on the GL device (EGL, llvmpipe): the twrw_effects
// golden drawn through effects of an in-memory folder, and every effect of
// the build's data created under both effect sets.  Without an EGL display
// the tests skip.

#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Gfx/VertexFormat.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"

namespace {

using namespace TwRwTest;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Platform::ComPtr;

// Width and height of the square back buffer. The golden test samples at kSize / 4, kSize / 2 and
// kSize * 3 / 4, so 32, 64 and 96 here; the stored golden image has to match this size.
constexpr uint32_t kSize = 128;

// Passes the position through with w = 1, so the quad corners given to DrawQuad are already
// clip-space coordinates and no matrix has to be set.
const std::string kVertex =
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; void main() { tw_Output(vec4(p, 1.0)); } }}\n";

class EffectsOnGL : public CEffectsTest {
protected:
    // Starts the engine headless on GL; false (the test skips) without EGL.
    bool StartOnGL(const char* profileName) {
        const Platform::Profile base = *Gfx::MakeProfile(profileName);
        Platform::Profile profile;
        // The context is tried before any engine exists, so a machine without a display ends in a
        // skip carrying the reason from LastCreateError.
        if (!Gfx::GL::ContextProfile(&base, &profile)) {
            m_SkipReason = Gfx::GL::LastCreateError();
            return false;
        }
        Kit::Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
        TwRw::CEngineOptions options;
        options.Display.Width = kSize;
        options.Display.Height = kSize;
        // With gamma off the expected bytes are simply the colour times 255, for example 0.25 *
        // 255 = 63.75, read back as 64.
        options.Display.GammaEnabled = 0;
        TwRw::CEngine* engine = TwRw::CreateEngine(&options);
        if (engine == nullptr || engine->m_Effects == nullptr) return false;
        m_Engine = static_cast<TwRw::IEffects*>(engine->m_Effects);
        return true;
    }
    static Gfx::IDevice* Device() { return Kit::Engine::GetDevice(); }

    // A clip-space quad.
    void DrawQuad(float x0, float y0, float x1, float y1) {
        // Two triangles of three position floats per vertex, which is why the draw call takes 2
        // primitives and a stride of 12 bytes. The effects drawn here set CullMode to None, so the
        // winding does not matter.
        const float v[] = {x0, y0, 0.5f, x1, y0, 0.5f, x0, y1, 0.5f, x1, y0, 0.5f, x1, y1, 0.5f, x0, y1, 0.5f};
        const Gfx::VertexElement elements[] = {{0, 0, Gfx::DECLTYPE_FLOAT3, 0, Gfx::DECLUSAGE_POSITION, 0},
                                               Gfx::DeclEnd()};
        ComPtr<Gfx::IVertexDeclaration> declaration;
        ASSERT_EQ(Device()->CreateVertexDeclaration(elements, declaration.ReleaseAndGetAddressOf()), Platform::S_OK);
        Device()->SetVertexDeclaration(declaration.Get());
        EXPECT_EQ(Device()->DrawPrimitiveUP(Gfx::PT_TRIANGLELIST, 2, v, 12), Platform::S_OK);
    }
    // Draws one quad inside the effect's first pass; End must follow every successful
    // BeginFirstPass. A failed ASSERT leaves only this helper, so the calling test goes on with
    // its next quad.
    void Draw(TwRw::CEffect* effect, float x0, float y0, float x1, float y1) {
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->BeginFirstPass());
        DrawQuad(x0, y0, x1, y1);
        effect->End();
    }

    // Borrowed from the engine that StartOnGL creates; the tests do not release it through this
    // pointer.
    TwRw::IEffects* m_Engine = nullptr;
    std::string m_SkipReason;
};

// Each quadrant gets one quad: Tint under both values of its option, then one colour taken from
// the ambient light and one from the first directional light. The two light colours are set on the
// manager only, so they can reach the pixels only through the parameters the effects share.
TEST_F(EffectsOnGL, TheGoldenThroughTheManagerOptionsAndSharedParameters) {
    // The annotations exclude each other: "+Tint" asks for the option to be on and "-Tint" for it
    // to be off, so exactly one technique qualifies at a time, and red or green shows which one
    // was chosen.
    AddBoth("Tint.fx", "// tw-effect 1\nbool EffectProperty_DoNotSaveStates = true;\n" + kVertex +
                           "glsl_fragment Red {{ void main() { tw_FragColor = tw_Fragment(vec4(1.0, 0.0, 0.0, 1.0)); } "
                           "}}\nglsl_fragment Green {{ void main() { tw_FragColor = tw_Fragment(vec4(0.0, 1.0, 0.0, "
                           "1.0)); } }}\n"
                           "technique On <string option = \"+Tint\";> { pass P0 { VertexShader = VS; PixelShader = "
                           "Red; ZEnable = false; CullMode = None; } }\n"
                           "technique Off <string option = \"-Tint\";> { pass P0 { VertexShader = VS; PixelShader = "
                           "Green; ZEnable = false; CullMode = None; } }\n");
    AddBoth("Sky.fx", "// tw-effect 1\n#include \"Common.fxh\"\n" + kVertex +
                          "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(g_SkyColor); } }}\n"
                          "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = false; CullMode = "
                          "None; } }\n");
    AddBoth("Light.fx", "// tw-effect 1\n#include \"Common.fxh\"\n" + kVertex +
                            "glsl_fragment PS {{ void main() { tw_FragColor = tw_Fragment(LightDirectDiffuse0); } }}\n"
                            "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = false; CullMode "
                            "= None; } }\n");
    if (!StartOnGL("golden")) GTEST_SKIP() << "no EGL display: " << m_SkipReason;
    TwRw::IEffects* effects = m_Engine;
    effects->GetOptions()->SetOption("Tint", 1);
    effects->CheckEffectOptions();
    const float down[3] = {0, 0, -1};
    effects->SetAmbientColors({0.3f, 0.5f, 0.7f, 1.0f}, {0, 0, 0, 1});
    effects->SetDirectionalLights({0.25f, 0.5f, 1.0f, 1.0f}, down, 1.0f, {0, 0, 0, 1}, down, 0.0f);

    Device()->Clear(0, nullptr, Gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    Device()->BeginScene();
    TwRw::CEffect* tint = Tw::ResolveResourceProxy(effects->GetProxyByName("Tint"));
    Draw(tint, -0.9f, 0.1f, -0.1f, 0.9f);
    // The effect is already loaded, so changing the option alone does not switch its technique.
    // CheckEffectOptions makes it choose again, and the same pointer then draws green instead of
    // red.
    effects->GetOptions()->SetOption("Tint", 0);
    effects->CheckEffectOptions();
    Draw(tint, 0.1f, 0.1f, 0.9f, 0.9f);
    Draw(Tw::ResolveResourceProxy(effects->GetProxyByName("Sky")), -0.9f, -0.9f, -0.1f, -0.1f);
    Draw(Tw::ResolveResourceProxy(effects->GetProxyByName("Light")), 0.1f, -0.9f, 0.9f, -0.1f);
    Device()->EndScene();

    ComPtr<Gfx::ISurface> back;
    Device()->GetBackBuffer(back.ReleaseAndGetAddressOf());
    Gfx::Image image;
    ASSERT_EQ(Device()->ReadPixels(back.Get(), &image), Platform::S_OK);
    // One step of tolerance covers rounding: 0.5 * 255 is 127.5, which may be stored as 127 or
    // 128.
    const auto near = [](Gfx::Rgba8 c, int r, int g, int b) {
        return std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1;
    };
    const auto show = [](Gfx::Rgba8 c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    // Centres of the quadrants, with image rows counted from the top. The upper left quad spans
    // -0.9 to -0.1 in x and 0.1 to 0.9 in y, so about pixels 6 to 58 both ways, and (32, 32) lies
    // well inside it.
    const uint32_t a = kSize / 4, b = kSize * 3 / 4;
    EXPECT_TRUE(near(image.At(a, a), 255, 0, 0)) << show(image.At(a, a));
    EXPECT_TRUE(near(image.At(b, a), 0, 255, 0)) << show(image.At(b, a));
    EXPECT_TRUE(near(image.At(a, b), 77, 128, 179)) << show(image.At(a, b));
    EXPECT_TRUE(near(image.At(b, b), 64, 128, 255)) << show(image.At(b, b));
    // The quads leave a gap from -0.1 to 0.1, about pixels 58 to 70, so the centre must still show
    // the black of the clear.
    EXPECT_TRUE(near(image.At(kSize / 2, kSize / 2), 0, 0, 0)) << show(image.At(kSize / 2, kSize / 2));
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "twrw_effects", image);
}

TEST_F(EffectsOnGL, EveryEffectOfTheDataIsCreatedUnderBothEffectSets) {
    const char* root = std::getenv("TW_DATA_ROOT");
    if (root == nullptr) GTEST_SKIP() << "TW_DATA_ROOT is not set";
    const std::filesystem::path shr = std::filesystem::path(root) / "base" / "shr";
    // An unset variable skips the test, but a variable pointing at a folder without effects is a
    // failure.
    ASSERT_TRUE(std::filesystem::exists(shr / "graphics" / "effects")) << shr;
    // Earlier mounts are dropped first, so that effect files can only come from the data directory
    // mounted next.
    Tw::GetFileSystemMgr()->UnmountAll();
    ASSERT_TRUE(Tw::GetFileSystemMgr()->MountDirectory(shr.c_str(), false, {}));
    const TwRw::CStaticEffectID* ids[] = {&TwRw::g_EffectID_Default,      &TwRw::g_EffectID_SimpleObject,
                                          &TwRw::g_EffectID_SimpleObjectUVAnim, &TwRw::g_EffectID_SkinnedObject,
                                          &TwRw::g_EffectID_Fallback,     &TwRw::g_EffectID_SimpleParticle,
                                          &TwRw::g_EffectID_SimpleParticleAdditive};
    for (const char* profile : {"default", "ps14"}) {
        SCOPED_TRACE(profile);
        // The engine of the previous round has to go before StartOnGL creates one for the other
        // profile.
        if (TwRw::GetEngine() != nullptr) TwRw::GetEngine()->Release();
        if (!StartOnGL(profile)) GTEST_SKIP() << "no EGL display: " << m_SkipReason;
        // The "ps14" profile is the one that leads to the PS13 effect set, so the folder and the
        // compile flags below both follow from it.
        const bool ps13 = std::string(profile) == "ps14";
        EXPECT_STREQ(m_Engine->m_EffectFolder.c_str(), ps13 ? TwRw::kEffectFolderPS13 : TwRw::kEffectFolder);
        for (const TwRw::CStaticEffectID* id : ids) {
            TwRw::CEffect* effect = m_Engine->ResolveEffect(id->GetID());
            ASSERT_NE(effect, nullptr) << id->GetName() << ": " << m_Engine->m_LastErrors;
            // A created effect may still have no technique that passed validation; being drawable
            // shows that one was chosen on this device.
            EXPECT_TRUE(effect->IsDrawable()) << id->GetName();
            EXPECT_EQ(Platform::Gfx::Fx::Effect::From(effect->GetD3DXEffect())->CreateFlags(),
                      ps13 ? TwRw::kEffectCompileFlagsPS13 : TwRw::kEffectCompileFlags);
        }
    }
}

}  // namespace
