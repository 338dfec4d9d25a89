/*
 * Keeps a property list's items in a model beside the window and shows them in a list box, a list
 * view or a window of the kit's own class. AttachKit puts one kit per window into a shared map;
 * the control's methods find the model there by window handle, change it and, where rows change,
 * have ShowPropertyList refresh the window. Rows carry item handles, not pointers, so drawing
 * looks the item up again. A user's edit runs through EditProperty, which asks the parent, stores
 * and then reports; changes by code skip the parent. The kit and its model go with the window's
 * final message.
 */
#include "Platform/Win/Ui/PropertyList/PropertyList.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/PropertyList/PropertyListModel.h"
#include "Platform/Win/Ui/UserInput.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

constexpr int kPropertyRowHeight = 16;

// The kit's hold on a window: it subclasses it, keeps the model and goes
// with the window.
class CPropertyListKit final : public CWindowImplRoot {
public:
    // Lives inside the kit, so a pointer to it is good only until OnFinalMessage erases the kit.
    SPropertyListModel model;

    // The OCM_ messages are the owner-draw requests that the parent reflects back; a parent that
    // does not reflect them leaves these handlers uncalled.
    BEGIN_MSG_MAP(CPropertyListKit)
        MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
        MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
    END_MSG_MAP()

    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kPropertyRowHeight;
        return TRUE;
    }

    // A row: the name in the left column, the value in the right one; a
    // category across both, on the button face.
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The row's data is the handle that ShowPropertyList stored. A row whose item is gone from
        // the model finds nothing and is left unpainted.
        const SPropertyItem* item = FindPropertyItem(model, reinterpret_cast<HPROPERTY>(draw->itemData));
        if (item == nullptr) return TRUE;
        RECT row = draw->rcItem;
        if (item->kind == PROPKIND_CATEGORY) {
            FillRect(draw->hDC, &row, GetSysColorBrush(COLOR_BTNFACE));
            SetTextColor(draw->hDC, GetSysColor(COLOR_BTNTEXT));
            DrawText(draw->hDC, item->name, &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            return TRUE;
        }
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        // The value column begins where the name column ends and takes the rest: with a row from 0
        // to 200 and a column width of 80, the name gets 0 to 80 and the value 80 to 200.
        RECT name{row.left, row.top, row.left + model.columnWidth, row.bottom};
        RECT value{name.right, row.top, row.right, row.bottom};
        // Selection colours the name column alone; the value keeps the window background, so its
        // grey or normal text colour stays readable on a selected row.
        FillRect(draw->hDC, &name, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        SetTextColor(draw->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawText(draw->hDC, item->name, &name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        FillRect(draw->hDC, &value, GetSysColorBrush(COLOR_WINDOW));
        // Grey marks what a user cannot edit, either because the item is disabled or because its
        // kind is read-only.
        const bool greyed = !item->enabled || item->kind == PROPKIND_READONLY;
        SetTextColor(draw->hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        DrawText(draw->hDC, PropertyValueText(*item), &value, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        return TRUE;
    }

    // Defined below Kits(), which it needs in order to drop its own entry.
    void OnFinalMessage(HWND window) override;
};

// The one owner of all kits, keyed by window. Being a function static, it is built on first use
// and so is ready even if asked for during static initialization.
std::map<HWND, std::unique_ptr<CPropertyListKit>>& Kits() {
    static std::map<HWND, std::unique_ptr<CPropertyListKit>> kits;
    return kits;
}

// Erasing the entry destroys this very kit and its model, so no member may be touched afterwards
// and pointers into the model end here.
void CPropertyListKit::OnFinalMessage(HWND window) {
    // The last thing this object does.
    Kits().erase(window);
}

// The counter is shared by all lists, so a handle of one list is not found in another, and a
// deleted item's handle is not given out again. It starts at 1 because 0 would be the null handle,
// which stands for no item. Handles are numbers in pointer form and must not be dereferenced.
uintptr_t& NextPropertyHandle() {
    static uintptr_t next = 1;
    return next;
}

bool SameNoCase(std::u16string_view a, std::u16string_view b) { return CompareTextNoCase(a, b) == 0; }

SPropertyListModel* ModelOrNull(HWND window) { return FindPropertyList(window); }

// Null when the window has no kit or the handle is unknown. The result points into the items
// vector, so adding or deleting items makes it invalid; keep the handle, not the pointer.
SPropertyItem* ItemOf(HWND window, HPROPERTY item) {
    SPropertyListModel* model = ModelOrNull(window);
    return model != nullptr ? FindPropertyItem(*model, item) : nullptr;
}

// Attaching twice returns the first kit with its items intact, so a window is subclassed once
// however often it is taken over.
CPropertyListKit* AttachKit(HWND host) {
    auto& kits = Kits();
    if (auto found = kits.find(host); found != kits.end()) return found->second.get();
    auto kit = std::make_unique<CPropertyListKit>();
    // On failure the kit is destroyed here, before it has reached the map, so no entry is left
    // behind.
    if (!kit->SubclassWindow(host)) return nullptr;
    RECT client;
    GetClientRect(host, &client);
    // The name column starts at half the client width: a client 200 wide gives 100.
    kit->model.columnWidth = client.right / 2;
    // Taken before the move, after which kit is empty.
    CPropertyListKit* attached = kit.get();
    kits[host] = std::move(kit);
    return attached;
}

// A window of the kit's own class gets its kit while it is being created, so items can be added as
// soon as CreateWindowEx returns, without SubclassWindow. The message still goes on to the default
// handling.
LRESULT PropertyListClassProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) AttachKit(window.handle);
    return DefWindowProcOf(window, message, wParam, lParam);
}

// The variable exists for its initializer, which registers the class during static initialization,
// before any dialog or caller could ask for it by name.
const bool g_PropertyListClassRegistered = [] {
    RegisterWindowClass(SWindowClass{PROPERTYLIST_CLASS, PropertyListClassProc, nullptr, nullptr});
    return true;
}();

}  // namespace

SPropertyListModel* FindPropertyList(HWND window) {
    auto& kits = Kits();
    const auto found = kits.find(window);
    // An entry whose window no longer exists counts as no list, even if its kit is still in the
    // map.
    return found != kits.end() && IsWindow(window) ? &found->second->model : nullptr;
}

SPropertyItem* FindPropertyItem(SPropertyListModel& list, HPROPERTY item) {
    for (SPropertyItem& each : list.items) {
        // A null handle matches nothing, so callers may pass one on and get null back.
        if (each.handle == item && item != nullptr) return &each;
    }
    return nullptr;
}

std::u16string PropertyValueText(const SPropertyItem& item) {
    switch (item.kind) {
        case PROPKIND_CATEGORY:
            return {};
        case PROPKIND_BOOL:
            return item.checked ? u"True" : u"False";
        case PROPKIND_LIST:
            // A choice of -1, or one past the end, reads as empty text.
            return item.choice >= 0 && item.choice < static_cast<int>(item.choices.size())
                       ? item.choices[static_cast<size_t>(item.choice)]
                       : std::u16string();
        default:
            return item.text;
    }
}

// The stricter of the two value checks, made for a user's input: True and False must match exactly
// here, while StorePropertyValue ignores their case. It changes nothing in the item and writes to
// why only when it refuses, so why must then point to a string.
bool PropertyValueFits(const SPropertyItem& item, std::u16string_view value, std::string* why) {
    switch (item.kind) {
        case PROPKIND_CATEGORY:
            *why = "is a category";
            return false;
        case PROPKIND_READONLY:
            *why = "is read-only";
            return false;
        case PROPKIND_INTEGER:
            if (IsWholeNumberText(value)) return true;
            *why = "takes whole numbers only";
            return false;
        case PROPKIND_BOOL:
            if (value == u"True" || value == u"False") return true;
            *why = "takes only True or False";
            return false;
        case PROPKIND_LIST:
            if (std::find(item.choices.begin(), item.choices.end(), value) != item.choices.end()) return true;
            *why = "has no such choice";
            return false;
        default:
            return true;
    }
}

// Switches on the kind to pick the field that holds the value: checked, choice or text. A refused
// True/False or integer leaves the item as it was. Read-only items land in the default branch, so
// code can set what a user cannot.
bool StorePropertyValue(SPropertyItem& item, std::u16string_view value) {
    switch (item.kind) {
        case PROPKIND_CATEGORY:
            return false;
        case PROPKIND_BOOL:
            if (SameNoCase(value, u"True") || SameNoCase(value, u"False")) {
                item.checked = SameNoCase(value, u"True");
                return true;
            }
            return false;
        case PROPKIND_INTEGER:
            if (!IsWholeNumberText(value)) return false;
            item.text = std::u16string(value);
            // A leading plus is dropped so that equal numbers read alike: "+7" is stored as "7",
            // while "-12" stays as it is.
            if (!item.text.empty() && item.text[0] == u'+') item.text.erase(0, 1);
            return true;
        case PROPKIND_LIST: {
            const auto found = std::find(item.choices.begin(), item.choices.end(), value);
            // The choice is kept as an index, not as text: among Cheap, Normal and Expensive,
            // "Normal" gives 1. An unknown text clears the selection to -1 as well as failing.
            item.choice = found != item.choices.end() ? static_cast<int>(found - item.choices.begin()) : -1;
            return found != item.choices.end();
        }
        default:
            item.text = std::u16string(value);
            return true;
    }
}

// Rebuilds list boxes and list views row by row from the model, so rows and items have the same
// order, but the control's own selection is lost with the old rows. Does nothing for a window
// without a kit.
void ShowPropertyList(HWND window) {
    SPropertyListModel* model = FindPropertyList(window);
    if (model == nullptr) return;
    const std::string className = GetClassName(window);
    if (className == WC_LISTBOX) {
        CListBox list(window);
        // An owner-drawn list box without LBS_HASSTRINGS keeps the pointer-sized value it is given
        // instead of copying a string, so it is handed the item's handle. Passing the name there
        // would leave the row holding an address.
        const bool dataOnly = (GetWindowLongPtr(window, GWL_STYLE) & LBS_HASSTRINGS) == 0 &&
                              (GetWindowLongPtr(window, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
        list.ResetContent();
        for (const SPropertyItem& item : model->items) {
            const int row = dataOnly ? static_cast<int>(list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.handle)))
                                     : list.AddString(item.name);
            // OnDrawItem finds its item through this data, so each row needs the handle, also in a
            // box that stores strings.
            list.SetItemData(row, reinterpret_cast<uintptr_t>(item.handle));
        }
    } else if (className == WC_LISTVIEW) {
        CListViewCtrl list(window);
        // This function runs after nearly every change, so the columns are added only while there
        // are fewer than two.
        if (list.GetColumnCount() < 2) {
            list.InsertColumn(0, u"Property", LVCFMT_LEFT, model->columnWidth);
            list.InsertColumn(1, u"Value", LVCFMT_LEFT, model->columnWidth);
        }
        list.DeleteAllItems();
        for (const SPropertyItem& item : model->items) {
            const int row = list.InsertItem(list.GetItemCount(), item.name);
            list.SetItemText(row, 1, PropertyValueText(item));
            list.SetItemData(row, reinterpret_cast<LPARAM>(item.handle));
        }
    } else {
        InvalidateRect(window, nullptr, TRUE);
    }
    GetBackend().WindowChanged(window, WindowChangeControl);
}

// Accepts the three supported classes and sets m_hWnd only once the kit is attached, so a refused
// window leaves the control as it was. Showing the model at once replaces whatever rows the host
// held before.
BOOL CPropertyListCtrl::SubclassWindow(HWND host) {
    const std::string className = GetClassName(host);
    if (className != WC_LISTBOX && className != WC_LISTVIEW && className != PROPERTYLIST_CLASS) return FALSE;
    if (AttachKit(host) == nullptr) return FALSE;
    m_hWnd = host;
    ShowPropertyList(host);
    return TRUE;
}

DWORD CPropertyListCtrl::SetExtendedListStyle(DWORD style) {
    SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr) return 0;
    return std::exchange(model->style, style);
}

