// The twrw_models golden: the build's sample models loaded with LoadModel
// and drawn through the effect pipeline on the GL device (EGL, llvmpipe),
// with probes at each object.  Without an EGL display the test skips.
//
// Seen from the south (the camera looks north, z up): the blacksmith in a
// player colour of the test's table (left, low); two copies of the skinned
// chain, each bent by turning two of its node frames, one reduced to the
// palette (56 bones: drawn as the full skeleton poses it) and one to 24
// bones, where the protected node holds the reduction at 41 bones and the
// bones beyond it ride on it (middle); the UV-animated quad after 0.5 s,
// its stripes moved by half the texture (right, high); four constant-colour
// particle quads (left, high).

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Models/ModelLoader.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"

namespace {

namespace fs = std::filesystem;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Platform::ComPtr;

constexpr uint32_t kSize = 256;
constexpr float kDistance = 2000.0f;
constexpr float kWindow = 0.5f;  // half the view at distance 1: 2,000 units across

// The building's effect: its texture half mixed with its player colour.
constexpr const char* kPlayerTint =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "float4x4 WorldViewProjection : WorldViewProjection;\n"
    "float4 PlayerColor : PlayerColor = {1, 1, 1, 1};\n"
    "float TextureCoordinateMultiplyer : TextureCoordinateMultiplyer = 1;\n"
    "texture Diffuse0 : Diffuse0;\n"
    "sampler2D S { Texture = <Diffuse0>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;\n"
    "              AddressU = Wrap; AddressV = Wrap; }\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; layout(location = TW_LOC_TEXCOORD0) in vec2 t;\n"
    "  out vec2 uv; void main() { uv = t * TextureCoordinateMultiplyer; tw_Output(WorldViewProjection * vec4(p, 1.0)); } }}\n"
    "glsl_fragment PS {{ in vec2 uv;\n"
    "  void main() { tw_FragColor = tw_Fragment(vec4(mix(texture(S, uv).rgb, PlayerColor.rgb, 0.5), 1.0)); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = true; ZWriteEnable = true;\n"
    "                        CullMode = CW; } }\n";

Kit::Vec3 Apply(const Kit::Matrix& m, const Kit::Vec3& v) {
    return {m.right.x * v.x + m.up.x * v.y + m.at.x * v.z + m.pos.x,
            m.right.y * v.x + m.up.y * v.y + m.at.y * v.z + m.pos.y,
            m.right.z * v.x + m.up.z * v.y + m.at.z * v.z + m.pos.z};
}

// Where a world point lands in the picture (the camera at (0, -kDistance,
// 0) looking north, screen right along x).
void Project(const Kit::Vec3& p, uint32_t* x, uint32_t* y) {
    const float depth = p.y + kDistance;
    *x = static_cast<uint32_t>((p.x / depth / kWindow + 1.0f) * 0.5f * kSize);
    *y = static_cast<uint32_t>((1.0f - p.z / depth / kWindow) * 0.5f * kSize);
}

class ModelsOnGL : public ::testing::Test {
protected:
    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        TwRw::CEngine* engine = nullptr;
        TwRwTest::StartSampleGLEngine("graphics/models/xd_skinnedchain.dff", "PlayerTint.fx", kPlayerTint, kSize, &engine);
        if (engine == nullptr) return;
        m_Effects = static_cast<TwRw::IEffects*>(engine->m_Effects);
        ASSERT_NE(m_Effects, nullptr);
        // The engine's effect manager comes with the effect pipeline.
        ASSERT_NE(TwRw::GetEffectKitPipeline(m_Effects), nullptr);
        const fs::path shr = TwRwTest::SampleSharedFolder();
        m_Dictionary = TwRw::ReadUVAnimDictionary((shr / "graphics" / "models" / "xd_uvanimquad.uva").c_str());
        ASSERT_NE(m_Dictionary, nullptr);
        Kit::UVAnimDictionary::SetCurrent(m_Dictionary);
    }
    void TearDown() override {
        for (Kit::Clump* clump : m_Clumps) Kit::Clump::Destroy(clump);
        if (m_Camera != nullptr) Kit::Camera::Destroy(m_Camera);
        if (m_Raster != nullptr) Kit::Raster::Destroy(m_Raster);
        if (m_ZRaster != nullptr) Kit::Raster::Destroy(m_ZRaster);
        if (m_CameraFrame != nullptr) Kit::Frame::Destroy(m_CameraFrame);
        TwRw::SetPlayerColorTable(nullptr);
        TwRw::SetParticleEffect(nullptr);
        Kit::UVAnimDictionary::SetCurrent(nullptr);
        Kit::UVAnimDictionary::Destroy(m_Dictionary);
        TwRwTest::ResetEffectWorld();
    }

