// The terrain brush: its size and wheel resizing, its mesh, the shapes of
// a brushes folder (synthesised bitmaps), the weighted squares and the
// cells of its circle.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/tests/BrushFixtures.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using BrushFixtures::CBrushFolder;

class TerrainBrush : public ::testing::Test {
protected:
    void SetUp() override {
        m_Saved = SurfacePick;
        Point(1000.0f, 1000.0f);
    }
    void TearDown() override { SurfacePick = m_Saved; }
    static void Point(float x, float y) {
        SurfacePick.X = x;
        SurfacePick.Y = y;
    }
    static std::vector<SWeightedSquare> Squares(const CSupport_TerrainBrush& brush) {
        std::vector<SWeightedSquare> squares;
        brush.CollectWeightedSquares(squares);
        return squares;
    }

private:
    SMousePick m_Saved;
};

TEST_F(TerrainBrush, TheSizeIsHeldWithinItsRangeAndTheMeshFollowsIt) {
    CSupport_TerrainBrush brush;
    EXPECT_EQ(brush.GetSize(), 10u);
    const struct {
        uint32_t Asked, Size;
    } cases[] = {{0, 1}, {1, 1}, {64, 64}, {1000, 64}, {10, 10}};
    for (const auto& c : cases) {
        brush.SetSize(c.Asked);
        EXPECT_EQ(brush.GetSize(), c.Size) << c.Asked;
        const uint32_t side = 2 * c.Size + 1;
        EXPECT_EQ(brush.GetVertexCount(), side * side) << c.Asked;
        EXPECT_EQ(brush.GetIndexCount(), 8 * c.Size * side) << c.Asked;
    }
    EXPECT_EQ(brush.GetDiameter(), 1000.0f);
    EXPECT_EQ(brush.GetRadius(), 500.0f);
}

TEST_F(TerrainBrush, ShiftAndTheWheelResizeItWhileItIsVisible) {
    CSupport_TerrainBrush brush;
    const auto wheel = [&brush](int32_t keyData, int32_t delta) {
        return brush.HandleInput(Tw::CMouseEvent(Tw::EventMouseWheel, keyData, 0, 0, 0, delta));
    };
    EXPECT_FALSE(wheel(Tw::kKeyDataShift, -120));  // hidden
    EXPECT_EQ(brush.GetSize(), 10u);
    brush.SetVisible(ERwTools::RenderableShown);
    EXPECT_TRUE(wheel(Tw::kKeyDataShift, -120));  // towards the user: 10 x 1.1 + 1
    EXPECT_EQ(brush.GetSize(), 12u);
    brush.SetSize(10);
    EXPECT_TRUE(wheel(Tw::kKeyDataShift | Tw::kMouseButtonLeft, 120));  // away: 9.09; buttons do not matter
    EXPECT_EQ(brush.GetSize(), 9u);
    brush.SetSize(1);
    EXPECT_TRUE(wheel(Tw::kKeyDataShift, 120));
    EXPECT_EQ(brush.GetSize(), 1u);
    // Other modifiers and other events go on to the tool.
    EXPECT_FALSE(wheel(Tw::kKeyDataShift | Tw::kKeyDataCtrl, 120));
    EXPECT_FALSE(wheel(0, 120));
    EXPECT_FALSE(brush.HandleInput(Tw::CMouseEvent(Tw::EventMouseMove, Tw::kKeyDataShift, 0, 0, 0, 120)));
    EXPECT_EQ(brush.GetSize(), 1u);
}

TEST_F(TerrainBrush, TheShapesAreTheFoldersPalettisedBitmapsInNameOrder) {
    CBrushFolder folder;
    folder.Add("a.txt", "not a brush");
    folder.AddBitmap("black.bmp", BrushFixtures::Uniform(5, 0.0f));
    folder.AddBitmap("c_rgb.bmp", BrushFixtures::Rgb(5));  // no palette
    folder.Add("d_broken.bmp", "BM");
    folder.Add("e_unreadable.bmp", CBrushFolder::kUnreadable);
    folder.AddBitmap("Ramp.BMP", BrushFixtures::Ramp(9));
    folder.AddBitmap("white.bmp", BrushFixtures::Uniform(5, 1.0f));
    CSupport_TerrainBrush brush;
    ASSERT_EQ(brush.LoadBrushes(folder), 3u);
    const std::vector<BrushShape>& shapes = brush.GetShapes();
    ASSERT_EQ(shapes.size(), 3u);
    // The text file takes no index: the first bitmap is shape 0, the default.
    EXPECT_EQ(shapes[0].Path, u"mapeditor\\brushes\\black.bmp");
    EXPECT_EQ(shapes[0].Index, 0u);
    EXPECT_EQ(shapes[1].Path, u"mapeditor\\brushes\\ramp.bmp");
    EXPECT_EQ(shapes[1].Index, 1u);
    EXPECT_EQ(shapes[2].Index, 2u);
    EXPECT_EQ(brush.GetShape(), 0u);

    // Black: every square of the box at full weight.
    brush.SetSize(2);
    std::vector<SWeightedSquare> squares = Squares(brush);
    ASSERT_EQ(squares.size(), 9u);
    EXPECT_EQ(squares.front().X, 9);
    EXPECT_EQ(squares.front().Y, 9);
    EXPECT_EQ(squares.back().X, 11);
    EXPECT_EQ(squares.back().Y, 11);
    for (const SWeightedSquare& square : squares) EXPECT_EQ(square.Weight, 1.0f);
    brush.SetSize(10);
    EXPECT_EQ(Squares(brush).size(), 121u);

    // White (the pixels' index 0 is white in its palette): none at all.
    brush.SetShape(2);
    EXPECT_EQ(brush.GetShape(), 2u);
    EXPECT_TRUE(Squares(brush).empty());
    brush.SetShape(3);  // no such shape
    EXPECT_EQ(brush.GetShape(), 2u);
    brush.SelectDefaultShape();
    EXPECT_EQ(brush.GetShape(), 0u);

    // The ramp's brightness is (column + row from the bottom) / 16, read
    // between the pixels: the weight is 1 - (u + v) / 2.
    brush.SetShape(1);
    const struct {
        float U, V;
    } points[] = {{0.0f, 0.0f}, {0.3f, 0.1f}, {0.55f, 0.8f}, {1.0f, 0.25f}, {1.0f, 1.0f}};
    for (const auto& p : points) {
        EXPECT_NEAR(brush.GetWeight(p.U, p.V), 1.0f - (p.U + p.V) / 2.0f, 0.003f) << p.U << ", " << p.V;
    }
}

