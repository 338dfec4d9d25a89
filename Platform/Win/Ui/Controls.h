/*
 * Gives each common control a typed class over its window handle. Most methods pack their
 * arguments into the two message parameters, send one message and cast the answer back; the others
 * are only declared here. The classes add no fields of their own to CWindow, so what a control
 * holds lives in its state in the window model, and two wrappers on one handle work on the same
 * control. A wrapper needs a handle, given to its constructor or made by Create, before its other
 * methods mean anything.
 */
#pragma once
// The common controls' wrappers, with the operations the editor uses.
// Changes made through them send no notification, with two exceptions as
// on the original platform: setting a single-line edit's text sends
// EN_CHANGE, and selecting a tree item sends TVN_SELCHANGING and
// TVN_SELCHANGED.  What a user does comes through UserInput.h.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Window.h"

namespace Platform::Win {

// Button, check box, radio button, group box.
class CButton : public CWindow {
public:
    // Not explicit, so a plain HWND can be passed or assigned where a CButton is wanted. Nothing
    // in this class checks that the handle belongs to a button; the same holds for the other
    // wrappers here.
    CButton(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_BUTTON; }
    // Hides the base class's Create, which takes the class name first, so a CButton creates a
    // button unless the caller names CWindow::Create outright. The other wrappers do the same with
    // their own class names.
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_BUTTON, parent, rect, text, style, exStyle, id);
    }
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    void Click() { SendMessage(BM_CLICK); }
};

class CEdit : public CWindow {
public:
    CEdit(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_EDIT; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_EDIT, parent, rect, text, style, exStyle, id);
    }
    // In the edit's state a limit of 0 stands for the default one, 32767 (kDefaultEditLimit), and
    // not for an edit that takes no text.
    void SetLimitText(int limit) { SendMessage(EM_SETLIMITTEXT, static_cast<WPARAM>(limit)); }
    int GetLimitText() const { return static_cast<int>(SendMessage(EM_GETLIMITTEXT)); }
    // Called without an argument it makes the edit read-only; pass FALSE to let the user type
    // again.
    void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)); }
};

class CStatic : public CWindow {
public:
    CStatic(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_STATIC; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_STATIC, parent, rect, text, style, exStyle, id);
    }
};

// Combo boxes (drop-down lists and editable ones).  Sorted boxes
// (CBS_SORT) insert added strings in case-blind order.
class CComboBox : public CWindow {
public:
    CComboBox(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_COMBOBOX; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_COMBOBOX, parent, rect, text, style, exStyle, id);
    }
    // The text is a view and need not end in a zero, so whatever handles it has to go by its
    // length. In a sorted box the new string can land anywhere, so take its position from the
    // answer and not from the old count.
    int AddString(std::u16string_view text);
    int InsertString(int index, std::u16string_view text);
    int DeleteString(int index);
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // The list's state starts with a selection of -1, which means no item, so check the answer
    // before using it as an index.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // An index of -1 becomes a WPARAM with all bits set and turns back into -1 when it is narrowed
    // to int, so "no selection" survives the trip.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    uintptr_t GetItemData(int index) const {
        // The answer is cast to an unsigned type, so an error answer of -1 (CB_ERR) would read as
        // the largest uintptr_t. Data with that same value could not be told from an error.
        return static_cast<uintptr_t>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, uintptr_t data) {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    // Empty for an index outside the list.
    std::u16string GetLBText(int index) const;
    int FindStringExact(int start, std::u16string_view text) const;
};

// Mirrors CComboBox call for call, and both controls keep the same kind of state, but the messages
// are the LB_ ones. Win32 gives the two families different numbers, so a list box must not be
// driven through a CComboBox.
class CListBox : public CWindow {
public:
    CListBox(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_LISTBOX; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_LISTBOX, parent, rect, text, style, exStyle, id);
    }
    int AddString(std::u16string_view text);
    int InsertString(int index, std::u16string_view text);
    int DeleteString(int index);
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    uintptr_t GetItemData(int index) const {
        // As with the combo box, an error answer of -1 (LB_ERR) would come out as the largest
        // uintptr_t.
        return static_cast<uintptr_t>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, uintptr_t data) {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    std::u16string GetText(int index) const;
    int FindStringExact(int start, std::u16string_view text) const;
};

