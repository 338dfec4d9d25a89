// Combo boxes and list boxes: one item list each.
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/UserInput.h"

namespace Platform::Win {
namespace {

constexpr int kListError = -1;

struct SListMessages {
    UINT addString, insertString, deleteString, resetContent, setCurSel, getCurSel, getCount, getItemData,
        setItemData, getText, getTextLength, findStringExact;
    DWORD sortStyle;
};

constexpr SListMessages kComboMessages{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,   CB_RESETCONTENT,
                                       CB_SETCURSEL,   CB_GETCURSEL,    CB_GETCOUNT,       CB_GETITEMDATA,
                                       CB_SETITEMDATA, CB_GETLBTEXT,    CB_GETLBTEXTLEN,   CB_FINDSTRINGEXACT,
                                       CBS_SORT};
constexpr SListMessages kListBoxMessages{LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,
                                         LB_SETCURSEL,   LB_GETCURSEL,    LB_GETCOUNT,     LB_GETITEMDATA,
                                         LB_SETITEMDATA, LB_GETTEXT,      LB_GETTEXTLEN,   LB_FINDSTRINGEXACT,
                                         LBS_SORT};

bool InList(const SListState& state, WPARAM index) { return static_cast<size_t>(index) < state.items.size(); }

// An editable combo box shows the chosen item's text in its field.
void ShowSelectionText(SWindow& window, const SListState& state) {
    if (window.windowClass->name == WC_COMBOBOX && (window.style & 0x3) != CBS_DROPDOWNLIST &&
        state.selection >= 0) {
        window.text = state.items[static_cast<size_t>(state.selection)].text;
    }
}

LRESULT ListMessage(SWindow& window, const SListMessages& m, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* state = static_cast<SListState*>(window.control.get());
    handled = true;
    const auto changed = [&window] { GetBackend().WindowChanged(window.handle, WindowChangeControl); };
    if (message == m.addString || message == m.insertString) {
        const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
        SListItem item{text != nullptr ? std::u16string(text) : std::u16string(), 0};
        size_t at = state->items.size();
        if (message == m.addString && (window.style & m.sortStyle) != 0) {
            at = 0;
            while (at < state->items.size() && CompareTextNoCase(state->items[at].text, item.text) <= 0) ++at;
        } else if (message == m.insertString && static_cast<intptr_t>(wParam) != -1) {
            if (wParam > state->items.size()) return kListError;
            at = wParam;
        }
        state->items.insert(state->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        if (state->selection >= static_cast<int>(at)) ++state->selection;
        changed();
        return static_cast<LRESULT>(at);
    }
    if (message == m.deleteString) {
        if (!InList(*state, wParam)) return kListError;
        state->items.erase(state->items.begin() + static_cast<ptrdiff_t>(wParam));
        const int index = static_cast<int>(wParam);
        if (state->selection == index) {
            state->selection = -1;
        } else if (state->selection > index) {
            --state->selection;
        }
        changed();
        return static_cast<LRESULT>(state->items.size());
    }
    if (message == m.resetContent) {
        state->items.clear();
        state->selection = -1;
        changed();
        return 0;
    }
    if (message == m.setCurSel) {
        if (!InList(*state, wParam)) {
            state->selection = -1;
            changed();
            return kListError;
        }
        state->selection = static_cast<int>(wParam);
        ShowSelectionText(window, *state);
        changed();
        return state->selection;
    }
    if (message == m.getCurSel) return state->selection;
    if (message == m.getCount) return static_cast<LRESULT>(state->items.size());
    if (message == m.getItemData) {
        return InList(*state, wParam) ? static_cast<LRESULT>(state->items[wParam].data) : kListError;
    }
    if (message == m.setItemData) {
        if (!InList(*state, wParam)) return kListError;
        state->items[wParam].data = static_cast<uintptr_t>(lParam);
        return 0;
    }
    if (message == m.getText) {
        if (!InList(*state, wParam)) return kListError;
        const std::u16string& text = state->items[wParam].text;
        if (char16_t* buffer = reinterpret_cast<char16_t*>(lParam)) {
            text.copy(buffer, text.size());
            buffer[text.size()] = 0;
        }
        return static_cast<LRESULT>(text.size());
    }
    if (message == m.getTextLength) {
        return InList(*state, wParam) ? static_cast<LRESULT>(state->items[wParam].text.size()) : kListError;
    }
    if (message == m.findStringExact) {
        const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
        const size_t count = state->items.size();
        if (text == nullptr || count == 0) return kListError;
        const size_t start = static_cast<intptr_t>(wParam) < 0 || wParam >= count ? count - 1 : wParam;
        for (size_t n = 1; n <= count; ++n) {
            const size_t i = (start + n) % count;
            if (CompareTextNoCase(state->items[i].text, text) == 0) return static_cast<LRESULT>(i);
        }
        return kListError;
    }
    handled = false;
    return 0;
}

LRESULT ComboProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT result = ListMessage(window, kComboMessages, message, wParam, lParam, handled);
    if (handled) return result;
    const auto* state = static_cast<const SListState*>(window.control.get());
    if ((window.style & 0x3) == CBS_DROPDOWNLIST && (message == WM_GETTEXT || message == WM_GETTEXTLENGTH)) {
        // A drop-down list's text is its chosen item's.
        SWindow shown;
        shown.handle = window.handle;
        shown.windowClass = window.windowClass;
        if (state->selection >= 0) shown.text = state->items[static_cast<size_t>(state->selection)].text;
        return DefWindowProcOf(shown, message, wParam, lParam);
    }
    return DefWindowProcOf(window, message, wParam, lParam);
}

LRESULT ListBoxProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT result = ListMessage(window, kListBoxMessages, message, wParam, lParam, handled);
    return handled ? result : DefWindowProcOf(window, message, wParam, lParam);
}

std::unique_ptr<SControlState> MakeListState() { return std::unique_ptr<SControlState>(new SListState); }

const bool g_ListBoxClassesRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_COMBOBOX, ComboProc, MakeListState, nullptr});
    RegisterWindowClass(SWindowClass{WC_LISTBOX, ListBoxProc, MakeListState, nullptr});
    return true;
}();

