// The terrain selection over the sample map: drags of the left mouse
// button span rectangles of hi-res positions, snapped to low-res cells or
// not, held in the landscape; the overlay draws them while they are dragged.

#include <gtest/gtest.h>

#include <vector>

#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainSelection.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "TwLib/Events/InputEvents.h"

namespace {

// Stands in for the drawn overlay and keeps what it is handed, so that the tests can check the
// selection's rectangle without a display. The fixture hooks it to a selection and feeds that with
// mouse events, whose place goes through the global SurfacePick. A selection starts disabled, so a
// test has to call SetEnabled(1) before a drag can begin. The drags then run from down through
// move to up, with the rectangle, its validity and the recorded draws read in between.
class CRecordingOverlay final : public ITerrainSelectionOverlay {
public:
    void Draw(const STerrainSelectionRect& rect, uint32_t colour) override {
        Drawn.push_back(rect);
        Colour = colour;
    }
    std::vector<STerrainSelectionRect> Drawn;
    uint32_t Colour = 0;
};

class TerrainSelection : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        m_SavedPick = SurfacePick;
        m_Selection.SetOverlay(&m_Overlay);
        // Counts reported edits of the map, which a selection must not cause.
        SetMapModifiedMarker([this] { ++m_Modified; });
    }
    void TearDown() override {
        SetMapModifiedMarker(nullptr);
        SurfacePick = m_SavedPick;
        CUndoMapTest::TearDown();
    }
    // Writes the hi-res position alone; the low-res fields of the pick keep their old values.
    bool Send(uint32_t id, int32_t x, int32_t y, int32_t buttons = Tw::kMouseButtonLeft) {
        SurfacePick.HiResX = x;
        SurfacePick.HiResY = y;
        SurfacePick.Hit = true;
        return m_Selection.HandleInput(Tw::CMouseEvent(id, buttons, 1, 0, 0, 0));
    }
    // The down is taken by the selection, while the move and the up return false and so remain
    // open to others, even though both update the rectangle.
    STerrainSelectionRect Drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        EXPECT_TRUE(Send(Tw::EventMouseButtonDown, x1, y1));
        EXPECT_FALSE(Send(Tw::EventMouseMove, x2, y2));
        EXPECT_FALSE(Send(Tw::EventMouseButtonUp, x2, y2));
        return m_Selection.GetRect();
    }

    CSupport_TerrainSelection m_Selection;
    CRecordingOverlay m_Overlay;
    SMousePick m_SavedPick;
    int m_Modified = 0;
};

TEST_F(TerrainSelection, OnlyAnEnabledSelectionTakesTheLeftButton) {
    EXPECT_FALSE(Send(Tw::EventMouseButtonDown, 10, 10));
    EXPECT_FALSE(m_Selection.IsDragging());
    EXPECT_FALSE(m_Selection.RenderOverlay());
    // Enabling is not a matter of being nonzero: 2 leaves the left button alone just as 0 does.
    m_Selection.SetEnabled(2);
    EXPECT_FALSE(Send(Tw::EventMouseButtonDown, 10, 10));
    m_Selection.SetEnabled(1);
    EXPECT_FALSE(Send(Tw::EventMouseButtonDown, 10, 10, Tw::kMouseButtonRight));
    // A move with the button held starts nothing without a down before it.
    EXPECT_FALSE(Send(Tw::EventMouseMove, 20, 20));
    EXPECT_FALSE(m_Selection.IsDragging());
    EXPECT_EQ(m_Selection.GetRect(), STerrainSelectionRect{});
    // True says that the selection is enabled, not that it drew: with no drag under way the
    // recorder stays empty.
    EXPECT_TRUE(m_Selection.RenderOverlay());
    EXPECT_TRUE(m_Overlay.Drawn.empty());
}

