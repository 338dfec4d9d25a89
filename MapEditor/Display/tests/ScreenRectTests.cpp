// The screen rectangle on the recording device: two triangles at the
// view's pixels over everything, the texture tinted by the colour (or the
// colour alone), and the states given back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "MapEditor/Display/ScreenRect.h"
#include "Platform/Common/Result.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

class ScreenRectDrawing : public Kit::Testing::KitDeviceTest {};

// Two accepted draws and one refused draw go to the recording device; each recorded draw is then
// compared with its row in cases, first its states and then its vertices.
TEST_F(ScreenRectDrawing, TheRectangleCoversItsPixelsOverEverythingTintingItsTexture) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    ASSERT_NE(device, nullptr);
    Kit::Raster* raster = Kit::Raster::Create(16, 16, 32, Kit::RASTER_TEXTURE);
    ASSERT_NE(raster, nullptr);
    Kit::Texture* texture = Kit::Texture::Create(raster);
    // Both states start at the opposite of what the rectangle draws with, so the checks at the end
    // can tell restored values from ones left behind.
    Kit::RenderStateSet(Kit::RS::ZTestEnable, 1);
    Kit::RenderStateSet(Kit::RS::VertexAlphaEnable, 0);
    ASSERT_TRUE(Platform::Succeeded(device->BeginScene()));
    // Draws are counted from here, so records already on the device do not shift the indices used
    // below.
    const uint64_t before = Device()->DrawCount();
    EXPECT_TRUE(Editor::DrawScreenRect(61, 61, 189, 189, {255, 255, 255, 255}, texture));
    EXPECT_TRUE(Editor::DrawScreenRect(10, 20, 30, 40, {255, 0, 0, 128}, nullptr));
    EXPECT_FALSE(Editor::DrawScreenRect(30, 20, 10, 40, {}, nullptr));  // no extent
    device->EndScene();
    // Two draws, not three: the rectangle with left 30 and right 10 has to return false and record
    // nothing.
    ASSERT_EQ(Device()->DrawCount(), before + 2);

    // Mirrors the 28-byte vertex expected in the record: four position floats, a packed colour and
    // two texture coordinates. The stride and size checks below have to pass before bytes are
    // copied into it.
    struct SVertex {
        float X, Y, Z, Rhw;
        uint32_t Color;
        float U, V;
    };
    struct SCase {
        float Left, Top, Right, Bottom;
        uint32_t Color;
        bool Textured;
    };
    // Colours are packed with alpha in the top byte, so {255, 0, 0, 128} is expected as
    // 0x80FF0000.
    const SCase cases[] = {{61, 61, 189, 189, 0xFFFFFFFF, true}, {10, 20, 30, 40, 0x80FF0000, false}};
    for (size_t n = 0; n < 2; ++n) {
        const Gfx::Recording::DrawRecord& draw = Device()->Draw(before + n);
        EXPECT_EQ(draw.primitiveType, Gfx::PT_TRIANGLESTRIP);
        EXPECT_EQ(draw.primitiveCount, 2u);
        EXPECT_EQ(draw.State().RenderState(Gfx::RS_ZENABLE), 0u);
        EXPECT_EQ(draw.State().RenderState(Gfx::RS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(static_cast<bool>(draw.State().Texture(0)), cases[n].Textured);
        EXPECT_EQ(draw.State().StageState(0, Gfx::TSS_COLOROP),
                  cases[n].Textured ? Gfx::TOP_MODULATE : Gfx::TOP_SELECTARG2);
        ASSERT_TRUE(draw.userVertices != nullptr);
        ASSERT_EQ(draw.userStride, sizeof(SVertex));
        ASSERT_EQ(draw.userVertices->size(), 4 * sizeof(SVertex));
        SVertex vertices[4];
        std::memcpy(vertices, draw.userVertices->data(), sizeof(vertices));
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const SVertex& vertex : vertices) {
            minX = std::min(minX, vertex.X), maxX = std::max(maxX, vertex.X);
            minY = std::min(minY, vertex.Y), maxY = std::max(maxY, vertex.Y);
            EXPECT_EQ(vertex.Color, cases[n].Color);
            // The texture once over the rectangle: (0, 0) at its top left.
            EXPECT_EQ(vertex.U, vertex.X > cases[n].Left ? 1.0f : 0.0f);
            // In the first case the top vertices lie at 60.5, which is not above 61, and give 0;
            // the bottom ones at 188.5 give 1.
            EXPECT_EQ(vertex.V, vertex.Y > cases[n].Top ? 1.0f : 0.0f);
        }
        // Direct3D 9 puts pixel centres at whole coordinates, so edges from 60.5 to 188.5 cover
        // exactly the pixels 61 to 188.
        EXPECT_FLOAT_EQ(minX, cases[n].Left - 0.5f);
        EXPECT_FLOAT_EQ(minY, cases[n].Top - 0.5f);
        EXPECT_FLOAT_EQ(maxX, cases[n].Right - 0.5f);
        EXPECT_FLOAT_EQ(maxY, cases[n].Bottom - 0.5f);
    }
    // Each variable starts at a value its check rejects, so a query that wrote nothing would fail
    // the test.
    uintptr_t zTest = 0, alpha = 1, bound = 1;
    Kit::RenderStateGet(Kit::RS::ZTestEnable, &zTest);
    Kit::RenderStateGet(Kit::RS::VertexAlphaEnable, &alpha);
    Kit::RenderStateGet(Kit::RS::TextureRaster, &bound);
    EXPECT_EQ(zTest, 1u);
    EXPECT_EQ(alpha, 0u);
    EXPECT_EQ(bound, 0u);
    Kit::Texture::Destroy(texture);
}

}  // namespace
