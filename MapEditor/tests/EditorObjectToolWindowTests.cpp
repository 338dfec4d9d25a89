// The territory, road and wall tools on the screen, as a map maker uses
// them: the editor runs as a child process on the X server the test
// command started, with a scripted user who opens a copy of the sample map
// folder and looks at the sample's rock; the test saves the map folder
// from the Internal menu.  The territories: picked with Ctrl+F4, a row of the dialog's list chosen with a click, a
// stroke in the view assigns the ground to it: the saved territories
// change, and undone they are as before.  The map, opened again in a new
// run and saved, keeps its territories, roads and walls.  A picture of the
// screen is kept in the build tree (artefacts/MapEditorTerritories.png).
// Roads, walls, the groups and the get-distance tools follow below.  This test talks X only.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "MapEditor/tests/EditorProgramHome.h"
#include "MapEditor/tests/ToolWindowSession.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;
using TwEditorTest::CSurfaceSession;

// The part of a saved map's text from `from` to the end of `to`; empty
// when it has none.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const size_t start = text.find(from);
    const size_t end = start == std::string::npos ? std::string::npos : text.find(to, start);
    return end == std::string::npos ? std::string() : text.substr(start, end + to.size() - start);
}

// A saved territory file's text, without what the logic works out again
// when it loads a map: whether a territory lies on blocking ground and may
// be claimed (from the terrain, which the editor does not work out again
// after a stroke), and which buildings hold the claims (entity numbers,
// which a load gives out anew).
std::string SavedTerritories(const fs::path& file) {
    std::string text;
    if (gzFile in = gzopen(file.c_str(), "rb")) {
        char buffer[65536];
        for (int read = 0; (read = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(read));
        gzclose(in);
    }
    for (const char* tag : {"IsTerrainBlocking", "IsClaimable", "AcquiringBuildingID",
                            "TerritoryAccquiringBuildingsInConstruction"}) {
        const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            const size_t end = text.find(close, at);
            if (end == std::string::npos) break;
            text.erase(at, end + close.size() - at);
        }
    }
    return text;
}

// The pixel and the ground's world point under it the scripted user
// printed for `what`; false without them.
bool PrintedPoint(const std::string& output, const char* what, int (&pixel)[2], float (&world)[2]) {
    const std::string prefix = std::string("MapEditor ") + what + " at ";
    const size_t at = output.find(prefix);
    return at != std::string::npos && sscanf(output.c_str() + at + prefix.size(), "%d %d world %f %f", &pixel[0],
                                             &pixel[1], &world[0], &world[1]) == 4;
}

// The session started and the map saved as it opened into "before"; the
// pixel of the open ground beside the rock.  A fatal failure otherwise.
void StartAndSaveBefore(CSurfaceSession& session, int (&ground)[2]) {
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const std::string& output = session.Program().Output();
    float world[2] = {};
    ASSERT_TRUE(PrintedPoint(output, "ground", ground, world)) << output;
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();
}

// A stroke of the left button across the ground's pixel (`half` to each
// side) with the tool picked, undone (before any save: saving clears the
// history) and saved into `undone`; stroked again, a picture of the screen
// kept and saved into `done`.
void StrokeUndoneAndAgain(CSurfaceSession& session, const int (&ground)[2], int half, const char* undone,
                          const char* done, const char* picture) {
    session.User().FocusFrame();
    const int groundX = session.ViewX + ground[0], groundY = session.ViewY + ground[1];
    session.User().DragFromTo(groundX - half, groundY, groundX + half, groundY);
    session.Undo();
    ASSERT_TRUE(session.Save(undone)) << session.Program().Output();
    session.User().DragFromTo(groundX - half, groundY, groundX + half, groundY);
    session.User().Settle(1500);
    session.KeepScreen(picture);
    ASSERT_TRUE(session.Save(done)) << session.Program().Output();
}

class EditorObjectToolWindow : public TwEditorTest::CToolWindowTest {};

