/*
 * Keeps the check mark of button windows and carries out clicks on them. The mark lives in the
 * SButtonState attached to each window; BM_GETCHECK and BM_SETCHECK read and write it directly,
 * while BM_CLICK and callers of ClickButton share one click path. That path moves the focus,
 * changes the mark as the button's kind asks, reports to the backend and then tells the parent.
 */
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

DWORD ButtonKind(const SWindow& window) { return window.style & BS_TYPEMASK; }

// Clears the other automatic radio buttons of the button's group: the run
// of siblings that starts at the nearest WS_GROUP control.
void ClearRadioGroup(HWND button) {
    SWindow* object = FindWindowObject(button);
    SWindow* parent = object != nullptr ? FindWindowObject(object->parent) : nullptr;
    if (parent == nullptr) return;
    const std::vector<HWND>& siblings = parent->children;
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != button) ++at;
    if (at == siblings.size()) return;
    // The walk back can stop on the button itself. With siblings A (WS_GROUP), B, C (WS_GROUP), D
    // and a click on D, it goes from 3 to 2 and stops at C, so A and B keep their marks.
    size_t first = at;
    while (first > 0) {
        SWindow* each = FindWindowObject(siblings[first]);
        if (each != nullptr && (each->style & WS_GROUP) != 0) break;
        --first;
    }
    for (size_t i = first; i < siblings.size(); ++i) {
        SWindow* each = FindWindowObject(siblings[i]);
        if (each == nullptr) continue;
        // Testing i > first keeps the group's own first control from ending the run.
        if (i > first && (each->style & WS_GROUP) != 0) break;
        if (siblings[i] == button || each->windowClass->name != WC_BUTTON || ButtonKind(*each) != BS_AUTORADIOBUTTON) {
            continue;
        }
        if (auto* state = dynamic_cast<SButtonState*>(each->control.get())) state->check = BST_UNCHECKED;
        GetBackend().WindowChanged(siblings[i], WindowChangeControl);
    }
}

LRESULT ButtonProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SButtonState*>(window.control.get());
    switch (message) {
        case BM_GETCHECK:
            return state->check;
        case BM_SETCHECK:
            state->check = static_cast<int>(wParam);
            GetBackend().WindowChanged(window.handle, WindowChangeControl);
            return 0;
        case BM_CLICK:
            UserInput::ClickButton(window.handle);
            return 0;
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

const bool g_ButtonClassRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_BUTTON, ButtonProc,
                                     [] { return std::unique_ptr<SControlState>(new SButtonState); }, nullptr});
    return true;
}();

}  // namespace

void UserInput::ClickButton(HWND button) {
    SWindow* object = FindWindowObject(button);
    if (object == nullptr || object->windowClass->name != WC_BUTTON) return;
    const DWORD kind = ButtonKind(*object);
    if (kind == BS_GROUPBOX) return;
    SetFocus(button);
    // Changing the focus can run handlers that destroy the button, so the earlier pointer is not
    // used again.
    object = FindWindowObject(button);
    if (object == nullptr) return;
    auto* state = static_cast<SButtonState*>(object->control.get());
    switch (kind) {
        case BS_AUTOCHECKBOX:
            state->check = state->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            break;
        case BS_AUTO3STATE:
            // Steps 0, 1, 2 and back to 0.
            state->check = (state->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            state->check = BST_CHECKED;
            ClearRadioGroup(button);
            break;
        default:
            break;
    }
    GetBackend().WindowChanged(button, WindowChangeControl);
    // Sent last, so a parent that asks for the check in its handler gets the new one.
    NotifyParentCommand(button, BN_CLICKED);
}

}  // namespace Platform::Win
