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
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "Platform/TestSupport/X11Program.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

using TwEditorTest::SProgramHome;

// The editor's newest log below the home's documents (empty for none).
std::string EditorLog(const fs::path& home) {
    fs::path newest;
    std::error_code error;
    for (fs::directory_iterator it(home / "Documents/Kelmarsh/Temp/Logs", error), end; !error && it != end;
         it.increment(error)) {
        if (newest.empty() || it->path().filename() > newest.filename()) newest = it->path();
    }
    if (newest.empty()) return std::string();
    std::ifstream in(newest);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps a picture in the build tree's artefacts; an empty text or the
// reason it could not be written.
std::string KeepPicture(const TwX11Test::SShot& shot, const std::string& name) {
    std::string error;
    return TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, name, &error) ? std::string() : error;
}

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

    // The splash screen comes first and shows its texts while the start-up
    // runs (no black box): more than one colour before it goes.
    const Window splash = program.WaitForWindow(desktop, "Kelmarsh Map Editor - Loading", 120);
    ASSERT_NE(splash, 0u) << "no splash screen:\n" << program.Output();
    size_t splashColours = 0;
    while (splashColours < 2 && TwX11Test::FindNamed(display, desktop, "Kelmarsh Map Editor - Loading") == splash) {
        const TwX11Test::SShot shot = TwX11Test::Shot(display, splash, true);
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 3 < shot.Rgba.size(); i += 4) {
            colours.insert(static_cast<uint32_t>(shot.Rgba[i] << 16 | shot.Rgba[i + 1] << 8 | shot.Rgba[i + 2]));
        }
        splashColours = std::max(splashColours, colours.size());
        if (!program.Wait(20)) break;
    }
    EXPECT_GE(splashColours, 2u) << "the splash screen was never drawn";

    Window window = 0;
    // The frame is shown once the document has opened the sample map.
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
    const std::string kept = KeepPicture(shot, "MapEditorMainFrame.png");
    EXPECT_EQ(kept, "") << "the picture cannot be written";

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


// A user at the X server: the pointer and the keyboard through XTest.
class CUser {
public:
    explicit CUser(Display* display) : m_Display(display) {}

    void Click(int x, int y) {
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XFlush(m_Display);
    }
    void Key(KeySym symbol, bool down) {
        const KeyCode code = XKeysymToKeycode(m_Display, symbol);
        if (code != 0) XTestFakeKeyEvent(m_Display, code, down ? True : False, CurrentTime);
        XFlush(m_Display);
    }
    void Press(KeySym symbol) {
        Key(symbol, true);
        Key(symbol, false);
    }
    // Plain text of the US layout: lower-case letters, digits and "/-._ ".
    void Type(const std::string& text) {
        for (const char c : text) {
            bool shift = false;
            KeySym symbol = NoSymbol;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) symbol = static_cast<KeySym>(c);
            else if (c == '/') symbol = XK_slash;
            else if (c == '-') symbol = XK_minus;
            else if (c == '.') symbol = XK_period;
            else if (c == ' ') symbol = XK_space;
            else if (c == '_') symbol = XK_minus, shift = true;
            ASSERT_NE(symbol, static_cast<KeySym>(NoSymbol)) << "cannot type '" << c << "'";
            if (shift) Key(XK_Shift_L, true);
            Press(symbol);
            if (shift) Key(XK_Shift_L, false);
        }
    }

private:
    Display* m_Display;
};

// The window that shows up, not among `before`, for which `wanted` holds;
// 0 when none came within the time (or the program ended).
Window WaitForNewWindow(TwX11Test::CProgram& program, Display* display, const std::set<Window>& before,
                        const std::function<bool(Window, const TwX11Test::SPlace&)>& wanted, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const Window window : TwX11Test::TopLevels(display)) {
            if (before.count(window) == 0 && wanted(window, TwX11Test::PlaceOf(display, window))) return window;
        }
        if (!program.Wait(50)) return 0;
    }
    return 0;
}

// Waits until the window is no longer shown; false when it still is.
bool WaitUntilGone(TwX11Test::CProgram& program, Display* display, Window window, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (TwX11Test::TopLevels(display).count(window) != 0) {
        if (std::chrono::steady_clock::now() >= deadline || !program.Wait(50)) return false;
    }
    return true;
}