class CTrackBarCtrl : public CWindow {
public:
    CTrackBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return TRACKBAR_CLASS; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(TRACKBAR_CLASS, parent, rect, text, style, exStyle, id);
    }
    // Sends two messages, and the redraw flag goes only with the second. In between, the control
    // is given the new minimum while it still has the old maximum: going from 0..100 to 200..300
    // passes through 200 and 100.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, 0, minimum);
        SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
    }
    void SetRangeMin(int minimum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minimum); }
    void SetRangeMax(int maximum, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum); }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // Asks for a redraw each time, unlike the range setters, where the caller decides. The
    // position travels in the signed LPARAM, so negative positions keep their sign.
    void SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    // The frequency goes in the first message parameter, while the line and page sizes above go in
    // the second.
    void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
};

class CProgressBarCtrl : public CWindow {
public:
    CProgressBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return PROGRESS_CLASS; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(PROGRESS_CLASS, parent, rect, text, style, exStyle, id);
    }
    // Each bound has a message parameter of its own, so neither is cut to 16 bits. A negative
    // minimum is sign-extended into the unsigned WPARAM, and the receiver has to cast it back to
    // int.
    void SetRange(int minimum, int maximum) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

// Tree views.  Item handles are never reused.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x10000));
// These markers are small negative numbers cast to pointer size, so they lie at the very top of
// the address range and name no real item. They are const and not constexpr because a constant
// expression may not contain a reinterpret_cast.
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(-0x0FFFD));

// The relations that GetNextItem can follow. The numbers are the Win32 ones, gaps at 0x5 and 0x8
// included, so they must not be renumbered.
constexpr UINT TVGN_ROOT = 0x0;
constexpr UINT TVGN_NEXT = 0x1;
constexpr UINT TVGN_PREVIOUS = 0x2;
constexpr UINT TVGN_PARENT = 0x3;
constexpr UINT TVGN_CHILD = 0x4;
constexpr UINT TVGN_NEXTVISIBLE = 0x6;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x7;
constexpr UINT TVGN_CARET = 0x9;

class CTreeViewCtrl : public CWindow {
public:
    CTreeViewCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_TREEVIEW; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_TREEVIEW, parent, rect, text, style, exStyle, id);
    }
    // after: TVI_FIRST, TVI_LAST, TVI_SORT or a sibling; parent TVI_ROOT or
    // null for a top-level item.
    HTREEITEM InsertItem(std::u16string_view text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after);
    // The short form uses image 0 for both the normal and the selected look. With only a text it
    // appends a top-level item, since the defaults are TVI_ROOT and TVI_LAST.
    HTREEITEM InsertItem(std::u16string_view text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) {
        return InsertItem(text, 0, 0, parent, after);
    }
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    UINT GetCount() const;
    // The six getters below are this one lookup with a fixed code. The root and the selection do
    // not depend on a starting item, so those two pass null.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    std::u16string GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, std::u16string_view text);
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    // Sends TVN_SELCHANGING and TVN_SELCHANGED, so the parent's handlers can run before this
    // returns. Code that calls it from such a handler, or while its own data is half updated, has
    // to allow for that.
    BOOL SelectItem(HTREEITEM item);
    BOOL EnsureVisible(HTREEITEM item);
    BOOL Expand(HTREEITEM item, UINT code = TVE_EXPAND);
    BOOL IsExpanded(HTREEITEM item) const;
    BOOL GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const;
    HTREEITEM HitTest(POINT point, UINT* flags) const;
    // Starts editing the label (TVN_BEGINLABELEDIT may refuse); the edit
    // control, or null.
    HWND EditLabel(HTREEITEM item);
    // The tree's state has room for one edited item and one edit control, so a single label is in
    // editing at a time. Do not keep the handle beyond that edit.
    HWND GetEditControl() const;
    // The kind chooses which list is replaced. The tree keeps its normal and its state images
    // apart, and the default touches only the normal ones.
    HIMAGELIST SetImageList(HIMAGELIST images, int kind = TVSIL_NORMAL);
    HIMAGELIST GetImageList(int kind = TVSIL_NORMAL) const;
};

// Carries a question and its answer in one struct: the caller sets pt, and SubItemHitTest takes
// the struct by plain pointer so that it can fill in the rest. An iItem of -1 means no row, and
// sub-item 0 is the row's label.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

// Tell GetItemRect and GetSubItemRect which part of a row or cell is meant, its whole extent or
// its label.
constexpr UINT LVIR_BOUNDS = 0;
constexpr UINT LVIR_LABEL = 2;

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM sort);

