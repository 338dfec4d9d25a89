// The surface tools on the screen, as a map maker uses them: the editor
// runs as a child process on the X server the test command started (with
// a scripted user who opens a copy of the sample map folder and answers the
// folder choosers); the tests save the map folder from the Internal menu.
// A save of a map this large draws the border, which clears the undo
// history: so each tool's change is made, undone with Ctrl+Z and saved,
// then made again and saved.
// - Water height: picked with Ctrl+9, a click into the 3D view floods the
//   ground there ("Fill" is on): the terrain data of the undone map is the
//   first save's, the changed map's differs.
// - Water vectors: the ground flooded so, the tool picked with Ctrl+0, a
//   drag across the water: the saved flow directions gain one, and the
//   undone map has none more.
// - Terrain texture: a right click picks the type under the mouse, and
//   "Draw Texture Preview" shows its texture in the view's corner.
// - Terrain texture, water texture and clutter, one after the other: each
//   click changes its part of the saved map, and undone it is as before.
// - Copy and paste: picked with Ctrl+F5, a drag copies a piece of the view
//   and a right click pastes it: the terrain changes, and Undo after the
//   paste changes nothing (a right-click paste forgets the history).
// Pictures of the screen with the tools' drawing are kept in the build
// tree (artefacts/MapEditor*.png).  These tests talk X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "MapEditor/tests/FrameWindows.h"
#include "MapEditor/tests/ToolWindowSession.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;


using TwEditorTest::CSurfaceSession;
using TwEditorTest::CSurfaceUser;

class EditorSurfaceToolWindow : public TwEditorTest::CToolWindowTest {};

