#pragma once
// The on-screen tests' view of the editor's windows (header only, X only):
// top-level windows that come and go, and the titles of the main frame's
// menu bar found in its picture.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/TestSupport/X11Program.h"

namespace TwEditorTest {

// The window that shows up, not among `before`, for which `wanted` holds;
// 0 when none came within the time (or the program ended).
inline Window WaitForNewWindow(TwX11Test::CProgram& program, Display* display, const std::set<Window>& before,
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
inline bool WaitUntilGone(TwX11Test::CProgram& program, Display* display, Window window, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (TwX11Test::TopLevels(display).count(window) != 0) {
        if (std::chrono::steady_clock::now() >= deadline || !program.Wait(50)) return false;
    }
    return true;
}

// The labels of the frame's menu bar, found in its picture: the clusters of
// dark pixels in the bar's row, left to right (their centres, frame
// coordinates).  The bar is the frame's first row of widgets.
inline std::vector<std::pair<int, int>> MenuTitles(const TwX11Test::SShot& shot) {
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

}  // namespace TwEditorTest