    // The model placed at `at` (scaled by `scale`), its atomics given their
    // effects.
    Kit::Clump* Load(const char* name, const Kit::Vec3& at, float scale = 1.0f) {
        Kit::Clump* clump = TwRw::LoadModel((std::string("Graphics\\Models\\") + name + ".dff").c_str(), false);
        EXPECT_NE(clump, nullptr) << name;
        if (clump == nullptr) return nullptr;
        m_Clumps.push_back(clump);
        clump->GetFrame()->Scale({scale, scale, scale}, Kit::Combine::Replace);
        clump->GetFrame()->Translate(at, Kit::Combine::PostConcat);
        TwRw::SAssignEffectArgs assign{m_Effects, {}};
        clump->ForAllAtomics(&TwRw::AssignAtomicEffectFromUserData, &assign);
        return clump;
    }
    // A copy of the chain bent at bones 30 and 50 and reduced to `limit`.
    Kit::Clump* Chain(const Kit::Vec3& at, int limit) {
        Kit::Clump* clump = Load("XD_SkinnedChain", at);
        std::vector<TwRw::SBoneRemap> remap;
        TwRw::ReduceSkinBones(clump, limit, limit, remap, "XD_SkinnedChain");
        Kit::HAnimHierarchy* h = clump->GetFrame()->GetHAnimHierarchy();
        h->Attach();
        h->Nodes()[30].frame->Rotate({0, 1, 0}, 90, Kit::Combine::PreConcat);
        h->Nodes()[50].frame->Rotate({0, 1, 0}, -90, Kit::Combine::PreConcat);
        h->UpdateMatrices();
        return clump;
    }
    void StartCamera() {
        m_CameraFrame = Kit::Frame::Create();
        Kit::Matrix* m = m_CameraFrame->GetMatrix();
        m->at = {0, 1, 0};
        m->up = {0, 0, 1};
        m->right = {-1, 0, 0};
        m->pos = {0, -kDistance, 0};
        m_CameraFrame->UpdateObjects();
        m_Raster = Kit::Raster::Create(kSize, kSize, 32, Kit::RASTER_CAMERA);
        m_ZRaster = Kit::Raster::Create(kSize, kSize, 24, Kit::RASTER_ZBUFFER);
        m_Camera = Kit::Camera::Create();
        m_Camera->SetFrame(m_CameraFrame)->SetRaster(m_Raster)->SetZRaster(m_ZRaster);
        m_Camera->SetNearClipPlane(200)->SetFarClipPlane(5000);
        m_Camera->SetViewWindow({kWindow, kWindow});
    }

    TwRw::IEffects* m_Effects = nullptr;
    Kit::UVAnimDictionary* m_Dictionary = nullptr;
    std::vector<Kit::Clump*> m_Clumps;
    Kit::Frame* m_CameraFrame = nullptr;
    Kit::Raster* m_Raster = nullptr;
    Kit::Raster* m_ZRaster = nullptr;
    Kit::Camera* m_Camera = nullptr;
};

