// The terrain_bake golden: region (0, 0) of a 65 x 65 test map baked by
// BakeColor with the data's "LandscapeTerrainBakingColor" into a 256 x 256
// render target on the GL device (EGL, llvmpipe), 8 pixels a square.  Types
// A (red) and B (green) blend through their own atlases (hard quadrant
// edges), S (blue) and the default type (black) through the test's
// "Transitions01" (a rounded corner: the cover of the masked corners above
// one half).  Probes check the base cells, the split of an A, A, B, B cell
// and the rounded tile in a standard-transition cell; a second picture
// draws the region whole with a plain effect and finds the clear colour in
// a hole.  Without an EGL display the tests skip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Landscape/LandscapeResources.h"
#include "EDisplay/Services/Landscape/TerrainRegion.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Testing/GoldenTest.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Effects/tests/GLEngineTestSupport.h"

namespace {

namespace fs = std::filesystem;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using Platform::ComPtr;

constexpr uint32_t kTbSize = 256;
constexpr uint32_t kTbClear = 0xFFFF00FFu;  // magenta

// A texel's colour at (u, v) in 0..1 (v down the picture).
using TbPaint = std::function<Gfx::Rgba8(float u, float v)>;
std::map<std::string, TbPaint> g_TbPaints;

// Every level of a 32-bit texture painted by the name's paint.
Kit::Texture* TbReader(const char* name, const char*) {
    const auto it = g_TbPaints.find(name);
    if (it == g_TbPaints.end()) return nullptr;
    const uint32_t side = std::string(name).find("Trans") != std::string::npos ? 128 : 8;
    Kit::Raster* raster = Kit::Raster::Create(side, side, 32, Kit::RASTER_TEXTURE | Kit::RASTER_MIPMAP | Kit::RFMT_8888);
    if (raster == nullptr) return nullptr;
    for (int level = 0; level < raster->GetNumLevels(); ++level) {
        const uint32_t s = std::max(1u, side >> level);
        uint8_t* bits = raster->Lock(level, Kit::RASTER_LOCK_WRITE);
        if (bits == nullptr) break;
        for (uint32_t y = 0; y < s; ++y) {
            for (uint32_t x = 0; x < s; ++x) {
                const Gfx::Rgba8 c = it->second((float(x) + 0.5f) / float(s), (float(y) + 0.5f) / float(s));
                uint8_t* p = bits + y * raster->GetStride() + x * 4;
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
            }
        }
        raster->Unlock();
    }
    return Kit::Texture::Create(raster);
}

// An atlas: tile (mask & 3, mask >> 2), the cell's low y at the tile's
// bottom; `covered` decides per point of the cell.
TbPaint TbAtlas(std::function<bool(uint32_t mask, float fx, float fy)> covered) {
    return [covered](float u, float v) {
        const uint32_t column = std::min(3u, uint32_t(u * 4)), row = std::min(3u, uint32_t(v * 4));
        const float fx = u * 4 - float(column), fy = 1.0f - (v * 4 - float(row));
        return covered(column | (row << 2), fx, fy) ? Gfx::Rgba8{128, 128, 128, 255} : Gfx::Rgba8{128, 128, 128, 0};
    };
}

bool TbQuadrant(uint32_t mask, float fx, float fy) {
    const uint32_t corner = fx < 0.5f ? (fy < 0.5f ? 8 : 1) : (fy < 0.5f ? 4 : 2);
    return (mask & corner) != 0;
}

bool TbRounded(uint32_t mask, float fx, float fy) {
    const float c8 = (mask & 8) ? 1.0f : 0.0f, c4 = (mask & 4) ? 1.0f : 0.0f;
    const float c1 = (mask & 1) ? 1.0f : 0.0f, c2 = (mask & 2) ? 1.0f : 0.0f;
    const float low = c8 + (c4 - c8) * fx, high = c1 + (c2 - c1) * fx;
    return low + (high - low) * fy > 0.5f;
}

TbPaint TbSolid(Gfx::Rgba8 c) {
    return [c](float, float) { return c; };
}

// Draws the layer mesh from above: region fractions to the picture as the
// bake maps them, grey by the normal's tilt.
const char* const kTbPlain =
    "// tw-effect 1\n#include \"Common.fxh\"\n"
    "float4 g_Region : register(c16);\n"
    "glsl_vertex VS {{ layout(location = TW_LOC_POSITION) in vec3 p; layout(location = TW_LOC_NORMAL) in vec3 n;\n"
    "  out float shade;\n"
    "  void main() { shade = n.z; tw_Output(vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.5, 1.0)); } }}\n"
    "glsl_fragment PS {{ in float shade; void main() { tw_FragColor = tw_Fragment(vec4(0.2, shade * 0.8, 0.3, 1.0)); } }}\n"
    "technique T { pass P0 { VertexShader = VS; PixelShader = PS; ZEnable = false; ZWriteEnable = false;\n"
    "  CullMode = None; AlphaBlendEnable = false; AlphaTestEnable = false; } }\n";

class TerrainBakeOnGL : public TwRwTest::CEffectsTest {
protected:
    void SetUp() override {
        CEffectsTest::SetUp();
        Tw::GetFileSystemMgr()->UnmountAll();
        TwRw::CEngine* engine = nullptr;
        TwRwTest::StartSampleGLEngine("graphics/effects/landscapeterrainbakingcolor.fx", "TerrainPlain.fx", kTbPlain, kTbSize, &engine);
        if (engine == nullptr) return;
        ASSERT_NE(engine->m_Effects, nullptr);
        m_Engine = static_cast<TwRw::IEffects*>(engine->m_Effects);

        g_TbPaints = {
            {"Black_Base", TbSolid({0, 0, 0, 255})},     {"A_Base", TbSolid({255, 0, 0, 255})},
            {"B_Base", TbSolid({0, 255, 0, 255})},       {"S_Base", TbSolid({0, 0, 255, 255})},
            {"A_Trans", TbAtlas(&TbQuadrant)},           {"B_Trans", TbAtlas(&TbQuadrant)},
            {"Transitions01", TbAtlas(&TbRounded)},      {"BumpNone", TbSolid({128, 128, 255, 255})},
        };
        m_Props.SetIDManagers(&m_Types, &m_TextureNames);
        m_Props.GetTerrainTypes().resize(5);
        const char* names[] = {"BlackInternalUseOnly", "A", "B", "S"};
        const char* bases[] = {"Black_Base", "A_Base", "B_Base", "S_Base"};
        const char* transitions[] = {"Transitions01", "A_Trans", "B_Trans", "Transitions01"};
        for (int i = 0; i < 4; ++i) {
            m_Types.RegisterID(names[i]);
            ED::CTerrainTypeProps& type = m_Props.GetTerrainTypes()[i + 1];
            type.Priority = i;
            type.BaseTexture = m_TextureNames.RegisterID(bases[i]);
            const uint32_t existing = m_TextureNames.GetIDByName(transitions[i]);
            type.TransitionsTexture = existing != 0 ? existing : m_TextureNames.RegisterID(transitions[i]);
        }
        // Nodes: A everywhere, B from row 6 on, an S block at (1..2, 2..3),
        // S at (5, 1) beside the default type at (6, 1).
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 17; ++x) m_LowRes.SetTerrainType({x, y}, y >= 6 ? 3 : 2);
        for (int32_t y = 2; y <= 3; ++y)
            for (int32_t x = 1; x <= 2; ++x) m_LowRes.SetTerrainType({x, y}, 4);
        m_LowRes.SetTerrainType({5, 1}, 4);
        m_LowRes.SetTerrainType({6, 1}, 1);
        for (int32_t y = -1; y <= 65; ++y)
            for (int32_t x = -1; x <= 65; ++x) m_HiRes.SetHeight(x, y, static_cast<uint16_t>(100 + 5 * x));
        m_HiRes.SetFlags(10, 10, 1);  // the square (10, 10) is a hole

