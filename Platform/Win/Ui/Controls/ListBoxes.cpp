// Combo boxes and list boxes: one item list each.
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/UserInput.h"

namespace Platform::Win {
namespace {

// Returned for a bad index or a failed search. It has the same value as the selection of a list in
// which nothing is chosen.
constexpr int kListError = -1;
// The item height of an owner-drawn list box whose parent measures nothing:
// a line of the system font.
constexpr int kDefaultItemHeight = 16;

// Combo boxes and list boxes use different message numbers for the same operations. Each class has
// one table of this type, and ListMessage compares against the table instead of fixed constants.
// The tables are filled by position, so a new field must go to the same place in both.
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

// The index is compared unsigned: -1 turns into a huge value and fails the test, so negative
// indexes need no check of their own.
bool InList(const SListState& state, WPARAM index) { return static_cast<size_t>(index) < state.items.size(); }

// An editable combo box shows the chosen item's text in its field.
void ShowSelectionText(SWindow& window, const SListState& state) {
    // The low two style bits hold the combo box type. Drop-down lists are left out because
    // ComboProc works out their text whenever it is asked for. Without a selection the field keeps
    // the text it has.
    if (window.windowClass->name == WC_COMBOBOX && (window.style & 0x3) != CBS_DROPDOWNLIST &&
        state.selection >= 0) {
        window.text = state.items[static_cast<size_t>(state.selection)].text;
    }
}

// An owner-drawn list box without LBS_HASSTRINGS keeps item data where
// others keep texts.
bool KeepsDataOnly(const SWindow& window) {
    // The class is tested first because these LBS_ bits have this meaning only in a list box's
    // style.
    return window.windowClass->name == WC_LISTBOX && (window.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 &&
           (window.style & LBS_HASSTRINGS) == 0;
}

// Carries out the list operations common to both classes. The result alone can't show whether a
// message was recognised, since 0 and -1 are also real answers, so the caller must look at handled
// before using it.
LRESULT ListMessage(SWindow& window, const SListMessages& m, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* state = static_cast<SListState*>(window.control.get());
    handled = true;
    const auto changed = [&window] {
        GetBackend().WindowChanged(window.handle, WindowChangeControl);
        InvalidateRect(window.handle, nullptr, TRUE);
    };
    if (message == m.addString || message == m.insertString) {
        SListItem item;
        if (KeepsDataOnly(window)) {
            // Here lParam is a plain value and must not be read as a pointer to text.
            item.data = static_cast<uintptr_t>(lParam);
        } else if (const char16_t* text = reinterpret_cast<const char16_t*>(lParam)) {
            item.text = text;
        }
        size_t at = state->items.size();
        // Sorting applies to the add message only; an insert keeps the position it was given.
        // Equal texts go after the existing ones: adding "apple" to "Apple", "pear" passes index
        // 0, stops at "pear" and inserts at 1. Items that hold only data have no text to compare
        // and are appended.
        if (message == m.addString && (window.style & m.sortStyle) != 0 && !KeepsDataOnly(window)) {
            at = 0;
            while (at < state->items.size() && CompareTextNoCase(state->items[at].text, item.text) <= 0) ++at;
        } else if (message == m.insertString && static_cast<intptr_t>(wParam) != -1) {
            // An index equal to the count is allowed and appends, as -1 does. Other negative
            // values become huge unsigned numbers and are refused here.
            if (wParam > state->items.size()) return kListError;
            at = wParam;
        }
        state->items.insert(state->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        // Keeps the same item selected. With selection 2, an insert at 1 moves it to 3, while an
        // insert at 3 leaves it alone. A selection of -1 is below every position and stays -1.
        if (state->selection >= static_cast<int>(at)) ++state->selection;
        changed();
        return static_cast<LRESULT>(at);
    }
    if (message == m.deleteString) {
        if (!InList(*state, wParam)) return kListError;
        state->items.erase(state->items.begin() + static_cast<ptrdiff_t>(wParam));
        const int index = static_cast<int>(wParam);
        // Deleting the selected item leaves nothing selected. Deleting an earlier one shifts the
        // selection: with selection 3, removing item 1 makes it 2.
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
            // Passing -1 is the way to clear the selection, so kListError comes back even though
            // the clearing worked.
            state->selection = -1;
            changed();
            return kListError;
        }
        state->selection = static_cast<int>(wParam);
        // Selecting by message updates the field and redraws but sends the parent no notification;
        // that happens only in UserInput::SelectListItem.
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
        // The buffer must have room for the text and its terminator, one more than the
        // getTextLength message reports. With a null buffer only the length is returned.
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
        // The search begins after the start item and wraps, so the start item is tried last. With
        // three items, start 1 gives the order 2, 0, 1. A start of -1 or past the end becomes 2,
        // which gives 0, 1, 2.
        const size_t start = static_cast<intptr_t>(wParam) < 0 || wParam >= count ? count - 1 : wParam;
        for (size_t n = 1; n <= count; ++n) {
            const size_t i = (start + n) % count;
            if (CompareTextNoCase(state->items[i].text, text) == 0) return static_cast<LRESULT>(i);
        }
        return kListError;
    }
    // Not a message from the table; the class procedure deals with it.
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
        // Only the handle, class and text are filled in on this temporary window, so the default
        // handling answers from the chosen item while the real window's own text stays untouched.
        // With no selection the text is empty.
        shown.handle = window.handle;
        shown.windowClass = window.windowClass;
        if (state->selection >= 0) shown.text = state->items[static_cast<size_t>(state->selection)].text;
        return DefWindowProcOf(shown, message, wParam, lParam);
    }
    return DefWindowProcOf(window, message, wParam, lParam);
}

bool IsOwnerDrawn(HWND window) {
    return (GetWindowLongPtr(window, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// An owner-drawn list box asks its parent once, when it is made, how high
// its items are.
void MeasureItems(HWND handle) {
    SListState* state = ControlStateOf<SListState>(handle);
    const HWND parent = GetParent(handle);
    if (state == nullptr || parent == nullptr) return;
    RECT client;
    GetClientRect(handle, &client);
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(GetDlgCtrlID(handle));
    measure.itemWidth = static_cast<UINT>(client.right);
    // Set before asking, so a parent that ignores WM_MEASUREITEM leaves a usable height behind.
    measure.itemHeight = kDefaultItemHeight;
    SendMessage(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // The parent's handler may have destroyed the list box, so its state is fetched again. A
    // height of 0 from the parent also falls back to the default.
    state = ControlStateOf<SListState>(handle);
    if (state != nullptr) state->itemHeight = measure.itemHeight > 0 ? static_cast<int>(measure.itemHeight) : kDefaultItemHeight;
}

// Each visible item is drawn by the parent (WM_DRAWITEM), from the top item.
void PaintOwnerDrawnList(HWND handle, HDC dc, const RECT& area) {
    const HWND parent = GetParent(handle);
    SListState* state = ControlStateOf<SListState>(handle);
    if (state == nullptr || parent == nullptr) return;
    RECT client;
    GetClientRect(handle, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const bool disabled = !IsWindowEnabled(handle);
    const bool focused = GetFocus() == handle;
    const int height = state->itemHeight > 0 ? state->itemHeight : kDefaultItemHeight;
    for (int index = std::max(state->topIndex, 0);; ++index) {
        // The parent's code runs on every pass and may change or destroy the list, so both the
        // state and the item count are read afresh each time.
        state = ControlStateOf<SListState>(handle);
        if (state == nullptr || index >= static_cast<int>(state->items.size())) break;
        // Positions count from the top item: with height 16 and top index 2, item 4 covers 32 to
        // 48.
        const RECT item{0, (index - state->topIndex) * height, client.right, (index - state->topIndex + 1) * height};
        // Items below the client area end the loop, as all later ones lie lower still. Items
        // merely outside the area to repaint are skipped, because a later one may fall inside it.
        if (item.top >= client.bottom) break;
        if (item.bottom <= area.top || item.top >= area.bottom) continue;
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_LISTBOX;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(handle));
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        const bool selected = index == state->selection;
        // The focus state goes only to the selected item, and only while the list box has the
        // focus.
        draw.itemState = (selected ? ODS_SELECTED : 0) | (disabled ? ODS_DISABLED : 0) | (selected && focused ? ODS_FOCUS : 0);
        draw.hwndItem = handle;
        draw.hDC = dc;
        draw.rcItem = item;
        draw.itemData = state->items[static_cast<size_t>(index)].data;
        SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    }
}

LRESULT ListBoxProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT result = ListMessage(window, kListBoxMessages, message, wParam, lParam, handled);
    if (handled) return result;
    auto* state = static_cast<SListState*>(window.control.get());
    switch (message) {
        case WM_CREATE:
            if (IsOwnerDrawn(window.handle)) MeasureItems(window.handle);
            return 0;
        case LB_SETITEMHEIGHT:
            // Accepts heights from 1 to 255.
            if (lParam <= 0 || lParam > 255) return kListError;
            state->itemHeight = static_cast<int>(lParam);
            InvalidateRect(window.handle, nullptr, TRUE);
            return 0;
        case LB_GETITEMHEIGHT:
            return state->itemHeight > 0 ? state->itemHeight : kDefaultItemHeight;
        case LB_GETTOPINDEX:
            return state->topIndex;
        case LB_SETTOPINDEX:
            // Index 0 is accepted for an empty list too, so going back to the top works without
            // items.
            if (wParam >= state->items.size() && !(wParam == 0 && state->items.empty())) return kListError;
            state->topIndex = static_cast<int>(wParam);
            InvalidateRect(window.handle, nullptr, TRUE);
            return 0;
        case WM_PAINT:
        case WM_PRINTCLIENT:
            if (IsOwnerDrawn(window.handle)) {
                // The handle is copied because the parent's drawing code may destroy the window,
                // after which the window reference could not be used for EndPaint.
                const HWND handle = window.handle;
                // WM_PRINTCLIENT brings its own device context in wParam and wants the whole
                // client area. WM_PAINT gets its context from BeginPaint, which must be matched by
                // EndPaint, and repaints only rcPaint.
                if (message == WM_PRINTCLIENT) {
                    RECT client;
                    GetClientRect(handle, &client);
                    PaintOwnerDrawnList(handle, reinterpret_cast<HDC>(wParam), client);
                    return 0;
                }
                PAINTSTRUCT paint;
                const HDC dc = BeginPaint(handle, &paint);
                PaintOwnerDrawnList(handle, dc, paint.rcPaint);
                EndPaint(handle, &paint);
                return 0;
            }
            return DefWindowProcOf(window, message, wParam, lParam);
        default:
            return DefWindowProcOf(window, message, wParam, lParam);
    }
}

// Both classes are registered with this factory, which is what makes the casts to SListState in
// ListMessage valid.
std::unique_ptr<SControlState> MakeListState() { return std::unique_ptr<SControlState>(new SListState); }

const bool g_ListBoxClassesRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_COMBOBOX, ComboProc, MakeListState, nullptr});
    RegisterWindowClass(SWindowClass{WC_LISTBOX, ListBoxProc, MakeListState, nullptr});
    return true;
}();

std::u16string ListItemText(HWND window, UINT lengthMessage, UINT textMessage, int index) {
    const LRESULT length = SendMessage(window, lengthMessage, static_cast<WPARAM>(index));
    if (length < 0) return {};
    // One extra place holds the terminator that the text message writes; the resize below takes it
    // off again. A bad index has already returned an empty string.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    SendMessage(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

LRESULT SendText(HWND window, UINT message, WPARAM wParam, std::u16string_view text) {
    // A string_view need not end in a null character, but the receiver reads up to one. The copy
    // supplies it and lives until SendMessage returns.
    const std::u16string copy(text);
    return SendMessage(window, message, wParam, reinterpret_cast<LPARAM>(copy.c_str()));
}

}  // namespace

int CComboBox::AddString(std::u16string_view text) { return static_cast<int>(SendText(m_hWnd, CB_ADDSTRING, 0, text)); }

int CComboBox::InsertString(int index, std::u16string_view text) {
    // An index of -1 survives the cast and appends the text.
    return static_cast<int>(SendText(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), text));
}

int CComboBox::DeleteString(int index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}

std::u16string CComboBox::GetLBText(int index) const {
    return ListItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

int CComboBox::FindStringExact(int start, std::u16string_view text) const {
    // A start of -1 searches from the first item.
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
    // An index of -1 is allowed and clears the selection; other values outside the list are
    // ignored without a notification.
    if (index < -1 || index >= static_cast<int>(state->items.size())) return;
    state->selection = index;
    ShowSelectionText(*object, *state);
    GetBackend().WindowChanged(list, WindowChangeControl);
    InvalidateRect(list, nullptr, TRUE);
    // The parent is told last, when the selection is already in place and object is no longer
    // needed. A combo box always reports the choice, a list box only if it has LBS_NOTIFY.
    if (combo) {
        NotifyParentCommand(list, CBN_SELCHANGE);
    } else if ((object->style & LBS_NOTIFY) != 0) {
        NotifyParentCommand(list, LBN_SELCHANGE);
    }
}

}  // namespace Platform::Win
