#pragma once
// The property grid's model, for the stand-in's own code (Drive).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"

namespace Platform::Win {

struct SGridCell {
    int kind = PGK_READONLY;
    std::u16string text;  // texts and integers
    std::vector<std::u16string> choices;
    int choice = -1;  // lists and list windows
    HWND listWindow = nullptr;
    bool enabled = true;
    LPARAM key = 0;
};

struct SPropertyGridModel {
    // By (row, column); rows move with inserts.
    std::vector<std::vector<SGridCell>> rows;
};

SPropertyGridModel* FindPropertyGrid(HWND window);
SGridCell* FindGridCell(SPropertyGridModel& grid, int row, int column);
std::u16string GridCellText(const SGridCell& cell);
// Whether a user could give the cell that value; `why` says what is wrong.
bool GridValueFits(const SGridCell& cell, std::u16string_view value, std::string* why);
// Stores a value that fits and shows it in the list view.
void StoreGridValue(HWND grid, int row, int column, std::u16string_view value);

}  // namespace Platform::Win
