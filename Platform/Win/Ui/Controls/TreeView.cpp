/*
 * Implements the tree view window class, its CTreeViewCtrl wrapper and simulated user input. Items
 * are held by number in the tree's STreeState, while the roots list and the items' children lists
 * give their order; both sides must change together. CTreeViewCtrl works on that state directly,
 * without messages. Selection and label editing notify the parent, whose handler may delete items
 * or destroy the tree, so state is looked up again after such calls. Rows are computed from the
 * expanded flags, unless the backend can tell where it shows them.
 */
#include <algorithm>
#include <memory>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/UserInput.h"

namespace Platform::Win {
namespace {

// Handles are running numbers, not addresses. Counting starts at 1 because 0 would be the null
// handle, and one counter serves all trees, so two trees do not share a handle.
uintptr_t g_NextTreeItem = 1;

uintptr_t TreeItemNumber(HTREEITEM item) { return reinterpret_cast<uintptr_t>(item); }

STreeState* TreeState(HWND tree) { return ControlStateOf<STreeState>(tree); }

// Precondition: parent is null or an item in this tree, because the lookup result is dereferenced
// unchecked. InsertItem tests this before calling.
std::vector<HTREEITEM>& TreeSiblings(STreeState& tree, HTREEITEM parent) {
    if (parent == nullptr) return tree.roots;
    return FindTreeItem(tree, parent)->children;
}

// Walks parents before children, and goes below an item only if it is expanded. Roots A (expanded,
// with child B) and C give (A,0), (B,1), (C,0); with A collapsed, B is left out.
void CollectVisible(STreeState& tree, const std::vector<HTREEITEM>& items, int depth,
                    std::vector<std::pair<HTREEITEM, int>>& out) {
    for (HTREEITEM item : items) {
        out.emplace_back(item, depth);
        STreeItem* entry = FindTreeItem(tree, item);
        if (entry != nullptr && entry->expanded) CollectVisible(tree, entry->children, depth + 1, out);
    }
}

// Removes an item and everything below it from the item table, and clears selection or editing if
// they pointed there. It does not take the item out of its parent's list, which DeleteItem does
// first, and does not close the edit window.
void EraseTreeItem(STreeState& tree, HTREEITEM item) {
    STreeItem* entry = FindTreeItem(tree, item);
    if (entry == nullptr) return;
    // The loop runs over a copy, so it does not rely on the entry while the recursion removes
    // others from the same container.
    const std::vector<HTREEITEM> children = entry->children;
    for (HTREEITEM child : children) EraseTreeItem(tree, child);
    if (tree.selected == item) tree.selected = nullptr;
    if (tree.editing == item) tree.editing = nullptr;
    tree.items.erase(TreeItemNumber(item));
}

// Builds the item part of a notification as a snapshot. For a null or unknown handle only mask and
// hItem are set here; that occurs as itemOld when nothing was selected.
TVITEM DescribeTreeItem(STreeState& tree, HTREEITEM item) {
    TVITEM info;
    info.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    info.hItem = item;
    if (STreeItem* entry = FindTreeItem(tree, item)) {
        info.lParam = entry->data;
        info.iImage = entry->image;
        info.iSelectedImage = entry->selectedImage;
        info.state = (entry->expanded ? TVIS_EXPANDED : 0) | (tree.selected == item ? TVIS_SELECTED : 0);
    }
    return info;
}

// TVN_SELCHANGING (a non-zero answer keeps the old selection), the change,
// TVN_SELCHANGED.  False when refused.
bool ChangeTreeSelection(HWND window, HTREEITEM item, UINT action) {
    STreeState* tree = TreeState(window);
    if (tree == nullptr) return false;
    NMTREEVIEW change;
    change.hdr.code = TVN_SELCHANGING;
    change.action = action;
    change.itemOld = DescribeTreeItem(*tree, tree->selected);
    change.itemNew = DescribeTreeItem(*tree, item);
    if (NotifyParent(window, change.hdr) != 0) return false;
    // The handler may have destroyed the tree or deleted the item, so both are checked again
    // before anything is written.
    tree = TreeState(window);
    if (tree == nullptr || (item != nullptr && FindTreeItem(*tree, item) == nullptr)) return false;
    // A null item is allowed and clears the selection; the loop below then does nothing.
    tree->selected = item;
    // The selected item's parents open.
    for (STreeItem* entry = FindTreeItem(*tree, item); entry != nullptr && entry->parent != nullptr;) {
        STreeItem* parent = FindTreeItem(*tree, entry->parent);
        if (parent == nullptr) break;
        // Only ancestors are opened; the selected item keeps its own flag.
        parent->expanded = true;
        entry = parent;
    }
    GetBackend().WindowChanged(window, WindowChangeControl);
    change.hdr.code = TVN_SELCHANGED;
    // Described anew so that the item now carries TVIS_SELECTED; itemOld stays as it was before
    // the change.
    change.itemNew = DescribeTreeItem(*tree, item);
    NotifyParent(window, change.hdr);
    return true;
}

// Closes the edit window without storing its text or notifying the parent. Both fields are cleared
// before DestroyWindow, so code that runs during the destruction finds no edit in progress, and
// the state is not touched afterwards.
void EndTreeEdit(HWND window) {
    STreeState* tree = TreeState(window);
    if (tree == nullptr) return;
    tree->editing = nullptr;
    const HWND edit = tree->editControl;
    tree->editControl = nullptr;
    if (IsWindow(edit)) DestroyWindow(edit);
}

LRESULT TreeViewProc(SWindow& window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* tree = static_cast<STreeState*>(window.control.get());
    if (message == WM_KEYDOWN) {
        // The handle is copied because the window reference may no longer be valid once the parent
        // has handled the key.
        const HWND handle = window.handle;
        NMTVKEYDOWN key;
        key.hdr.code = TVN_KEYDOWN;
        key.wVKey = static_cast<WORD>(wParam);
        NotifyParent(handle, key.hdr);
        tree = TreeState(handle);
        if (tree == nullptr) return 0;
        // The arrow keys walk the shown items.
        const int step = wParam == static_cast<WPARAM>(VK_DOWN) ? 1 : wParam == static_cast<WPARAM>(VK_UP) ? -1 : 0;
        if (step != 0) {
            const auto shown = VisibleTreeItems(*tree);
            if (shown.empty()) return 0;
            // Stays -1 when nothing is selected or the selection is hidden under a collapsed
            // parent; either arrow then picks the first row.
            int at = -1;
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i].first == tree->selected) at = static_cast<int>(i);
            }
            // With three rows and the last selected, down gives clamp(3, 0, 2) = 2, which equals
            // at, so no notification is sent at the ends.
            const int next = at < 0 ? 0 : std::clamp(at + step, 0, static_cast<int>(shown.size()) - 1);
            if (next != at) ChangeTreeSelection(handle, shown[static_cast<size_t>(next)].first, TVC_BYKEYBOARD);
        }
        return 0;
    }
    (void)tree;
    return DefWindowProcOf(window, message, wParam, lParam);
}

