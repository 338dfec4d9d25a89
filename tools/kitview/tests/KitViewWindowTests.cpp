// kitview <model.dff> opens a real window on the X server the test command
// started, shows the model drawn through the kit, and exits 0 when the
// window is closed as a window manager closes it (WM_DELETE_WINDOW).  The
// program runs as a child process; this test talks X only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Platform/TestSupport/X11Program.h"

extern char** environ;

namespace {

TEST(KitViewWindow, ShowsAGeneratedModelInAWindowAndExitsZeroWhenClosed) {
    const char* root = std::getenv("TW_DATA_ROOT");
    ASSERT_NE(root, nullptr);
    const std::string model = std::string(root) + "/base/shr/graphics/models/b_tavern.dff";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    const Window desktop = DefaultRootWindow(display);
    XSelectInput(display, desktop, SubstructureNotifyMask);
    XSync(display, False);

    TwX11Test::CProgram program(display);
    ASSERT_TRUE(program.Start({TW_KITVIEW, model}, environ));

    const std::string title = "kitview - " + model;
    Window window = 0;
    // Two minutes at most, however slow the machine.
    window = program.WaitForWindow(desktop, title, 120);
    ASSERT_NE(window, 0u) << "kitview showed no window (it ended, or two minutes passed):\n" << program.Output();
    // The model is drawn: more than the clear colour shows.  The first
    // frames may still be coming; each X event or a bounded number of reads
    // later, look again.
    size_t colours = 0;
    for (int attempt = 0; attempt < 2000 && (colours = TwX11Test::Shot(display, window, false).Colours) < 8; ++attempt) {
        program.Wait(10);
    }
    EXPECT_GE(colours, 8u) << "the window shows no model";

    // Closed as a window manager closes it.
    TwX11Test::CloseLikeWindowManager(display, window);
    const int status = program.Finish(120);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << program.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << program.Output();
    XCloseDisplay(display);
}

}  // namespace
