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
#include "MapEditor/tests/FrameWindows.h"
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
    run.MakeDevelopmentMachine();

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

using TwEditorTest::MenuTitles;
using TwEditorTest::WaitForNewWindow;
using TwEditorTest::WaitUntilGone;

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

// Windows of the program come and go while the test looks at them: a
// window gone between finding it and asking about it makes the question
// fail (its answer is looked at), not the test.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    ADD_FAILURE() << "X error " << text << " (request " << int{error->request_code} << ")";
    return 0;
}

// Ignores those errors while it lives.
class CVanishedWindowsIgnored {
public:
    CVanishedWindowsIgnored() : m_Previous(XSetErrorHandler(IgnoreVanishedWindows)) {}
    ~CVanishedWindowsIgnored() { XSetErrorHandler(m_Previous); }
    CVanishedWindowsIgnored(const CVanishedWindowsIgnored&) = delete;
    CVanishedWindowsIgnored& operator=(const CVanishedWindowsIgnored&) = delete;

private:
    XErrorHandler m_Previous;
};

// The viewable top-level windows stacked above `frame` (their names and
// places): what lies over the frame on the screen.
std::vector<std::pair<std::string, TwX11Test::SPlace>> WindowsAbove(Display* display, Window frame) {
    std::vector<std::pair<std::string, TwX11Test::SPlace>> found;
    Window parent = 0, rootOut = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootOut, &parent, &children, &count) == 0) return found;
    bool above = false;  // the children come bottom to top
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (children[i] == frame) {
            above = true;
        } else if (above && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                   attributes.map_state == IsViewable) {
            char* name = nullptr;
            std::string text;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) text = name;
            if (name != nullptr) XFree(name);
            found.emplace_back(text, TwX11Test::PlaceOf(display, children[i]));
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The current tool (Select entities, the tool at start) has a dialog and a
// help tip of its own, top-level windows that float over the view: the
// dialog's title is the tool's name, the tip's window is named after its
// help text.
constexpr const char* kToolDialogName = "Select entities";
constexpr const char* kHelpTipPrefix = "L-MB\t\tSelect Entities";

bool IsHelpTip(const std::string& name) { return name.rfind(kHelpTipPrefix, 0) == 0; }

// The 3D view as the screen shows it: the picture of its GL canvas (the
// largest native window in the frame) and which of its pixels the tool's
// dialog and help tip lie over.  Any other window over the view is named in
// `Strangers` and its pixels stay in the picture.
struct SViewPicture {
    TwX11Test::SShot Shot;
    TwX11Test::SPlace Canvas;
    std::vector<std::pair<std::string, TwX11Test::SPlace>> Over;
    std::vector<bool> Covered;  // row by row
    // The pixels seen changing while the view settled (the water's ripples,
    // the fire's flicker), row by row; empty for none.
    std::vector<bool> Moving;
    std::vector<std::string> Strangers;
};

SViewPicture PictureOfView(Display* display, Window frame) {
    SViewPicture view;
    const Window canvas = LargestDescendant(display, frame);
    view.Over = WindowsAbove(display, frame);
    view.Canvas = TwX11Test::PlaceOf(display, canvas);
    view.Shot = TwX11Test::Shot(display, canvas, true);
    // A window that moved meanwhile covers both of its places.
    const std::vector<std::pair<std::string, TwX11Test::SPlace>> after = WindowsAbove(display, frame);
    view.Over.insert(view.Over.end(), after.begin(), after.end());
    const int width = static_cast<int>(view.Shot.Width);
    const int height = static_cast<int>(view.Shot.Height);
    view.Covered.assign(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    for (const auto& [name, place] : view.Over) {
        const int left = std::max(0, place.X - view.Canvas.X);
        const int right = std::min(width, place.X + place.Width - view.Canvas.X);
        const int top = std::max(0, place.Y - view.Canvas.Y);
        const int bottom = std::min(height, place.Y + place.Height - view.Canvas.Y);
        if (left >= right || top >= bottom) continue;
        if (name != kToolDialogName && !IsHelpTip(name)) {
            view.Strangers.push_back(name);
            continue;
        }
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) view.Covered[static_cast<size_t>(y) * width + x] = true;
        }
    }
    return view;
}

bool IsMoving(const SViewPicture& view, size_t pixel) { return pixel < view.Moving.size() && view.Moving[pixel]; }