// The factory passed here creates the STreeState that TreeState later finds on the window.
const bool g_TreeViewClassRegistered = [] {
    RegisterWindowClass(SWindowClass{WC_TREEVIEW, TreeViewProc,
                                     [] { return std::unique_ptr<SControlState>(new STreeState); }, nullptr});
    return true;
}();

}  // namespace

// Returns null for a handle that is not in this tree, including null and deleted ones. The pointer
// must not be used after the item is erased, which is why callers repeat the lookup after a
// notification.
STreeItem* FindTreeItem(STreeState& tree, HTREEITEM item) {
    auto found = tree.items.find(TreeItemNumber(item));
    return found != tree.items.end() ? &found->second : nullptr;
}

// Visible means that all ancestors are expanded, whether or not the row is scrolled into view. The
// list is rebuilt on each call, so an index into it is good only until the tree changes.
std::vector<std::pair<HTREEITEM, int>> VisibleTreeItems(STreeState& tree) {
    std::vector<std::pair<HTREEITEM, int>> shown;
    CollectVisible(tree, tree.roots, 0, shown);
    return shown;
}

// Adds the item to both the table and its parent's list, and returns the new handle, or null if
// the tree or parent is unknown. The parent is not expanded by this.
HTREEITEM CTreeViewCtrl::InsertItem(std::u16string_view text, int image, int selectedImage, HTREEITEM parent,
                                    HTREEITEM after) {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return nullptr;
    if (parent == TVI_ROOT) parent = nullptr;
    if (parent != nullptr && FindTreeItem(*tree, parent) == nullptr) return nullptr;
    std::vector<HTREEITEM>& siblings = TreeSiblings(*tree, parent);
    size_t at = siblings.size();
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        // Stops at the first greater text, so it expects siblings that are already in order.
        // "Banana" among "Apple" and "cherry" gets index 1; a second "apple" lands behind "Apple",
        // since equal texts are passed over.
        at = 0;
        while (at < siblings.size() && CompareTextNoCase(FindTreeItem(*tree, siblings[at])->text, text) <= 0) ++at;
    } else if (after != TVI_LAST && after != nullptr) {
        auto found = std::find(siblings.begin(), siblings.end(), after);
        // An unknown sibling leaves the position at the end of the list.
        if (found != siblings.end()) at = static_cast<size_t>(found - siblings.begin()) + 1;
    }
    const HTREEITEM item = reinterpret_cast<HTREEITEM>(g_NextTreeItem++);
    STreeItem entry;
    entry.parent = parent;
    entry.text = std::u16string(text);
    entry.image = image;
    entry.selectedImage = selectedImage;
    tree->items[TreeItemNumber(item)] = std::move(entry);
    // Looked up again so that the insert does not depend on a reference taken before the table
    // grew; the position is kept as an index for the same reason.
    std::vector<HTREEITEM>& place = TreeSiblings(*tree, parent);
    place.insert(place.begin() + static_cast<ptrdiff_t>(at), item);
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return item;
}