// Report list views.  A list with LVS_SORTASCENDING (or DESCENDING) puts an
// inserted row by its label, after the rows with an equal label.
class CListViewCtrl : public CWindow {
public:
    CListViewCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return WC_LISTVIEW; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(WC_LISTVIEW, parent, rect, text, style, exStyle, id);
    }
    // Answers the previous extended style; a zero mask changes every bit.
    DWORD SetExtendedListViewStyle(DWORD style, DWORD mask = 0);
    DWORD GetExtendedListViewStyle() const;
    // The defaults of -1 for width and subItem are no real width or column, so they can be told
    // apart from values a caller chose.
    int InsertColumn(int index, std::u16string_view text, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    BOOL SetColumnWidth(int column, int width);
    // In a sorted list the index does not decide where the row goes: with "a" and "c" in ascending
    // order, "b" becomes row 1 even when 0 was asked for. Use the returned row for the SetItemText
    // and SetItemData calls that follow.
    int InsertItem(int index, std::u16string_view text, int image = 0);
    // The rows are numbered by position, so those after the deleted one move up by one. To delete
    // several, go from the highest index down.
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int item, int subItem, std::u16string_view text);
    std::u16string GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, LPARAM data);
    LPARAM GetItemData(int item) const;
    // item -1 sets every row.
    BOOL SetItemState(int item, UINT state, UINT mask);
    UINT GetItemState(int item, UINT mask) const;
    int GetSelectedCount() const;
    // To walk the selected rows, start with -1 and pass each answer back as the next start until
    // -1 comes back.
    int GetNextItem(int start, UINT flags) const;
    // The comparison gets the two rows' item data.
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM sort);
    int HitTest(POINT point, UINT* flags) const;
    int SubItemHitTest(LVHITTESTINFO* info) const;
    BOOL GetItemRect(int item, RECT* rect, UINT code) const;
    // Takes the code before the rectangle, the other way round from GetItemRect.
    BOOL GetSubItemRect(int item, int subItem, UINT code, RECT* rect) const;
    BOOL EnsureVisible(int item, BOOL partialOk);
    HIMAGELIST SetImageList(HIMAGELIST images, int kind);
};

class CStatusBarCtrl : public CWindow {
public:
    CStatusBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return STATUSCLASSNAME; }
    // Takes no rectangle, unlike the Create of the other controls here.
    HWND Create(HWND parent, std::u16string_view text, DWORD style, int id = 0);
    // The numbers are the panes' right edges, not their widths: panes 100 and 50 pixels wide are
    // given as 100 and 150. The pointer goes out as it is, so it must lead to at least count
    // values.
    BOOL SetParts(int count, const int* rightEdges) {
        return static_cast<BOOL>(SendMessage(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)));
    }
    // The count says how many values rightEdges has room for, so it must not exceed the size of
    // the caller's array.
    int GetParts(int count, int* rightEdges) const {
        return static_cast<int>(SendMessage(SB_GETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)));
    }
    BOOL SetText(int pane, std::u16string_view text, int type = 0);
    std::u16string GetText(int pane) const;
    void SetSimple(BOOL simple = TRUE) { SendMessage(SB_SIMPLE, static_cast<WPARAM>(simple)); }
};

// A default button is an enabled push button with image 0 and command 0. The toolbar's own state
// (SToolBarButton) has fields for the image, command, state and style; dwData and iString have no
// counterpart there.
struct TBBUTTON {
    int iBitmap = 0;
    int idCommand = 0;
    BYTE fsState = TBSTATE_ENABLED;
    BYTE fsStyle = BTNS_BUTTON;
    DWORD_PTR dwData = 0;
    INT_PTR iString = 0;
};

constexpr UINT TB_BUTTONSTRUCTSIZE = WM_USER + 30;
constexpr UINT TB_SETBUTTONSIZE = WM_USER + 31;
constexpr UINT TB_COMMANDTOINDEX = WM_USER + 25;
constexpr UINT TB_GETIMAGELIST = WM_USER + 49;
constexpr UINT TB_ADDBUTTONS = WM_USER + 68;