TEST_F(TerrainBrush, WithoutShapesItIsRoundAndActsFully) {
    CBrushFolder empty;
    CSupport_TerrainBrush brush;
    EXPECT_EQ(brush.LoadBrushes(empty), 0u);
    brush.SetShape(0);
    EXPECT_EQ(brush.GetShape(), 0u);
    brush.SetSize(1);  // the one square within 50 units of the centre
    std::vector<SWeightedSquare> squares = Squares(brush);
    ASSERT_EQ(squares.size(), 1u);
    EXPECT_EQ(squares[0].X, 10);
    EXPECT_EQ(squares[0].Y, 10);
    EXPECT_EQ(squares[0].Weight, 1.0f);
    brush.SetSize(2);  // the centre and the middles of the box's sides
    squares = Squares(brush);
    ASSERT_EQ(squares.size(), 5u);
    for (const SWeightedSquare& square : squares) {
        EXPECT_LE(std::abs(square.X - 10) + std::abs(square.Y - 10), 1) << square.X << ", " << square.Y;
    }
    // The mesh is drawn full where the brush acts.
    brush.SetBinaryDisplay(true);
    EXPECT_EQ(brush.GetVertexCount(), 25u);
}

TEST_F(TerrainBrush, TheCirclesCellsAreThoseWhoseLowerCornerItHolds) {
    CSupport_TerrainBrush brush;
    std::vector<SBrushCell> cells;
    // Radius 250 around (1000, 1000): the cell (2, 2), whose centre is the
    // circle's, has its corner (800, 800) outside.
    brush.SetSize(5);
    brush.CollectCellsInCircle(cells);
    EXPECT_TRUE(cells.empty());
    brush.SetSize(6);
    brush.CollectCellsInCircle(cells);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].X, 2);
    EXPECT_EQ(cells[0].Y, 2);
    EXPECT_EQ(cells[1].X, 3);
    EXPECT_EQ(cells[1].Y, 2);
    EXPECT_EQ(cells[3].X, 3);
    EXPECT_EQ(cells[3].Y, 3);
    // Random points lie in the circle.
    for (int i = 0; i < 100; ++i) {
        float x = 0.0f, y = 0.0f;
        brush.GetRandomPoint(x, y);
        EXPECT_LE(std::hypot(x - 1000.0f, y - 1000.0f), 300.0f + 1e-3f);
    }
}

TEST_F(TerrainBrush, TheCentreAndTheHeightAreThoseOfItsSurface) {
    class CGround final : public IBrushGround {
    public:
        float GetTerrainHeight(float, float) const override { return 300.0f; }
        float GetWaterHeight(float, float) const override { return 500.0f; }
        float GetWorldWidth() const override { return 6400.0f; }
        float GetWorldHeight() const override { return 6400.0f; }
    } ground;
    const SMousePick terrain = TerrainPick, water = WaterPick;
    TerrainPick.X = 1.0f;
    WaterPick.X = 2.0f;
    CSupport_TerrainBrush brush(&ground);
    const struct {
        int32_t Mode;
        float X, Height;
    } cases[] = {{0, 1.0f, 300.0f}, {1, 2.0f, 500.0f}, {2, 1000.0f, 500.0f}, {7, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        brush.SetSurfaceMode(c.Mode);
        float x = -1.0f, y = -1.0f;
        brush.GetCenter(x, y);
        EXPECT_EQ(x, c.X) << c.Mode;
        EXPECT_EQ(brush.GetSurfaceHeight(10.0f, 10.0f), c.Height) << c.Mode;
    }
    TerrainPick = terrain;
    WaterPick = water;
}

}  // namespace
