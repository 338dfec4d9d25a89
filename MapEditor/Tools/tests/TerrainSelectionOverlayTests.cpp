// The terrain selection's overlay: over the sample map, a drag shows the
// selected squares as a grid of lines on the ground, grey where the ground
// is free and in the blocking colours where the pathfinding grid blocks;
// in a kit scene it draws as lines, blended and without writing depth,
// only while a camera draws, and leaves the render states as they were.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/TerrainSelectionOverlay.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "Pathfinding/System/System.h"
#include "Platform/Common/Trace.h"
#include "Platform/Kit/D3D9/RenderState.h"
#include "Tools/Testing/ToolSceneTest.h"
#include "TwLib/Events/InputEvents.h"

namespace {

constexpr Editor::SRGBA kSelectionGrey{0xC0, 0xC0, 0xC0, 0x80};

class TerrainSelectionOverlayOnMap : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        m_SavedPick = SurfacePick;
        m_Selection.SetOverlay(&m_Overlay);
        m_Selection.SetEnabled(1);
    }
    void TearDown() override {
        SurfacePick = m_SavedPick;
        CUndoMapTest::TearDown();
    }
    void Send(uint32_t id, int32_t x, int32_t y) {
        SurfacePick.HiResX = x;
        SurfacePick.HiResY = y;
        SurfacePick.Hit = true;
        m_Selection.HandleInput(Tw::CMouseEvent(id, Tw::kMouseButtonLeft, 1, 0, 0, 0));
    }

    CSupport_TerrainSelection m_Selection;
    CTerrainSelectionOverlay m_Overlay;
    SMousePick m_SavedPick;
};

TEST_F(TerrainSelectionOverlayOnMap, ADragShowsTheSelectedSquaresOnTheGroundInTheirBlockingColours) {
    const EGL::CLandscape* landscape = EditedMapLandscape();
    ASSERT_NE(landscape, nullptr);
    const auto& blocking = landscape->GetPathfindingSystem().GetGrid();
    // A square blocked by something the overlay colours (an entity or the
    // ground), with free ground within the cells around it.
    const SGridSize grid = GetHiResGridSize();
    int32_t bx = -1, by = -1;
    for (int32_t y = 8; y < grid.Y - 8 && bx < 0; ++y) {
        for (int32_t x = 8; x < grid.X - 8 && bx < 0; ++x) {
            if (blocking.IsInside(x, y) && (blocking.GetCell(x, y) & 0x100) != 0) bx = x, by = y;
        }
    }
    ASSERT_GE(bx, 0) << "the map blocks nothing";

    Send(Tw::EventMouseButtonDown, bx - 5, by - 5);
    Send(Tw::EventMouseMove, bx + 5, by + 6);
    ASSERT_TRUE(m_Selection.RenderOverlay());
    const STerrainSelectionRect rect = m_Selection.GetRect();
    const int32_t columns = rect.MaxX - rect.MinX + 1, rows = rect.MaxY - rect.MinY + 1;
    ASSERT_EQ(m_Overlay.GetBuiltVertices().size(), static_cast<size_t>(columns * rows));
    // Every square's four edges.
    EXPECT_EQ(m_Overlay.GetBuiltIndices().size(), static_cast<size_t>(8 * (columns - 1) * (rows - 1)));
    std::set<uint32_t> colours;
    int free = 0;
    for (const Editor::SRWVertex& vertex : m_Overlay.GetBuiltVertices()) {
        const auto x = static_cast<int32_t>(vertex.X / 100.0f), y = static_cast<int32_t>(vertex.Y / 100.0f);
        ASSERT_TRUE(x >= rect.MinX && x <= rect.MaxX && y >= rect.MinY && y <= rect.MaxY) << x << "," << y;
        // On the ground, a little above it.
        EXPECT_EQ(vertex.Z, static_cast<float>(landscape->GetHiResHeightAtCell(EGL::CGridPosition(x, y))) + 6.0f);
        const uint32_t flags = blocking.IsInside(x, y) ? blocking.GetCell(x, y) : 0;
        if ((flags & (0x100 | 0x400 | 0x20000 | 0x80000 | 0x200)) == 0) {
            EXPECT_EQ(vertex.Color, kSelectionGrey) << x << "," << y;
            ++free;
        } else if ((flags & 0x100) != 0) {
            EXPECT_EQ(vertex.Color, (Editor::SRGBA{0, 0, 255, 255})) << x << "," << y;
        }
        colours.insert(uint32_t{vertex.Color.R} | uint32_t{vertex.Color.G} << 8 | uint32_t{vertex.Color.B} << 16 |
                       uint32_t{vertex.Color.A} << 24);
    }
    EXPECT_GT(free, 0);
    EXPECT_GE(colours.size(), 2u);

    // After the release nothing is drawn; a new drag draws its own rectangle.
    Send(Tw::EventMouseButtonUp, bx + 5, by + 6);
    const size_t before = m_Overlay.GetBuiltVertices().size();
    Send(Tw::EventMouseButtonDown, 0, 0);
    Send(Tw::EventMouseMove, 5, 1);
    m_Selection.RenderOverlay();
    EXPECT_EQ(m_Overlay.GetBuiltVertices().size(), 9u * 5u);  // snapped out to (0, 0)-(8, 4)
    EXPECT_NE(m_Overlay.GetBuiltVertices().size(), before);
    // A one-line rectangle has no squares to show.
    m_Selection.SetOverlayOption(false);
    Send(Tw::EventMouseMove, 0, 7);
    m_Selection.RenderOverlay();
    EXPECT_TRUE(m_Overlay.GetBuiltIndices().empty());
}