TEST_F(EditorObjectToolWindow, TerritoriesPaintedByMouseAreSavedUndoneAndReloadTheSame) {
    CSurfaceSession session(m_Display, "editor-objects", {"before", "territory-undone", "territory"});
    int ground[2] = {};
    ASSERT_NO_FATAL_FAILURE(StartAndSaveBefore(session, ground));

    // The list's third row ("East", player 2's) chosen with a click, a
    // short stroke over open ground by the rock, in the west.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F4, "Territories"));
    const Window territories = session.FindWindow("Territories");
    session.MoveBelowFrame(territories);
    session.User().ClickIn(territories, 30, 68);
    ASSERT_NO_FATAL_FAILURE(StrokeUndoneAndAgain(session, ground, 20, "territory-undone", "territory",
                                                 "MapEditorTerritories.png"));
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string before = session.Read("before", "Territory.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(session.Read("territory-undone", "Territory.bin.gz") == before) << "the undo left the territories changed";
    EXPECT_FALSE(session.Read("territory", "Territory.bin.gz") == before) << "the stroke changed no territory";

    // The map, opened in a new run and saved again, is the same.
    CSurfaceSession reload(m_Display, "editor-objects-reload", {"reloaded"}, session.Maps() / "territory");
    ASSERT_NO_FATAL_FAILURE(reload.Start());
    ASSERT_TRUE(reload.Save("reloaded")) << reload.Program().Output();
    ASSERT_NO_FATAL_FAILURE(reload.Finish());
    // The roads and walls as they were; the territories too, but for what
    // the logic works out from the terrain on loading.
    const std::string placed = session.Read("territory", "MapData.xml"), reloaded = reload.Read("reloaded", "MapData.xml");
    ASSERT_FALSE(Between(placed, "<Roads>", "</Walls>").empty());
    EXPECT_EQ(Between(reloaded, "<Roads>", "</Walls>"), Between(placed, "<Roads>", "</Walls>"));
    const std::string savedTerritories = SavedTerritories(session.Maps() / "territory" / "Territory.bin.gz");
    ASSERT_NE(savedTerritories.find("<SizeInGridPoints>"), std::string::npos);
    EXPECT_TRUE(SavedTerritories(reload.Maps() / "reloaded" / "Territory.bin.gz") == savedTerritories)
        << "the territories differ after reloading";
}

// The point pair the scripted user printed after `label`; false without one.
bool PrintedPair(const std::string& output, const char* label, int (&points)[4]) {
    const std::string prefix = std::string("MapEditor ") + label + " from ";
    const size_t at = output.find(prefix);
    return at != std::string::npos && sscanf(output.c_str() + at + prefix.size(), "%d %d to %d %d", &points[0],
                                             &points[1], &points[2], &points[3]) == 4;
}

// How often `what` stands in the text.
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// A road and a wall laid with the mouse, in player 1's land by the west's
// castle (the scripted user shows it): picked with Ctrl+F1 and Ctrl+F2,
// two left clicks each at points the scripted user found the logic
// accepting (the pixels around them too), the chain ended with the right
// button.  Undone twice (saving clears the history, so before any save),
// the saved roads and walls are as before; laid again, the saved map holds
// one road and one wall more.  A picture of the screen with the wall is
// kept (artefacts/MapEditorWalls.png).
TEST_F(EditorObjectToolWindow, ARoadAndAWallLaidByMouseAreSavedAndUndone) {
    CSurfaceSession session(m_Display, "editor-roads-walls", {"before", "undone", "placed"}, {},
                            {"TW_DIALOG_OBJECTS=1"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const std::string& output = session.Program().Output();
    int road[4] = {}, wall[4] = {};
    ASSERT_TRUE(PrintedPair(output, "road", road)) << output;
    ASSERT_TRUE(PrintedPair(output, "wall", wall)) << output;
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();

    const auto lay = [&](const int (&points)[4]) {
        session.User().FocusFrame();
        session.User().ClickAt(session.ViewX + points[0], session.ViewY + points[1]);
        session.User().ClickAt(session.ViewX + points[2], session.ViewY + points[3]);
        session.User().ClickAt(session.ViewX + points[2], session.ViewY + points[3], 3);
    };
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F1, "Roads"));
    session.MoveBelowFrame(session.FindWindow("Roads"));
    lay(road);
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F2, "Walls"));
    session.MoveBelowFrame(session.FindWindow("Walls"));
    lay(wall);
    session.Undo();
    session.Undo();
    ASSERT_TRUE(session.Save("undone")) << session.Program().Output();

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F1, "Roads"));
    lay(road);
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F2, "Walls"));
    lay(wall);
    session.User().MoveTo(session.ViewX + wall[2], session.ViewY + wall[3]);
    session.User().Settle(1000);
    session.KeepScreen("MapEditorWalls.png");
    ASSERT_TRUE(session.Save("placed")) << session.Program().Output();
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string before = session.Read("before", "MapData.xml"), placed = session.Read("placed", "MapData.xml");
    const std::string undone = session.Read("undone", "MapData.xml");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(Between(undone, "<Roads>", "</Walls>"), Between(before, "<Roads>", "</Walls>"));
    EXPECT_EQ(Occurrences(Between(placed, "<Roads>", "</Roads>"), "<R"),
              Occurrences(Between(before, "<Roads>", "</Roads>"), "<R") + 1)
        << Between(placed, "<Roads>", "</Roads>");
    EXPECT_EQ(Occurrences(Between(placed, "<WallCollection>", "</WallCollection>"), "<Wall "),
              Occurrences(Between(before, "<WallCollection>", "</WallCollection>"), "<Wall ") + 1)
        << Between(placed, "<Walls>", "</Walls>");
}