// Unlinks the item from its parent's list, then erases its whole subtree. If the selected item was
// in it, the selection becomes null without any notification.
BOOL CTreeViewCtrl::DeleteItem(HTREEITEM item) {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return FALSE;
    if (item == TVI_ROOT) return DeleteAllItems();
    STreeItem* entry = FindTreeItem(*tree, item);
    if (entry == nullptr) return FALSE;
    // Done while the entry still exists, as its parent is needed to find the list.
    std::vector<HTREEITEM>& siblings = TreeSiblings(*tree, entry->parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    // EraseTreeItem clears editing when the edited item goes, at whatever depth. Comparing before
    // and after shows whether the edit window has lost its item.
    const bool editing = tree->editing != nullptr;
    EraseTreeItem(*tree, item);
    if (editing && tree->editing == nullptr) EndTreeEdit(m_hWnd);
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

BOOL CTreeViewCtrl::DeleteAllItems() {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return FALSE;
    // Comes first so that the edit window does not outlive the item it belongs to.
    EndTreeEdit(m_hWnd);
    tree->items.clear();
    tree->roots.clear();
    tree->selected = nullptr;
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

UINT CTreeViewCtrl::GetCount() const {
    STreeState* tree = TreeState(m_hWnd);
    return tree != nullptr ? static_cast<UINT>(tree->items.size()) : 0;
}

HTREEITEM CTreeViewCtrl::GetNextItem(HTREEITEM item, UINT code) const {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return nullptr;
    // Root and caret need no starting item, so they are answered before the lookup that rejects
    // unknown handles.
    if (code == TVGN_ROOT) return tree->roots.empty() ? nullptr : tree->roots.front();
    if (code == TVGN_CARET) return tree->selected;
    if (code == TVGN_CHILD && (item == nullptr || item == TVI_ROOT)) {
        return tree->roots.empty() ? nullptr : tree->roots.front();
    }
    STreeItem* entry = FindTreeItem(*tree, item);
    if (entry == nullptr) return nullptr;
    switch (code) {
        case TVGN_CHILD:
            return entry->children.empty() ? nullptr : entry->children.front();
        case TVGN_PARENT:
            return entry->parent;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            // The search relies on each stored item being listed under its parent, which
            // InsertItem and DeleteItem maintain. The first and last sibling give null; there is
            // no wrap-around.
            const std::vector<HTREEITEM>& siblings = TreeSiblings(*tree, entry->parent);
            auto at = std::find(siblings.begin(), siblings.end(), item);
            if (code == TVGN_NEXT) return at + 1 < siblings.end() ? *(at + 1) : nullptr;
            return at != siblings.begin() ? *(at - 1) : nullptr;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            // Next and previous row may lie on another level: below an expanded parent comes its
            // first child. An item under a collapsed parent has no row and gives null.
            const auto shown = VisibleTreeItems(*tree);
            for (size_t i = 0; i < shown.size(); ++i) {
                if (shown[i].first != item) continue;
                if (code == TVGN_NEXTVISIBLE) return i + 1 < shown.size() ? shown[i + 1].first : nullptr;
                return i > 0 ? shown[i - 1].first : nullptr;
            }
            return nullptr;
        }
        default:
            return nullptr;
    }
}

std::u16string CTreeViewCtrl::GetItemText(HTREEITEM item) const {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    // Unknown items and items with empty text give the same result.
    return entry != nullptr ? entry->text : std::u16string();
}

BOOL CTreeViewCtrl::SetItemText(HTREEITEM item, std::u16string_view text) {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    if (entry == nullptr) return FALSE;
    entry->text = std::u16string(text);
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

LPARAM CTreeViewCtrl::GetItemData(HTREEITEM item) const {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    // 0 can mean either stored data of 0 or an unknown item.
    return entry != nullptr ? entry->data : 0;
}

// Unlike SetItemText, this does not report a change to the backend.
BOOL CTreeViewCtrl::SetItemData(HTREEITEM item, LPARAM data) {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    if (entry == nullptr) return FALSE;
    entry->data = data;
    return TRUE;
}

// On failure both output arguments keep their old values.
BOOL CTreeViewCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    if (entry == nullptr) return FALSE;
    image = entry->image;
    selectedImage = entry->selectedImage;
    return TRUE;
}

// Null clears the selection. Selecting the current item again succeeds without notifications;
// otherwise the parent can refuse, which gives FALSE.
BOOL CTreeViewCtrl::SelectItem(HTREEITEM item) {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr || (item != nullptr && FindTreeItem(*tree, item) == nullptr)) return FALSE;
    if (tree->selected == item) return TRUE;
    return ChangeTreeSelection(m_hWnd, item, TVC_UNKNOWN) ? TRUE : FALSE;
}

// Opens all ancestors so that the item gets a row; the item's own expanded flag is left as it is.
BOOL CTreeViewCtrl::EnsureVisible(HTREEITEM item) {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    if (entry == nullptr) return FALSE;
    for (HTREEITEM parent = entry->parent; parent != nullptr;) {
        STreeItem* above = FindTreeItem(*tree, parent);
        if (above == nullptr) break;
        above->expanded = true;
        parent = above->parent;
    }
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

BOOL CTreeViewCtrl::Expand(HTREEITEM item, UINT code) {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    if (entry == nullptr) return FALSE;
    // Only the two low bits choose the action, so further flags in code have no effect.
    // Descendants keep their own flags, and expanding again brings back the former view. The
    // parent is not notified.
    switch (code & 0x3) {
        case TVE_EXPAND:
            entry->expanded = true;
            break;
        case TVE_COLLAPSE:
            entry->expanded = false;
            break;
        case TVE_TOGGLE:
            entry->expanded = !entry->expanded;
            break;
        default:
            return FALSE;
    }
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return TRUE;
}

BOOL CTreeViewCtrl::IsExpanded(HTREEITEM item) const {
    STreeState* tree = TreeState(m_hWnd);
    STreeItem* entry = tree != nullptr ? FindTreeItem(*tree, item) : nullptr;
    return entry != nullptr && entry->expanded ? TRUE : FALSE;
}

// The backend's rectangle wins if it has one; otherwise the place follows from row number and
// depth. An item under a collapsed parent has no row: the result is FALSE and rect is unchanged.
BOOL CTreeViewCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr || rect == nullptr) return FALSE;
    RECT client;
    GetClientRect(&client);
    const auto shown = VisibleTreeItems(*tree);
    for (size_t row = 0; row < shown.size(); ++row) {
        if (shown[row].first != item) continue;
        // Where the screen shows it, when a backend shows the tree.
        if (GetBackend().ShownTreeItemRect(m_hWnd, item, textOnly != FALSE, rect)) return TRUE;
        // The fourth row at depth 1 starts at 3 * kTreeRowHeight, and its text at 2 * kTreeIndent
        // + 16. The whole row starts at 0 instead.
        const int top = static_cast<int>(row) * kTreeRowHeight;
        const int left = textOnly ? (shown[row].second + 1) * kTreeIndent + 16 : 0;
        *rect = RECT{left, top, client.right, top + kTreeRowHeight};
        return TRUE;
    }
    return FALSE;
}