// A flat ground of 64 x 64 squares, blocking nothing.
class CFlatGround final : public Editor::IRWLandscapeSource {
public:
    int32_t GetWidth() const override { return 64; }
    int32_t GetHeight() const override { return 64; }
    float GetTerrainHeight(int32_t, int32_t) const override { return 20.0f; }
    bool GetBlocking(int32_t, int32_t, uint32_t&) const override { return false; }
    bool GetSquareColor(int32_t, int32_t, Editor::SRGBA&) const override { return false; }
    uint32_t GetSquareColorStamp() const override { return 0; }
};

class TerrainSelectionOverlayScene : public ToolsTest::CToolSceneTest {};

TEST_F(TerrainSelectionOverlayScene, ItDrawsBlendedLinesWithoutDepthWritesWhileACameraDraws) {
    namespace Kit = Platform::Kit;
    CFlatGround ground;
    {
        CTerrainSelectionOverlay overlay(&ground);
        const STerrainSelectionRect rect{16, 0, 24, 8};
        // Without a current camera nothing is drawn.
        DeviceTrace().Clear();
        overlay.Draw(rect, CSupport_TerrainSelection::kOverlayColour);
        EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);

        ASSERT_NE(Camera->BeginUpdate(), nullptr);
        Kit::RenderStateSet(Kit::RS::ZWriteEnable, 1);
        Kit::RenderStateSet(Kit::RS::VertexAlphaEnable, 0);
        DeviceTrace().Clear();
        overlay.Draw(rect, CSupport_TerrainSelection::kOverlayColour);
        EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 1u) << DeviceTrace().Dump();
        EXPECT_EQ(overlay.GetIndexCount(), 8u * 8u * 8u);
        EXPECT_EQ(overlay.GetBuiltVertices().front().Color, kSelectionGrey);
        EXPECT_EQ(overlay.GetBuiltVertices().front().Z, 26.0f);
        uintptr_t zWrite = 0, alpha = 0;
        Kit::RenderStateGet(Kit::RS::ZWriteEnable, &zWrite);
        Kit::RenderStateGet(Kit::RS::VertexAlphaEnable, &alpha);
        EXPECT_EQ(zWrite, 1u);
        EXPECT_EQ(alpha, 0u);
        EXPECT_TRUE(Platform::ExpectSubsequence(DeviceTrace(), {"SetRenderState(ZWRITEENABLE,0)", "Draw*",
                                                                "SetRenderState(ZWRITEENABLE,1)"}))
            << DeviceTrace().Dump();
        // A rectangle outside the ground draws nothing.
        DeviceTrace().Clear();
        overlay.Draw(STerrainSelectionRect{60, 60, 70, 70}, CSupport_TerrainSelection::kOverlayColour);
        EXPECT_EQ(Platform::Count(DeviceTrace(), "Draw*"), 0u);
        Camera->EndUpdate();
        overlay.Release(true);
    }
}

}  // namespace