DWORD CPropertyListCtrl::GetExtendedListStyle() const {
    const SPropertyListModel* model = ModelOrNull(m_hWnd);
    return model != nullptr ? model->style : 0;
}

HPROPERTY CPropertyListCtrl::AddCategory(std::u16string_view name) {
    return AddItem(nullptr, name, PROPKIND_CATEGORY, {});
}

// Returns null and adds nothing for a missing list, an unknown kind or an owner that is not a
// category of this list. Categories cannot be nested. The range check relies on the kinds running
// without gaps from PROPKIND_CATEGORY to PROPKIND_BOOL.
HPROPERTY CPropertyListCtrl::AddItem(HPROPERTY category, std::u16string_view name, int kind, std::u16string_view value,
                                     const std::vector<std::u16string>& choices) {
    SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr || kind < PROPKIND_CATEGORY || kind > PROPKIND_BOOL) return nullptr;
    if (category != nullptr) {
        const SPropertyItem* owner = FindPropertyItem(*model, category);
        if (owner == nullptr || owner->kind != PROPKIND_CATEGORY || kind == PROPKIND_CATEGORY) return nullptr;
    }
    SPropertyItem item;
    item.handle = reinterpret_cast<HPROPERTY>(NextPropertyHandle()++);
    item.category = category;
    item.name = std::u16string(name);
    item.kind = kind;
    item.choices = choices;
    // An integer item must hold a number from the start, so unsuitable text such as "abc" becomes
    // "0".
    if (kind == PROPKIND_INTEGER && !IsWholeNumberText(value)) value = u"0";
    // The result is not needed: an unsuitable value leaves the new item's defaults, unchecked for
    // True/False and -1 for a list.
    if (kind != PROPKIND_CATEGORY) StorePropertyValue(item, value);
    // Categories go last; an item goes last among its category's (items
    // without a category go before every category).
    size_t at = model->items.size();
    if (kind != PROPKIND_CATEGORY) {
        if (category == nullptr) {
            at = 0;
            while (at < model->items.size() && model->items[at].kind != PROPKIND_CATEGORY &&
                   model->items[at].category == nullptr) {
                ++at;
            }
        } else {
            // The last match wins, counting the category itself, so an empty category works too.
            // With Options, Type, ID, Properties, a new item under Options matches rows 0, 1 and 2
            // and goes in at 3.
            for (size_t i = 0; i < model->items.size(); ++i) {
                if (model->items[i].handle == category || model->items[i].category == category) at = i + 1;
            }
        }
    }
    const HPROPERTY handle = item.handle;
    model->items.insert(model->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    ShowPropertyList(m_hWnd);
    return handle;
}