class CToolBarCtrl : public CWindow {
public:
    CToolBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return TOOLBARCLASSNAME; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(TOOLBARCLASSNAME, parent, rect, text, style, exStyle, id);
    }
    BOOL AddButtons(int count, const TBBUTTON* buttons) {
        return static_cast<BOOL>(SendMessage(TB_ADDBUTTONS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons)));
    }
    BOOL CheckButton(int command, BOOL check = TRUE) {
        // The flag is reduced to 0 or 1 before it is packed, because MAKELPARAM keeps only 16 bits
        // of it: a BOOL of 0x10000 would otherwise arrive as 0 and clear the check.
        return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(command), MAKELPARAM(check ? 1 : 0, 0)));
    }
    BOOL EnableButton(int command, BOOL enable = TRUE) {
        return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(enable ? 1 : 0, 0)));
    }
    // TRUE takes the button away, so the sense is the reverse of EnableButton; pass FALSE to show
    // the button again.
    BOOL HideButton(int command, BOOL hide = TRUE) {
        return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(hide ? 1 : 0, 0)));
    }
    BOOL IsButtonChecked(int command) const {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(command)));
    }
    BOOL IsButtonEnabled(int command) const {
        return static_cast<BOOL>(SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(command)));
    }
    int GetButtonCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }
    // Works by position, while the check, enable and hide calls work by command id. CommandToIndex
    // leads from the id to the position.
    BOOL GetButton(int index, TBBUTTON* button) const {
        return static_cast<BOOL>(SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(button)));
    }
    int CommandToIndex(int command) const {
        return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, static_cast<WPARAM>(command)));
    }
    HIMAGELIST SetImageList(HIMAGELIST images) {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)));
    }
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST)); }
    BOOL SetButtonSize(int cx, int cy) {
        // The width goes in the low word and the height in the high word: 24 by 22 is sent as
        // 0x00160018. Anything above 65535 loses its upper bits.
        return static_cast<BOOL>(SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy))));
    }
    void AutoSize() { SendMessage(TB_AUTOSIZE); }
    // Changes where the toolbar's commands go, which at first is the parent it was created with.
    // The message is named after the parent, but it is the notify field of the toolbar's state
    // that stands for this.
    HWND SetNotifyWnd(HWND window) {
        return reinterpret_cast<HWND>(SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(window)));
    }
};

// Numbers from WM_USER up have a meaning only within one window class. In Win32, WM_USER + 2 is
// RB_DELETEBAND to a rebar and TB_CHECKBUTTON to a toolbar, so these must be sent to a rebar only.
constexpr UINT RB_INSERTBAND = WM_USER + 10;
constexpr UINT RB_DELETEBAND = WM_USER + 2;
constexpr UINT RB_GETBANDCOUNT = WM_USER + 12;
constexpr UINT RB_SHOWBAND = WM_USER + 35;

// A band to insert.
struct REBARBAND {
    // The band refers to a window that already exists; inserting the band does not create one.
    HWND child = nullptr;
    const char16_t* text = nullptr;
    bool newRow = false;
    int cx = 0;
    bool fullWidth = false;
};

// Rebars lay their bands out in rows and sit at the top of their parent
// (CCS_NOPARENTALIGN keeps them where they are).  A rebar whose size
// changes tells its parent (RBN_HEIGHTCHANGE, and RBN_AUTOSIZE with
// RBS_AUTOSIZE).  Commands and notifications of the bands' windows go on to
// the rebar's parent.
class CReBarCtrl : public CWindow {
public:
    CReBarCtrl(HWND window = nullptr) : CWindow(window) {}
    static const char* GetWndClassName() { return REBARCLASSNAME; }
    HWND Create(HWND parent, const RECT& rect, std::u16string_view text, DWORD style, DWORD exStyle = 0, int id = 0) {
        return CWindow::Create(REBARCLASSNAME, parent, rect, text, style, exStyle, id);
    }
    // The band is passed by address and its text by pointer, so both must stay valid until the
    // call returns. A temporary REBARBAND in the call itself lives long enough.
    BOOL InsertBand(int index, const REBARBAND& band) {
        return static_cast<BOOL>(SendMessage(RB_INSERTBAND, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band)));
    }
    // Bands are addressed by position, so the ones after the deleted band move down by one, and an
    // index kept from before may then mean another band.
    BOOL DeleteBand(int index) { return static_cast<BOOL>(SendMessage(RB_DELETEBAND, static_cast<WPARAM>(index))); }
    int GetBandCount() const { return static_cast<int>(SendMessage(RB_GETBANDCOUNT)); }
    BOOL ShowBand(int index, BOOL show) {
        return static_cast<BOOL>(SendMessage(RB_SHOWBAND, static_cast<WPARAM>(index), show));
    }
};

}  // namespace Platform::Win
