// kitview <model.dff> opens a real window on the X server the test command
// started, shows the model drawn through the kit, and exits 0 when the
// window is closed as a window manager closes it (WM_DELETE_WINDOW).  The
// program runs as a child process; this test talks X only.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

extern char** environ;

namespace {

// The first mapped top-level window whose name starts with `prefix`.
Window FindNamed(Display* display, Window root, const std::string& prefix) {
    Window parent = 0, rootOut = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &rootOut, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::string(name).rfind(prefix, 0) == 0) found = children[i];
        }
        if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// How many colours the window's middle rows show (the clear colour alone
// is one).
size_t ColoursShown(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return 0;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) return 0;
    std::set<unsigned long> colours;
    for (int row = attributes.height / 4; row < attributes.height * 3 / 4; row += 2) {
        for (int column = 0; column < attributes.width; column += 2) colours.insert(XGetPixel(shot, column, row));
    }
    XDestroyImage(shot);
    return colours.size();
}

TEST(KitViewWindow, ShowsAGeneratedModelInAWindowAndExitsZeroWhenClosed) {
    const char* root = std::getenv("TW_DATA_ROOT");
    ASSERT_NE(root, nullptr);
    const std::string model = std::string(root) + "/base/shr/graphics/models/b_tavern.dff";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    const Window desktop = DefaultRootWindow(display);
    XSelectInput(display, desktop, SubstructureNotifyMask);
    XSync(display, False);

    // The program's standard error ends when it does.
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    const std::string program = TW_KITVIEW;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(model.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    // Waits for X events or the program's end; false once it has ended.
    std::string output;
    bool ended = false;
    const auto waitForSomething = [&] {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
        if (XPending(display) == 0 && poll(fds, 2, -1) < 0) return true;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[512];
            const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
            if (got <= 0) ended = true;
            if (got > 0) output.append(buffer, static_cast<size_t>(got));
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        return !ended;
    };

    const std::string title = "kitview - " + model;
    Window window = 0;
    while ((window = FindNamed(display, desktop, title)) == 0) {
        ASSERT_TRUE(waitForSomething()) << "kitview ended before its window showed:\n" << output;
    }
    // The model is drawn: more than the clear colour shows.  The first
    // frames may still be coming; each X event or a bounded number of reads
    // later, look again.
    size_t colours = 0;
    for (int attempt = 0; attempt < 2000 && (colours = ColoursShown(display, window)) < 8; ++attempt) {
        pollfd fds[1] = {{ConnectionNumber(display), POLLIN, 0}};
        poll(fds, 1, 10);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    EXPECT_GE(colours, 8u) << "the window shows no model";

    // Closed as a window manager closes it.
    XEvent closing{};
    closing.xclient.type = ClientMessage;
    closing.xclient.window = window;
    closing.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    closing.xclient.format = 32;
    closing.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    closing.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &closing);
    XFlush(display);
    while (waitForSomething()) {
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    close(pipeEnds[0]);
    XCloseDisplay(display);
}

}  // namespace
