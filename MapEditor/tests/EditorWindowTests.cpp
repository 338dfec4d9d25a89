// The editor as a user starts it on a screen: the program runs as a child
// process on the X server the test command started, shows its main frame
// (after its splash screen) with the sample map drawn in the 3D view, and
// exits 0 when the frame is closed as a window manager closes it
// (WM_DELETE_WINDOW), having written its settings file.  A picture of the main frame is kept in the build
// tree (artefacts/MapEditorMainFrame.png).  This test talks X only.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;

using TwEditorTest::SProgramHome;

TEST(EditorWindow, ShowsTheSampleMapAndWritesItsSettingsWhenClosed) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    const Window desktop = DefaultRootWindow(display);
    XSelectInput(display, desktop, SubstructureNotifyMask);
    XSync(display, False);

    SProgramHome run("editor-window");
    const fs::path& home = run.Home;

    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MAPEDITOR, "-data", TW_EDITOR_DATA}, run.Environment.data()));

    Window window = 0;
    // The frame is shown once the document has opened the sample map (the
    // splash screen, "Kelmarsh Map Editor - Loading ...", comes before).
    // Two minutes at most, however slow the machine.
    window = program.WaitForWindow(desktop, "Kelmarsh Map Editor - maps\\sample (", 120);
    ASSERT_NE(window, 0u) << "the editor showed no window (it ended, or two minutes passed):\n" << program.Output();
    // The sample map is drawn: the view shows more than its plain colour.
    size_t colours = 0;
    for (int attempt = 0; attempt < 3000 && (colours = TwX11Test::Shot(display, window, false).Colours) < 8; ++attempt) {
        program.Wait(10);
    }
    EXPECT_GE(colours, 8u) << "the 3D view shows no map";
    // The bars paint after the view: the picture waits (a minute at most)
    // until the menu's corner shows more than black.
    TwX11Test::SShot shot = TwX11Test::Shot(display, window, true);
    const auto barsPainted = [](const TwX11Test::SShot& picture) {
        for (uint32_t y = 0; y < std::min<uint32_t>(picture.Height, 16); ++y) {
            for (uint32_t x = 0; x < std::min<uint32_t>(picture.Width, 64); ++x) {
                const uint8_t* rgb = &picture.Rgba[(static_cast<size_t>(y) * picture.Width + x) * 4];
                if (rgb[0] + rgb[1] + rgb[2] > 0) return true;
            }
        }
        return false;
    };
    const auto paintDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!barsPainted(shot) && std::chrono::steady_clock::now() < paintDeadline && program.Wait(100)) {
        shot = TwX11Test::Shot(display, window, true);
    }
    std::string error;
    EXPECT_TRUE(TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, "MapEditorMainFrame.png", &error))
        << "the picture cannot be written: " << error;

    // Closed as a window manager closes it.
    TwX11Test::CloseLikeWindowManager(display, window);
    const int status = program.Finish(120);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("main frame shown, closed."), std::string::npos) << output;
    EXPECT_NE(output.find("not read, written on closing."), std::string::npos) << output;
    EXPECT_TRUE(fs::is_regular_file(home / "Documents/Kelmarsh/MapEditor/MapEditorSettings.xml"));
    XCloseDisplay(display);
}

// The File menu on the screen: the sample map folder opened from the
// development machine's menu, saved as a map archive, and the archive
// opened again holds the same map; then the editor is closed and exits 0.
// The program runs with a scripted user who picks the menu items and
// answers the file choosers.
TEST(EditorWindow, SavesTheSampleMapAsAnArchiveThatReopensEqual) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    const std::string sample = std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample";
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-menu-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps);
    const fs::path archive = maps / "Sample Copy.kmmap";
    SProgramHome run("editor-menu", {"TW_MENU_SAMPLE_MAP=" + sample, "TW_MENU_ARCHIVE=" + archive.string()});
    // A development machine, whose menu opens map folders.
    fs::create_directories(run.Home / "machine/tw-registry");
    std::ofstream(run.Home / "machine/tw-registry/LocalMachine.reg")
        << "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000001\n";

    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MENU_DRIVER, "-data", TW_EDITOR_DATA}, run.Environment.data()));
    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("MapEditor menu: sample map opened ("), std::string::npos) << output;
    EXPECT_EQ(output.find("MapEditor menu: failed"), std::string::npos) << output;
    EXPECT_NE(output.find("main frame shown, closed."), std::string::npos) << output;
    EXPECT_NE(output.find("written on closing."), std::string::npos) << output;
    EXPECT_TRUE(fs::is_regular_file(archive));
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace
