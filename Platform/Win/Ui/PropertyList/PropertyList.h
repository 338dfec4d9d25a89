#pragma once
// The property list kit: a list of named values under category headers, in
// place of a list box or list view that it takes over (SubclassWindow), or
// as a window of its own class ("TwPropertyList").  Items are read-only
// texts, texts, integers, drop-down lists or True/False choices, each with
// an enabled flag and item data.
//
// Values changed by code (SetItemValue, SetItemChoice) notify no one.  A
// user's change (Drive::SetProperty) first asks the parent whether the item
// may change (PIN_ITEMCHANGING with the new text; a non-zero answer refuses
// it and nothing more happens), then stores it and tells the parent
// (PIN_ITEMCHANGED).  Reading a value back keeps at most max - 1 characters,
// as a buffer of max characters holds them.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

using HPROPERTY = struct PropertyItemObject*;

constexpr int PROPKIND_CATEGORY = 0;
constexpr int PROPKIND_READONLY = 1;  // shown, never edited
constexpr int PROPKIND_TEXT = 2;
constexpr int PROPKIND_INTEGER = 3;
constexpr int PROPKIND_LIST = 4;  // a drop-down list of choices
constexpr int PROPKIND_BOOL = 5;  // "True" or "False"

constexpr int PIN_FIRST = -3000;
constexpr int PIN_SELCHANGED = PIN_FIRST - 1;
constexpr int PIN_ITEMCHANGING = PIN_FIRST - 2;
constexpr int PIN_ITEMCHANGED = PIN_FIRST - 3;

constexpr DWORD PLS_EX_CATEGORIZED = 0x0001;

inline constexpr const char* PROPERTYLIST_CLASS = "TwPropertyList";

struct NMPROPERTYITEM {
    NMHDR hdr;
    HPROPERTY prop = nullptr;
    const char16_t* newValue = nullptr;  // PIN_ITEMCHANGING: the text it would get
};

class CPropertyListCtrl : public CWindow {
public:
    CPropertyListCtrl(HWND window = nullptr) : CWindow(window) {}
    CPropertyListCtrl& operator=(HWND window) {
        m_hWnd = window;
        return *this;
    }

    // Takes over a list box or list view; FALSE for another window.
    BOOL SubclassWindow(HWND host);
    DWORD SetExtendedListStyle(DWORD style);
    DWORD GetExtendedListStyle() const;

    HPROPERTY AddCategory(std::u16string_view name);
    // Adds an item under the category (none: above every category).  A list's
    // value selects the choice with that text; a True/False item takes
    // "True" or "False".
    HPROPERTY AddItem(HPROPERTY category, std::u16string_view name, int kind, std::u16string_view value,
                      const std::vector<std::u16string>& choices = {});
    BOOL DeleteItem(HPROPERTY item);
    void ResetContent();
    // Items in the order shown, categories included.
    int GetCount() const;
    HPROPERTY GetProperty(int index) const;
    // The first item of that name (under the category, when one is given).
    HPROPERTY FindProperty(std::u16string_view name, HPROPERTY category = nullptr) const;
    std::u16string GetItemName(HPROPERTY item) const;
    int GetItemKind(HPROPERTY item) const;
    HPROPERTY GetItemCategory(HPROPERTY item) const;
    std::vector<std::u16string> GetItemChoices(HPROPERTY item) const;

    // FALSE (and a report) for max 0; otherwise at most max - 1 characters
    // and a closing zero.
    BOOL GetItemValue(HPROPERTY item, char16_t* buffer, UINT max) const;
    std::u16string GetItemValue(HPROPERTY item, UINT max) const;
    // FALSE when the value does not suit the item (no such choice, no
    // number, no True/False); the item then keeps its value, but a list is
    // left without a selection.
    BOOL SetItemValue(HPROPERTY item, std::u16string_view value);
    // A list's selected choice, -1 for none.
    int GetItemChoice(HPROPERTY item) const;
    BOOL SetItemChoice(HPROPERTY item, int index);

    BOOL EnableItem(HPROPERTY item, BOOL enable);
    BOOL IsItemEnabled(HPROPERTY item) const;
    BOOL SetItemData(HPROPERTY item, LPARAM data);
    LPARAM GetItemData(HPROPERTY item) const;
    // The width of the name column.
    void SetColumnWidth(int width);
    int GetColumnWidth() const;
};

}  // namespace Platform::Win