BOOL CPropertyListCtrl::DeleteItem(HPROPERTY item) {
    SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr || FindPropertyItem(*model, item) == nullptr) return FALSE;
    // Deleting a category takes its items with it. One pass is enough, as categories hold no
    // further categories.
    std::erase_if(model->items, [item](const SPropertyItem& each) { return each.handle == item || each.category == item; });
    ShowPropertyList(m_hWnd);
    return TRUE;
}

// Clears the items but keeps the style and the column width; old handles are simply no longer
// found.
void CPropertyListCtrl::ResetContent() {
    SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr) return;
    model->items.clear();
    ShowPropertyList(m_hWnd);
}

int CPropertyListCtrl::GetCount() const {
    const SPropertyListModel* model = ModelOrNull(m_hWnd);
    return model != nullptr ? static_cast<int>(model->items.size()) : 0;
}

HPROPERTY CPropertyListCtrl::GetProperty(int index) const {
    const SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr || index < 0 || index >= static_cast<int>(model->items.size())) return nullptr;
    return model->items[static_cast<size_t>(index)].handle;
}

// Names compare exactly, including case. Without a category the headers are searched too; with one
// they cannot match, since a header's own category is null.
HPROPERTY CPropertyListCtrl::FindProperty(std::u16string_view name, HPROPERTY category) const {
    const SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr) return nullptr;
    for (const SPropertyItem& item : model->items) {
        if (item.name == name && (category == nullptr || item.category == category)) return item.handle;
    }
    return nullptr;
}