// Returns the item only for a hit on its label. Left of the label the result is null, but flags
// says TVHT_ONITEMINDENT; outside the rows it stays TVHT_NOWHERE.
HTREEITEM CTreeViewCtrl::HitTest(POINT point, UINT* flags) const {
    STreeState* tree = TreeState(m_hWnd);
    if (flags != nullptr) *flags = TVHT_NOWHERE;
    if (tree == nullptr || point.y < 0 || point.x < 0) return nullptr;
    const auto shown = VisibleTreeItems(*tree);
    // The rows as the screen shows them, when a backend shows the tree.
    RECT row{}, label{};
    // The first row serves as a probe: if the backend knows it, only screen rectangles are used
    // from here on, so measured and computed rows are not mixed.
    if (!shown.empty() && GetBackend().ShownTreeItemRect(m_hWnd, shown.front().first, false, &row)) {
        for (const auto& [item, depth] : shown) {
            (void)depth;
            // Rows the backend cannot place are passed over. The bottom edge is exclusive, so a
            // point between two touching rows belongs to the lower one.
            if (!GetBackend().ShownTreeItemRect(m_hWnd, item, false, &row) || point.y < row.top ||
                point.y >= row.bottom) {
                continue;
            }
            const bool onLabel = GetBackend().ShownTreeItemRect(m_hWnd, item, true, &label) && point.x >= label.left;
            if (flags != nullptr) *flags = onLabel ? TVHT_ONITEM : TVHT_ONITEMINDENT;
            return onLabel ? item : nullptr;
        }
        return nullptr;
    }
    // Negative coordinates were refused above, so the division cannot yield a negative row before
    // the cast.
    const size_t at = static_cast<size_t>(point.y / kTreeRowHeight);
    if (at >= shown.size()) return nullptr;
    // This edge lies 16 left of the text edge that GetItemRect computes, so that strip counts as
    // the item too.
    const int labelLeft = (shown[at].second + 1) * kTreeIndent;
    if (flags != nullptr) *flags = point.x < labelLeft ? TVHT_ONITEMINDENT : TVHT_ONITEM;
    return point.x < labelLeft ? nullptr : shown[at].first;
}

