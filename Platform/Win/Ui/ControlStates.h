#pragma once
// What each common control keeps in the window model.  The wrappers in
// Controls.h and the raw messages change it; Drive and the backends read it.

#include <map>
#include <string>
#include <vector>

#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {

// Window class names.
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_LISTBOX = "ListBox";
inline constexpr const char* WC_SCROLLBAR = "ScrollBar";
inline constexpr const char* TRACKBAR_CLASS = "msctls_trackbar32";
inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";
inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* STATUSCLASSNAME = "msctls_statusbar32";
inline constexpr const char* TOOLBARCLASSNAME = "ToolbarWindow32";
inline constexpr const char* REBARCLASSNAME = "ReBarWindow32";
inline constexpr const char* TOOLTIPS_CLASS = "tooltips_class32";
inline constexpr const char* COMMANDBAR_CLASS = "TwCommandBar";

// Case-blind comparison of texts, as sorted lists and searches use it.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);
// Whether the text is a whole number of 32 bits, a sign allowed ("-12",
// "+7"), as the property cells take numbers.
bool IsWholeNumberText(std::u16string_view text);

struct SButtonState : SControlState {
    int check = 0;
};

struct SEditState : SControlState {
    int limit = 0;  // 0: the default limit
};
constexpr int kDefaultEditLimit = 32767;

// Combo boxes and list boxes.
struct SListItem {
    std::u16string text;
    uintptr_t data = 0;
};
struct SListState : SControlState {
    std::vector<SListItem> items;
    int selection = -1;
    // Owner-drawn list boxes: the item height their parent measured (at
    // creation, once) and the first item shown.
    int itemHeight = 0;
    int topIndex = 0;
};

struct STrackBarState : SControlState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int lineSize = 1;
    int pageSize = 20;
    int ticFrequency = 1;
};

struct SProgressState : SControlState {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    int step = 10;
};

struct STreeItem {
    HTREEITEM parent = nullptr;  // null for a top-level item
    std::vector<HTREEITEM> children;
    std::u16string text;
    int image = 0;
    int selectedImage = 0;
    LPARAM data = 0;
    bool expanded = false;
};
struct STreeState : SControlState {
    std::map<uintptr_t, STreeItem> items;
    std::vector<HTREEITEM> roots;
    HTREEITEM selected = nullptr;
    HTREEITEM editing = nullptr;
    HWND editControl = nullptr;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
};
STreeItem* FindTreeItem(STreeState& tree, HTREEITEM item);

struct SListColumn {
    std::u16string text;
    int width = 0;
    int format = 0;
};
struct SListRow {
    std::vector<std::u16string> texts;
    LPARAM data = 0;
    UINT state = 0;
    int image = 0;
};
// How a cell was drawn in the last paint pass: the colours that custom
// drawing left for it (CLR_DEFAULT resolved) and the item state it kept.
struct SListCellDrawn {
    int row = 0;
    int column = 0;
    COLORREF text = 0;
    COLORREF back = 0;
    UINT itemState = 0;  // CDIS_*
    bool drawnByList = true;  // false when the parent answered CDRF_SKIPDEFAULT
};
struct SListViewState : SControlState {
    std::vector<SListColumn> columns;
    std::vector<SListRow> rows;
    DWORD extendedStyle = 0;
    HIMAGELIST images = nullptr;
    HIMAGELIST smallImages = nullptr;
    std::vector<SListCellDrawn> drawn;  // the last paint pass, row by row
};
// The cell as the last paint pass drew it, or null.
const SListCellDrawn* FindDrawnCell(const SListViewState& list, int row, int column);

struct SStatusBarState : SControlState {
    std::vector<int> rightEdges;
    std::vector<std::u16string> texts;
    bool simple = false;
};

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE BTNS_BUTTON = 0x00;
constexpr BYTE BTNS_SEP = 0x01;
constexpr BYTE BTNS_CHECK = 0x02;

struct SToolBarButton {
    int command = 0;
    int image = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = BTNS_BUTTON;
};
struct SToolBarState : SControlState {
    std::vector<SToolBarButton> buttons;
    HIMAGELIST images = nullptr;
    SIZE buttonSize{24, 22};
    HWND notify = nullptr;  // where commands go: the creation parent, or TB_SETPARENT's window
};

struct SReBarBand {
    HWND child = nullptr;
    std::u16string text;
    bool newRow = false;
    int cx = 0;
    bool fullWidth = false;
    bool visible = true;
};
struct SReBarState : SControlState {
    std::vector<SReBarBand> bands;
};

struct SCommandBarState : SControlState {
    HMENU menu = nullptr;
    std::vector<HWND> toolbars;
    int imagesResource = 0;
};

struct SBalloonTipState : SControlState {
    std::u16string title;
    std::u16string text;
    POINT anchor;
    HWND owner = nullptr;
};

// Sizes of the bars, in pixels.
constexpr int kStatusBarHeight = 22;
constexpr int kCommandBarHeight = 22;
constexpr int kReBarBandBorder = 4;
constexpr int kToolBarSeparatorWidth = 8;
constexpr int kTreeRowHeight = 16;
constexpr int kTreeIndent = 19;
constexpr int kListHeaderHeight = 24;
constexpr int kListRowHeight = 17;

// Where a list-view cell lies in the control's client area (row -1 for the
// header).
RECT ListViewCellRect(const SListViewState& list, int row, int column);
// The tree items in display order (children of collapsed items left out),
// with their depth.
std::vector<std::pair<HTREEITEM, int>> VisibleTreeItems(STreeState& tree);

}  // namespace Platform::Win