// The view once it has settled, from pictures taken every quarter second:
// the water's ripples and the sample map's fire keep changing some of its
// pixels, so it never holds still.  A pixel that changed is seen moving
// for the next four pictures, and so are the pixels around it; the view
// has settled when five pictures in a row changed at most one pixel in 200
// that was not seen moving (a view still drawing what changed, such as a
// map just loaded or a switch of the View menu, changes pixels that held
// still).  The settled picture carries the pixels seen moving since then
// (what the view drew for the change is not among them).  A picture in
// which nothing changed at all counts neither way: the view is not being
// drawn then (a loaded machine may hold a frame for seconds, such as the
// one after a map's first, which builds the ground's bake programs).
// A picture without pixels when the view did not settle within a minute.
SViewPicture SettledView(TwX11Test::CProgram& program, Display* display, Window frame) {
    constexpr int kRecent = 4, kAround = 2;
    SViewPicture last;
    std::vector<int> changedAt;  // the picture in which each pixel last changed
    int calm = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int picture = 0; std::chrono::steady_clock::now() < deadline && program.Wait(250); ++picture) {
        SViewPicture view = PictureOfView(display, frame);
        const int width = static_cast<int>(view.Shot.Width), height = static_cast<int>(view.Shot.Height);
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        if (pixels == 0 || !view.Strangers.empty() || view.Shot.Width != last.Shot.Width ||
            view.Shot.Height != last.Shot.Height) {
            changedAt.assign(pixels, -kRecent - 1);
            calm = 0;
            last = std::move(view);
            continue;
        }
        std::vector<size_t> changed;
        size_t stillBefore = 0;
        for (size_t i = 0; i < pixels; ++i) {
            if (std::memcmp(&view.Shot.Rgba[i * 4], &last.Shot.Rgba[i * 4], 3) == 0) continue;
            changed.push_back(i);
            if (changedAt[i] < picture - kRecent) ++stillBefore;
        }
        // A picture where nothing changed shows a frame held: it counts
        // neither way.
        if (changed.empty()) continue;
        calm = stillBefore * 200 <= pixels ? calm + 1 : 0;
        for (const size_t i : changed) {
            const int x = static_cast<int>(i % static_cast<size_t>(width)), y = static_cast<int>(i / static_cast<size_t>(width));
            for (int ny = std::max(0, y - kAround); ny <= std::min(height - 1, y + kAround); ++ny) {
                for (int nx = std::max(0, x - kAround); nx <= std::min(width - 1, x + kAround); ++nx) {
                    changedAt[static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx)] = picture;
                }
            }
        }
        last = std::move(view);
        if (calm > kRecent) {
            last.Moving.resize(pixels);
            for (size_t i = 0; i < pixels; ++i) last.Moving[i] = changedAt[i] >= picture - kRecent;
            return last;
        }
    }
    return SViewPicture{};
}

// How many pixels of the view were seen moving.
size_t MovingPixels(const SViewPicture& view) {
    return static_cast<size_t>(std::count(view.Moving.begin(), view.Moving.end(), true));
}

// How far a picture of the view differs from a larger one: the camera
// keeps its horizontal field when the view is resized, so the small
// picture is the large one scaled by the ratio of their widths, about the
// same middle.  Answers the largest mean difference of a colour channel
// over a tile of an 8 x 8 grid (0 to 255); the columns left of `skipLeft`
// (under the tools toolbar), the pixels other windows cover and those seen
// moving in either picture are left out, and so is a tile less than a quarter of which is
// left; less than half of the view left answers 255.  A strip of an old
// picture the view did not draw again stands out in its tiles.
double WorstTileDifference(const SViewPicture& smallView, const SViewPicture& largeView, uint32_t skipLeft) {
    const TwX11Test::SShot& small = smallView.Shot;
    const TwX11Test::SShot& large = largeView.Shot;
    if (small.Width < 16 || small.Height < 16 || large.Width < small.Width || large.Height < 16) return 255.0;
    const double scale = static_cast<double>(large.Width) / static_cast<double>(small.Width);
    const double middle = static_cast<double>(large.Height) / 2.0;
    double worst = 0.0;
    size_t allPixels = 0, allCompared = 0;
    for (uint32_t ty = 0; ty < 8; ++ty) {
        for (uint32_t tx = 0; tx < 8; ++tx) {
            double sum = 0.0;
            size_t pixels = 0, compared = 0;
            for (uint32_t y = ty * small.Height / 8; y < (ty + 1) * small.Height / 8; ++y) {
                const double ly = middle + (static_cast<double>(y) + 0.5 - small.Height / 2.0) * scale;
                if (ly < 0.0 || ly >= large.Height) continue;
                for (uint32_t x = std::max(skipLeft, tx * small.Width / 8); x < (tx + 1) * small.Width / 8; ++x) {
                    ++pixels;
                    const uint32_t lx = std::min(large.Width - 1, static_cast<uint32_t>((x + 0.5) * scale));
                    const size_t a = static_cast<size_t>(y) * small.Width + x;
                    const size_t b = static_cast<size_t>(ly) * large.Width + lx;
                    if (smallView.Covered[a] || largeView.Covered[b] || IsMoving(smallView, a) || IsMoving(largeView, b)) {
                        continue;
                    }
                    for (size_t c = 0; c < 3; ++c) {
                        sum += std::abs(int{small.Rgba[a * 4 + c]} - int{large.Rgba[b * 4 + c]});
                    }
                    ++compared;
                }
            }
            allPixels += pixels;
            allCompared += compared;
            if (compared > 0 && compared * 4 >= pixels) worst = std::max(worst, sum / (3.0 * compared));
        }
    }
    return allCompared * 2 >= allPixels ? worst : 255.0;
}

