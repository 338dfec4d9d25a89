// The territory, road and wall tools on the screen, as a map maker uses
// them: the editor runs as a child process on the X server the test
// command started, with a scripted user who opens a copy of the sample map
// folder and looks at the sample's rock; the test saves the map folder
// from the Internal menu.  The territories: picked with Ctrl+F4, a row of the dialog's list chosen with a click, a
// stroke in the view assigns the ground to it: the saved territories
// change, and undone they are as before.  The map, opened again in a new
// run and saved, keeps its territories, roads and walls.  A picture of the
// screen is kept in the build tree (artefacts/MapEditorTerritories.png).
// This test talks X only.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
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

// A saved territory file's text, without what the logic derives from the
// terrain when it loads a map (whether a territory lies on blocking ground
// and may be claimed), which the editor does not work out again after a
// stroke.
std::string SavedTerritories(const fs::path& file) {
    std::string text;
    if (gzFile in = gzopen(file.c_str(), "rb")) {
        char buffer[65536];
        for (int read = 0; (read = gzread(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(read));
        gzclose(in);
    }
    for (const char* tag : {"IsTerrainBlocking", "IsClaimable"}) {
        const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
        for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
            const size_t end = text.find(close, at);
            if (end == std::string::npos) break;
            text.erase(at, end + close.size() - at);
        }
    }
    return text;
}

class EditorObjectToolWindow : public TwEditorTest::CToolWindowTest {};

TEST_F(EditorObjectToolWindow, TerritoriesPaintedByMouseAreSavedUndoneAndReloadTheSame) {
    CSurfaceSession session(m_Display, "editor-objects", {"before", "territory-undone", "territory"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const std::string& output = session.Program().Output();
    int ground[2] = {};
    const size_t groundLine = output.find("MapEditor ground at ");
    ASSERT_NE(groundLine, std::string::npos) << output;
    ASSERT_EQ(sscanf(output.c_str() + groundLine, "MapEditor ground at %d %d", &ground[0], &ground[1]), 2);
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();

    // The list's third row ("East", player 2's) chosen with a click, a
    // short stroke over open ground by the rock, in the west.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F4, "Territories"));
    const Window territories = session.FindWindow("Territories");
    session.MoveBelowFrame(territories);
    session.User().ClickIn(territories, 30, 68);
    session.User().FocusFrame();
    const int groundX = session.ViewX + ground[0], groundY = session.ViewY + ground[1];
    session.User().DragFromTo(groundX - 20, groundY, groundX + 20, groundY);
    session.Undo();
    ASSERT_TRUE(session.Save("territory-undone")) << session.Program().Output();
    session.User().DragFromTo(groundX - 20, groundY, groundX + 20, groundY);
    session.User().Settle(1500);
    session.KeepScreen("MapEditorTerritories.png");
    ASSERT_TRUE(session.Save("territory")) << session.Program().Output();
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

}  // namespace
