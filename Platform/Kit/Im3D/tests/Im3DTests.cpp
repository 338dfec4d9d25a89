// Immediate mode: transformed vertex arrays drawn from user memory with the
// kit's states.

#include <cstring>
#include <vector>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Im3D/Im3D.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;

// Gives each test a camera with its own frame and raster, and four vertices that can be told apart
// by x and by colour. TearDown runs in reverse: the camera goes before the frame and raster it was
// given, and the base fixture goes last.
class KitIm3D : public Platform::Kit::Testing::KitDeviceTest {
protected:
    void SetUp() override {
        KitDeviceTest::SetUp();
        raster = Raster::Create(64, 64, 32, RASTER_CAMERA);
        frame = Frame::Create();
        camera = Camera::Create();
        camera->SetFrame(frame)->SetRaster(raster);
        for (int i = 0; i < 4; ++i) {
            // The low colour byte carries the index, so vertex 3 has 0xFF00FF03 and can be
            // recognised in the recorded bytes.
            vertices[i] = Im3DVertex{{float(i), 0, 1}, {0, 0, 1}, 0xFF00FF00u + uint32_t(i), 0.5f, 0.25f};
        }
    }
    void TearDown() override {
        // The immediate-mode globals outlive the fixture, so the pointer to its vertices is
        // dropped before the array goes away.
        Im3D::End();
        Camera::Destroy(camera);
        Frame::Destroy(frame);
        Raster::Destroy(raster);
        KitDeviceTest::TearDown();
    }
    Raster* raster = nullptr;
    Frame* frame = nullptr;
    Camera* camera = nullptr;
    Im3DVertex vertices[4];
};

TEST_F(KitIm3D, IndexedPrimitivesDrawFromUserMemoryWithTheKitStates) {
    ASSERT_NE(camera->BeginUpdate(), nullptr);
    ASSERT_TRUE(RenderStateSet(RS::VertexAlphaEnable, 1));
    ASSERT_TRUE(RenderStateSet(RS::SrcBlend, BLEND_ONE));
    Matrix ltm = MatrixIdentityKit();
    ltm.pos = {5, 6, 7};
    ASSERT_EQ(Im3D::Transform(vertices, 4, &ltm, IM3D_ALLOPAQUE), vertices);
    // Six indices make two triangles that share the edge between vertices 1 and 2.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(Im3D::RenderIndexedPrimitive(PRIM_TRILIST, indices, 6));
    const Gfx::Recording::DrawRecord& draw = Device()->LastDraw();
    EXPECT_EQ(draw.kind, Gfx::Recording::DrawKind::IndexedPrimitiveUP);
    EXPECT_EQ(draw.primitiveType, Gfx::PT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.userStride, 36u);
    EXPECT_EQ(draw.State().Fvf(), IM3D_FVF);
    EXPECT_EQ(Gfx::FvfVertexSize(IM3D_FVF), 36u);
    EXPECT_EQ(draw.State().RenderState(Gfx::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(draw.State().RenderState(Gfx::RS_SRCBLEND), Gfx::BLEND_ONE);
    // Row 3 of the device matrix holds the translation, so column 1 is the y of 6 given above.
    EXPECT_FLOAT_EQ(draw.State().Transform(Gfx::TS_WORLD).m[3][1], 6);
    ASSERT_EQ(draw.userVertices->size(), 4u * 36u);
    Im3DVertex copied{};
    // Vertex 3 starts at byte 3 * 36 = 108 of the 144 recorded bytes.
    std::memcpy(&copied, draw.userVertices->data() + 3 * 36, 36);
    EXPECT_EQ(copied.argb, 0xFF00FF03u);
    EXPECT_EQ(copied.v, 0.25f);
    // A poly-line through all vertices, and single lines, without a matrix.
    ASSERT_NE(Im3D::Transform(vertices, 4, nullptr, 0), nullptr);
    ASSERT_TRUE(Im3D::RenderPrimitive(PRIM_POLYLINE));
    EXPECT_EQ(Device()->LastDraw().kind, Gfx::Recording::DrawKind::PrimitiveUP);
    EXPECT_EQ(Device()->LastDraw().primitiveType, Gfx::PT_LINESTRIP);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 3u);
    // The null matrix has replaced the earlier one with identity, so y is back to 0.
    EXPECT_FLOAT_EQ(Device()->LastDraw().State().Transform(Gfx::TS_WORLD).m[3][1], 0);
    ASSERT_TRUE(Im3D::RenderLine(0, 3));
    EXPECT_EQ(Device()->LastDraw().primitiveType, Gfx::PT_LINELIST);
    EXPECT_EQ(Device()->LastDraw().primitiveCount, 1u);
    // Indices beyond the vertices are refused before the device sees them.
    const uint16_t bad[3] = {0, 1, 4};
    // Index 4 equals the vertex count, the first value out of range.
    EXPECT_FALSE(Im3D::RenderIndexedPrimitive(PRIM_TRILIST, bad, 3));
    EXPECT_TRUE(Im3D::End());
    // After End the vertex count is 0, which maps to 0 primitives. The call still fails, because
    // the check for an active Transform comes before the early success for an empty draw.
    EXPECT_FALSE(Im3D::RenderPrimitive(PRIM_TRILIST));  // nothing transformed
    camera->EndUpdate();
}

}  // namespace
