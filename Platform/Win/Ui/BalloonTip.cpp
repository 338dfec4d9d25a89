/*
 * Implements a balloon tip as a topmost popup window whose title, text, anchor and owner live in
 * its control state. Creation fills that state before the window is placed and shown, and moving
 * the anchor updates state, position and backend together. The lookup functions read the same
 * state, which is how they tell a balloon from other windows.
 */
#include "Platform/Win/Ui/BalloonTip.h"

#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// The balloon sits above and left of its anchor.
constexpr int kBalloonWidth = 240;
constexpr int kBalloonHeight = 90;

// Runs during static initialisation, so the class is registered before ordinary code creates a
// balloon.
const bool g_BalloonTipClassRegistered = [] {
    RegisterWindowClass(SWindowClass{TOOLTIPS_CLASS, DefWindowProcOf,
                                     [] { return std::unique_ptr<SControlState>(new SBalloonTipState); }, nullptr});
    return true;
}();

// The anchor becomes the bottom right corner: for (500, 400) the window starts at (260, 310).
void PlaceBalloon(HWND tip, POINT anchor) {
    SetWindowPos(tip, nullptr, anchor.x - kBalloonWidth, anchor.y - kBalloonHeight, kBalloonWidth, kBalloonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL CBalloonTip::Create(HWND owner, std::u16string_view title, std::u16string_view text, POINT anchor) {
    // One object holds one balloon, so a second Create replaces the first.
    Destroy();
    m_hWnd = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, text, WS_POPUP | TTS_NOPREFIX | TTS_BALLOON, 0, 0,
                            kBalloonWidth, kBalloonHeight, owner);
    auto* state = ControlStateOf<SBalloonTipState>(m_hWnd);
    if (state == nullptr) return FALSE;
    state->title = std::u16string(title);
    state->text = std::u16string(text);
    state->anchor = anchor;
    state->owner = owner;
    PlaceBalloon(m_hWnd, anchor);
    // SW_SHOWNA shows the balloon without taking the activation from the window in use.
    ShowWindow(m_hWnd, SW_SHOWNA);
    return TRUE;
}

void CBalloonTip::MoveAnchor(POINT anchor) {
    auto* state = ControlStateOf<SBalloonTipState>(m_hWnd);
    // An unchanged anchor causes no move and no redraw.
    if (state == nullptr || state->anchor == anchor) return;
    state->anchor = anchor;
    PlaceBalloon(m_hWnd, anchor);
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
}

void CBalloonTip::Destroy() {
    // The window may already be gone, for example along with its owner, so the handle is checked
    // first.
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

bool GetBalloonTip(HWND tip, std::u16string* title, std::u16string* text, POINT* anchor) {
    auto* state = ControlStateOf<SBalloonTipState>(tip);
    if (state == nullptr) return false;
    if (title != nullptr) *title = state->title;
    if (text != nullptr) *text = state->text;
    if (anchor != nullptr) *anchor = state->anchor;
    return true;
}

std::vector<HWND> FindBalloonTips(HWND owner) {
    std::vector<HWND> tips;
    for (HWND window : AllWindows()) {
        auto* state = ControlStateOf<SBalloonTipState>(window);
        if (state != nullptr && state->owner == owner) tips.push_back(window);
    }
    return tips;
}

}  // namespace Platform::Win
