/*
 * Stores and filters the text of edit fields and simulates typing into them. Text arrives in three
 * ways: WM_SETTEXT goes through the default handling, WM_CHAR adds or removes one character at the
 * end, and TypeText replaces the whole content. The last two share TypedText for filtering and
 * SetEditText for storing, and the parent hears EN_CHANGE only after the new text is in place.
 */
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {
namespace {

// A limit of zero or less stands for the default, so EM_SETLIMITTEXT with 0 brings the default
// back and EM_GETLIMITTEXT then reports it.
int EditLimit(const SEditState& state) { return state.limit > 0 ? state.limit : kDefaultEditLimit; }

// What typing the text leaves in the field.
std::u16string TypedText(const SWindow& window, std::u16string_view text) {
    std::u16string typed;
    for (char16_t c : text) {
        if ((window.style & ES_NUMBER) != 0 && (c < u'0' || c > u'9')) continue;
        if ((window.style & ES_MULTILINE) == 0 && (c == u'\r' || c == u'\n')) continue;
        typed.push_back(c);
    }
    // The limit is applied after filtering, so dropped characters don't use it up: "1a23" in an
    // ES_NUMBER field with limit 2 becomes "123", then "12".
    const size_t limit = static_cast<size_t>(EditLimit(*static_cast<const SEditState*>(window.control.get())));
    if (typed.size() > limit) typed.resize(limit);
    return typed;
}

void SetEditText(SWindow& window, std::u16string text) {
    // Writes the text without sending WM_SETTEXT, so nothing here notifies the parent; each caller
    // sends EN_CHANGE itself, once.
    window.text = std::move(text);
    GetBackend().WindowChanged(window.handle, WindowChangeText);
}

LRESULT EditProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<SEditState*>(window.control.get());
    switch (message) {
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcOf(window, message, wParam, lParam);
            // Code that sets a single-line field's text hears of it too.
            if ((window.style & ES_MULTILINE) == 0) NotifyParentCommand(window.handle, EN_CHANGE);
            return result;
        }
        case EM_SETLIMITTEXT:
            state->limit = static_cast<int>(wParam);
            return 0;
        case EM_GETLIMITTEXT:
            return EditLimit(*state);
        case EM_SETREADONLY:
            window.style = wParam != 0 ? window.style | ES_READONLY : window.style & ~ES_READONLY;
            GetBackend().WindowChanged(window.handle, WindowChangeStyle);
            return TRUE;
        case WM_SETFOCUS:
            NotifyParentCommand(window.handle, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParentCommand(window.handle, EN_KILLFOCUS);
            return 0;
        case WM_CHAR: {
            // Typing at the end of the text.
            if ((window.style & ES_READONLY) != 0) return 0;
            const char16_t c = static_cast<char16_t>(wParam);
            std::u16string text = window.text;
            if (c == 8) {
                // Backspace in an empty field changes nothing, so no EN_CHANGE is sent.
                if (text.empty()) return 0;
                text.pop_back();
            } else if (c >= 0x20) {
                const std::u16string typed = TypedText(window, std::u16string(1, c));
                if (typed.empty() || text.size() >= static_cast<size_t>(EditLimit(*state))) return 0;
                text += typed;
            } else {
                return 0;
            }
            SetEditText(window, std::move(text));
            NotifyParentCommand(window.handle, EN_CHANGE);
            return 0;
        }
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

const bool g_EditClassRegistered = [] {
    RegisterWindowClass(
        SWindowClass{WC_EDIT, EditProc, [] { return std::unique_ptr<SControlState>(new SEditState); }, nullptr});
    return true;
}();

}  // namespace

void UserInput::TypeText(HWND edit, std::u16string_view text, bool thenLeave) {
    SWindow* object = FindWindowObject(edit);
    if (object == nullptr || object->windowClass->name != WC_EDIT) return;
    SetFocus(edit);
    // Focus handlers, such as the parent's for EN_SETFOCUS, may destroy the field, hence the
    // second lookup.
    object = FindWindowObject(edit);
    if (object == nullptr) return;
    SetEditText(*object, TypedText(*object, text));
    NotifyParentCommand(edit, EN_CHANGE);
    // If the EN_CHANGE handler already moved the focus elsewhere, it stays there.
    if (thenLeave && GetFocus() == edit) SetFocus(GetParent(edit));
}

}  // namespace Platform::Win