// The editor as a user drives it, with its main loop running: every menu
// of the main frame opened by a click and closed, then again after check
// marks changed (a tool chosen with Ctrl+2, the grid with Ctrl+G, and
// switched off again after); Ctrl+O
// cancelled and then a plain x, which types nothing (the Ctrl let go in
// the chooser is not held any more); the map saved as an archive and a
// copy of it opened through the File menu's choosers, the view drawing the
// opened map on the idle passes after (its picture with the lake's water
// kept in artefacts/MapEditorViewWater.png); the View menu's water switch
// taking the water out of the view and putting it back; the frame shrunk and grown, its
// view drawn whole at each size (where the tool's dialog and help tip leave
// it to be seen) with the help tip at the view's corner; closed, exiting 0.
TEST(EditorWindow, AUserOpensEveryMenuAndAMapThroughTheChoosers) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    const CVanishedWindowsIgnored vanishedWindowsIgnored;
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
    // The grid off again: the view draws it, and its one-pixel lines do not
    // scale with the view, whose pictures at other sizes are compared below.
    focusFrame();
    user.Key(XK_Control_L, true);
    user.Press(XK_g);
    user.Key(XK_Control_L, false);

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

    // File > Save As (the fourth item the keys reach: New, Open, Save, Save
    // As) into the chooser, then the copy opened through File > Open (the
    // second).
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
    ASSERT_EQ(throughFileMenu(4, saved, true), "") << program.Output();
    const std::string savedTitle = "Kelmarsh Map Editor - " + saved.string() + " (";
    ASSERT_NE(program.WaitForWindow(DefaultRootWindow(display), savedTitle, 120), 0u) << program.Output();
    ASSERT_TRUE(fs::is_regular_file(saved));
    fs::create_directories(copy.parent_path());
    fs::copy_file(saved, copy);
    focusFrame();
    ASSERT_EQ(throughFileMenu(2, copy, false), "") << program.Output();
    const std::string copyTitle = "Kelmarsh Map Editor - " + copy.string() + " (";
    if (program.WaitForWindow(DefaultRootWindow(display), copyTitle, 120) == 0) {
        KeepPicture(TwX11Test::Shot(display, DefaultRootWindow(display), true), "MapEditorNotOpened.png");
        FAIL() << "the copy did not open (the screen: artefacts/MapEditorNotOpened.png)\n" << program.Output()
               << "\nThe log:\n" << EditorLog(run.Home);
    }
    // The idle passes after the load draw the opened map.
    ASSERT_TRUE(viewDrawn()) << program.Output();
    ASSERT_TRUE(openAndClose(2)) << "after the load\n" << program.Output();

    // The View menu's switches (Ctrl+Alt and the key) take a part out of
    // the view or put it back.
    const auto switchView = [&](KeySym key) {
        focusFrame();
        user.Key(XK_Control_L, true);
        user.Key(XK_Alt_L, true);
        user.Press(key);
        user.Key(XK_Alt_L, false);
        user.Key(XK_Control_L, false);
    };
    // The clutter out of the view (Ctrl+Alt+C) for the pictures below: it
    // sways in the wind, and they compare the view with itself.
    switchView(XK_c);

    // The tools toolbar lies over the view's left edge.
    constexpr uint32_t kToolsColumns = 40;
    // The view's picture once it has settled, with the lake's water.
    const SViewPicture fresh = SettledView(program, display, frame);
    ASSERT_GT(fresh.Shot.Width, 0u) << "the view never settled\n" << program.Output();
    EXPECT_EQ(KeepPicture(fresh.Shot, "MapEditorViewWater.png"), "");

    // The View menu's water switch (Ctrl+Alt+W) takes the water out of the
    // view, which then moves far less (the fire flickers on), and puts it
    // back as it was.
    const auto switchWater = [&] { switchView(XK_w); };
    switchWater();
    SViewPicture dry;
    // Until the view shows the switch (its first settled picture may be
    // taken before the frame handled the keys).
    for (int attempt = 0; attempt < 4 && (dry.Shot.Width == 0 || MovingPixels(dry) * 2 > MovingPixels(fresh)); ++attempt) {
        dry = SettledView(program, display, frame);
    }
    ASSERT_GT(dry.Shot.Width, 0u) << "the view never settled without its water\n" << program.Output();
    SViewPicture wholeFresh = fresh;
    wholeFresh.Moving.clear();
    const double waterGone = WorstTileDifference(dry, wholeFresh, kToolsColumns);
    if (waterGone <= 20.0 || MovingPixels(dry) * 2 > MovingPixels(fresh)) KeepPicture(dry.Shot, "MapEditorViewNoWater.png");
    EXPECT_GT(waterGone, 20.0) << "the view without water looks as it did with it (artefacts/MapEditorViewNoWater.png)";
    EXPECT_LT(MovingPixels(dry) * 2, MovingPixels(fresh))
        << "the view moves as much without its water: " << MovingPixels(dry) << " against " << MovingPixels(fresh);
    switchWater();
    SViewPicture wet;
    double waterBack = 255.0;
    for (int attempt = 0; attempt < 4 && waterBack >= 8.0; ++attempt) {
        wet = SettledView(program, display, frame);
        waterBack = WorstTileDifference(wet, fresh, kToolsColumns);
    }
    EXPECT_LT(waterBack, 8.0) << "the water did not come back as it was";

    const TwX11Test::SPlace full = TwX11Test::PlaceOf(display, frame);
    // The view's right and bottom edges keep their distance to the frame's.
    const auto margins = [](const SViewPicture& view, const TwX11Test::SPlace& place) {
        return std::pair{place.X + place.Width - view.Canvas.X - view.Canvas.Width,
                         place.Y + place.Height - view.Canvas.Y - view.Canvas.Height};
    };
    // The tip is placed by the frame's idea of the view's corner, which may
    // lie a few pixels off the canvas on the screen (the frame's borders).
    constexpr int kTipSlack = 16;
    for (const auto& [width, height] : {std::pair{full.Width - 320, full.Height - 240}, std::pair{full.Width, full.Height},
                                         std::pair{full.Width - 120, full.Height - 60}}) {
        // Resized as a window manager resizes it; the view is laid out and
        // drawn again, which a loaded machine may take its time over (a
        // minute at most).
        XResizeWindow(display, frame, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(display);
        SViewPicture shown;
        bool laidOut = false;
        double difference = 255.0;
        // The current tool's help tip (its window has the tool's help as its
        // name) keeps to the view's bottom-right corner: how many places of
        // it were seen there and elsewhere.
        size_t tipsAtCorner = 0, tipsElsewhere = 0;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             (difference >= 8.0 || tipsAtCorner == 0 || tipsElsewhere > 0 || !shown.Strangers.empty()) &&
             std::chrono::steady_clock::now() < deadline && program.Wait(250);) {
            const TwX11Test::SPlace place = TwX11Test::PlaceOf(display, frame);
            shown = PictureOfView(display, frame);
            laidOut = place.Width == width && place.Height == height && margins(shown, place) == margins(fresh, full);
            difference = laidOut ? WorstTileDifference(shown, fresh, kToolsColumns) : 255.0;
            tipsAtCorner = tipsElsewhere = 0;
            for (const auto& [name, tip] : shown.Over) {
                if (!IsHelpTip(name)) continue;
                const bool atCorner = std::abs(tip.X + tip.Width - shown.Canvas.X - shown.Canvas.Width) <= kTipSlack &&
                                      std::abs(tip.Y + tip.Height - shown.Canvas.Y - shown.Canvas.Height) <= kTipSlack;
                ++(atCorner ? tipsAtCorner : tipsElsewhere);
            }
        }
        std::string strangers;
        for (const std::string& name : shown.Strangers) strangers += " \"" + name + "\"";
        EXPECT_EQ(strangers, "") << "windows other than the tool's lie over the view at " << width << " x " << height;
        EXPECT_TRUE(laidOut) << "the view was not laid out at " << width << " x " << height << "\n" << program.Output();
        if (difference >= 8.0) KeepPicture(shown.Shot, "MapEditorViewResized.png");
        EXPECT_LT(difference, 8.0) << "the view at " << width << " x " << height
                                    << " is not the first picture's view drawn again (artefacts/MapEditorViewResized.png)";
        EXPECT_TRUE(tipsAtCorner > 0 && tipsElsewhere == 0)
            << "the help tip is not at the view's bottom-right corner at " << width << " x " << height;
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