// The labels of the frame's menu bar, found in its picture: the clusters of
// dark pixels in the bar's row, left to right (their centres, frame
// coordinates).  The bar is the frame's first row of widgets.
std::vector<std::pair<int, int>> MenuTitles(const TwX11Test::SShot& shot) {
    constexpr int kBarRows = 24;
    std::vector<bool> dark(shot.Width, false);
    int top = -1, bottom = -1;
    for (uint32_t y = 0; y < std::min<uint32_t>(shot.Height, kBarRows); ++y) {
        for (uint32_t x = 0; x < shot.Width; ++x) {
            const uint8_t* p = &shot.Rgba[(static_cast<size_t>(y) * shot.Width + x) * 4];
            if (p[0] + p[1] + p[2] < 3 * 110) {
                dark[x] = true;
                if (top < 0) top = static_cast<int>(y);
                bottom = static_cast<int>(y);
            }
        }
    }
    std::vector<std::pair<int, int>> titles;
    const int middle = (top + bottom) / 2;
    int start = -1, gap = 0;
    for (int x = 0; x <= static_cast<int>(shot.Width); ++x) {
        const bool on = x < static_cast<int>(shot.Width) && dark[static_cast<size_t>(x)];
        if (on) {
            if (start < 0) start = x;
            gap = 0;
        } else if (start >= 0 && ++gap > 9) {
            titles.emplace_back((start + x - gap) / 2, middle);
            start = -1;
        }
    }
    return titles;
}

// The largest viewable window below `window` (the 3D view's GL canvas is
// the one native window inside the frame that large).
Window LargestDescendant(Display* display, Window window) {
    Window best = 0;
    long bestArea = 0;
    std::vector<Window> pending{window};
    while (!pending.empty()) {
        const Window at = pending.back();
        pending.pop_back();
        Window parent = 0, rootOut = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, at, &rootOut, &parent, &children, &count) == 0) continue;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
                continue;
            }
            const long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > bestArea) best = children[i], bestArea = area;
            pending.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    return best;
}

// How far a picture differs from a larger one of the same view: the
// camera keeps its horizontal field when the view is resized, so the small
// picture is the large one scaled by the ratio of their widths, about the
// same middle.  Answers the largest mean difference of a colour channel
// over a tile of an 8 x 8 grid (0 to 255); the columns left of `skipLeft`
// (under the tools toolbar) are left out.  A strip of an old picture the
// view did not draw again stands out in its tiles.
// Two shots of the same size that differ in at most one pixel in 200: the
// view has settled (the sample map's fire flickers on).
bool HoldsStill(const TwX11Test::SShot& shot, const TwX11Test::SShot& last) {
    if (shot.Width != last.Width || shot.Height != last.Height || shot.Rgba.size() != last.Rgba.size()) return false;
    size_t differing = 0;
    for (size_t i = 0; i + 3 < shot.Rgba.size(); i += 4) {
        if (std::memcmp(&shot.Rgba[i], &last.Rgba[i], 3) != 0) ++differing;
    }
    return differing * 200 <= shot.Rgba.size() / 4;
}

double WorstTileDifference(const TwX11Test::SShot& small, const TwX11Test::SShot& large, uint32_t skipLeft) {
    if (small.Width < 16 || small.Height < 16 || large.Width < small.Width || large.Height < 16) return 255.0;
    const double scale = static_cast<double>(large.Width) / static_cast<double>(small.Width);
    const double middle = static_cast<double>(large.Height) / 2.0;
    double worst = 0.0;
    for (uint32_t ty = 0; ty < 8; ++ty) {
        for (uint32_t tx = 0; tx < 8; ++tx) {
            double sum = 0.0;
            size_t count = 0;
            for (uint32_t y = ty * small.Height / 8; y < (ty + 1) * small.Height / 8; ++y) {
                const double ly = middle + (static_cast<double>(y) + 0.5 - small.Height / 2.0) * scale;
                if (ly < 0.0 || ly >= large.Height) continue;
                for (uint32_t x = std::max(skipLeft, tx * small.Width / 8); x < (tx + 1) * small.Width / 8; ++x) {
                    const uint32_t lx = std::min(large.Width - 1, static_cast<uint32_t>((x + 0.5) * scale));
                    const size_t a = (static_cast<size_t>(y) * small.Width + x) * 4;
                    const size_t b = (static_cast<size_t>(ly) * large.Width + lx) * 4;
                    for (size_t c = 0; c < 3; ++c) sum += std::abs(int{small.Rgba[a + c]} - int{large.Rgba[b + c]});
                    count += 3;
                }
            }
            if (count > 0) worst = std::max(worst, sum / static_cast<double>(count));
        }
    }
    return worst;
}