std::u16string CPropertyListCtrl::GetItemName(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr ? found->name : std::u16string();
}

int CPropertyListCtrl::GetItemKind(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr ? found->kind : -1;
}

HPROPERTY CPropertyListCtrl::GetItemCategory(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr ? found->category : nullptr;
}

std::vector<std::u16string> CPropertyListCtrl::GetItemChoices(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr ? found->choices : std::vector<std::u16string>();
}

BOOL CPropertyListCtrl::GetItemValue(HPROPERTY item, char16_t* buffer, UINT max) const {
    if (buffer == nullptr || max == 0) {
        ReportMisuse("win.property.buffer", "CPropertyListCtrl::GetItemValue: a buffer of no characters holds nothing");
        return FALSE;
    }
    // Written before the lookup, so an unknown item still leaves a valid empty string.
    buffer[0] = 0;
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    if (found == nullptr) return FALSE;
    const std::u16string text = PropertyValueText(*found);
    // One place is kept for the closing zero; max is at least 1 here, so the subtraction cannot
    // wrap. Four units into max 4 give length 3, and if the third is the first half of a pair, the
    // next step lowers it to 2.
    size_t length = std::min<size_t>(text.size(), max - 1);
    // A character is never cut in half.
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    text.copy(buffer, length);
    buffer[length] = 0;
    return TRUE;
}