std::u16string ListItemText(HWND window, UINT lengthMessage, UINT textMessage, int index) {
    const LRESULT length = SendMessage(window, lengthMessage, static_cast<WPARAM>(index));
    if (length < 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessage(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

LRESULT SendText(HWND window, UINT message, WPARAM wParam, std::u16string_view text) {
    const std::u16string copy(text);
    return SendMessage(window, message, wParam, reinterpret_cast<LPARAM>(copy.c_str()));
}

}  // namespace

int CComboBox::AddString(std::u16string_view text) { return static_cast<int>(SendText(m_hWnd, CB_ADDSTRING, 0, text)); }

int CComboBox::InsertString(int index, std::u16string_view text) {
    return static_cast<int>(SendText(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), text));
}

int CComboBox::DeleteString(int index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

std::u16string CComboBox::GetLBText(int index) const {
    return ListItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

int CComboBox::FindStringExact(int start, std::u16string_view text) const {
    return static_cast<int>(SendText(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), text));
}

int CListBox::AddString(std::u16string_view text) { return static_cast<int>(SendText(m_hWnd, LB_ADDSTRING, 0, text)); }

int CListBox::InsertString(int index, std::u16string_view text) {
    return static_cast<int>(SendText(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(index), text));
}

int CListBox::DeleteString(int index) {
    return static_cast<int>(SendMessage(LB_DELETESTRING, static_cast<WPARAM>(index)));
}

std::u16string CListBox::GetText(int index) const { return ListItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index); }

int CListBox::FindStringExact(int start, std::u16string_view text) const {
    return static_cast<int>(SendText(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), text));
}

void UserInput::SelectListItem(HWND list, int index) {
    SWindow* object = FindWindowObject(list);
    if (object == nullptr) return;
    const bool combo = object->windowClass->name == WC_COMBOBOX;
    if (!combo && object->windowClass->name != WC_LISTBOX) return;
    auto* state = static_cast<SListState*>(object->control.get());
    if (index < -1 || index >= static_cast<int>(state->items.size())) return;
    state->selection = index;
    ShowSelectionText(*object, *state);
    GetBackend().WindowChanged(list, WindowChangeControl);
    if (combo) {
        NotifyParentCommand(list, CBN_SELCHANGE);
    } else if ((object->style & LBS_NOTIFY) != 0) {
        NotifyParentCommand(list, LBN_SELCHANGE);
    }
}

}  // namespace Platform::Win