// How many pixels of the rectangle (x, y, width, height) of a picture
// differ clearly from its top left one.
int PixelsUnlikeTheCorner(const TwX11Test::SShot& shot, const int (&rect)[4]) {
    const auto pixel = [&](int x, int y) {
        return &shot.Rgba[(static_cast<size_t>(y) * shot.Width + static_cast<size_t>(x)) * 4];
    };
    if (rect[0] < 0 || rect[1] < 0 || rect[0] + rect[2] > static_cast<int>(shot.Width) ||
        rect[1] + rect[3] > static_cast<int>(shot.Height) || shot.Rgba.empty()) {
        return 0;
    }
    const uint8_t* corner = pixel(rect[0], rect[1]);
    int unlike = 0;
    for (int y = rect[1]; y < rect[1] + rect[3]; ++y) {
        for (int x = rect[0]; x < rect[0] + rect[2]; ++x) {
            const uint8_t* p = pixel(x, y);
            if (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 30) ++unlike;
        }
    }
    return unlike;
}

// The groups tool, as a map maker makes a group and paints with it: the
// groups window picked with Ctrl+5 (on the sample's "Generic" map its tree
// is empty; its density trackbar shows), a click into the tree and Insert
// open the group generator, the rock's type chosen in its entity list with
// a click and the arrow keys, Add Entity; a click on the new leaf selects
// it, and a stroke beside the rock scatters rocks.  Undone (before any
// save: saving clears the history), the saved map holds the sample's
// rocks; painted again, it holds more.  A picture of the screen is kept
// (artefacts/MapEditorGroups.png).
TEST_F(EditorObjectToolWindow, AGroupMadeInTheGeneratorPaintsItsEntitiesAndIsUndone) {
    CSurfaceSession session(m_Display, "editor-groups", {"before", "undone", "painted"});
    int ground[2] = {};
    ASSERT_NO_FATAL_FAILURE(StartAndSaveBefore(session, ground));

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_5, "Groups"));
    // The window is too tall to go below the frame: it goes over the
    // view's left, away from the rock and the ground beside it.
    const Window groups = session.FindWindow("Groups");
    session.MoveToFramePoint(groups, session.ViewX, session.ViewY);
    int tree[4] = {}, density[4] = {};
    ASSERT_TRUE(session.ControlPlace(222, "222/1168", tree)) << session.Program().Output();
    // The density trackbar shows in its row: its trough and thumb stand
    // out from the window's background.
    ASSERT_TRUE(session.ControlPlace(222, "222/1137", density)) << session.Program().Output();
    EXPECT_GT(PixelsUnlikeTheCorner(TwX11Test::Shot(m_Display, groups, true), density), density[2])
        << "the density trackbar does not show";
    session.User().ClickIn(groups, tree[0] + tree[2] / 2, tree[1] + tree[3] / 2);
    session.User().Key(XK_Insert);

    // The generator: the rock's row of the entity list reached from the
    // first row with the arrow keys, then Add Entity.
    ASSERT_TRUE(session.WaitForLine("MapEditor dialog 221 ready")) << session.Program().Output();
    const std::optional<std::string> rowLine = session.WaitForLine("MapEditor dialog 221 row 1135 ");
    int row = -1, rows = 0, list[4] = {}, add[4] = {};
    ASSERT_TRUE(rowLine && sscanf(rowLine->c_str(), "%d %d", &row, &rows) == 2) << session.Program().Output();
    ASSERT_GE(row, 0) << "the rock's type is not in the generator's list";
    ASSERT_TRUE(session.ControlPlace(221, "221/1135", list)) << session.Program().Output();
    ASSERT_TRUE(session.ControlPlace(221, "221/32932", add)) << session.Program().Output();
    Window generator = 0;
    for (int attempt = 0; attempt < 600 && generator == 0; ++attempt) {
        generator = session.FindWindow("Group-Generator");
        if (generator == 0 && !session.Program().Wait(100)) break;
    }
    ASSERT_NE(generator, 0u) << session.Program().Output();
    session.User().Settle(500);
    session.User().ClickIn(generator, list[0] + list[2] / 2, list[1] + 8);
    session.User().Key(XK_Home);
    for (int step = 0; step < row; ++step) session.User().Key(XK_Down);
    session.User().ClickIn(generator, add[0] + add[2] / 2, add[1] + add[3] / 2);
    ASSERT_TRUE(TwEditorTest::WaitUntilGone(session.Program(), m_Display, generator, 60)) << session.Program().Output();

    // The new leaf, the tree's first item, chosen with a click.
    int item[4] = {};
    ASSERT_TRUE(session.ControlPlace(222, "item", item)) << session.Program().Output();
    session.User().ClickIn(groups, item[0] + item[2] / 2, item[1] + item[3] / 2);

    ASSERT_NO_FATAL_FAILURE(StrokeUndoneAndAgain(session, ground, 40, "undone", "painted", "MapEditorGroups.png"));
    ASSERT_NO_FATAL_FAILURE(session.Finish());

    const std::string rock = "T=\"D_Rock\"";
    const std::string before = session.Read("before", "MapData.xml");
    ASSERT_GT(Occurrences(before, rock), 0u);
    EXPECT_EQ(Occurrences(session.Read("undone", "MapData.xml"), rock), Occurrences(before, rock))
        << "the undone stroke left rocks";
    EXPECT_EQ(Occurrences(session.Read("undone", "MapData.xml"), "<E "), Occurrences(before, "<E "));
    EXPECT_GT(Occurrences(session.Read("painted", "MapData.xml"), rock), Occurrences(before, rock))
        << "the stroke placed no rock";
}