std::u16string CPropertyListCtrl::GetItemValue(HPROPERTY item, UINT max) const {
    // At least one unit is allocated even for max 0, while max itself is passed on unchanged so
    // that the other overload reports the misuse.
    std::u16string buffer(std::max<UINT>(max, 1), u'\0');
    if (!GetItemValue(item, buffer.data(), max)) return {};
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    return buffer;
}

BOOL CPropertyListCtrl::SetItemValue(HPROPERTY item, std::u16string_view value) {
    SPropertyItem* found = ItemOf(m_hWnd, item);
    if (found == nullptr) return FALSE;
    const bool stored = StorePropertyValue(*found, value);
    // Shown even after a failed store, because a list may just have lost its selection.
    ShowPropertyList(m_hWnd);
    return stored ? TRUE : FALSE;
}

int CPropertyListCtrl::GetItemChoice(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr && found->kind == PROPKIND_LIST ? found->choice : -1;
}

BOOL CPropertyListCtrl::SetItemChoice(HPROPERTY item, int index) {
    SPropertyItem* found = ItemOf(m_hWnd, item);
    // An index of -1 is allowed and clears the selection.
    if (found == nullptr || found->kind != PROPKIND_LIST || index < -1 ||
        index >= static_cast<int>(found->choices.size())) {
        return FALSE;
    }
    found->choice = index;
    ShowPropertyList(m_hWnd);
    return TRUE;
}

BOOL CPropertyListCtrl::EnableItem(HPROPERTY item, BOOL enable) {
    SPropertyItem* found = ItemOf(m_hWnd, item);
    if (found == nullptr) return FALSE;
    found->enabled = enable != FALSE;
    ShowPropertyList(m_hWnd);
    return TRUE;
}

BOOL CPropertyListCtrl::IsItemEnabled(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr && found->enabled ? TRUE : FALSE;
}

BOOL CPropertyListCtrl::SetItemData(HPROPERTY item, LPARAM data) {
    SPropertyItem* found = ItemOf(m_hWnd, item);
    if (found == nullptr) return FALSE;
    found->data = data;
    return TRUE;
}

LPARAM CPropertyListCtrl::GetItemData(HPROPERTY item) const {
    const SPropertyItem* found = ItemOf(m_hWnd, item);
    return found != nullptr ? found->data : 0;
}

void CPropertyListCtrl::SetColumnWidth(int width) {
    SPropertyListModel* model = ModelOrNull(m_hWnd);
    if (model == nullptr) return;
    // A negative width becomes 0. Repainting is enough here, since OnDrawItem reads the width for
    // each row it draws.
    model->columnWidth = std::max(width, 0);
    ::Platform::Win::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CPropertyListCtrl::GetColumnWidth() const {
    const SPropertyListModel* model = ModelOrNull(m_hWnd);
    return model != nullptr ? model->columnWidth : 0;
}

// Returns false when the parent refuses or the item vanished meanwhile. Neither the enabled flag
// nor the store's result is looked at, so the caller must first check that the item is enabled and
// that PropertyValueFits accepts the text.
bool UserInput::EditProperty(HWND list, HPROPERTY item, std::u16string_view value) {
    // A copy of its own gives the notification a zero-terminated text, which a view does not
    // promise, and outlives the parent's answer.
    const std::u16string text(value);
    NMPROPERTYITEM changing;
    changing.hdr.code = PIN_ITEMCHANGING;
    changing.prop = item;
    changing.newValue = text.c_str();
    if (NotifyParent(list, changing.hdr) != 0) return false;
    // The owner may have changed the list while it was asked.
    SPropertyItem* found = ItemOf(list, item);
    if (found == nullptr) return false;
    StorePropertyValue(*found, text);
    ShowPropertyList(list);
    // No new text is sent this time; newValue stays null and the parent reads the stored value
    // from the list.
    NMPROPERTYITEM changed;
    changed.hdr.code = PIN_ITEMCHANGED;
    changed.prop = item;
    NotifyParent(list, changed.hdr);
    return true;
}

}  // namespace Platform::Win
