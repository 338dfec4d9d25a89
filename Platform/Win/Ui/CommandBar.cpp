/*
 * Implements a command bar that holds a frame's menu and a list of toolbars. Button messages sent
 * to the bar are passed on to the toolbar that knows the command, while the class methods read and
 * write the control state directly. The search functions find the bar below a frame, so that a
 * frame's menu can be had wherever it is kept.
 */
#include "Platform/Win/Ui/CommandBar.h"

#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

LRESULT CommandBarProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SCommandBarState*>(window.control.get());
    switch (message) {
        case TB_CHECKBUTTON:
        case TB_ENABLEBUTTON:
        case TB_HIDEBUTTON:
        case TB_ISBUTTONCHECKED:
        case TB_ISBUTTONENABLED: {
            // The first of its toolbars that has the command answers.
            const std::vector<HWND> toolBars = state->toolbars;
            // The loop runs over a copy of the list, so a handler that adds a toolbar meanwhile
            // cannot invalidate it.
            for (HWND toolBar : toolBars) {
                // TB_COMMANDTOINDEX answers a negative index when a toolbar lacks the command.
                if (SendMessage(toolBar, TB_COMMANDTOINDEX, wParam) >= 0) return SendMessage(toolBar, message, wParam, lParam);
            }
            return FALSE;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

const bool g_CommandBarClassRegistered = [] {
    RegisterWindowClass(SWindowClass{COMMANDBAR_CLASS, CommandBarProc,
                                     [] { return std::unique_ptr<SControlState>(new SCommandBarState); }, nullptr});
    return true;
}();

// Searches depth first in child order, but descends only into rebars; a bar inside another kind of
// child is not found.
HWND FindCommandBarBelow(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return nullptr;
    for (HWND child : object->children) {
        SWindow* each = FindWindowObject(child);
        if (each == nullptr) continue;
        if (each->windowClass->name == COMMANDBAR_CLASS) return child;
        if (each->windowClass->name == REBARCLASSNAME) {
            if (HWND found = FindCommandBarBelow(child)) return found;
        }
    }
    return nullptr;
}

}  // namespace

HWND CCommandBarCtrl::Create(HWND parent, const RECT& rect, DWORD style, int id) {
    // The default rectangle is empty and gives a width of 100. The rectangle's height is ignored,
    // as the bar has a fixed one.
    const int width = rect.Width() > 0 ? rect.Width() : 100;
    m_hWnd = CreateWindowEx(0, COMMANDBAR_CLASS, {}, style | WS_CHILD, rect.left, rect.top, width, kCommandBarHeight,
                            parent, id);
    return m_hWnd;
}

BOOL CCommandBarCtrl::AttachMenu(HMENU menu) {
    auto* state = ControlStateOf<SCommandBarState>(m_hWnd);
    if (state == nullptr) return FALSE;
    state->menu = menu;
    // The backend has to be told, since storing the handle alone changes nothing on the screen.
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

HMENU CCommandBarCtrl::GetMenu() const {
    auto* state = ControlStateOf<SCommandBarState>(m_hWnd);
    return state != nullptr ? state->menu : nullptr;
}

BOOL CCommandBarCtrl::LoadImages(int toolbarResource) {
    auto* state = ControlStateOf<SCommandBarState>(m_hWnd);
    if (state == nullptr) return FALSE;
    // Only the number is kept; the resource is not looked up here, so an unknown one also gives
    // TRUE.
    state->imagesResource = toolbarResource;
    return TRUE;
}

BOOL CCommandBarCtrl::AddToolBar(HWND toolBar) {
    auto* state = ControlStateOf<SCommandBarState>(m_hWnd);
    // Windows without toolbar state are refused, because the forwarded messages rely on a
    // toolbar's answers.
    if (state == nullptr || ControlStateOf<SToolBarState>(toolBar) == nullptr) return FALSE;
    state->toolbars.push_back(toolBar);
    return TRUE;
}

HWND FindCommandBar(HWND frame) { return FindCommandBarBelow(frame); }

HMENU GetFrameMenu(HWND frame) {
    if (HMENU menu = ::Platform::Win::GetMenu(frame)) return menu;
    // Without a command bar the temporary wraps a null window, finds no state and answers null.
    return CCommandBarCtrl(FindCommandBar(frame)).GetMenu();
}

}  // namespace Platform::Win
