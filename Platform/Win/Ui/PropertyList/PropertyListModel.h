#pragma once
// The property list's model, for the stand-in's own code (Drive).

#include <string>
#include <vector>

#include "Platform/Win/Ui/PropertyList/PropertyList.h"

namespace Platform::Win {

struct SPropertyItem {
    HPROPERTY handle = nullptr;
    HPROPERTY category = nullptr;
    std::u16string name;
    int kind = PROPKIND_TEXT;
    std::u16string text;  // texts, integers (in decimal), read-only texts
    bool checked = false;  // True/False items
    int choice = -1;       // lists
    std::vector<std::u16string> choices;
    bool enabled = true;
    LPARAM data = 0;
};

struct SPropertyListModel {
    std::vector<SPropertyItem> items;  // in the order shown
    DWORD style = 0;
    int columnWidth = 0;
};

// The model of the property list that took over the window, or null.
SPropertyListModel* FindPropertyList(HWND window);
SPropertyItem* FindPropertyItem(SPropertyListModel& list, HPROPERTY item);
// The text an item shows.
std::u16string PropertyValueText(const SPropertyItem& item);
// Whether a user could give the item that text (a choice of a list, a
// number for an integer, "True" or "False"); `why` says what is wrong.
bool PropertyValueFits(const SPropertyItem& item, std::u16string_view value, std::string* why);
// Stores a value that fits (as code does, without notifying).
bool StorePropertyValue(SPropertyItem& item, std::u16string_view value);
// Shows the model in the window it took over.
void ShowPropertyList(HWND window);

}  // namespace Platform::Win