TEST_F(TerrainSelection, ADragSpansAnOrderedRectangleSnappedOutwardsToCells) {
    m_Selection.SetEnabled(1);
    EXPECT_TRUE(Send(Tw::EventMouseButtonDown, 30, 17));
    EXPECT_TRUE(m_Selection.IsDragging());
    // The down alone spans a whole cell: 30 lies between 28 and 32, 17 between 16 and 20.
    EXPECT_EQ(m_Selection.GetRect(), (STerrainSelectionRect{28, 16, 32, 20}));
    // Moving back past the start orders the corners.
    EXPECT_FALSE(Send(Tw::EventMouseMove, 9, 5));
    // The start stays the fixed corner and is now the larger one, still snapped out to 32 and 20;
    // 9 and 5 go down to 8 and 4.
    EXPECT_EQ(m_Selection.GetRect(), (STerrainSelectionRect{8, 4, 32, 20}));
    EXPECT_TRUE(m_Selection.RenderOverlay());
    ASSERT_EQ(m_Overlay.Drawn.size(), 1u);
    EXPECT_EQ(m_Overlay.Drawn[0], (STerrainSelectionRect{8, 4, 32, 20}));
    EXPECT_EQ(m_Overlay.Colour, 0x80C0C0C0u);
    // The up sets the corner once more: 13 goes down to 12 and 3 to 0.
    EXPECT_FALSE(Send(Tw::EventMouseButtonUp, 13, 3));
    EXPECT_FALSE(m_Selection.IsDragging());
    EXPECT_EQ(m_Selection.GetRect(), (STerrainSelectionRect{12, 0, 32, 20}));
    EXPECT_TRUE(m_Selection.IsValid());
    int32_t a, b, c, d;
    m_Selection.GetCellRect(a, b, c, d);
    // The same rectangle in cells of four squares: 12, 0, 32 and 20 divided by 4.
    EXPECT_EQ((STerrainSelectionRect{a, b, c, d}), (STerrainSelectionRect{3, 0, 8, 5}));
    // Drawn only while dragged; a move after the drag changes nothing.
    EXPECT_TRUE(m_Selection.RenderOverlay());
    EXPECT_EQ(m_Overlay.Drawn.size(), 1u);
    EXPECT_FALSE(Send(Tw::EventMouseMove, 50, 50));
    EXPECT_EQ(m_Selection.GetRect(), (STerrainSelectionRect{12, 0, 32, 20}));
    // A selection is no edit of the map.
    EXPECT_TRUE(GetUndoHistory().GetUndoList().empty());
    EXPECT_EQ(m_Modified, 0);
    m_Selection.Clear();
    EXPECT_EQ(m_Selection.GetRect(), STerrainSelectionRect{});
    EXPECT_FALSE(m_Selection.IsValid());
}

TEST_F(TerrainSelection, CornersSnapToTheNearestCellsOrStayAsPickedAndAreHeldInTheLandscape) {
    m_Selection.SetEnabled(1);
    const SGridSize grid = GetHiResGridSize();
    // Wide enough that the corner at 32 below comes from snapping and not from the landscape's
    // edge.
    ASSERT_GT(grid.X, 40);
    struct SCase {
        bool Cells, Outwards;
        int32_t X1, Y1, X2, Y2;
        STerrainSelectionRect Expected;
        bool Valid;
    };
    // Snapping outwards counts only together with snapping to cells: the first case keeps 9, 6, 31
    // and 17 as picked. To the nearest cell, 31 goes to 32, 17 to 16, 9 to 8 and 6 to 8. A
    // rectangle without width or height is kept but is not valid.
    const SCase cases[] = {
        {false, true, 31, 17, 9, 6, {9, 6, 31, 17}, true},
        {true, false, 31, 17, 9, 6, {8, 8, 32, 16}, true},
        {true, false, 5, 5, 6, 6, {4, 4, 8, 8}, true},  // 6 lies halfway: up to 8
        {true, false, 5, 5, 5, 5, {4, 4, 4, 4}, false},
        {false, true, -40, 12, 99999, 12, {0, 12, grid.X - 1, 12}, false},  // held in the landscape, one line thin
        {true, true, 5, 5, 6, 6, {4, 4, 8, 8}, true},
    };
    // One selection serves the whole table, as a new down starts a rectangle of its own.
    for (const SCase& c : cases) {
        m_Selection.SetOverlayOption(c.Cells);
        m_Selection.SetSnapOutwards(c.Outwards);
        EXPECT_EQ(Drag(c.X1, c.Y1, c.X2, c.Y2), c.Expected) << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2;
        EXPECT_EQ(m_Selection.IsValid(), c.Valid) << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2;
    }
}

}  // namespace