TEST_F(ModelsOnGL, GeneratedModelsThroughTheEffectPipeline) {
    const float down[3] = {-0.3f, 0.6f, -0.75f};
    m_Effects->SetAmbientColors({0.6f, 0.6f, 0.6f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f});
    m_Effects->SetDirectionalLights({0.5f, 0.5f, 0.5f, 1.0f}, down, 1.0f, {0, 0, 0, 1}, down, 0.0f);

    // The blacksmith in player colour 3 (blue) of the table.
    std::vector<float> colours(128 * 4, 1.0f);
    colours[3 * 4 + 0] = 0.0f;
    colours[3 * 4 + 1] = 0.0f;
    TwRw::SetPlayerColorTable(colours.data());
    Kit::Clump* smith = Load("B_Blacksmith", {-600, 0, -700});
    ASSERT_NE(smith, nullptr);
    for (Kit::Atomic* atomic : smith->Atomics()) {
        TwRw::AssignAtomicEffect(m_Effects, atomic, m_Effects->GetProxyByName("PlayerTint"));
        uint8_t index = 3;
        TwRw::SetAtomPlayerColor(atomic, &index);
    }
    Kit::Clump* full = Chain({-250, 0, -900}, static_cast<int>(TwRw::kMaxPaletteBones));
    Kit::Clump* reduced = Chain({250, 0, -900}, 24);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(reduced, nullptr);
    Kit::HAnimHierarchy* reducedH = reduced->GetFrame()->GetHAnimHierarchy();
    EXPECT_EQ(reducedH->Flags() & TwRw::kHAnimHierarchyReduced, TwRw::kHAnimHierarchyReduced);
    // The protected node 501 (bone 40) stays: 41 bones are left.
    int kept = 0;
    for (int n = 0; n < reducedH->NumNodes(); ++n) kept += (reducedH->Nodes()[n].flags & TwRw::kHAnimNodeMerged) == 0;
    EXPECT_EQ(kept, 41);

    Kit::Clump* quad = Load("XD_UVAnimQuad", {650, 0, 250}, 3.0f);
    ASSERT_NE(quad, nullptr);
    Kit::Material* stripes = quad->Atomics()[0]->GetGeometry()->GetMaterial(0);
    Kit::UVAnimAddAnimTime(stripes, 0.5f);
    Kit::UVAnimApplyUpdate(stripes);

    Kit::Clump* sparks = Load("XD_Particles", {0, 0, 0});
    ASSERT_NE(sparks, nullptr);
    sparks->ForAllAtomics(&TwRw::UseParticleRenderer, nullptr);
    Kit::PTank* tank = sparks->Atomics()[0]->GetParticleData()->emitters[0]->GetTank();
    ASSERT_NE(tank, nullptr);
    Kit::Texture* spark = Kit::Texture::Read("XD_Spark", nullptr);
    ASSERT_NE(spark, nullptr);
    tank->SetTexture(spark);
    Kit::Texture::Destroy(spark);
    const Kit::Vec3 sparkAt[4] = {{-800, 0, 500}, {-650, 0, 500}, {-500, 0, 500}, {-350, 0, 500}};
    void* data = nullptr;
    ASSERT_TRUE(tank->Lock(Kit::PTANK_DATA_POSITION, &data, nullptr));
    std::memcpy(data, sparkAt, sizeof sparkAt);
    ASSERT_TRUE(tank->Lock(Kit::PTANK_DATA_SIZE, &data, nullptr));
    const float sizes[8] = {120, 120, 120, 120, 120, 120, 120, 120};
    std::memcpy(data, sizes, sizeof sizes);
    ASSERT_TRUE(tank->Lock(Kit::PTANK_DATA_COLOR, &data, nullptr));
    for (int i = 0; i < 4; ++i) {
        const uint8_t magenta[4] = {255, 0, 255, 255};
        std::memcpy(static_cast<uint8_t*>(data) + i * 4, magenta, 4);
    }
    ASSERT_TRUE(tank->Lock(Kit::PTANK_DATA_UV, &data, nullptr));
    for (int i = 0; i < 4; ++i) {
        const float uv[4] = {0, 0, 1, 1};
        std::memcpy(static_cast<uint8_t*>(data) + i * 16, uv, sizeof uv);
    }
    Kit::Matrix facing = Kit::MatrixIdentityKit();  // quads in the x-z plane, facing the camera
    facing.right = {1, 0, 0};
    facing.up = {0, 0, 1};
    tank->SetOrientation(facing);
    tank->SetActiveCount(4);

    StartCamera();
    const Kit::RGBA background{40, 48, 56, 255};
    m_Camera->Clear(&background, Kit::CAMERA_CLEAR_IMAGE | Kit::CAMERA_CLEAR_Z);
    ASSERT_NE(m_Camera->BeginUpdate(), nullptr);
    m_Effects->UpdateCameraMatrices();
    for (Kit::Clump* clump : {smith, full, reduced, quad}) clump->Render();
    TwRw::CEffect* particles = Tw::ResolveResourceProxy(m_Effects->GetProxyByName("SimpleParticle"));
    ASSERT_NE(particles, nullptr);
    Fx::IEffect* fx = particles->GetD3DXEffect();
    fx->SetMatrix(particles->m_Handles[TwRw::EffectHandle_WorldViewProjection], &m_Effects->GetViewProjection());
    fx->SetMatrix(particles->m_Handles[TwRw::EffectHandle_WorldView], &Kit::D3D9::GetViewMatrix());
    TwRw::SetParticleEffect(particles);
    ASSERT_TRUE(TwRw::BeginEffectScope(particles));
    EXPECT_TRUE(tank->Render());
    TwRw::EndEffectScope(particles);
    m_Camera->EndUpdate();

    Gfx::Image image;
    ComPtr<Gfx::ISurface> back;
    Kit::Engine::GetDevice()->GetBackBuffer(back.ReleaseAndGetAddressOf());
    ASSERT_EQ(Kit::Engine::GetDevice()->ReadPixels(back.Get(), &image), Platform::S_OK);

    const auto at = [&](const Kit::Vec3& p) {
        uint32_t x = 0, y = 0;
        Project(p, &x, &y);
        return image.At(std::min(x, kSize - 1), std::min(y, kSize - 1));
    };
    const auto show = [](Gfx::Rgba8 c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    const auto isBackground = [&](Gfx::Rgba8 c) {
        return std::abs(c.r - background.red) <= 3 && std::abs(c.g - background.green) <= 3 &&
               std::abs(c.b - background.blue) <= 3;
    };
    // Background between the objects.
    for (const Kit::Vec3& p : {Kit::Vec3{0, 0, 800}, Kit::Vec3{-900, 0, -950}, Kit::Vec3{900, 0, -900}})
        EXPECT_TRUE(isBackground(at(p))) << show(at(p));
    // The blacksmith's front wall, tinted by player colour 3.
    const Gfx::Rgba8 wall = at({-600, -160, -520});
    EXPECT_GT(wall.b, wall.r + 40) << show(wall);
    EXPECT_GT(wall.b, wall.g + 40) << show(wall);
    // The chains' tips: the full skeleton carries its tip by both bends;
    // the reduced one's tip rides on bone 40, past the first bend only.
    Kit::HAnimHierarchy* fullH = full->GetFrame()->GetHAnimHierarchy();
    const Kit::Vec3 fullTip = Apply(*fullH->Nodes()[59].frame->GetLTM(), {0, 0, 5});
    const Kit::Vec3 reducedTip = Apply(*reducedH->Nodes()[40].frame->GetLTM(), {0, 0, 195});
    const Kit::Vec3 unreducedTip = Apply(*reducedH->Nodes()[59].frame->GetLTM(), {0, 0, 5});
    EXPECT_FALSE(isBackground(at(fullTip))) << show(at(fullTip));
    EXPECT_FALSE(isBackground(at(reducedTip))) << show(at(reducedTip));
    EXPECT_TRUE(isBackground(at(unreducedTip))) << show(at(unreducedTip));
    // The stripes moved by half the texture: green at the quad's left,
    // yellow at its right (red and blue before the move).
    const Gfx::Rgba8 left = at({650 - 110, -1, 400}), right = at({650 + 110, -1, 400});
    EXPECT_GT(left.g, left.r + 30) << show(left);
    EXPECT_GT(left.g, left.b + 30) << show(left);
    EXPECT_GT(right.r, right.b + 60) << show(right);
    EXPECT_GT(right.g, right.b + 60) << show(right);
    // Four magenta sparks.
    for (const Kit::Vec3& p : sparkAt) {
        const Gfx::Rgba8 c = at(p);
        EXPECT_GT(c.r, c.g + 60) << show(c);
        EXPECT_GT(c.b, c.g + 60) << show(c);
    }
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "twrw_models", image);
}

}  // namespace
