// The editor as a user starts it on a screen: the program runs as a child
// process on the X server the test command started, shows its main frame
// (after its splash screen) with the sample map drawn in the 3D view, and
// exits 0 when the frame is closed as a window manager closes it
// (WM_DELETE_WINDOW), having written its settings file.  A picture of the main frame is kept in the build
// tree (artefacts/MapEditorMainFrame.png).  This test talks X only.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Gfx/Image/Png.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The first viewable top-level window whose name starts with `prefix`.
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

// The window as the screen shows it; the colours of its middle half.
size_t Shot(Display* display, Window window, Platform::Gfx::Image* image) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return 0;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // Only what lies on the screen can be read.
    XWindowAttributes screen{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    if (x < 0 || y < 0) return 0;
    attributes.width = std::min(attributes.width, screen.width - x);
    attributes.height = std::min(attributes.height, screen.height - y);
    if (attributes.width <= 0 || attributes.height <= 0) return 0;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) return 0;
    std::set<unsigned long> colours;
    for (int row = attributes.height / 4; row < attributes.height * 3 / 4; row += 2) {
        for (int column = attributes.width / 4; column < attributes.width * 3 / 4; column += 2) {
            colours.insert(XGetPixel(shot, column, row));
        }
    }
    if (image != nullptr) {
        image->width = static_cast<uint32_t>(attributes.width);
        image->height = static_cast<uint32_t>(attributes.height);
        image->pixels.resize(static_cast<size_t>(image->width) * image->height * 4);
        for (int row = 0; row < attributes.height; ++row) {
            for (int column = 0; column < attributes.width; ++column) {
                const unsigned long pixel = XGetPixel(shot, column, row);
                uint8_t* out = &image->pixels[(static_cast<size_t>(row) * image->width + column) * 4];
                out[0] = static_cast<uint8_t>((pixel >> 16) & 0xFF);
                out[1] = static_cast<uint8_t>((pixel >> 8) & 0xFF);
                out[2] = static_cast<uint8_t>(pixel & 0xFF);
                out[3] = 0xFF;
            }
        }
    }
    XDestroyImage(shot);
    return colours.size();
}

TEST(EditorWindow, ShowsTheSampleMapAndWritesItsSettingsWhenClosed) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X server (the test command starts one)";
    const Window desktop = DefaultRootWindow(display);
    XSelectInput(display, desktop, SubstructureNotifyMask);
    XSync(display, False);

    const fs::path home = fs::path(::testing::TempDir()) / ("editor-window-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string documents = "XDG_DOCUMENTS_DIR=" + (home / "Documents").string();
    const std::string config = "XDG_CONFIG_HOME=" + (home / "config").string();
    const std::string machine = "XDG_CONFIG_DIRS=" + (home / "machine").string();
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(documents.c_str()));
    environment.push_back(const_cast<char*>(config.c_str()));
    environment.push_back(const_cast<char*>(machine.c_str()));
    environment.push_back(nullptr);

    // The program's output ends when it does.
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    const std::string program = TW_MAPEDITOR;
    const std::string data = TW_EDITOR_DATA;
    char dataOption[] = "-data";
    char* argv[] = {const_cast<char*>(program.c_str()), dataOption, const_cast<char*>(data.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);

    std::string output;
    bool ended = false;
    const auto waitForSomething = [&](int milliseconds) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {pipeEnds[0], POLLIN, 0}};
        if (XPending(display) == 0 && poll(fds, 2, milliseconds) < 0) return true;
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

    Window window = 0;
    // The frame is shown once the document has opened the sample map (the
    // splash screen, "Kelmarsh Map Editor - Loading ...", comes before).
    while ((window = FindNamed(display, desktop, "Kelmarsh Map Editor - maps\\sample (")) == 0) {
        ASSERT_TRUE(waitForSomething(-1)) << "the editor ended before its main frame showed:\n" << output;
    }
    // The sample map is drawn: the view shows more than its plain colour.
    size_t colours = 0;
    for (int attempt = 0; attempt < 3000 && (colours = Shot(display, window, nullptr)) < 8; ++attempt) {
        waitForSomething(10);
    }
    EXPECT_GE(colours, 8u) << "the 3D view shows no map";
    Platform::Gfx::Image picture;
    Shot(display, window, &picture);
    std::vector<uint8_t> png;
    std::string error;
    if (Platform::Gfx::EncodePng(picture, &png, &error) == Platform::S_OK) {
        fs::create_directories(TW_ARTEFACT_DIR);
        std::ofstream(fs::path(TW_ARTEFACT_DIR) / "MapEditorMainFrame.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    } else {
        ADD_FAILURE() << "the picture cannot be written: " << error;
    }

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
    while (waitForSomething(-1)) {
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("main frame shown, closed."), std::string::npos) << output;
    EXPECT_NE(output.find("not read, written on closing."), std::string::npos) << output;
    EXPECT_TRUE(fs::is_regular_file(home / "Documents/Kelmarsh/MapEditor/MapEditorSettings.xml"));
    close(pipeEnds[0]);
    XCloseDisplay(display);
    std::error_code ignored;
    fs::remove_all(home, ignored);
}

}  // namespace