// Starts editing after asking the parent with TVN_BEGINLABELEDIT; a non-zero answer refuses and
// gives null. An edit already running is closed first, and its text is not stored.
HWND CTreeViewCtrl::EditLabel(HTREEITEM item) {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr || FindTreeItem(*tree, item) == nullptr) return nullptr;
    EndTreeEdit(m_hWnd);
    NMTVDISPINFO begin;
    begin.hdr.code = TVN_BEGINLABELEDIT;
    begin.item = DescribeTreeItem(*tree, item);
    // The parent gets a pointer into this local copy, valid only during the notification.
    // cchTextMax counts the terminator, so "abc" gives 4.
    std::u16string text = FindTreeItem(*tree, item)->text;
    begin.item.mask |= TVIF_TEXT;
    begin.item.pszText = text.data();
    begin.item.cchTextMax = static_cast<int>(text.size()) + 1;
    if (NotifyParent(m_hWnd, begin.hdr) != 0) return nullptr;
    tree = TreeState(m_hWnd);
    if (tree == nullptr || FindTreeItem(*tree, item) == nullptr) return nullptr;
    RECT rect;
    GetItemRect(item, &rect, TRUE);
    tree->editing = item;
    // The text is read from the item again, because the handler may have changed it.
    tree->editControl = CreateWindowEx(0, WC_EDIT, FindTreeItem(*tree, item)->text,
                                       WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect.left, rect.top,
                                       rect.Width(), rect.Height(), m_hWnd, 0);
    return tree->editControl;
}

HWND CTreeViewCtrl::GetEditControl() const {
    STreeState* tree = TreeState(m_hWnd);
    return tree != nullptr ? tree->editControl : nullptr;
}

// A kind other than TVSIL_STATE addresses the normal list. The previous handle goes back to the
// caller, and neither list is destroyed here.
HIMAGELIST CTreeViewCtrl::SetImageList(HIMAGELIST images, int kind) {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return nullptr;
    HIMAGELIST& slot = kind == TVSIL_STATE ? tree->stateImages : tree->normalImages;
    const HIMAGELIST previous = slot;
    slot = images;
    GetBackend().WindowChanged(m_hWnd, WindowChangeControl);
    return previous;
}

HIMAGELIST CTreeViewCtrl::GetImageList(int kind) const {
    STreeState* tree = TreeState(m_hWnd);
    if (tree == nullptr) return nullptr;
    return kind == TVSIL_STATE ? tree->stateImages : tree->normalImages;
}

