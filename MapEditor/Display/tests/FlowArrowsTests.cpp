// The flow arrows: an arrow's lines from its position's world point over
// the water, and drawing a batch on the recording device (lines without
// depth test, the render states given back).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "MapEditor/Display/FlowArrows.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Common/Result.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Platform/Kit/Testing/KitTest.h"

namespace {

namespace Kit = Platform::Kit;

TEST(FlowArrowLines, TheShaftRunsAlongTheVectorAndTheHeadPointsBackFromTheTip) {
    const Editor::SFlowArrow arrows[] = {
        {0xFFFFFFFF, 2, 3, 100.0f, 0.0f},    // east, one square
        {0xFF00FF00, 10, 20, 0.0f, -400.0f},  // south, long: the head held at 60
        {0xFFFF0000, 0, 0, -30.0f, 40.0f},   // short and slanted
    };
    for (const Editor::SFlowArrow& arrow : arrows) {
        std::vector<Kit::Im3DVertex> lines;
        Editor::BuildFlowArrowLines(arrow, 250.0f, lines);
        ASSERT_EQ(lines.size(), 6u);
        const float startX = static_cast<float>(arrow.X) * 100.0f, startY = static_cast<float>(arrow.Y) * 100.0f;
        const float tipX = startX + arrow.VectorX, tipY = startY + arrow.VectorY;
        const float length = std::hypot(arrow.VectorX, arrow.VectorY);
        const float head = std::min(length * 0.25f, 60.0f);
        EXPECT_FLOAT_EQ(lines[0].pos.x, startX);
        EXPECT_FLOAT_EQ(lines[0].pos.y, startY);
        // Shaft and both strokes meet at the tip; each stroke ends the
        // head's length from it, on the start's side, one on either side of
        // the shaft.
        for (size_t tip : {1u, 2u, 4u}) {
            EXPECT_NEAR(lines[tip].pos.x, tipX, 1e-3f);
            EXPECT_NEAR(lines[tip].pos.y, tipY, 1e-3f);
        }
        float sides[2] = {};
        for (size_t k = 0; k < 2; ++k) {
            const float bx = lines[3 + 2 * k].pos.x - tipX, by = lines[3 + 2 * k].pos.y - tipY;
            EXPECT_NEAR(std::hypot(bx, by), head, 1e-2f);
            EXPECT_NEAR(-(bx * arrow.VectorX + by * arrow.VectorY) / length, head * std::cos(25.0f * 3.14159265f / 180.0f),
                        1e-2f);
            sides[k] = arrow.VectorX * by - arrow.VectorY * bx;
        }
        EXPECT_LT(sides[0] * sides[1], 0.0f);
        for (const Kit::Im3DVertex& vertex : lines) {
            EXPECT_FLOAT_EQ(vertex.pos.z, 250.0f + Editor::kFlowArrowLift);
            EXPECT_EQ(vertex.argb, arrow.Color);
        }
    }
    // A vector of no length, or none at all, draws nothing.
    std::vector<Kit::Im3DVertex> lines;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Editor::SFlowArrow& arrow : {Editor::SFlowArrow{0xFFFFFFFF, 5, 5, 0.0f, 0.0f},
                                            Editor::SFlowArrow{0xFFFFFFFF, 5, 5, nan, 1.0f}}) {
        Editor::BuildFlowArrowLines(arrow, 0.0f, lines);
    }
    EXPECT_TRUE(lines.empty());
}

class FlowArrowDrawing : public Kit::Testing::KitDeviceTest {};

TEST_F(FlowArrowDrawing, ABatchIsDrawnAsLinesOverEverythingAndTheStatesComeBack) {
    Platform::Gfx::IDevice* device = Kit::Engine::GetDevice();
    ASSERT_NE(device, nullptr);
    Kit::RenderStateSet(Kit::RS::ZTestEnable, 1);
    Kit::RenderStateSet(Kit::RS::VertexAlphaEnable, 0);
    ASSERT_TRUE(Platform::Succeeded(device->BeginScene()));
    std::vector<Editor::SFlowArrow> arrows;
    EXPECT_FALSE(Editor::DrawFlowArrows(arrows, nullptr));  // nothing to draw
    // More arrows than one draw holds, one of them of no length.
    for (int32_t i = 0; i < 12000; ++i) arrows.push_back({0xFFFFFFFF, i % 100, i / 100, 50.0f, 50.0f});
    arrows.push_back({0xFFFF0000, 1, 1, 0.0f, 0.0f});
    const uint64_t before = Device()->DrawCount();
    EXPECT_TRUE(Editor::DrawFlowArrows(arrows, nullptr));
    device->EndScene();
    ASSERT_EQ(Device()->DrawCount(), before + 2);
    uint32_t lines = 0;
    for (uint64_t n = before; n < before + 2; ++n) {
        const Platform::Gfx::Recording::DrawRecord& draw = Device()->Draw(n);
        EXPECT_EQ(draw.primitiveType, Platform::Gfx::PT_LINELIST);
        EXPECT_EQ(draw.State().RenderState(Platform::Gfx::RS_ZENABLE), 0u);
        lines += draw.primitiveCount;
    }
    EXPECT_EQ(lines, 12000u * 3u);
    uintptr_t zTest = 0, alpha = 1;
    Kit::RenderStateGet(Kit::RS::ZTestEnable, &zTest);
    Kit::RenderStateGet(Kit::RS::VertexAlphaEnable, &alpha);
    EXPECT_EQ(zTest, 1u);
    EXPECT_EQ(alpha, 0u);
}

}  // namespace