        ED::SLandscapeResourcesParams params;
        params.Device = Kit::Engine::GetDevice();
        params.Terrain = &m_Props;
        params.Reader = &TbReader;
        params.TextureNames = &m_TextureNames;
        params.Effects = m_Engine;
        m_Resources = std::make_unique<ED::CLandscapeResources>(params);
        m_Region = std::make_unique<ED::CTerrainRegion>(0, 0, m_Resources.get(), &m_HiRes, &m_LowRes);
        Gfx::IDevice* device = Kit::Engine::GetDevice();
        m_Target = Kit::Raster::Create(kTbSize, kTbSize, 32, Kit::RASTER_CAMERATEXTURE);
        ASSERT_NE(m_Target, nullptr);
        ASSERT_EQ(device->GetRenderTarget(0, m_BackBuffer.ReleaseAndGetAddressOf()), Platform::S_OK);
    }
    void TearDown() override {
        m_Region.reset();
        m_Resources.reset();
        if (m_Target != nullptr) Kit::Raster::Destroy(m_Target);
        m_BackBuffer.Reset();
        g_TbPaints.clear();
        CEffectsTest::TearDown();
    }

    // Draws into the target (cleared to magenta) and reads it back.
    Gfx::Image DrawIntoTarget(const std::function<void()>& draw) {
        Gfx::IDevice* device = Kit::Engine::GetDevice();
        ComPtr<Gfx::ISurface> surface = m_Target->GetSurface();
        device->SetRenderTarget(0, surface.Get());
        device->Clear(0, nullptr, Gfx::CLEAR_TARGET, kTbClear, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        Gfx::Image image;
        EXPECT_EQ(device->ReadPixels(surface.Get(), &image), Platform::S_OK);
        device->SetRenderTarget(0, m_BackBuffer.Get());
        return image;
    }

    TwRw::IEffects* m_Engine = nullptr;
    Tw::CIDManager m_Types;
    Tw::CIDManager m_TextureNames;
    ED::CTerrainProps m_Props;
    EGL::CTerrainHiRes m_HiRes{65, 65};
    EGL::CTerrainLowRes m_LowRes{17, 17};
    std::unique_ptr<ED::CLandscapeResources> m_Resources;
    std::unique_ptr<ED::CTerrainRegion> m_Region;
    Kit::Raster* m_Target = nullptr;
    ComPtr<Gfx::ISurface> m_BackBuffer;
};

std::string TbShow(Gfx::Rgba8 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The pixel at a point of cell (cx, cy) (fx, fy in 0..1, y up the map: down
// the picture, as the bake maps it).
Gfx::Rgba8 TbAt(const Gfx::Image& image, uint32_t cx, uint32_t cy, float fx, float fy) {
    return image.At(uint32_t((float(cx) + fx) * 32.0f), uint32_t((float(cy) + fy) * 32.0f));
}

bool TbNear(Gfx::Rgba8 c, int r, int g, int b) {
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

TEST_F(TerrainBakeOnGL, TheColourBakeOfARegion) {
    ASSERT_TRUE(m_Region->PrepareLayers());
    TwRw::CEffect* effect = m_Resources->GetEffect(ED::LandscapeEffectTerrainBakingColor);
    ASSERT_NE(effect, nullptr) << m_Engine->m_LastErrors;
    ASSERT_TRUE(effect->IsDrawable());
    const Gfx::Image image = DrawIntoTarget([&] {
        ASSERT_TRUE(effect->Begin());
        m_Region->BakeColor(effect);
        effect->End();
    });
    ASSERT_EQ(image.width, kTbSize);
    const struct {
        uint32_t cx, cy;
        float fx, fy;
        int r, g, b;
        const char* what;
    } probes[] = {
        {0, 0, 0.5f, 0.5f, 255, 0, 0, "base cell of A"},
        {3, 7, 0.5f, 0.5f, 0, 255, 0, "base cell of B"},
        {1, 2, 0.5f, 0.5f, 0, 0, 255, "base cell of S"},
        {3, 5, 0.5f, 0.25f, 255, 0, 0, "A, A, B, B: A below"},
        {3, 5, 0.5f, 0.75f, 0, 255, 0, "A, A, B, B: B above (mask 1 | 2)"},
        {5, 0, 0.1f, 0.9f, 0, 0, 255, "standard cell: S in its rounded corner"},
        {5, 0, 0.4f, 0.6f, 0, 0, 0, "standard cell: the default type outside the rounded corner"},
        {5, 0, 0.5f, 0.2f, 255, 0, 0, "standard cell: A's own transition below"},
        {0, 2, 0.8f, 0.8f, 0, 0, 255, "S the base beside A (A's quadrant away)"},
        {0, 2, 0.2f, 0.2f, 255, 0, 0, "A blended over S"},
    };
    for (const auto& p : probes) {
        const Gfx::Rgba8 c = TbAt(image, p.cx, p.cy, p.fx, p.fy);
        EXPECT_TRUE(TbNear(c, p.r, p.g, p.b)) << p.what << ": " << TbShow(c);
    }
    Gfx::Testing::ExpectGolden(TW_GOLDEN_DIR, TW_BINARY_DIR, "terrain_bake", image);
}

TEST_F(TerrainBakeOnGL, TheWholeRegionLeavesHolesOpen) {
    TwRw::CEffect* plain = Tw::ResolveResourceProxy(m_Engine->GetProxyByName("TerrainPlain"));
    ASSERT_NE(plain, nullptr) << m_Engine->m_LastErrors;
    const Gfx::Image image = DrawIntoTarget([&] {
        ASSERT_TRUE(plain->BeginFirstPass());
        m_Region->RenderWhole();
        plain->End();
    });
    // Square (10, 10): pixels 80..87 both ways.
    const Gfx::Rgba8 hole = image.At(84, 84);
    EXPECT_TRUE(TbNear(hole, 255, 0, 255)) << TbShow(hole);
    const Gfx::Rgba8 ground = image.At(92, 84);
    EXPECT_TRUE(TbNear(ground, 51, 204, 77)) << TbShow(ground);
    EXPECT_TRUE(TbNear(image.At(4, 250), 51, 204, 77)) << TbShow(image.At(4, 250));
}

}  // namespace
