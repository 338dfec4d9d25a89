// The map dialogs on the screen, as a map maker opens and fills them in:
// the editor runs as a child process on the X server the test command
// started (with a scripted user who opens a copy of the sample map folder
// and shows its rock); the test opens Map Info, the Map/Script Wizard and
// Quests from the frame's menus with XTest (a click on the menu bar, then
// the arrow keys and Return) and the property dialog of the entity in the
// middle of the view with a double click there, clicks into each dialog
// and types, presses OK (Finish in the wizard), drags that entity aside
// with the right button, saves the map folder from the menu, undoes the
// move with Ctrl+Z and saves again, closes the frame and reads the changes
// back from the saved maps.  A picture of each dialog is kept in the build
// tree (artefacts/MapEditorDialog*.png).  This test talks X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MapEditor/tests/EditorProgramHome.h"
#include "MapEditor/tests/FrameWindows.h"
#include "Platform/TestSupport/X11Program.h"

namespace {

namespace fs = std::filesystem;

struct SPlace {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class CScreenUser {
public:
    CScreenUser(Display* display, TwX11Test::CProgram& program) : m_Display(display), m_Program(program) {}

    // Waits up to a minute for the dialog's "ready" line and its window;
    // reads the places of its controls.
    Window WaitForDialog(int dialog, const std::string& title) {
        const std::string ready = "MapEditor dialog " + std::to_string(dialog) + " ready";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        Window window = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            window = m_Program.Output().find(ready) != std::string::npos
                         ? TwX11Test::FindNamed(m_Display, DefaultRootWindow(m_Display), title)
                         : 0;
            if (window != 0 || !m_Program.Wait(50)) break;
        }
        m_Places.clear();
        std::istringstream lines(m_Program.Output());
        const std::string prefix = "MapEditor dialog " + std::to_string(dialog) + " ";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(prefix, 0) != 0) continue;
            char key[64] = {};
            SPlace place;
            if (sscanf(line.c_str() + prefix.size(), "%63s %d %d %d %d", key, &place.X, &place.Y, &place.Width,
                       &place.Height) == 5) {
                m_Places[key] = place;
            }
        }
        m_Window = window;
        // The keyboard goes to the new window, as a window manager gives it.
        if (window != 0) {
            XSetInputFocus(m_Display, window, RevertToParent, CurrentTime);
            XFlush(m_Display);
        }
        // The first paint of a new window.
        Settle(500);
        return window;
    }
    bool Has(const std::string& control) const { return m_Places.count(control) != 0; }
    const SPlace& Place(const std::string& control) const { return m_Places.at(control); }
    // A click in the middle of the control (or at the offsets from its top
    // left corner) of the dialog last waited for.
    void Click(const std::string& control, int atY = -1, int atX = -1) {
        const SPlace& place = m_Places.at(control);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display),
                              place.X + (atX >= 0 ? atX : place.Width / 2),
                              place.Y + (atY >= 0 ? atY : place.Height / 2), &x, &y, &child);
        // The pointer comes in from outside the control: a widget that was
        // shown again under a resting pointer takes no click until the
        // pointer enters it.
        XTestFakeMotionEvent(m_Display, -1, x - place.Width, y - place.Height, CurrentTime);
        XFlush(m_Display);
        Settle(50);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(50);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XFlush(m_Display);
        Settle(300);
        // A little movement afterwards, as a hand makes.
        for (int step = 1; step <= 3; ++step) {
            XTestFakeMotionEvent(m_Display, -1, x + step, y, CurrentTime);
            XFlush(m_Display);
            Settle(100);
        }
    }
    void Key(KeySym key, bool control = false) {
        const KeyCode ctrl = XKeysymToKeycode(m_Display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(m_Display, key);
        if (control) XTestFakeKeyEvent(m_Display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
        if (control) XTestFakeKeyEvent(m_Display, ctrl, False, CurrentTime);
        XFlush(m_Display);
        Settle(100);
    }
    // Letters, digits and blanks, as typed.
    void Type(const std::string& text) {
        const KeyCode shift = XKeysymToKeycode(m_Display, XK_Shift_L);
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            const KeyCode code = XKeysymToKeycode(m_Display, c == ' ' ? XK_space : static_cast<KeySym>(upper ? c + 32 : c));
            if (upper) XTestFakeKeyEvent(m_Display, shift, True, CurrentTime);
            XTestFakeKeyEvent(m_Display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_Display, code, False, CurrentTime);
            if (upper) XTestFakeKeyEvent(m_Display, shift, False, CurrentTime);
        }
        XFlush(m_Display);
        Settle(300);
    }
    // Replaces the text of the field by typing.
    void Retype(const std::string& control, const std::string& text) {
        Click(control);
        Key(XK_a, true);
        Type(text);
    }
    // The grey bands of a property list's category rows in the dialog's
    // picture (tops and heights, relative to the control), down its left
    // edge.
    std::vector<std::pair<int, int>> CategoryRows(const std::string& control) const {
        const SPlace& place = m_Places.at(control);
        const TwX11Test::SShot shot = TwX11Test::Shot(m_Display, m_Window, true);
        std::vector<std::pair<int, int>> bands;
        const int x = place.X + 4;
        for (int y = place.Y + 1; y < place.Y + place.Height && y < static_cast<int>(shot.Height); ++y) {
            const uint8_t* p = &shot.Rgba[(static_cast<size_t>(y) * shot.Width + static_cast<size_t>(x)) * 4];
            const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
            const bool grey = high - low <= 8 && low >= 180 && high < 250;
            if (!grey) continue;
            if (!bands.empty() && bands.back().first + bands.back().second == y - place.Y) {
                ++bands.back().second;
            } else {
                bands.emplace_back(y - place.Y, 1);
            }
        }
        // The lines between the rows are grey too, one pixel high.
        bands.erase(std::remove_if(bands.begin(), bands.end(), [](const std::pair<int, int>& band) { return band.second < 8; }),
                    bands.end());
        return bands;
    }
    void Keep(const std::string& name) {
        const TwX11Test::SShot shot = TwX11Test::Shot(m_Display, m_Window, true);
        std::string message;
        EXPECT_TRUE(TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, name, &message)) << message;
        EXPECT_GE(TwX11Test::Shot(m_Display, m_Window, false).Colours, 2u) << name << " shows nothing";
    }
    // Lets the program handle what it was sent for `ms` milliseconds.
    void Settle(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until && m_Program.Wait(20)) {
        }
    }
    // A left click (two for a double click) at the frame's point.
    void ClickAt(Window frame, int atX, int atY, int clicks) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, frame, DefaultRootWindow(m_Display), atX, atY, &x, &y, &child);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(100);
        for (int click = 0; click < clicks; ++click) {
            XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        }
        XFlush(m_Display);
        Settle(500);
    }
    // A drag with the button (3 the right one) from one frame point to
    // another, in steps, as a hand moves.
    void Drag(Window frame, int fromX, int fromY, int toX, int toY, unsigned button) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, frame, DefaultRootWindow(m_Display), fromX, fromY, &x, &y, &child);
        XTestFakeMotionEvent(m_Display, -1, x, y, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        XTestFakeButtonEvent(m_Display, button, True, CurrentTime);
        XFlush(m_Display);
        Settle(200);
        for (int step = 1; step <= 10; ++step) {
            XTestFakeMotionEvent(m_Display, -1, x + (toX - fromX) * step / 10, y + (toY - fromY) * step / 10, CurrentTime);
            XFlush(m_Display);
            Settle(100);
        }
        XTestFakeButtonEvent(m_Display, button, False, CurrentTime);
        XFlush(m_Display);
        Settle(500);
    }
    // Opens the frame's menu with a click on its title in the menu bar
    // (its centre, frame coordinates), goes with the arrow keys to the item
    // and chooses it with Return.  False when no menu showed.
    bool ChooseFromMenu(Window frame, std::pair<int, int> title, KeySym direction, int steps) {
        const std::set<Window> before = TwX11Test::TopLevels(m_Display);
        ClickAt(frame, title.first, title.second, 1);
        const Window menu = TwEditorTest::WaitForNewWindow(
            m_Program, m_Display, before, [](Window, const TwX11Test::SPlace& place) { return place.OverrideRedirect; }, 60);
        if (menu == 0) return false;
        // The keys go to the menu once it is drawn.
        for (int attempt = 0; attempt < 100 && TwX11Test::Shot(m_Display, menu, false).Colours < 3; ++attempt) Settle(50);
        Settle(300);
        for (int step = 0; step < steps; ++step) Key(direction);
        Key(XK_Return);
        return TwEditorTest::WaitUntilGone(m_Program, m_Display, menu, 60);
    }

private:
    Display* m_Display;
    TwX11Test::CProgram& m_Program;
    Window m_Window = 0;
    std::map<std::string, SPlace> m_Places;
};


// The dialog driver on the screen as a development machine's editor, once
// its frame shows the opened copy of the sample map: the frame, and the
// menu bar's titles once it has painted them (File first, Internal last).
void StartDriverOnSample(Display* display, TwX11Test::CProgram& program, TwEditorTest::SProgramHome& run,
                         Window& frame, std::vector<std::pair<int, int>>& titles) {
    run.MakeDevelopmentMachine();
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Output().find("MapEditor dialogs: map") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && program.Wait(100)) {
    }
    ASSERT_NE(program.Output().find("MapEditor dialogs: map"), std::string::npos) << program.Output();
    for (int attempt = 0; attempt < 600 && titles.size() != 8; ++attempt) {
        titles = TwEditorTest::MenuTitles(TwX11Test::Shot(display, frame, true));
        if (titles.size() != 8 && !program.Wait(100)) break;
    }
    ASSERT_EQ(titles.size(), 8u) << "the menu bar shows no eight menus\n" << program.Output();
}

// The 3D view's place in the frame, as the program printed it.
SPlace ViewPlace(const std::string& output) {
    SPlace place;
    const size_t at = output.find("MapEditor view ");
    if (at != std::string::npos) {
        sscanf(output.c_str() + at, "MapEditor view %d %d %d %d", &place.X, &place.Y, &place.Width, &place.Height);
    }
    return place;
}

TEST(EditorDialogWindow, EachMapDialogOpensFromTheMenuOrADoubleClickAndTheSavedMapHasWhatWasTyped) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-dialog-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps / "saved");
    fs::create_directories(maps / "saved-undone");
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    TwEditorTest::SProgramHome run("editor-dialogs",
                                   {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                    "TW_DIALOG_SAVE=" + (maps / "saved-undone").string() + ";" + (maps / "saved").string()});
    // A development machine, whose menu opens and saves map folders and
    // shows Map Info.
    TwX11Test::CProgram program(display);
    Window frame = 0;
    std::vector<std::pair<int, int>> titles;
    ASSERT_NO_FATAL_FAILURE(StartDriverOnSample(display, program, run, frame, titles));
    CScreenUser user(display, program);
    const std::pair<int, int> fileMenu = titles.front(), internalMenu = titles.back();

    // Map Info, the Internal menu's fourth item from the bottom (Up from
    // none goes to the last): the map's name.
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Up, 4)) << program.Output();
    ASSERT_NE(user.WaitForDialog(197, "Map Info"), 0u) << program.Output();
    user.Retype("197/1077", "Screen Island");
    user.Keep("MapEditorDialogMapInfo.png");
    user.Click("197/1");

    // The wizard, the fourth item the keys reach in the File menu (New,
    // Open, Save As: a development machine's Save is greyed): the description on its
    // second page, the box of the last page ticked, Finish.
    ASSERT_TRUE(user.ChooseFromMenu(frame, fileMenu, XK_Down, 4)) << program.Output();
    ASSERT_NE(user.WaitForDialog(204, "Map and Script Wizard"), 0u) << program.Output();
    user.Click("204/12324");
    user.Retype("197/1078", "Made on the screen");
    user.Keep("MapEditorDialogWizard.png");
    for (int page = 0; page < 4; ++page) user.Click("204/12324");
    user.Click("203/1087");
    user.Keep("MapEditorDialogWizardLast.png");
    user.Click("204/12325");

    // Quests, the next one: the sample's quest chosen in the
    // list, its time limit typed.
    ASSERT_TRUE(user.ChooseFromMenu(frame, fileMenu, XK_Down, 5)) << program.Output();
    ASSERT_NE(user.WaitForDialog(337, "Quests"), 0u) << program.Output();
    user.Click("337/1178", 6);
    user.Retype("337/1194", "77");
    user.Keep("MapEditorDialogQuests.png");
    user.Click("337/1");

    // The properties of the entity under the mouse, from a double click on
    // the rock in the 3D view (the tool dialog dragged aside first, below
    // the frame, as a user would; the first click selects what is under the
    // mouse): its script name, the
    // second row after the category Properties (PlayerID, Script name),
    // clicked in its value column, typed over and taken with Return.
    const SPlace view = ViewPlace(program.Output());
    ASSERT_GT(view.Width, 0) << program.Output();
    const TwX11Test::SPlace framePlace = TwX11Test::PlaceOf(display, frame);
    const Window toolDialog = TwX11Test::FindNamed(display, DefaultRootWindow(display), "Select entities");
    ASSERT_NE(toolDialog, 0u) << program.Output();
    XMoveWindow(display, toolDialog, framePlace.X, framePlace.Y + framePlace.Height + 8);
    XFlush(display);
    user.Settle(500);
    const std::string started = program.Output();
    const size_t rockLine = started.find("MapEditor rock at ");
    ASSERT_NE(rockLine, std::string::npos) << "the rock is not in sight:\n" << started;
    int rockX = 0, rockY = 0;
    ASSERT_EQ(sscanf(started.c_str() + rockLine, "MapEditor rock at %d %d", &rockX, &rockY), 2) << started;
    user.ClickAt(frame, view.X + rockX, view.Y + rockY, 2);
    ASSERT_NE(user.WaitForDialog(223, "Properties"), 0u) << program.Output();
    const std::vector<std::pair<int, int>> categories = user.CategoryRows("223/1009");
    ASSERT_EQ(categories.size(), 2u) << "the list shows no Options and Properties";
    const int row = categories[1].second;
    user.Click("223/1009", categories[1].first + row + row + row / 2, user.Place("223/1009").Width * 3 / 4);
    user.Key(XK_a, true);
    user.Type("ScreenRock");
    user.Key(XK_Return);
    user.Keep("MapEditorDialogProperties.png");
    user.Click("223/1");

    // The renamed entity, still selected, dragged with the right button in
    // the view: the selection tool puts it where the mouse lets go.
    const auto drag = [&] {
        user.Drag(frame, view.X + view.Width / 2, view.Y + view.Height / 2, view.X + view.Width * 3 / 4,
                  view.Y + view.Height * 3 / 4, 3);
    };
    drag();

    // Ctrl+Z undoes the rock's move; Save Folder, the Internal menu's second
    // item, whose chooser answers with the folder "saved-undone".  A save of
    // a map this large draws the border, which clears the undo history: the
    // undo comes before it.
    user.Key(XK_z, true);
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    const auto undoneSaved = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(maps / "saved-undone/MapData.xml") && std::chrono::steady_clock::now() < undoneSaved &&
           program.Wait(100)) {
    }
    user.Settle(1000);

    // The rock, back where it stood, selected again with a band about it
    // (the undo put it back as a new entity, outside the selection) and the
    // same drag again, saved in "saved".
    user.Drag(frame, view.X + rockX - 40, view.Y + rockY - 40, view.X + rockX + 40, view.Y + rockY + 40, 1);
    drag();
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    const auto saved = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(maps / "saved/MapData.xml") && std::chrono::steady_clock::now() < saved && program.Wait(100)) {
    }
    user.Settle(1000);
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    const std::string info = TwEditorTest::ReadWholeFile(maps / "saved/Info.xml");
    EXPECT_NE(info.find("<Name>Screen Island</Name>"), std::string::npos) << info;
    EXPECT_NE(info.find("<Desc>Made on the screen</Desc>"), std::string::npos) << info;
    const std::string quests = TwEditorTest::ReadWholeFile(maps / "saved/Quests.xml");
    EXPECT_NE(quests.find("<QuestTime>77</QuestTime>"), std::string::npos) << quests;
    const std::string entities = TwEditorTest::ReadWholeFile(maps / "saved/MapData.xml");
    EXPECT_NE(entities.find("ScreenRock"), std::string::npos) << entities;
    EXPECT_EQ(entities.find("CliffRock"), std::string::npos) << entities;
    // Moved away from where it stood, and back after the undo.
    const auto placeOf = [](const std::string& data) {
        const size_t at = data.find("N=\"ScreenRock\"");
        const size_t p = at == std::string::npos ? at : data.find("<P X=", at);
        return p == std::string::npos ? std::string() : data.substr(p, data.find("/>", p) - p);
    };
    const std::string undone = TwEditorTest::ReadWholeFile(maps / "saved-undone/MapData.xml");
    ASSERT_FALSE(placeOf(undone).empty()) << undone;
    EXPECT_NE(placeOf(entities), placeOf(undone)) << entities;
    EXPECT_NE(TwEditorTest::ReadWholeFile(maps / "sample/MapData.xml").find(placeOf(undone)), std::string::npos) << undone;
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace

namespace {

// Pixels that differ between two pictures of one window, within the
// square of the given half side about a point.
int ChangedAround(const TwX11Test::SShot& a, const TwX11Test::SShot& b, int x, int y, int half) {
    if (a.Width != b.Width || a.Height != b.Height) return -1;
    int changed = 0;
    for (int row = std::max(0, y - half); row < std::min(static_cast<int>(a.Height), y + half); ++row) {
        for (int column = std::max(0, x - half); column < std::min(static_cast<int>(a.Width), x + half); ++column) {
            const size_t at = (static_cast<size_t>(row) * a.Width + static_cast<size_t>(column)) * 4;
            if (a.Rgba[at] != b.Rgba[at] || a.Rgba[at + 1] != b.Rgba[at + 1] || a.Rgba[at + 2] != b.Rgba[at + 2]) {
                ++changed;
            }
        }
    }
    return changed;
}

// The pointer to the frame's point, as a hand moves it: in small steps.
void GlideTo(CScreenUser& user, Display* display, Window frame, int fromX, int fromY, int toX, int toY, int steps) {
    for (int step = 1; step <= steps; ++step) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(display, frame, DefaultRootWindow(display), fromX + (toX - fromX) * step / steps,
                              fromY + (toY - fromY) * step / steps, &x, &y, &child);
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
        user.Settle(60);
    }
}

// The pointer rests at the frame's point: a few small moves about it, as a
// hand makes, push the last ones through to the view (on a loaded machine
// it sees the pointer's moves late).
void RestAt(CScreenUser& user, Display* display, Window frame, int atX, int atY) {
    for (int step = 0; step < 6; ++step) {
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(display, frame, DefaultRootWindow(display), atX + (step % 2 == 0 ? 1 : 0), atY, &x, &y,
                              &child);
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XFlush(display);
        user.Settle(150);
    }
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, frame, DefaultRootWindow(display), atX, atY, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    user.Settle(1000);
}

// Waits up to a minute until the folder holds the saved map.
bool WaitSaved(TwX11Test::CProgram& program, const fs::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(folder / "MapData.xml") && std::chrono::steady_clock::now() < deadline && program.Wait(100)) {
    }
    return fs::exists(folder / "MapData.xml");
}

// A fresh folder of the test's name with a copy of the sample map folder
// ("sample") and the empty folders the saves go to; `saves` becomes their
// list for TW_DIALOG_SAVE.
fs::path PrepareMaps(const std::string& name, const std::vector<std::string>& folders, std::string& saves) {
    const fs::path maps = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(maps);
    saves.clear();
    for (const std::string& folder : folders) {
        fs::create_directories(maps / folder);
        saves += (saves.empty() ? "" : ";") + (maps / folder).string();
    }
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    return maps;
}

// Waits up to a minute for the scripted user to open the map, then for
// the frame's menu bar to show its eight titles; their centres, fewer
// when either does not come.
std::vector<std::pair<int, int>> WaitForOpenedMap(Display* display, TwX11Test::CProgram& program, Window frame) {
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Output().find("MapEditor dialogs: map") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && program.Wait(100)) {
    }
    std::vector<std::pair<int, int>> titles;
    if (program.Output().find("MapEditor dialogs: map") == std::string::npos) return titles;
    for (int attempt = 0; attempt < 600 && titles.size() != 8; ++attempt) {
        titles = TwEditorTest::MenuTitles(TwX11Test::Shot(display, frame, true));
        if (titles.size() != 8 && !program.Wait(100)) break;
    }
    return titles;
}

// The terrain height tool on the screen: the map maker picks it from the
// Tools menu, its brush follows the mouse over the 3D view, a stroke with
// the left button raises the ground; after Undo from the menu the map
// saved from the menu holds the ground saved before the stroke, and after
// the same stroke again the raised ground.  A picture of the brush on the ground is kept in the build tree
// (artefacts/MapEditorTerrainBrush.png).
TEST(EditorHeightToolWindow, AStrokeOfTheMouseRaisesTheSavedGroundAndUndoGivesItBack) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    std::string saves;
    const fs::path maps = PrepareMaps("editor-height-maps", {"before", "undone", "stroked"}, saves);
    TwEditorTest::SProgramHome run("editor-height",
                                   {"TW_DIALOG_MAP=" + (maps / "sample").string(), "TW_DIALOG_SAVE=" + saves});
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const std::vector<std::pair<int, int>> titles = WaitForOpenedMap(display, program, frame);
    ASSERT_EQ(titles.size(), 8u) << "no map opened, or the menu bar shows no eight menus\n" << program.Output();
    CScreenUser user(display, program);
    const std::pair<int, int> toolsMenu = titles[1], internalMenu = titles.back();
    const SPlace view = ViewPlace(program.Output());
    ASSERT_GT(view.Width, 0) << program.Output();

    // The map as it was opened, then the height tool, the fourth of the
    // Tools menu.
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "before")) << program.Output();
    ASSERT_TRUE(user.ChooseFromMenu(frame, toolsMenu, XK_Down, 4)) << program.Output();
    Window toolDialog = 0;
    for (int attempt = 0; attempt < 600 && toolDialog == 0; ++attempt) {
        toolDialog = TwX11Test::FindNamed(display, DefaultRootWindow(display), "Terrain height");
        if (toolDialog == 0 && !program.Wait(100)) break;
    }
    ASSERT_NE(toolDialog, 0u) << "the height tool's dialog did not show\n" << program.Output();

    // The brush follows the mouse over the view (right of the middle,
    // clear of the tool's dialog): where it was the ground shows again.
    const int ax = view.X + view.Width * 9 / 16, ay = view.Y + view.Height / 2;
    const int bx = view.X + view.Width * 3 / 4, by = view.Y + view.Height / 2;
    GlideTo(user, display, frame, ax - 40, ay, ax, ay, 4);
    user.Settle(1500);
    const TwX11Test::SShot atA = TwX11Test::Shot(display, frame, true);
    GlideTo(user, display, frame, ax, ay, bx, by, 12);
    user.Settle(1500);
    const TwX11Test::SShot atB = TwX11Test::Shot(display, frame, true);
    const int half = view.Width / 16;
    EXPECT_GT(ChangedAround(atA, atB, ax, ay, half), half) << "the brush stayed where the mouse was";
    EXPECT_GT(ChangedAround(atA, atB, bx, by, half), half) << "no brush where the mouse is";
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(atB, TW_ARTEFACT_DIR, "MapEditorTerrainBrush.png", &message)) << message;

    // A stroke with the left button, a little up and down.
    const auto stroke = [&] {
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        user.Settle(200);
        GlideTo(user, display, frame, bx, by, bx, by - 30, 6);
        GlideTo(user, display, frame, bx, by - 30, bx, by, 6);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        user.Settle(500);
    };
    stroke();

    // Undo, the Tools menu's last but one item, then the save.  A save of a
    // map this large draws the border, which clears the undo history: the
    // undo comes before it, and the same stroke again for the stroked map.
    ASSERT_TRUE(user.ChooseFromMenu(frame, toolsMenu, XK_Up, 2)) << program.Output();
    user.Settle(500);
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "undone")) << program.Output();
    GlideTo(user, display, frame, bx - 40, by, bx, by, 4);
    stroke();
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "stroked")) << program.Output();
    user.Settle(1000);
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    const std::string before = TwEditorTest::ReadWholeFile(maps / "before/TerrainData.bin.gz");
    ASSERT_FALSE(before.empty());
    EXPECT_NE(TwEditorTest::ReadWholeFile(maps / "stroked/TerrainData.bin.gz"), before) << "the stroke changed no ground";
    EXPECT_EQ(TwEditorTest::ReadWholeFile(maps / "undone/TerrainData.bin.gz"), before) << "Undo did not give the ground back";
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

// How often a text holds another.
size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// The columns of a row of a picture (from x0 to x1) that are white, or have
// a white pixel just above or below: a one-pixel line drawn along the row.
int WhiteAlongRow(const TwX11Test::SShot& shot, int x0, int x1, int y) {
    int white = 0;
    for (int x = x0; x <= x1; ++x) {
        for (int row = y - 1; row <= y + 1; ++row) {
            if (x < 0 || row < 0 || x >= static_cast<int>(shot.Width) || row >= static_cast<int>(shot.Height)) continue;
            const uint8_t* p = &shot.Rgba[(static_cast<size_t>(row) * shot.Width + static_cast<size_t>(x)) * 4];
            if (std::min({p[0], p[1], p[2]}) >= 235) {
                ++white;
                break;
            }
        }
    }
    return white;
}

// The grey pixels (the rock's colour, lit or in shade, not the grass's)
// within 20 pixels of a point of a picture.
int GreyAround(const TwX11Test::SShot& shot, int x, int y) {
    int grey = 0;
    for (int row = std::max(0, y - 20); row < std::min(static_cast<int>(shot.Height), y + 20); ++row) {
        for (int column = std::max(0, x - 20); column < std::min(static_cast<int>(shot.Width), x + 20); ++column) {
            const uint8_t* p = &shot.Rgba[(static_cast<size_t>(row) * shot.Width + static_cast<size_t>(column)) * 4];
            const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
            if (high - low <= 10 && high >= 12 && high <= 210) ++grey;
        }
    }
    return grey;
}

// The red pixels (red twice green and well above blue: the tint of a
// refused preview, dark in the view's dusk, not the grass's nor the rock's
// colours) within `half` pixels of a point of a picture.
int RedAround(const TwX11Test::SShot& shot, int x, int y, int half) {
    int red = 0;
    for (int row = std::max(0, y - half); row < std::min(static_cast<int>(shot.Height), y + half); ++row) {
        for (int column = std::max(0, x - half); column < std::min(static_cast<int>(shot.Width), x + half); ++column) {
            const uint8_t* p = &shot.Rgba[(static_cast<size_t>(row) * shot.Width + static_cast<size_t>(column)) * 4];
            if (p[0] >= 2 * p[1] && p[0] > p[1] + 15 && p[0] > p[2] + 15) ++red;
        }
    }
    return red;
}

// The entity tools on the screen.  With the placer (Ctrl+2) a right click
// on the sample's rock chooses its type, and the preview standing on the
// rock, where another may not stand, shows red; the rock then follows the
// mouse as a preview, and a left click on open ground places one, which shows in
// the view; the map saved from the menu holds one rock more.  A right
// click on a tree then chooses its type, whose preview follows the mouse.
// With the
// selection tool (Ctrl+1) a drag of the left button around the new rock
// draws the rubber band, the rock selected shows its ring, Backspace
// deletes it (it leaves the view) and Ctrl+Z brings it back: the second
// save holds it.  Banded and deleted again, the third save holds the
// rocks of the sample.  Pictures of the preview, the band and the selected
// rock are kept in the build tree (artefacts/MapEditorPlacerPreview.png,
// MapEditorPlacerRefused.png, MapEditorPlacerTree.png,
// MapEditorSelectionBand.png, MapEditorSelectedRock.png).
TEST(EditorEntityToolsWindow, APlacedRockIsSavedSelectedWithTheBandDeletedAndUndoBringsItBack) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    std::string saves;
    const fs::path maps = PrepareMaps("editor-entity-maps", {"placed", "undone", "deleted"}, saves);
    TwEditorTest::SProgramHome run("editor-entity",
                                   {"TW_DIALOG_MAP=" + (maps / "sample").string(), "TW_DIALOG_SAVE=" + saves});
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const std::vector<std::pair<int, int>> titles = WaitForOpenedMap(display, program, frame);
    ASSERT_EQ(titles.size(), 8u) << "no map opened, or the menu bar shows no eight menus\n" << program.Output();
    CScreenUser user(display, program);
    const std::pair<int, int> internalMenu = titles.back();
    const SPlace view = ViewPlace(program.Output());
    ASSERT_GT(view.Width, 0) << program.Output();
    const std::string started = program.Output();
    const size_t rockLine = started.find("MapEditor rock at ");
    ASSERT_NE(rockLine, std::string::npos) << "the rock is not in sight:\n" << started;
    int rockX = 0, rockY = 0;
    ASSERT_EQ(sscanf(started.c_str() + rockLine, "MapEditor rock at %d %d", &rockX, &rockY), 2) << started;
    rockX += view.X;
    rockY += view.Y;
    // Where the pointer waits, low in the view's left (the help panel
    // stands in its lower right corner).
    const int parkX = view.X + 60, parkY = view.Y + view.Height - 40;
    // Open ground beside the rock, where the new rock goes.
    const size_t groundLine = started.find("MapEditor ground at ");
    ASSERT_NE(groundLine, std::string::npos) << "no open ground beside the rock:\n" << started;
    int groundX = 0, groundY = 0;
    ASSERT_EQ(sscanf(started.c_str() + groundLine, "MapEditor ground at %d %d", &groundX, &groundY), 2) << started;
    groundX += view.X;
    groundY += view.Y;
    const TwX11Test::SPlace framePlace = TwX11Test::PlaceOf(display, frame);
    // A tool's dialog is moved below the frame, as a user drags it aside.
    const auto moveAside = [&](const std::string& name) {
        Window dialog = 0;
        for (int attempt = 0; attempt < 600 && dialog == 0; ++attempt) {
            dialog = TwX11Test::FindNamed(display, DefaultRootWindow(display), name);
            if (dialog == 0 && !program.Wait(100)) break;
        }
        if (dialog == 0) return false;
        XMoveWindow(display, dialog, framePlace.X, framePlace.Y + framePlace.Height + 8);
        XFlush(display);
        user.Settle(500);
        return true;
    };
    ASSERT_TRUE(moveAside("Select entities")) << program.Output();

    // The placer; the view has the keyboard after a click into it.
    user.ClickAt(frame, parkX, parkY, 1);
    user.Key(XK_2, true);
    ASSERT_TRUE(moveAside("Place entities")) << "the placer's dialog did not show\n" << program.Output();
    GlideTo(user, display, frame, groundX - 30, groundY, groundX, groundY, 3);
    RestAt(user, display, frame, groundX, groundY);
    const TwX11Test::SShot noType = TwX11Test::Shot(display, frame, true);
    // A right click on the rock chooses its type (once the view has seen
    // the pointer there: on a loaded machine it sees it a frame late).
    GlideTo(user, display, frame, groundX, groundY, rockX, rockY, 6);
    RestAt(user, display, frame, rockX, rockY);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XFlush(display);
    user.Settle(500);
    RestAt(user, display, frame, rockX, rockY);
    const TwX11Test::SShot refused = TwX11Test::Shot(display, frame, true);
    std::string message;
    const int tint = view.Width / 16;
    EXPECT_GT(RedAround(refused, rockX, rockY, tint) - RedAround(noType, rockX, rockY, tint), 100)
        << "the refused preview on the rock is not red";
    EXPECT_TRUE(TwEditorTest::KeepPicture(refused, TW_ARTEFACT_DIR, "MapEditorPlacerRefused.png", &message)) << message;
    GlideTo(user, display, frame, rockX, rockY, groundX, groundY, 6);
    RestAt(user, display, frame, groundX, groundY);
    const TwX11Test::SShot preview = TwX11Test::Shot(display, frame, true);
    const int half = view.Width / 20;
    EXPECT_GT(ChangedAround(noType, preview, groundX, groundY, half), half) << "no rock follows the mouse";
    // Where it may stand, the preview is not red.
    EXPECT_LT(RedAround(preview, groundX, groundY, tint) - RedAround(noType, groundX, groundY, tint), 20)
        << "the preview on open ground is red";
    EXPECT_TRUE(TwEditorTest::KeepPicture(preview, TW_ARTEFACT_DIR, "MapEditorPlacerPreview.png", &message)) << message;
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    user.Settle(500);
    // The new rock stands there once the mouse (and the preview) left.
    GlideTo(user, display, frame, groundX, groundY, parkX, parkY, 6);
    RestAt(user, display, frame, parkX, parkY);
    const int greyGround = GreyAround(noType, groundX, groundY);
    const TwX11Test::SShot withRock = TwX11Test::Shot(display, frame, true);
    const int greyRock = GreyAround(withRock, groundX, groundY) - greyGround;
    EXPECT_GT(greyRock, 100) << "the placed rock does not show";
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "placed")) << program.Output();

    // A right click on a tree's trunk chooses its type (the display's tree
    // picker answers), and the display's tree preview follows the mouse:
    // its crown rises over the new rock.
    const size_t treeLine = started.find("MapEditor tree at ");
    ASSERT_NE(treeLine, std::string::npos) << "no tree in sight:\n" << started;
    int treeX = 0, treeY = 0;
    ASSERT_EQ(sscanf(started.c_str() + treeLine, "MapEditor tree at %d %d", &treeX, &treeY), 2) << started;
    treeX += view.X;
    treeY += view.Y;
    GlideTo(user, display, frame, parkX, parkY, treeX, treeY, 6);
    RestAt(user, display, frame, treeX, treeY);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XFlush(display);
    user.Settle(500);
    GlideTo(user, display, frame, treeX, treeY, groundX, groundY, 6);
    RestAt(user, display, frame, groundX, groundY);
    const TwX11Test::SShot treePreview = TwX11Test::Shot(display, frame, true);
    EXPECT_GT(ChangedAround(withRock, treePreview, groundX, groundY - half, half), half) << "no tree follows the mouse";
    EXPECT_TRUE(TwEditorTest::KeepPicture(treePreview, TW_ARTEFACT_DIR, "MapEditorPlacerTree.png", &message))
        << message;
    GlideTo(user, display, frame, groundX, groundY, parkX, parkY, 6);
    RestAt(user, display, frame, parkX, parkY);

    // The selection tool: the band is dragged around the new rock (the
    // button held while the picture is taken); it replaces the selection.
    user.Key(XK_1, true);
    GlideTo(user, display, frame, groundX, groundY, groundX - 60, groundY - 50, 6);
    RestAt(user, display, frame, groundX - 60, groundY - 50);
    const TwX11Test::SShot unselected = TwX11Test::Shot(display, frame, true);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    user.Settle(200);
    GlideTo(user, display, frame, groundX - 60, groundY - 50, groundX + 60, groundY + 50, 10);
    RestAt(user, display, frame, groundX + 60, groundY + 50);
    const TwX11Test::SShot band = TwX11Test::Shot(display, frame, true);
    EXPECT_TRUE(TwEditorTest::KeepPicture(band, TW_ARTEFACT_DIR, "MapEditorSelectionBand.png", &message)) << message;
    // The band's top and bottom edges are white lines; the ground there
    // was not.
    for (const int edge : {groundY - 50, groundY + 50}) {
        EXPECT_GE(WhiteAlongRow(band, groundX - 50, groundX + 50, edge), 90) << "no band edge at " << edge;
        EXPECT_LT(WhiteAlongRow(unselected, groundX - 50, groundX + 50, edge), 50) << "white ground at " << edge;
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    user.Settle(1000);
    const TwX11Test::SShot selected = TwX11Test::Shot(display, frame, true);
    EXPECT_TRUE(TwEditorTest::KeepPicture(selected, TW_ARTEFACT_DIR, "MapEditorSelectedRock.png", &message)) << message;
    EXPECT_LT(WhiteAlongRow(selected, groundX - 50, groundX + 50, groundY - 50), 50) << "the band stayed";
    EXPECT_GT(ChangedAround(unselected, selected, groundX, groundY, view.Width / 8), half)
        << "the selected rock shows no ring";
    user.Key(XK_BackSpace);
    user.Settle(1000);
    // The deleted rock and its ring left the view; Ctrl+Z brings it back
    // (before a save: saving a map this large draws its border and clears
    // the undo history).
    EXPECT_LT(GreyAround(TwX11Test::Shot(display, frame, true), groundX, groundY), greyGround + greyRock / 4)
        << "the deleted rock still shows";
    user.Key(XK_z, true);
    user.Settle(1000);
    EXPECT_GT(GreyAround(TwX11Test::Shot(display, frame, true), groundX, groundY), greyGround + greyRock / 2)
        << "the rock undone does not show";
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "undone")) << program.Output();
    // Banded and deleted again for the last save.
    GlideTo(user, display, frame, parkX, parkY, groundX - 60, groundY - 50, 6);
    RestAt(user, display, frame, groundX - 60, groundY - 50);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    user.Settle(200);
    GlideTo(user, display, frame, groundX - 60, groundY - 50, groundX + 60, groundY + 50, 10);
    RestAt(user, display, frame, groundX + 60, groundY + 50);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    user.Settle(1000);
    user.Key(XK_BackSpace);
    ASSERT_TRUE(user.ChooseFromMenu(frame, internalMenu, XK_Down, 2)) << program.Output();
    ASSERT_TRUE(WaitSaved(program, maps / "deleted")) << program.Output();
    user.Settle(1000);
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    const std::string rock = "T=\"D_Rock\"";
    const size_t rocks = CountOf(TwEditorTest::ReadWholeFile(maps / "sample/MapData.xml"), rock);
    ASSERT_GT(rocks, 0u);
    const std::string placed = TwEditorTest::ReadWholeFile(maps / "placed/MapData.xml");
    EXPECT_EQ(CountOf(placed, rock), rocks + 1) << "no rock was placed";
    const std::string deleted = TwEditorTest::ReadWholeFile(maps / "deleted/MapData.xml");
    EXPECT_EQ(CountOf(deleted, rock), rocks) << "the rock was not deleted";
    EXPECT_NE(deleted.find("N=\"CliffRock\""), std::string::npos) << "the band took the sample's rock too";
    EXPECT_EQ(CountOf(TwEditorTest::ReadWholeFile(maps / "undone/MapData.xml"), rock), rocks + 1)
        << "Undo did not bring the rock back";
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace

namespace {

// The terrain selection on the screen, enabled as the copy and paste tool
// enables it: a drag of the left button over the 3D view shows the
// selected squares on the ground between where the drag began and the
// mouse, and they go when the button is let go.  A picture of the
// selection during the drag is kept in the build tree
// (artefacts/MapEditorTerrainSelection.png).
TEST(EditorTerrainSelectionWindow, ADragShowsTheSelectedSquaresOnTheGroundUntilTheButtonIsLetGo) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-selection-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps);
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    TwEditorTest::SProgramHome run("editor-selection", {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                                        "TW_DIALOG_SAVE=" + (maps / "unused").string(),
                                                        "TW_DIALOG_SELECTION=1"});
    run.MakeDevelopmentMachine();
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    const Window frame = program.WaitForWindow(DefaultRootWindow(display), "Kelmarsh Map Editor", 120);
    ASSERT_NE(frame, 0u) << "the editor showed no window:\n" << program.Output();
    const auto opened = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (program.Output().find("MapEditor dialogs: map") == std::string::npos &&
           std::chrono::steady_clock::now() < opened && program.Wait(100)) {
    }
    ASSERT_NE(program.Output().find("MapEditor dialogs: map"), std::string::npos) << program.Output();
    CScreenUser user(display, program);
    const SPlace view = ViewPlace(program.Output());
    ASSERT_GT(view.Width, 0) << program.Output();
    XSetInputFocus(display, frame, RevertToParent, CurrentTime);
    // The clutter out of the view (the View menu's Ctrl+Alt+C): it sways in
    // the wind, and the view far from the selection is checked to stay.
    const KeyCode modifiers[] = {XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Alt_L)};
    for (const KeyCode modifier : modifiers) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_c), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_c), False, CurrentTime);
    for (const KeyCode modifier : modifiers) XTestFakeKeyEvent(display, modifier, False, CurrentTime);
    XFlush(display);
    // Past the season's first weather update, which recolours the land.
    user.Settle(15000);

    // From left of the middle to right of and below it.
    const int ax = view.X + view.Width * 3 / 8, ay = view.Y + view.Height * 7 / 16;
    const int bx = view.X + view.Width * 5 / 8, by = view.Y + view.Height * 5 / 8;
    const int mx = (ax + bx) / 2, my = (ay + by) / 2, half = view.Width / 24;
    GlideTo(user, display, frame, ax - 40, ay, ax, ay, 4);
    user.Settle(1500);
    const TwX11Test::SShot before = TwX11Test::Shot(display, frame, true);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    user.Settle(200);
    GlideTo(user, display, frame, ax, ay, bx, by, 12);
    user.Settle(1500);
    const TwX11Test::SShot dragging = TwX11Test::Shot(display, frame, true);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    user.Settle(1500);
    const TwX11Test::SShot after = TwX11Test::Shot(display, frame, true);
    std::string message;
    EXPECT_TRUE(TwEditorTest::KeepPicture(dragging, TW_ARTEFACT_DIR, "MapEditorTerrainSelection.png", &message))
        << message;
    const int shown = ChangedAround(before, dragging, mx, my, half);
    const int gone = ChangedAround(before, after, mx, my, half);
    EXPECT_GT(shown, half * 2) << "no selection on the ground during the drag";
    EXPECT_LT(gone, shown / 4) << "the selection stayed after the button was let go";
    // Far from the selection (on the open meadow, away from the moving
    // river and from the trees, whose crowns and shadows sway in the wind)
    // the view stays as it was.
    EXPECT_LT(ChangedAround(before, dragging, view.X + view.Width * 7 / 8, view.Y + view.Height / 2, half), shown / 4);
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace

namespace {

// The largest turn of a cutscene file's events.
int CutsceneFileLastTurn(const fs::path& file) {
    const std::string text = TwEditorTest::ReadWholeFile(file);
    int last = -1;
    for (size_t at = text.find("<Turn>"); at != std::string::npos; at = text.find("<Turn>", at + 1)) {
        last = std::max(last, atoi(text.c_str() + at + 6));
    }
    return last;
}

// The events of a cutscene file.
int CutsceneFileEvents(const fs::path& file) {
    const std::string text = TwEditorTest::ReadWholeFile(file);
    int events = 0;
    for (size_t at = text.find("<Event "); at != std::string::npos; at = text.find("<Event ", at + 1)) ++events;
    return events;
}

// The cutscene editor from the Internal menu on the sample map: its first
// cutscene is current, Add puts a camera key after its last one, Save
// writes the cutscene back into the open map folder.
TEST(EditorCutsceneWindow, TheSampleCutsceneGetsAnEventFromTheScreenAndIsSavedWithIt) {
    Display* display = nullptr;
    ASSERT_NO_FATAL_FAILURE(TwEditorTest::OpenTestDisplay(&display));
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-cutscene-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps / "saved");
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    const fs::path flight = maps / "sample" / "SampleFlight.cs";
    const int eventsBefore = CutsceneFileEvents(flight);
    const int lastTurnBefore = CutsceneFileLastTurn(flight);
    ASSERT_GT(eventsBefore, 0) << "the sample map has no cutscene";
    TwEditorTest::SProgramHome run("editor-cutscene", {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                                       "TW_DIALOG_SAVE=" + (maps / "saved").string()});
    // The cutscene editor is a development machine's.
    TwX11Test::CProgram program(display);
    Window frame = 0;
    std::vector<std::pair<int, int>> titles;
    ASSERT_NO_FATAL_FAILURE(StartDriverOnSample(display, program, run, frame, titles));
    CScreenUser user(display, program);

    // Cutscene Editor, the sixth item of the Internal menu.
    ASSERT_TRUE(user.ChooseFromMenu(frame, titles.back(), XK_Down, 6)) << program.Output();
    ASSERT_NE(user.WaitForDialog(182, "Cutscene Editor"), 0u) << program.Output();
    user.Click("182/1148");
    user.Keep("MapEditorDialogCutscene.png");
    user.Click("182/1053");
    const auto saved = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CutsceneFileEvents(flight) == eventsBefore && std::chrono::steady_clock::now() < saved && program.Wait(100)) {
    }
    TwX11Test::CloseLikeWindowManager(display, frame);

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    EXPECT_EQ(CutsceneFileEvents(flight), eventsBefore + 1) << TwEditorTest::ReadWholeFile(flight);
    // The new camera key, 50 turns after the cutscene's last event, is the
    // file's last.
    const std::string text = TwEditorTest::ReadWholeFile(flight);
    EXPECT_EQ(CutsceneFileLastTurn(flight), lastTurnBefore + 50) << text;
    const size_t lastEvent = text.rfind("<Event ");
    ASSERT_NE(lastEvent, std::string::npos);
    const std::string cameraKey = "<Event classname=\"ECam::CCutsceneEventCamera\"";
    EXPECT_EQ(text.compare(lastEvent, cameraKey.size(), cameraKey), 0) << text;
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace
