// The terrain height tool on the sample map: scripted strokes of the mouse
// raise, lower, smooth, roughen and flatten the ground through the undo
// history, one group a stroke, and the blocking follows when a stroke ends.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EGameLogic/Landscape/Landscape.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/TerrainHeight/ToolTerrainHeight.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "MapEditor/Tools/Undo/tests/UndoMapTest.h"
#include "MapEditor/Tools/tests/BrushFixtures.h"
#include "TwLib/Events/InputEvents.h"

namespace {

// Drives the height tool with made-up mouse events over a flat ground and compares single squares
// with heights worked out by hand. The tool learns the place of the mouse from the global
// SurfacePick, which Over writes before Send passes an event; Stroke joins the two into a down,
// its moves and an up. The pick and the wrap setting are global as well, so the fixture saves both
// and puts them back. Fill shapes the ground without recording, which leaves the undo list to the
// strokes a test counts.
constexpr int32_t kPlane = 1000;
constexpr int32_t kLeft = Tw::kMouseButtonLeft;
constexpr int32_t kRight = Tw::kMouseButtonRight;
constexpr int32_t kShift = Tw::kKeyDataShift;
constexpr int32_t kCtrl = Tw::kKeyDataCtrl;
constexpr int32_t kAlt = Tw::kKeyDataAlt;

class TerrainHeightTool : public UndoMapTest::CUndoMapTest {
protected:
    void SetUp() override {
        CUndoMapTest::SetUp();
        m_SavedPick = SurfacePick;
        m_SavedWrap = GetConfigManager().Get(ConfigWrapBrush);
        // Off by default here, so a brush near the edge stays on its own side until a test turns
        // wrapping on.
        GetConfigManager().Set(ConfigWrapBrush, 0);
        SetMapModifiedMarker([this] { ++m_Modified; });
        // The whole map a plane, unrecorded.
        const SGridSize grid = GetHiResGridSize();
        Fill(0, 0, grid.X - 1, grid.Y - 1, kPlane);
        m_Tool = std::make_unique<CTool_TerrainHeight>(&m_Brush);
        m_Tool->Activate();
    }
    void TearDown() override {
        // The tool holds a pointer to m_Brush and works on the map, so it goes before the base
        // class takes the map down.
        m_Tool.reset();
        // The marker captures this, so it must not outlive the fixture.
        SetMapModifiedMarker(nullptr);
        GetConfigManager().Set(ConfigWrapBrush, m_SavedWrap);
        SurfacePick = m_SavedPick;
        CUndoMapTest::TearDown();
    }

    static void Fill(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t height) {
        // Without the pause these heights would enter the undo history and upset the counts of
        // groups and entries.
        CActionRecordingPause pause;
        for (int32_t y = minY; y <= maxY; ++y) {
            for (int32_t x = minX; x <= maxX; ++x) SetTerrainHeightWithUndo(x, y, height);
        }
    }
    // The mouse over the square (x, y).
    static void Over(int32_t x, int32_t y) {
        SurfacePick.X = static_cast<float>(x) * 100.0f;
        SurfacePick.Y = static_cast<float>(y) * 100.0f;
        SurfacePick.Hit = true;
        SurfacePick.HiResX = x;
        SurfacePick.HiResY = y;
        // Four squares make a cell and the nearest cell is taken: 21 gives 5.25 and so 5, while 30
        // gives 7.5 and goes up to 8.
        SurfacePick.LowResX = static_cast<int32_t>(std::floor(x / 4.0 + 0.5));
        SurfacePick.LowResY = static_cast<int32_t>(std::floor(y / 4.0 + 0.5));
    }
    bool Send(uint32_t id, int32_t keyData, int32_t delta = 0) {
        return m_Tool->HandleInput(Tw::CMouseEvent(id, keyData, 1, 0, 0, delta));
    }
    // A stroke: down at the first square, a move to each further one, up.
    void Stroke(int32_t keyData, const std::vector<std::pair<int32_t, int32_t>>& squares) {
        // The up event carries the buttons without the modifiers, so a stroke must end properly
        // even when Shift, Ctrl or Alt is no longer reported.
        const int32_t buttons = keyData & (kLeft | kRight);
        // The list must hold at least one square, since front() of an empty vector is undefined.
        Over(squares.front().first, squares.front().second);
        EXPECT_TRUE(Send(Tw::EventMouseButtonDown, keyData));
        for (size_t i = 1; i < squares.size(); ++i) {
            Over(squares[i].first, squares[i].second);
            Send(Tw::EventMouseMove, keyData);
        }
        Send(Tw::EventMouseButtonUp, buttons);
    }
    static size_t Groups() {
        size_t markers = 0;
        // A null entry in the undo list marks a group; the other entries are the recorded changes.
        for (const IAction* action : GetUndoHistory().GetUndoList()) markers += action == nullptr ? 1 : 0;
        return markers;
    }

