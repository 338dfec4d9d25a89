#pragma once
// The window tests' side of a program run on the X server the test command
// starts: the program as a child process whose output is collected, its
// top-level window found by name, what the screen shows of it, and closing
// it as a window manager does (WM_DELETE_WINDOW).  Header only, X and POSIX
// only, so a test that links nothing of the program can use it.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace TwX11Test {

// The first viewable top-level window whose name starts with `prefix`.
inline Window FindNamed(Display* display, Window root, const std::string& prefix) {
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

// What the screen shows of a window.
struct SShot {
    size_t Colours = 0;                // distinct colours of the middle half, every other pixel
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;         // the whole window, when asked for
};

inline SShot Shot(Display* display, Window window, bool wholePicture) {
    SShot result;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return result;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    // Only what lies on the screen can be read.
    XWindowAttributes screen{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    if (x < 0 || y < 0) return result;
    const int width = std::min(attributes.width, screen.width - x);
    const int height = std::min(attributes.height, screen.height - y);
    if (width <= 0 || height <= 0) return result;
    XImage* shot = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot == nullptr) return result;
    std::set<unsigned long> colours;
    for (int row = height / 4; row < height * 3 / 4; row += 2) {
        for (int column = width / 4; column < width * 3 / 4; column += 2) colours.insert(XGetPixel(shot, column, row));
    }
    result.Colours = colours.size();
    if (wholePicture) {
        result.Width = static_cast<uint32_t>(width);
        result.Height = static_cast<uint32_t>(height);
        result.Rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(shot, column, row);
                uint8_t* out = &result.Rgba[(static_cast<size_t>(row) * width + column) * 4];
                out[0] = static_cast<uint8_t>((pixel >> 16) & 0xFF);
                out[1] = static_cast<uint8_t>((pixel >> 8) & 0xFF);
                out[2] = static_cast<uint8_t>(pixel & 0xFF);
                out[3] = 0xFF;
            }
        }
    }
    XDestroyImage(shot);
    return result;
}

// Sends the window the close request a window manager sends.
inline void CloseLikeWindowManager(Display* display, Window window) {
    XEvent closing{};
    closing.xclient.type = ClientMessage;
    closing.xclient.window = window;
    closing.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    closing.xclient.format = 32;
    closing.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    closing.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &closing);
    XFlush(display);
}

// The viewable children of the root window (the top-level windows).
inline std::set<Window> TopLevels(Display* display) {
    std::set<Window> found;
    Window parent = 0, rootOut = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &rootOut, &parent, &children, &count) == 0) return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
            found.insert(children[i]);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// A window's rectangle on the screen.
struct SPlace {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool OverrideRedirect = false;
};

inline SPlace PlaceOf(Display* display, Window window) {
    SPlace place;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return place;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &place.X, &place.Y, &child);
    place.Width = attributes.width;
    place.Height = attributes.height;
    place.OverrideRedirect = attributes.override_redirect != 0;
    return place;
}

// A program started as a child process; its standard output and error are
// collected until it ends.  The X connection is drained while waiting.
class CProgram {
public:
    CProgram(Display* display) : m_Display(display) {}
    // A program still running (a test that failed half-way) is killed, so
    // nothing is left on the shared X server.
    ~CProgram() {
        if (m_Child > 0 && !m_Reaped) {
            kill(m_Child, SIGKILL);
            int status = 0;
            waitpid(m_Child, &status, 0);
        }
        if (m_Pipe >= 0) close(m_Pipe);
    }
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    // False when the program cannot be started.
    bool Start(const std::vector<std::string>& arguments, char* const* environment) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int failed = posix_spawn(&m_Child, argv[0], &actions, nullptr, argv.data(), environment);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        m_Pipe = ends[0];
        return failed == 0;
    }

    // Waits up to `milliseconds` (-1: without limit) for X events or output;
    // false once the program has ended.
    bool Wait(int milliseconds) {
        pollfd fds[2] = {{ConnectionNumber(m_Display), POLLIN, 0}, {m_Pipe, POLLIN, 0}};
        if (XPending(m_Display) == 0 && poll(fds, 2, milliseconds) < 0) return true;
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[512];
            const ssize_t got = read(m_Pipe, buffer, sizeof(buffer));
            if (got <= 0) m_Ended = true;
            if (got > 0) m_Output.append(buffer, static_cast<size_t>(got));
        }
        while (XPending(m_Display) > 0) {
            XEvent event;
            XNextEvent(m_Display, &event);
        }
        return !m_Ended;
    }

    // Waits up to `seconds` for the program's end, then kills it; its wait
    // status, or -1 when it had to be killed or cannot be waited for.
    int Finish(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline && Wait(100)) {
        }
        bool killed = false;
        if (!m_Ended) {
            kill(m_Child, SIGKILL);
            killed = true;
        }
        int status = 0;
        const bool reaped = waitpid(m_Child, &status, 0) == m_Child;
        m_Reaped = true;
        return reaped && !killed ? status : -1;
    }

    // Looks for the top-level window whose name starts with `prefix` for up
    // to `seconds`; 0 when it did not show, or the program ended first.
    Window WaitForWindow(Window root, const std::string& prefix, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        Window window = 0;
        while ((window = FindNamed(m_Display, root, prefix)) == 0 && std::chrono::steady_clock::now() < deadline) {
            if (!Wait(100)) return 0;
        }
        return window;
    }

    const std::string& Output() const { return m_Output; }

private:
    Display* m_Display;
    pid_t m_Child = 0;
    int m_Pipe = -1;
    bool m_Ended = false;
    bool m_Reaped = false;
    std::string m_Output;
};

}  // namespace TwX11Test
