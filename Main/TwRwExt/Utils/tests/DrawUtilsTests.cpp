// Cameras, mesh reordering, the screen quad and the device probes on the
// recording device.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "Platform/Common/FailPoints.h"
#include "Platform/Gfx/Mesh/VertexCache.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Utils/DrawUtils.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

using DrawUtils = Kit::Testing::KitDeviceTest;

// Covers the life of a depth-buffer camera: creation with its frame and square raster, the
// field-of-view reading, destruction, and a creation that fails.
TEST_F(DrawUtils, CamerasWithFrameAndDepthBuffer) {
    Kit::Camera* camera = TwRw::CreateCameraWithDepthBuffer(64);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetFrame(), nullptr);
    ASSERT_NE(camera->GetZRaster(), nullptr);
    EXPECT_EQ(camera->GetZRaster()->GetWidth(), 64);
    EXPECT_EQ(camera->GetZRaster()->GetHeight(), 64);
    // The expected angle is the arctangent of the window's first component: atan(1), about 0.785
    // radians or 45 degrees. The 0.75 has no part in it.
    camera->SetViewWindow({1.0f, 0.75f});
    EXPECT_FLOAT_EQ(TwRw::GetCameraHalfFieldOfView(camera), std::atan(1.0f));
    EXPECT_EQ(TwRw::GetCameraHalfFieldOfView(nullptr), 0.0f);
    TwRw::DestroyCameraWithDepthBuffer(camera);
    // Both destroy functions must accept null, so callers can pass on a failed creation unchecked.
    TwRw::DestroyCameraWithDepthBuffer(nullptr);
    TwRw::DestroyCameraWithFrame(nullptr);

    // A refused raster leaves nothing behind (the leak checker watches the
    // camera and its frame).
    Platform::FailPoints::Arm("kit.raster.create", 1);
    EXPECT_EQ(TwRw::CreateCameraWithDepthBuffer(512), nullptr);
}

// Travels through OptimizeTriangleList as the untyped weld context; SamePosition casts it back, so
// the two must stay paired.
struct SMesh {
    std::vector<std::array<float, 3>> positions;
};
// Compares the floats exactly, without tolerance, and trusts both indices to lie within the
// position list.
bool SamePosition(void* context, uint32_t a, uint32_t b) {
    const auto* mesh = static_cast<SMesh*>(context);
    return mesh->positions[a] == mesh->positions[b];
}

// The triangles as sorted sets of original vertices (rotation-free).
std::multiset<std::array<uint32_t, 3>> TriangleSet(const std::vector<std::array<uint32_t, 3>>& triangles) {
    std::multiset<std::array<uint32_t, 3>> set;
    // Taken by value because the rotation changes it. Moving the smallest index to the front turns
    // (2, 1, 3) into (1, 3, 2), which keeps the winding: a flipped triangle would still compare as
    // different. The multiset also notices a triangle that was lost or doubled.
    for (auto t : triangles) {
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        set.insert(t);
    }
    return set;
}