// Acts as selecting with the mouse: focus, cursor, then the selection with its notifications. The
// cursor stays put when the item has no row, but the selection still goes ahead and opens the
// parents.
void UserInput::SelectTreeItem(HWND tree, HTREEITEM item) {
    STreeState* state = TreeState(tree);
    if (state == nullptr || FindTreeItem(*state, item) == nullptr) return;
    SetFocus(tree);
    RECT rect;
    if (CTreeViewCtrl(tree).GetItemRect(item, &rect, TRUE)) {
        // Just inside the text's left edge and at half height: left 40, top 32 and bottom 48 give
        // (42, 40) in client coordinates.
        POINT at{rect.left + 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(tree, &at);
        SetCursorPos(at.x, at.y);
    }
    // Taking the focus can run other code, so the state is fetched again.
    state = TreeState(tree);
    if (state != nullptr && state->selected != item) ChangeTreeSelection(tree, item, TVC_BYMOUSE);
}

// Sends the click notification only; the selection does not change. The cursor is moved
// beforehand, so a handler that hit-tests the cursor position can find a shown item.
void UserInput::ClickTreeItem(HWND tree, HTREEITEM item, bool right) {
    STreeState* state = TreeState(tree);
    if (state == nullptr || FindTreeItem(*state, item) == nullptr) return;
    SetFocus(tree);
    RECT rect;
    CTreeViewCtrl(tree).GetItemRect(item, &rect, TRUE);
    POINT at{rect.left + 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(tree, &at);
    SetCursorPos(at.x, at.y);
    NMHDR click;
    click.code = right ? NM_RCLICK : NM_CLICK;
    NotifyParent(tree, click);
}

// Notifies without moving focus or cursor and without changing the selection.
void UserInput::DoubleClickTreeItem(HWND tree, HTREEITEM item) {
    STreeState* state = TreeState(tree);
    if (state == nullptr || FindTreeItem(*state, item) == nullptr) return;
    NMHDR click;
    click.code = NM_DBLCLK;
    NotifyParent(tree, click);
}

// Sends only TVN_KEYDOWN. The arrow keys do not move the selection this way, as that step belongs
// to WM_KEYDOWN in TreeViewProc.
void UserInput::PressTreeKey(HWND tree, int virtualKey) {
    if (TreeState(tree) == nullptr) return;
    NMTVKEYDOWN key;
    key.hdr.code = TVN_KEYDOWN;
    key.wVKey = static_cast<WORD>(virtualKey);
    NotifyParent(tree, key.hdr);
}

// Plays a whole label edit: begin if this item is not being edited yet, offer the text with
// TVN_ENDLABELEDIT, close the edit, then store. True only if the parent accepted and the item
// still exists.
bool UserInput::EditTreeLabel(HWND tree, HTREEITEM item, std::u16string_view text) {
    STreeState* state = TreeState(tree);
    if (state == nullptr || FindTreeItem(*state, item) == nullptr) return false;
    if (state->editing != item && CTreeViewCtrl(tree).EditLabel(item) == nullptr) return false;
    state = TreeState(tree);
    if (state == nullptr || FindTreeItem(*state, item) == nullptr) return false;
    std::u16string label(text);
    NMTVDISPINFO end;
    end.hdr.code = TVN_ENDLABELEDIT;
    end.item = DescribeTreeItem(*state, item);
    // Empty text stands for a cancelled edit: the parent is told without TVIF_TEXT, and the label
    // stays as it was whatever the answer.
    if (!label.empty()) {
        end.item.mask |= TVIF_TEXT;
        end.item.pszText = label.data();
        end.item.cchTextMax = static_cast<int>(label.size()) + 1;
    }
    const LRESULT accepted = NotifyParent(tree, end.hdr);
    // Closed after the notification, so the handler can still reach the edit window through
    // GetEditControl, and before the result is checked, so a refusal closes it too.
    EndTreeEdit(tree);
    state = TreeState(tree);
    if (label.empty() || accepted == 0 || state == nullptr) return false;
    STreeItem* entry = FindTreeItem(*state, item);
    if (entry == nullptr) return false;
    entry->text = label;
    GetBackend().WindowChanged(tree, WindowChangeControl);
    return true;
}

}  // namespace Platform::Win