    CSupport_TerrainBrush m_Brush;
    std::unique_ptr<CTool_TerrainHeight> m_Tool;
    int m_Modified = 0;

private:
    SMousePick m_SavedPick;
    uint32_t m_SavedWrap = 0;
};

TEST_F(TerrainHeightTool, RaisingAndLoweringFollowStrengthAndWeightAndAreUndoneAsOneStroke) {
    m_Brush.SetSize(1);  // the one square under the mouse, full weight
    const UndoMapTest::SSavedMap before = Save();
    // Strength 0.2: 6 a step, the down and each move.
    Stroke(kLeft, {{20, 20}, {20, 20}, {20, 20}});
    // Three steps of 6, one for the down and two for the moves, make 18; the up adds none.
    EXPECT_EQ(GetTerrainHeight(20, 20), kPlane + 18);
    EXPECT_EQ(GetTerrainHeight(21, 20), kPlane);
    EXPECT_FALSE(m_Tool->IsApplying());
    EXPECT_EQ(Groups(), 1u);
    EXPECT_GT(m_Modified, 0);
    int32_t minX, minY, maxX, maxY;
    m_Tool->GetDirtyRect(minX, minY, maxX, maxY);
    EXPECT_LE(minX, 20);
    EXPECT_GE(maxX, 20);
    UndoActionGroup();
    EXPECT_EQ(GetTerrainHeight(20, 20), kPlane);
    // The whole saved map is compared, not just the one height, so a leftover anywhere else would
    // show.
    EXPECT_EQ(Save(), before) << UndoMapTest::DifferingFiles(Save(), before);

    // Lowering 5 by 6 would reach -1: it stays; 10 becomes 4.  Shift does
    // not smooth with the right button.
    Fill(20, 20, 20, 20, 5);
    Fill(22, 20, 22, 20, 10);
    Stroke(kRight, {{20, 20}});
    // Smoothing would pull this 10 up towards the plane of 1000 around it, so the 4 below proves
    // that it was lowered.
    Stroke(kRight | kShift, {{22, 20}});
    EXPECT_EQ(GetTerrainHeight(20, 20), 5);
    EXPECT_EQ(GetTerrainHeight(22, 20), 4);

    // A weak part of a shape rounds to no change at all.
    BrushFixtures::CBrushFolder folder;
    // A fill of 0.95 acts as a faint shape: taken as a weight it would still move the ground by at
    // least 5 of the 6, yet no change is expected.
    folder.AddBitmap("faint.bmp", BrushFixtures::Uniform(5, 0.95f));
    ASSERT_EQ(m_Brush.LoadBrushes(folder), 1u);
    // Counted after the earlier strokes, so that the difference below belongs to the faint stroke
    // alone.
    const size_t entries = GetUndoHistory().GetUndoList().size();
    m_Modified = 0;
    Stroke(kLeft, {{30, 30}});
    EXPECT_EQ(GetTerrainHeight(30, 30), kPlane);
    EXPECT_EQ(GetUndoHistory().GetUndoList().size(), entries + 1);  // the marker only
    EXPECT_EQ(m_Modified, 0);
}

TEST_F(TerrainHeightTool, SmoothingReadsTheHeightsOfBeforeTheStep) {
    m_Tool->GetHeightDialog().SetStrength(1.0f);
    m_Brush.SetSize(2);  // the square and its four neighbours
    // 546 is twice 273, the sum of the smoothing weights, so the expected heights come out whole.
    Fill(20, 20, 20, 20, kPlane + 546);
    Stroke(kLeft | kShift, {{20, 20}});
    // The centre keeps 41 parts of 273: 546 * 41 / 273 is 82, giving 1082.
    EXPECT_EQ(GetTerrainHeight(20, 20), kPlane + 546 * 41 / 273);
    // A direct neighbour takes 26 parts, 52 in all, giving 1052. Had it read the centre after that
    // had sunk to 1082, it would have gained about 7. One neighbour in the same row and one in the
    // row before are checked, so the order of the walk cannot hide this.
    EXPECT_EQ(GetTerrainHeight(21, 20), kPlane + 546 * 26 / 273);
    EXPECT_EQ(GetTerrainHeight(20, 19), kPlane + 546 * 26 / 273);
    EXPECT_EQ(GetTerrainHeight(21, 21), kPlane);  // outside the brush
    // A plane stays as it is.
    m_Modified = 0;
    Stroke(kLeft | kShift, {{40, 40}, {41, 40}});
    EXPECT_EQ(m_Modified, 0);
    // Half the strength goes half the way.
    m_Tool->GetHeightDialog().SetStrength(0.5f);
    Fill(30, 30, 30, 30, kPlane + 546);
    m_Brush.SetSize(1);
    Stroke(kLeft | kShift, {{30, 30}});
    // The full way is 82 - 546 = -464; half of it is -232, so 1546 becomes 1314.
    EXPECT_EQ(GetTerrainHeight(30, 30), kPlane + 546 + (546 * 41 / 273 - 546) / 2);
}

TEST_F(TerrainHeightTool, NoiseStaysWithinAFiftiethOfTheDiameter) {
    // A fixed seed makes the noise the same on every run.
    Editor::SeedRandom(7);
    // Ten squares of 100 units are 1000 across, and a fiftieth of that is 20.
    m_Brush.SetSize(10);  // within 20 either way
    Stroke(kLeft | kCtrl, {{30, 30}, {30, 30}});
    int changed = 0;
    for (int32_t y = 24; y <= 36; ++y) {
        for (int32_t x = 24; x <= 36; ++x) {
            const int32_t height = GetTerrainHeight(x, y);
            // The down and the one move can push the same way, hence twice 20.
            EXPECT_LE(std::abs(height - kPlane), 40) << x << ", " << y;  // two steps
            changed += height != kPlane ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 20);
    // Ten squares from the middle, well outside a brush of this size.
    EXPECT_EQ(GetTerrainHeight(40, 30), kPlane);
    EXPECT_EQ(Groups(), 1u);
}

TEST_F(TerrainHeightTool, FlatteningSetsThePlateauAndAltRightPicksIt) {
    CTool_TerrainHeightDialog& dialog = m_Tool->GetHeightDialog();
    m_Brush.SetSize(2);
    dialog.SetPlateauHeight(1500);
    // One step covers the whole 500 although the strength is still at its default of 0.2, so
    // flattening sets the height instead of approaching it.
    Stroke(kLeft | kAlt, {{20, 20}});
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{20, 20}, {19, 20}, {21, 20}, {20, 21}}) {
        EXPECT_EQ(GetTerrainHeight(x, y), 1500) << x << ", " << y;
    }
    EXPECT_EQ(GetTerrainHeight(21, 21), kPlane);