// The get-distance tool (Ctrl+F6, no dialog), as a map maker measures: a
// click on the rock's foot and one on the open ground beside it.  The box
// with the distance is answered, and the clipboard holds the two points
// the clicks found on the ground and the distance between them, the one
// the box showed.
TEST_F(EditorObjectToolWindow, TwoClicksMeasureTheDistanceOntoTheClipboard) {
    CSurfaceSession session(m_Display, "editor-distance", {});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const std::string& output = session.Program().Output();
    int rock[2] = {}, ground[2] = {};
    float rockWorld[2] = {}, groundWorld[2] = {};
    ASSERT_TRUE(PrintedPoint(output, "rock", rock, rockWorld)) << output;
    ASSERT_TRUE(PrintedPoint(output, "ground", ground, groundWorld)) << output;

    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F6, nullptr));
    session.User().FocusFrame();
    session.User().ClickAt(session.ViewX + rock[0], session.ViewY + rock[1]);
    session.User().ClickAt(session.ViewX + ground[0], session.ViewY + ground[1]);
    const std::optional<std::string> message = session.WaitForLine("MapEditor message Distance: ");
    // The scripted user looks at the clipboard as the next messages come.
    session.User().MoveTo(session.ViewX + 60, session.ViewY + session.ViewHeight - 40);
    const std::optional<std::string> clipboard = session.WaitForLine("MapEditor clipboard (");
    ASSERT_NO_FATAL_FAILURE(session.Finish());
    float shown = 0.0f, from[2] = {}, to[2] = {}, distance = 0.0f;
    ASSERT_TRUE(message && sscanf(message->c_str(), "%f", &shown) == 1) << output;
    ASSERT_TRUE(clipboard && sscanf(clipboard->c_str(), "%f, %f)-(%f, %f)  %f", &from[0], &from[1], &to[0], &to[1],
                                    &distance) == 5)
        << output;
    // A pixel's width on the ground, and the clipboard's two decimals.
    constexpr float kPixel = 40.0f;
    EXPECT_NEAR(from[0], rockWorld[0], kPixel);
    EXPECT_NEAR(from[1], rockWorld[1], kPixel);
    EXPECT_NEAR(to[0], groundWorld[0], kPixel);
    EXPECT_NEAR(to[1], groundWorld[1], kPixel);
    EXPECT_GT(distance, 500.0f);
    EXPECT_NEAR(distance, std::hypot(to[0] - from[0], to[1] - from[1]), 0.02f);
    EXPECT_NEAR(shown, distance, 0.01f);
}

}  // namespace