TEST_F(EditorSurfaceToolWindow, AClickFloodsTheGroundInTheSavedMapAndUndoBringsTheOriginalBack) {
    CSurfaceSession session(m_Display, "editor-surface", {"before", "undone", "raised"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    // The water height tool, its dialog shown; a click low in the middle of
    // the view.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_9, "Water height"));
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    session.User().ClickAt(x, y);
    session.User().Settle(1000);
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.User().ClickAt(x, y);
    // The tool's dialog has painted itself where the last one was.
    session.User().Settle(3000);
    session.KeepScreen("MapEditorWaterHeight.png");
    ASSERT_TRUE(session.Save("raised")) << session.Program().Output();
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string before = session.Read("before", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(session.Read("raised", "TerrainData.bin.gz"), before) << "the click changed no water";
    EXPECT_EQ(session.Read("undone", "TerrainData.bin.gz"), before) << "the undo left the water changed";
    // Nothing else changed with the water.
    EXPECT_EQ(session.Read("raised", "MapData.xml"), session.Read("before", "MapData.xml"));
}

// How many flow directions a saved "WaterFlowCalculator.xml" holds.
size_t SavedDirections(const std::string& file) {
    size_t count = 0;
    for (size_t at = file.find("<Direction"); at != std::string::npos; at = file.find("<Direction", at + 1)) {
        if (file.compare(at, 11, "<Directions") != 0) ++count;
    }
    return count;
}

TEST_F(EditorSurfaceToolWindow, ADragAcrossTheWaterStoresAFlowDirectionAndUndoTakesItBack) {
    CSurfaceSession session(m_Display, "editor-vectors", {"flooded", "undone", "directed"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    // Water where the drag starts, whatever the map: the ground flooded
    // there and raised a few steps over it.
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_9, "Water height"));
    for (int click = 0; click < 4; ++click) session.User().ClickAt(x, y);
    // The water vectors tool has no dialog.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_0, nullptr));
    session.User().Settle(1000);
    ASSERT_TRUE(session.Save("flooded")) << session.Program().Output();
    const int toX = x + session.ViewWidth / 8, toY = y - session.ViewHeight / 8;
    session.User().DragFromTo(x, y, toX, toY);
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.User().DragFromTo(x, y, toX, toY);
    // The flow's arrows over the water; the pointer back over the drag's
    // start shows the new direction red.
    session.User().MoveTo(x, y);
    session.User().Settle(2000);
    session.KeepScreen("MapEditorWaterVectors.png");
    ASSERT_TRUE(session.Save("directed")) << session.Program().Output();
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string flooded = session.Read("flooded", "WaterFlowCalculator.xml");
    ASSERT_FALSE(flooded.empty());
    EXPECT_EQ(SavedDirections(session.Read("directed", "WaterFlowCalculator.xml")), SavedDirections(flooded) + 1)
        << session.Read("directed", "WaterFlowCalculator.xml");
    EXPECT_EQ(session.Read("undone", "WaterFlowCalculator.xml"), flooded) << "the undo left the direction stored";
    // The drag changed no water.
    EXPECT_EQ(session.Read("directed", "TerrainData.bin.gz"), session.Read("flooded", "TerrainData.bin.gz"));
}

// The share of the pixels of a square of the frame's picture that differ
// between two pictures of it.
double ChangedShare(const TwX11Test::SShot& a, const TwX11Test::SShot& b, int left, int top, int side) {
    if (a.Width != b.Width || a.Height != b.Height) return 1.0;
    size_t changed = 0, all = 0;
    for (int y = top; y < top + side && y < static_cast<int>(a.Height); ++y) {
        for (int x = left; x < left + side && x < static_cast<int>(a.Width); ++x) {
            const size_t at = (static_cast<size_t>(y) * a.Width + static_cast<size_t>(x)) * 4;
            ++all;
            changed += std::memcmp(&a.Rgba[at], &b.Rgba[at], 3) != 0 ? 1 : 0;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(all);
}

// The terrain texture tool: a right click in the view picks the type under
// the mouse, and checking "Draw Texture Preview" shows its texture in the
// view's top left corner (pixels 61 to 189).
TEST_F(EditorSurfaceToolWindow, ThePreviewBoxShowsThePickedTerrainTypesTexture) {
    CSurfaceSession session(m_Display, "editor-texture", {});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_3, "Terrain texture"));
    // The dialog moved off the view's corner, as a hand drags it away.
    const Window dialog = session.FindWindow("Terrain texture");
    ASSERT_NE(dialog, 0u);
    session.MoveToFramePoint(dialog, session.ViewX + session.ViewWidth / 2, session.ViewY + 20);
    session.User().ClickAt(session.ViewX + session.ViewWidth / 2, session.ViewY + session.ViewHeight * 3 / 4, 3);
    session.User().Settle(1500);
    const TwX11Test::SShot unchecked = session.ShotOfFrame();
    // The check box heads the dialog.
    session.User().ClickIn(dialog, 20, 14);
    session.User().Settle(2000);
    const TwX11Test::SShot checked = session.ShotOfFrame();
    session.KeepScreen("MapEditorTerrainTexture.png");
    // Inside the preview's square the view changed, all but everywhere.
    EXPECT_GT(ChangedShare(unchecked, checked, session.ViewX + 70, session.ViewY + 70, 110), 0.9);
    ASSERT_NO_FATAL_FAILURE(session.Finish());
}

// The painting tools of the surface, one after the other in one run: the
// terrain texture tool (the last type of its tree, chosen with the keys),
// the water texture tool (the first water type of its list) and the clutter
// tool (the first clutter type, chosen when it opens) each click into the
// view, Undo, a save, the click again and a save: each click changes its
// part of the map, and undone the map is as the last save left it.
TEST_F(EditorSurfaceToolWindow, TexturesAndClutterArePaintedIntoTheSavedMapAndUndoneAgain) {
    CSurfaceSession session(m_Display, "editor-paint",
                            {"before", "terrain-undone", "terrain", "water-undone", "water", "clutter-undone", "clutter"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const int x = session.ViewX + session.ViewWidth / 2, y = session.ViewY + session.ViewHeight * 3 / 4;
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    const auto clickUndoClick = [&](const std::string& folder, const char* picture, int x, int y) {
        session.User().ClickAt(x, y);
        session.User().Settle(1000);
        session.Undo();
        ASSERT_TRUE(session.Save(folder + "-undone")) << session.Program().Output();
        session.User().ClickAt(x, y);
        session.User().Settle(1500);
        session.KeepScreen(picture);
        ASSERT_TRUE(session.Save(folder)) << session.Program().Output();
    };

    // The tree's first row, then the last top folder opened all the way
    // down and its last leaf.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_3, "Terrain texture"));
    session.User().ClickIn(session.FindWindow("Terrain texture"), 90, 43);
    for (const KeySym key : {XK_End, XK_KP_Multiply, XK_End}) session.User().Key(key);
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("terrain", "MapEditorTerrainTexturePainted.png", x, y));

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_8, "Water texture"));
    session.User().ClickIn(session.FindWindow("Water texture"), 60, 22);
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("water", "MapEditorWaterTexture.png", x, y));

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_7, "Clutter"));
    // Clutter grows on dry land only: the meadow right of the river.
    ASSERT_NO_FATAL_FAILURE(clickUndoClick("clutter", "MapEditorClutter.png", session.ViewX + session.ViewWidth * 3 / 4,
                                           session.ViewY + session.ViewHeight / 2));
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string terrainData = "TerrainData.bin.gz";
    ASSERT_FALSE(session.Read("before", terrainData).empty());
    const struct {
        const char *Before, *Tool, *File;
    } steps[] = {{"before", "terrain", "TerrainData.bin.gz"},
                 {"terrain", "water", "TerrainData.bin.gz"},
                 {"water", "clutter", "Clutter.bin.gz"}};
    for (const auto& step : steps) {
        const std::string undone = std::string(step.Tool) + "-undone";
        EXPECT_EQ(session.Read(undone, step.File), session.Read(step.Before, step.File)) << step.Tool << ": the undo left it";
        EXPECT_NE(session.Read(step.Tool, step.File), session.Read(step.Before, step.File)) << step.Tool << " changed nothing";
    }
    EXPECT_EQ(session.Read("clutter", terrainData), session.Read("water", terrainData));
    EXPECT_EQ(session.Read("clutter", "MapData.xml"), session.Read("before", "MapData.xml"));
}

