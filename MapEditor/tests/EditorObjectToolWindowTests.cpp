// The object tools on the screen, as a map maker uses them: the editor runs
// as a child process on the X server the test command started, with a
// scripted user who opens a copy of the sample map folder, looks at the
// sample's rock and names a road the current player may lay near it; the
// tests save the map folder from the Internal menu.
// - Territories: picked with Ctrl+F4, the first row of the dialog's list
//   chosen with a click, a stroke in the view assigns the ground to it: the
//   saved territories change, and undone they are as before.
// - Roads: picked with Ctrl+F1, "Use player ID 0" checked, a click at the
//   road's start and one at its end lay one segment, a right click ends the
//   chain: the saved map holds one road more.
// - The map with them, opened again in a new run and saved, is saved the
//   same.
// Pictures of the screen are kept in the build tree (artefacts/MapEditor*.png).
// These tests talk X only.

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

size_t SavedRoads(const std::string& mapData) {
    size_t count = 0;
    for (size_t at = mapData.find("<R"); at != std::string::npos; at = mapData.find("<R", at + 1)) {
        if (mapData.compare(at, 3, "<R>") == 0 || mapData.compare(at, 3, "<R ") == 0) ++count;
    }
    return count;
}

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

class EditorObjectToolWindow : public ::testing::Test {
protected:
    void SetUp() override {
        m_Display = XOpenDisplay(nullptr);
        ASSERT_NE(m_Display, nullptr) << "no X server (the test command starts one)";
    }
    void TearDown() override {
        if (m_Display != nullptr) XCloseDisplay(m_Display);
    }

    Display* m_Display = nullptr;
};

TEST_F(EditorObjectToolWindow, RoadsAndTerritoriesPlacedByMouseAreSavedAndReloadTheSame) {
    CSurfaceSession session(m_Display, "editor-objects", {"before", "road", "territory-undone", "territory"});
    ASSERT_NO_FATAL_FAILURE(session.Start());
    const std::string& output = session.Program().Output();
    int road[4] = {}, ground[2] = {};
    const size_t roadLine = output.find("MapEditor road from ");
    ASSERT_NE(roadLine, std::string::npos) << "no road near the rock\n" << output;
    ASSERT_EQ(sscanf(output.c_str() + roadLine, "MapEditor road from %d %d to %d %d", &road[0], &road[1], &road[2],
                     &road[3]),
              4);
    const size_t groundLine = output.find("MapEditor ground at ");
    ASSERT_NE(groundLine, std::string::npos) << output;
    ASSERT_EQ(sscanf(output.c_str() + groundLine, "MapEditor ground at %d %d", &ground[0], &ground[1]), 2);
    const int startX = session.ViewX + road[0], startY = session.ViewY + road[1];
    const int endX = session.ViewX + road[2], endY = session.ViewY + road[3];
    ASSERT_TRUE(session.Save("before")) << session.Program().Output();

    // The road: two clicks lay a segment; the right button ends the chain.
    ASSERT_NO_FATAL_FAILURE(session.PickTool(XK_F1, "Roads"));
    const Window roads = session.FindWindow("Roads");
    session.MoveBelowFrame(roads);
    // "Use player ID 0" heads the dialog: the road is player 0's, on the
    // neutral land by the rock.
    session.User().ClickIn(roads, 22, 18);
    session.User().FocusFrame();
    // The pointer rests at each point before its click, so that the view
    // has picked the ground under it (a frame of the view takes a while).
    const auto clickAfterRest = [&](int x, int y, unsigned button) {
        session.User().MoveTo(x, y);
        session.User().Settle(1000);
        session.User().ClickAt(x, y, button);
    };
    clickAfterRest(startX, startY, 1);
    session.User().MoveTo((startX + endX) / 2, (startY + endY) / 2);
    clickAfterRest(endX, endY, 1);
    clickAfterRest(endX, endY, 3);
    session.User().Settle(1500);
    session.KeepScreen("MapEditorRoads.png");
    ASSERT_TRUE(session.Save("road")) << session.Program().Output();

    // The territories: the list's third row ("East", player 2's) chosen,
    // a short stroke over open ground by the rock, in the west.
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

    EXPECT_EQ(SavedRoads(session.Read("road", "MapData.xml")), SavedRoads(session.Read("before", "MapData.xml")) + 1)
        << output;
    const std::string roadTerritories = session.Read("road", "Territory.bin.gz");
    ASSERT_FALSE(roadTerritories.empty());
    EXPECT_TRUE(session.Read("territory-undone", "Territory.bin.gz") == roadTerritories)
        << "the undo left the territories changed";
    EXPECT_FALSE(session.Read("territory", "Territory.bin.gz") == roadTerritories) << "the stroke changed no territory";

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

}  // namespace