    // Texts that are no plateau leave the ground alone.
    for (const int32_t plateau : {0, -5}) {
        dialog.SetPlateauHeight(plateau);
        // Zero and negative values both read back as -1, the sign for no plateau.
        EXPECT_EQ(dialog.GetPlateauHeight(), -1) << plateau;
        Stroke(kLeft | kAlt, {{40, 40}});
        EXPECT_EQ(GetTerrainHeight(40, 40), kPlane) << plateau;
    }

    // Alt + right: the height where the stroke began, however it moves.
    Fill(30, 30, 30, 30, 2345);
    // The move to (40, 40) would pick 1000 if moves picked too. Neither square may sink, as the
    // right button lowers only without Alt.
    Stroke(kRight | kAlt, {{30, 30}, {40, 40}});
    EXPECT_EQ(dialog.GetPlateauHeight(), 2345);
    EXPECT_EQ(GetTerrainHeight(30, 30), 2345);
    EXPECT_EQ(GetTerrainHeight(40, 40), kPlane);
}

TEST_F(TerrainHeightTool, AtTheEdgeTheBrushWrapsOnlyWhenAskedTo) {
    const SGridSize grid = GetHiResGridSize();
    m_Brush.SetSize(2);
    // The brush reaches x = -1 here, which is dropped while wrapping is off.
    Stroke(kLeft, {{0, 20}});
    EXPECT_EQ(GetTerrainHeight(0, 20), kPlane + 6);
    EXPECT_EQ(GetTerrainHeight(grid.X - 1, 20), kPlane);
    GetConfigManager().Set(ConfigWrapBrush, 1);
    // A fresh row, ten squares from the first stroke, so its raise of 6 starts from the plane
    // again.
    Stroke(kLeft, {{0, 30}});
    EXPECT_EQ(GetTerrainHeight(0, 30), kPlane + 6);
    EXPECT_EQ(GetTerrainHeight(grid.X - 1, 30), kPlane + 6);

    // Smoothing's margin: the edge's own heights when clamped, the other
    // side's when wrapped.
    m_Tool->GetHeightDialog().SetStrength(1.0f);
    m_Brush.SetSize(1);
    // Only the last column is high, so smoothing at x = 0 can meet it only by wrapping round.
    Fill(grid.X - 1, 0, grid.X - 1, grid.Y - 1, 3000);
    GetConfigManager().Set(ConfigWrapBrush, 0);
    Stroke(kLeft | kShift, {{0, 10}});
    EXPECT_EQ(GetTerrainHeight(0, 10), kPlane);
    GetConfigManager().Set(ConfigWrapBrush, 1);
    Stroke(kLeft | kShift, {{0, 10}});
    // The column one to the left holds the five weights 4, 16, 26, 16 and 4, together 66. 2000 *
    // 66 / 273 is 483 in whole numbers, giving 1483; the column two to the left is still at 1000.
    EXPECT_EQ(GetTerrainHeight(0, 10), kPlane + (2000 * (4 + 16 + 26 + 16 + 4)) / 273);
}

TEST_F(TerrainHeightTool, TheBlockingFollowsWhenTheStrokeEnds) {
    // A lake over the squares 16..31, its water 200 above the plane.
    MakeLake(4, 4, 7, 7, 200);
    const EGL::CGridPosition middle(24, 24);
    ASSERT_TRUE(Landscape().IsWaterAt(middle));
    m_Brush.SetSize(8);
    // The water stands at 1200, so a plateau of 2000 lifts the ground clear of it.
    m_Tool->GetHeightDialog().SetPlateauHeight(2000);
    Over(24, 24);
    ASSERT_TRUE(Send(Tw::EventMouseButtonDown, kLeft | kAlt));
    EXPECT_EQ(GetTerrainHeight(24, 24), 2000);
    // The height has changed already, but the blocking is brought up to date by the button up.
    EXPECT_TRUE(Landscape().IsWaterAt(middle));  // not during the stroke
    EXPECT_TRUE(Send(Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(Landscape().IsWaterAt(middle));
    // A button up without a stroke is not the tool's.
    EXPECT_FALSE(Send(Tw::EventMouseButtonUp, kLeft));
    EXPECT_FALSE(Send(Tw::EventMouseMove, kLeft));
    EXPECT_FALSE(Send(Tw::EventMouseButtonDown, Tw::kMouseButtonMiddle));
    // Undone, the water is back once the history refreshes the blocking.
    UndoActionGroup();
    // Undoing brings the heights back; the rebuild then works out the water from them.
    Landscape().RebuildAll();
    EXPECT_TRUE(Landscape().IsWaterAt(middle));
}

TEST_F(TerrainHeightTool, TheWheelSetsTheStrengthAndTheKeysTheCursor) {
    CTool_TerrainHeightDialog& dialog = m_Tool->GetHeightDialog();
    EXPECT_FLOAT_EQ(dialog.GetStrength(), 0.2f);
    EXPECT_TRUE(Send(Tw::EventMouseWheel, kShift | kCtrl, 120));
    // One notch of 120 takes 0.1 off the strength; turning the other way adds.
    EXPECT_FLOAT_EQ(dialog.GetStrength(), 0.1f);
    dialog.SetStrength(0.05f);
    EXPECT_TRUE(Send(Tw::EventMouseWheel, kShift | kCtrl, 120));
    // 0.05 less 0.1 would be negative, so the strength stops at its lowest value, 0.01.
    EXPECT_FLOAT_EQ(dialog.GetStrength(), 0.01f);
    // Thirty notches back would add 3.0; the strength stops at 1.0.
    EXPECT_TRUE(Send(Tw::EventMouseWheel, kShift | kCtrl, -1200 * 3));
    EXPECT_FLOAT_EQ(dialog.GetStrength(), 1.0f);
    EXPECT_FALSE(Send(Tw::EventMouseWheel, kShift, 120));  // the brush's

    // Shift, Alt and Ctrl alone choose smoothing, flattening and noise; Shift with Ctrl belongs to
    // the wheel and shows the same as no modifier.
    const struct {
        int32_t Modifiers;
        int Cursor;
        bool Binary;
    } keys[] = {{kShift, 5, true}, {kAlt, 2, true}, {kCtrl, 4, true}, {kShift | kCtrl, 6, false}, {0, 6, false}};
    for (const auto& key : keys) {
        // The tool reacts to the key but returns false, so the key stays free for others.
        EXPECT_FALSE(m_Tool->HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 0x10 | key.Modifiers)));
        EXPECT_EQ(Editor::GetEditorCursorKind(), key.Cursor) << key.Modifiers;
        EXPECT_EQ(m_Brush.IsBinaryDisplay(), key.Binary) << key.Modifiers;
    }
}

TEST_F(TerrainHeightTool, ItKeepsItsBrushWhileAnotherToolHasIt) {
    BrushFixtures::CBrushFolder folder;
    folder.AddBitmap("a.bmp", BrushFixtures::Uniform(5, 0.0f));
    folder.AddBitmap("b.bmp", BrushFixtures::Uniform(5, 0.5f));
    // Two shapes are needed, or shape 1 below would not exist.
    ASSERT_EQ(m_Brush.LoadBrushes(folder), 2u);
    EXPECT_NE(m_Brush.IsVisible(), 0u);
    EXPECT_EQ(Editor::GetEditorCursorKind(), 6);
    m_Brush.SetSize(17);
    m_Brush.SetShape(1);
    m_Tool->Deactivate();
    EXPECT_EQ(m_Brush.IsVisible(), 0u);
    EXPECT_EQ(m_Brush.GetShape(), 0u);
    EXPECT_EQ(Editor::GetEditorCursorKind(), 1);
    // Stands for another tool changing the shared brush; the 17 must come back from what the first
    // tool kept.
    m_Brush.SetSize(3);
    // Switched off so that the check at the end shows Activate turning the terrain's drawing on.
    GetConfigManager().Set(ConfigDrawTerrain, 0);
    m_Tool->Activate();
    EXPECT_EQ(m_Brush.GetSize(), 17u);
    EXPECT_EQ(m_Brush.GetShape(), 1u);
    EXPECT_EQ(GetConfigManager().Get(ConfigDrawTerrain), 1u);
}

}  // namespace