// The copy and paste tool on the screen: a drag of the left button over the
// middle of the view copies that piece, and a right click on the plain
// below pastes it there (relative to the plain's height, as the dialog
// starts); the map saved after differs from the one saved before in its
// terrain, and the paste leaves no undo behind.
TEST_F(EditorSurfaceToolWindow, ADraggedPieceOfTheMapIsPastedWhereTheRightButtonClicks) {
    CSurfaceSession session(m_Display, "editor-copy", {"before", "pasted", "undone"});
    session.Start();
    if (HasFatalFailure()) return;
    CSurfaceUser& user = session.User();
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
    session.PickTool(XK_F5, "Copy / Paste");
    if (HasFatalFailure()) return;
    const int centreX = session.ViewX + session.ViewWidth / 2;
    const int centreY = session.ViewY + session.ViewHeight / 2;
    user.DragFromTo(centreX - session.ViewWidth / 8, centreY - session.ViewHeight / 8, centreX + session.ViewWidth / 8,
                    centreY + session.ViewHeight / 8);
    user.ClickAt(centreX, session.ViewY + session.ViewHeight * 7 / 8, 3);
    user.Settle(3000);
    session.KeepScreen("MapEditorCopyPaste.png");
    ASSERT_TRUE(session.Save("pasted")) << session.Program().Output();
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();
    session.Finish();

    const std::string before = session.Read("before", "TerrainData.bin.gz");
    const std::string pasted = session.Read("pasted", "TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(pasted, before) << "the paste changed no terrain";
    EXPECT_EQ(session.Read("undone", "TerrainData.bin.gz"), pasted) << "the paste was undone";
}

}  // namespace