TEST_F(DrawUtils, OptimizeTriangleListWeldsAndKeepsEveryTriangle) {
    // Two quads sharing an edge, written with duplicated vertices: 8
    // vertices, 6 positions; vertex 7 is never used.
    SMesh mesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}}};
    // Index 8 has a position of its own and no triangle refers to it, so it counts after welding
    // but gets no place in the vertex order.
    mesh.positions.push_back({9, 9, 9});
    const uint32_t vertexCount = 9;
    // The second pair of triangles uses 4 and 6, the copies of 1 and 3, so the quads share an edge
    // only once welding has worked.
    std::vector<Kit::Triangle> triangles = {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}, {{4, 5, 6}, 1}, {{6, 5, 7}, 1}};
    std::vector<uint16_t> indices(triangles.size() * 3);
    std::vector<uint32_t> remap(vertexCount);
    const uint32_t welded = TwRw::OptimizeTriangleList(&mesh, &SamePosition, triangles.data(),
                                                       static_cast<uint32_t>(triangles.size()), vertexCount,
                                                       indices.data(), remap.data());
    EXPECT_EQ(welded, 7u) << "4 and 6 take 1 and 3; 8 stays apart";
    // Welded vertices 4 and 6 are gone from the vertex order; so is the
    // unused 8.
    const uint32_t used = static_cast<uint32_t>(std::count_if(remap.begin(), remap.end(),
                                                              [](uint32_t r) { return r != Gfx::UNUSED32; }));
    // Nine vertices less two welded leave seven, and less the unreferenced one leave six.
    EXPECT_EQ(used, 6u);
    // The number of used entries serves as the start of the unused tail, so this also proves that
    // the remap has no gaps.
    for (uint32_t v = used; v < vertexCount; ++v) EXPECT_EQ(remap[v], Gfx::UNUSED32);
    // Mapped back through the remap, the triangles are the welded input.
    std::vector<std::array<uint32_t, 3>> out, expected;
    for (size_t t = 0; t < triangles.size(); ++t)
        out.push_back({remap[indices[t * 3]], remap[indices[t * 3 + 1]], remap[indices[t * 3 + 2]]});
    // Entry v is the vertex that v welds to: 4 gives 1, 6 gives 3, and the others stay themselves.
    const uint32_t weldOf[] = {0, 1, 2, 3, 1, 5, 3, 7, 8};
    for (const auto& t : triangles) expected.push_back({weldOf[t.v[0]], weldOf[t.v[1]], weldOf[t.v[2]]});
    // Face order and starting corner are free to change, so only the normalized sets are compared.
    EXPECT_EQ(TriangleSet(out), TriangleSet(expected));

    // Without a weld test the count is the vertex count.
    EXPECT_EQ(TwRw::OptimizeTriangleList(nullptr, nullptr, triangles.data(), 4, vertexCount, indices.data(),
                                         remap.data()),
              vertexCount);
}

TEST_F(DrawUtils, ScreenQuadVertices) {
    // Direct3D 9 expects draws between BeginScene and EndScene.
    ASSERT_EQ(Device()->BeginScene(), Platform::S_OK);
    ASSERT_TRUE(TwRw::DrawScreenQuad(-1, -1, 1, 0.5f, 0.25f));
    Device()->EndScene();
    const auto& draw = Device()->LastDraw();
    EXPECT_EQ(draw.primitiveType, Gfx::PT_TRIANGLELIST);
    EXPECT_EQ(draw.primitiveCount, 2u);
    // 0x102 is D3DFVF_XYZ (0x002) with D3DFVF_TEX1 (0x100): three position floats and two texture
    // floats, which make the stride of 20 bytes.
    EXPECT_EQ(draw.State().Fvf(), 0x102u);
    const auto& stream = draw.State().Stream(0);
    EXPECT_EQ(stream.stride, 20u);
    auto* buffer = static_cast<Gfx::IVertexBuffer*>(const_cast<void*>(stream.buffer.object));
    const std::span<const uint8_t> bytes = Device()->Contents(buffer);
    // The quad may start anywhere in the dynamic buffer, so its six vertices are located from
    // startVertex.
    ASSERT_GE(bytes.size(), (draw.startVertex + 6) * 20u);
    float v[30];
    std::memcpy(v, bytes.data() + draw.startVertex * 20, sizeof(v));
    // Each group of five is x, y, z, u, v. The triangles repeat the corners (-1, 0.5) and (1, -1)
    // of their shared diagonal, and the second texture coordinate grows from y0 to y1.
    const float expected[30] = {-1, -1,   0.25f, 0, 0, -1, 0.5f, 0.25f, 0, 1, 1, -1,   0.25f, 1, 0,
                                -1, 0.5f, 0.25f, 0, 1, 1,  -1,   0.25f, 1, 0, 1, 0.5f, 0.25f, 1, 1};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(v[i], expected[i]) << i;
}

TEST_F(DrawUtils, DeviceProbes) {
    EXPECT_FALSE(TwRw::CanCreateResourceQuery()) << "the default profile has no resource-manager queries";
    // Only a lower bound, as the exact count depends on the device.
    EXPECT_GE(TwRw::GetTextureStageCount(), 4u);
}

}  // namespace