// The editor as a user drives it, with its main loop running: every menu
// of the main frame opened by a click and closed, then again after check
// marks changed (a tool chosen with Ctrl+2, the grid with Ctrl+G); Ctrl+O
// cancelled and then a plain x, which types nothing (the Ctrl let go in
// the chooser is not held any more); the map saved as an archive and a
// copy of it opened through the File menu's choosers, the view drawing the
// opened map on the idle passes after; the frame shrunk and grown, its
// view drawn whole at each size; closed, exiting 0.
TEST(EditorWindow, AUserOpensEveryMenuAndAMapThroughTheChoosers) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-user-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps);
    const fs::path saved = maps / "saved.kmmap";
    // A copy in another folder (an archive's files are kept under its name).
    const fs::path copy = maps / "other" / "saved.kmmap";
    SProgramHome run("editor-user");
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_MAPEDITOR, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor - maps\\sample (", 120);
    ASSERT_NE(frame, 0u) << program.Output();
    CUser user(display);
    const auto focusFrame = [&] {
        XSetInputFocus(display, frame, RevertToParent, CurrentTime);
        XFlush(display);
    };
    const auto viewDrawn = [&] {
        size_t colours = 0;
        for (int attempt = 0; attempt < 1200 && (colours = TwX11Test::Shot(display, frame, false).Colours) < 8; ++attempt) {
            if (!program.Wait(50)) break;
        }
        return colours >= 8;
    };
    ASSERT_TRUE(viewDrawn()) << program.Output();

    // The bar's titles, once it has painted them.
    std::vector<std::pair<int, int>> titles;
    for (int attempt = 0; attempt < 600 && titles.size() != 7; ++attempt) {
        titles = MenuTitles(TwX11Test::Shot(display, frame, true));
        if (titles.size() != 7 && !program.Wait(100)) break;
    }
    ASSERT_EQ(titles.size(), 7u) << "the menu bar shows no seven menus\n" << program.Output();
    const TwX11Test::SPlace framePlace = TwX11Test::PlaceOf(display, frame);
    // Opens the menu by a click on its title and closes it with Escape;
    // false when no menu showed or it did not close.
    const auto openAndClose = [&](size_t index) {
        const std::set<Window> before = TwX11Test::TopLevels(display);
        const int x = framePlace.X + titles[index].first;
        const int y = framePlace.Y + titles[index].second;
        user.Click(x, y);
        const Window menu = WaitForNewWindow(program, display, before, [&](Window, const TwX11Test::SPlace& place) {
            return place.OverrideRedirect && std::abs(place.Y - y) < 60 && std::abs(place.X - x) < 150;
        }, 60);
        if (menu == 0) return false;
        if (index == 2) {
            // A picture of the View menu, once drawn, for the artefacts.
            TwX11Test::SShot shot;
            for (int attempt = 0; attempt < 100 && (shot = TwX11Test::Shot(display, menu, true)).Colours < 3; ++attempt) {
                if (!program.Wait(20)) break;
            }
            KeepPicture(shot, "MapEditorViewMenu.png");
        }
        user.Press(XK_Escape);
        return WaitUntilGone(program, display, menu, 60);
    };
    for (size_t i = 0; i < titles.size(); ++i) ASSERT_TRUE(openAndClose(i)) << "menu " << i << "\n" << program.Output();
    focusFrame();
    for (const KeySym key : {XK_2, XK_g}) {
        user.Key(XK_Control_L, true);
        user.Press(key);
        user.Key(XK_Control_L, false);
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        ASSERT_TRUE(openAndClose(i)) << "menu " << i << " after the marks changed\n" << program.Output();
    }

    // Ctrl+O with the keys let go in the chooser, Cancel, then x.
    focusFrame();
    std::set<Window> before = TwX11Test::TopLevels(display);
    user.Key(XK_Control_L, true);
    user.Key(XK_o, true);
    const auto chooserShown = [&](Window window, const TwX11Test::SPlace& place) {
        return window != frame && !place.OverrideRedirect && place.Width > 200;
    };
    Window chooser = WaitForNewWindow(program, display, before, chooserShown, 60);
    // The keys are let go in the chooser, as a user's are.
    if (chooser != 0) XSetInputFocus(display, chooser, RevertToParent, CurrentTime);
    user.Key(XK_o, false);
    user.Key(XK_Control_L, false);
    ASSERT_NE(chooser, 0u) << "Ctrl+O showed no chooser\n" << program.Output();
    user.Press(XK_Escape);
    ASSERT_TRUE(WaitUntilGone(program, display, chooser, 60)) << program.Output();
    focusFrame();
    user.Press(XK_x);
    // Still there: its File menu opens.
    ASSERT_TRUE(openAndClose(0)) << "a plain x after the chooser ended the editor\n" << program.Output();

    // File > Save As (the third item the keys reach: Open, Save, Save As)
    // into the chooser, then the copy opened through File > Open (the first).
    const auto throughFileMenu = [&](int downs, const fs::path& path, bool replaceName) {
        std::set<Window> shown = TwX11Test::TopLevels(display);
        user.Click(framePlace.X + titles[0].first, framePlace.Y + titles[0].second);
        const Window menu = WaitForNewWindow(program, display, shown, [](Window, const TwX11Test::SPlace& place) {
            return place.OverrideRedirect;
        }, 60);
        if (menu == 0) return std::string("the File menu did not open");
        shown = TwX11Test::TopLevels(display);
        for (int i = 0; i < downs; ++i) user.Press(XK_Down);
        user.Press(XK_Return);
        const Window dialog = WaitForNewWindow(program, display, shown, chooserShown, 60);
        if (dialog == 0) {
            KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), "MapEditorNoChooser.png");
            return std::string("no chooser showed (the screen: artefacts/MapEditorNoChooser.png)");
        }
        XSetInputFocus(display, dialog, RevertToParent, CurrentTime);
        // The file chooser takes a typed path: a save's name field (what it
        // proposes replaced), an open's location field (opened by the first
        // "/").
        if (replaceName) {
            user.Key(XK_Control_L, true);
            user.Press(XK_a);
            user.Key(XK_Control_L, false);
        }
        user.Type(path.string());
        // Return takes the path; a completion list the field shows for the
        // typed path may take the first one.
        bool gone = false;
        for (int attempt = 0; attempt < 6 && !gone; ++attempt) {
            user.Press(XK_Return);
            gone = WaitUntilGone(program, display, dialog, 5);
        }
        if (!gone) {
            KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), "MapEditorChooserOpen.png");
            return std::string("the chooser stayed open (the screen: artefacts/MapEditorChooserOpen.png)");
        }
        return std::string();
    };
    focusFrame();
    ASSERT_EQ(throughFileMenu(3, saved, true), "") << program.Output();
    const std::string savedTitle = "Kelmarsh Map Editor - " + saved.string() + " (";
    ASSERT_NE(program.WaitForWindow(DefaultRootWindow(display), savedTitle, 120), 0u) << program.Output();
    ASSERT_TRUE(fs::is_regular_file(saved));
    fs::create_directories(copy.parent_path());
    fs::copy_file(saved, copy);
    focusFrame();
    ASSERT_EQ(throughFileMenu(1, copy, false), "") << program.Output();
    const std::string copyTitle = "Kelmarsh Map Editor - " + copy.string() + " (";
    if (program.WaitForWindow(DefaultRootWindow(display), copyTitle, 120) == 0) {
        KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), "MapEditorNotOpened.png");
        FAIL() << "the copy did not open (the screen: artefacts/MapEditorNotOpened.png)\n" << program.Output()
               << "\nThe log:\n" << EditorLog(run.Home);
    }
    // The idle passes after the load draw the opened map.
    ASSERT_TRUE(viewDrawn()) << program.Output();
    ASSERT_TRUE(openAndClose(2)) << "after the load\n" << program.Output();

    // The view's picture once it holds still at the size it is asked to
    // take (the frame resized as a window manager resizes it).
    const auto settledView = [&](TwX11Test::CProgram& running, Window window, int width, int height) {
        if (width > 0) {
            XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XFlush(display);
        }
        TwX11Test::SShot last;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const TwX11Test::SPlace place = TwX11Test::PlaceOf(display, window);
            const Window canvas = LargestDescendant(display, window);
            TwX11Test::SShot shot = TwX11Test::Shot(display, canvas, true);
            if ((width <= 0 || (place.Width == width && place.Height == height)) && shot.Width > 0 &&
                HoldsStill(shot, last)) {
                return shot;
            }
            last = std::move(shot);
            if (!running.Wait(250)) break;
        }
        return TwX11Test::SShot{};
    };
    const TwX11Test::SPlace full = TwX11Test::PlaceOf(display, frame);
    const TwX11Test::SShot fresh = settledView(program, frame, 0, 0);
    ASSERT_GT(fresh.Width, 0u) << program.Output();
    // The tools toolbar lies over the view's left edge.
    constexpr uint32_t kToolsColumns = 40;
    for (const auto& [width, height] : {std::pair{full.Width - 320, full.Height - 240}, std::pair{full.Width, full.Height},
                                         std::pair{full.Width - 120, full.Height - 60}}) {
        const TwX11Test::SShot shown = settledView(program, frame, width, height);
        ASSERT_GT(shown.Width, 0u) << "the view never held still at " << width << " x " << height << "\n"
                                   << program.Output();
        const double difference = WorstTileDifference(shown, fresh, kToolsColumns);
        if (difference >= 8.0) KeepPicture(shown, "MapEditorViewResized.png");
        EXPECT_LT(difference, 8.0) << "the view at " << width << " x " << height
                                    << " is not the first picture's view drawn again (artefacts/MapEditorViewResized.png)";
    }

    TwX11Test::CloseLikeWindowManager(display, frame);
    const int status = program.Finish(120);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << program.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Output();
    EXPECT_NE(program.Output().find("main frame shown, closed."), std::string::npos) << program.Output();
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace
