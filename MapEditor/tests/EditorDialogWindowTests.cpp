// The map dialogs on the screen, as a map maker fills them in: the editor
// runs as a child process on the X server the test command started, with a
// scripted user who opens each dialog from the frame's menu (and the rock's
// property dialog as the entity selection would) and saves the map folder
// at the end; the test clicks into each dialog and types with XTest,
// presses OK (Finish in the wizard) and reads the changes back from the
// saved map.  A picture of each dialog is kept in the build tree
// (artefacts/MapEditorDialog*.png).  This test talks X only.

#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "MapEditor/tests/EditorProgramHome.h"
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
        // The first paint of a new window.
        Settle(500);
        return window;
    }
    bool Has(const std::string& control) const { return m_Places.count(control) != 0; }
    // A click in the middle of the control (or at the offset from its top
    // left corner) of the dialog last waited for.
    void Click(const std::string& control, int atY = -1) {
        const SPlace& place = m_Places.at(control);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display), place.X + place.Width / 2,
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
    void Keep(const std::string& name) {
        const TwX11Test::SShot shot = TwX11Test::Shot(m_Display, m_Window, true);
        std::string message;
        EXPECT_TRUE(TwEditorTest::KeepPicture(shot, TW_ARTEFACT_DIR, name, &message)) << message;
        EXPECT_GE(TwX11Test::Shot(m_Display, m_Window, false).Colours, 2u) << name << " shows nothing";
    }
    // Lets the program handle what it was sent.
    void Settle(int ms) { m_Program.Wait(ms); }

private:
    Display* m_Display;
    TwX11Test::CProgram& m_Program;
    Window m_Window = 0;
    std::map<std::string, SPlace> m_Places;
};

// Windows come and go while the test looks for one by name: a window that
// went between the listing and the question is no error.
int IgnoreVanishedWindows(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow && error->error_code != BadMatch && error->error_code != BadDrawable) {
        ADD_FAILURE() << "X error " << static_cast<int>(error->error_code);
    }
    return 0;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(EditorDialogWindow, EachMapDialogTakesAValueTypedOnTheScreenAndTheSavedMapHasIt) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    XSetErrorHandler(IgnoreVanishedWindows);
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no XTest";
    const fs::path maps = fs::path(::testing::TempDir()) / ("editor-dialog-maps-" + std::to_string(getpid()));
    fs::remove_all(maps);
    fs::create_directories(maps / "saved");
    fs::copy(std::string(TW_EDITOR_DATA) + "/base/shr/maps/sample", maps / "sample");
    TwEditorTest::SProgramHome run("editor-dialogs", {"TW_DIALOG_MAP=" + (maps / "sample").string(),
                                                      "TW_DIALOG_SAVE=" + (maps / "saved").string()});
    // A development machine, whose menu opens and saves map folders and
    // shows Map Info.
    fs::create_directories(run.Home / "machine/tw-registry");
    std::ofstream(run.Home / "machine/tw-registry/LocalMachine.reg")
        << "[Software\\Varnel\\Kelmarsh\\Development]\n\"DevelopmentMachine\"=dword:00000001\n";
    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_DIALOG_DRIVER, "-data", TW_EDITOR_DATA, "-nosplash"}, run.Environment.data()));
    CScreenUser user(display, program);

    // Map Info: the map's name.
    ASSERT_NE(user.WaitForDialog(197, "Map Info"), 0u) << program.Output();
    user.Retype("197/1077", "Screen Island");
    user.Keep("MapEditorDialogMapInfo.png");
    user.Click("197/1");

    // The wizard: the description on its second page, the box of the last
    // page ticked, Finish.
    ASSERT_NE(user.WaitForDialog(204, "Map and Script Wizard"), 0u) << program.Output();
    user.Click("204/12324");
    user.Retype("197/1078", "Made on the screen");
    user.Keep("MapEditorDialogWizard.png");
    for (int page = 0; page < 4; ++page) user.Click("204/12324");
    user.Click("203/1087");
    user.Keep("MapEditorDialogWizardLast.png");
    user.Click("204/12325");

    // Quests: the sample's quest chosen in the list, its time limit typed.
    ASSERT_NE(user.WaitForDialog(337, "Quests"), 0u) << program.Output();
    user.Click("337/1178", 6);
    user.Retype("337/1194", "77");
    user.Keep("MapEditorDialogQuests.png");
    user.Click("337/1");

    // The rock's properties: its script name, the fourth row of the list
    // (Options, Type, ID, Properties, PlayerID, Script name: five steps
    // down from the first), edited with Return.
    ASSERT_NE(user.WaitForDialog(223, "Properties"), 0u) << program.Output();
    user.Click("223/1009", 4);
    for (int row = 0; row < 5; ++row) user.Key(XK_Down);
    user.Key(XK_Return);
    user.Key(XK_a, true);
    user.Type("ScreenRock");
    user.Key(XK_Return);
    user.Keep("MapEditorDialogProperties.png");
    user.Click("223/1");

    const int status = program.Finish(180);
    const std::string& output = program.Output();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(output.find("MapEditor dialogs: failed"), std::string::npos) << output;
    EXPECT_NE(output.find("MapEditor dialogs: map"), std::string::npos) << output;
    const std::string info = ReadFile(maps / "saved/Info.xml");
    EXPECT_NE(info.find("<Name>Screen Island</Name>"), std::string::npos) << info;
    EXPECT_NE(info.find("<Desc>Made on the screen</Desc>"), std::string::npos) << info;
    const std::string quests = ReadFile(maps / "saved/Quests.xml");
    EXPECT_NE(quests.find("<QuestTime>77</QuestTime>"), std::string::npos) << quests;
    const std::string entities = ReadFile(maps / "saved/MapData.xml");
    EXPECT_NE(entities.find("ScreenRock"), std::string::npos) << entities;
    EXPECT_EQ(entities.find("SampleRock"), std::string::npos) << entities;
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(maps, ignored);
}

}  // namespace
