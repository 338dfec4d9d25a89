/*
 * Drives the standard controls of two test dialogs both ways, by code through the wrapper classes
 * and as a user through Drive, and compares the state and the notifications the dialogs log. Much
 * of it pins down one difference: many changes made by code are silent, while the same change by a
 * user is reported to the parent. The dialogs log what they receive, and tests clear that log
 * between steps, so the order of steps matters. Failures reported by Drive are captured and
 * checked as text.
 */
#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Cursor.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// Gives each test a visible owner window with two dialogs on it. Settings holds the buttons,
// edits, combo, list box and track bar; tool holds the tree and the list view.
class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the dialogs are created, and put back to 0 in TearDown so that the choice
        // does not reach later tests.
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        m_Owner.Create(nullptr, RECT{0, 0, 800, 600}, u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ASSERT_NE(m_Settings.Create(m_Owner), nullptr);
        m_Settings.ShowWindow(SW_SHOW);
        ASSERT_NE(m_Tool.Create(m_Owner), nullptr);
        m_Tool.ShowWindow(SW_SHOW);
        // Creating and showing the dialogs logs messages too; clearing them lets a test expect
        // exact lists from its first step.
        m_Settings.log.clear();
        m_Tool.log.clear();
    }
    void TearDown() override { SetResourceLanguage(0); }
    HWND Item(int id) { return m_Settings.GetDlgItem(id); }
    // The commands the settings dialog received, without focus notes.
    std::vector<std::string> Commands() {
        std::vector<std::string> commands;
        for (const std::string& c : m_Settings.Commands()) {
            // 256 and 512 are the edit codes for gaining and losing the focus. They depend on
            // where the focus was, so they would make the exact lists fragile.
            if (c.find("/256") == std::string::npos && c.find("/512") == std::string::npos) commands.push_back(c);
        }
        // Each call empties the log, so the next one reports only what came after it.
        m_Settings.log.clear();
        return commands;
    }

    // Declared first, so it is built before the windows and outlives them.
    Drive::Session m_Session;
    CLoggingWindow m_Owner;
    CTestDialog m_Settings{100};
    CTestDialog m_Tool{102};
};

// SetCheck from code changes one button and sends nothing, while a click toggles, clears the rest
// of the radio group and sends one command with code 0.
TEST_F(ControlTest, CheckBoxesAndRadioButtonsToggleForUsersOnly) {
    CButton check(Item(1003));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_TRUE(Commands().empty());
    Drive::Click(Drive::Control(m_Settings, 1003));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Commands(), std::vector<std::string>{"1003/0"});

    CButton road(Item(1004));
    CButton trail(Item(1005));
    CButton path(Item(1006));
    CButton fill(Item(1011));
    // Three radio buttons are now checked at once, two of them in the same group. This gives the
    // click on 1006 something to clear in its own group and something to leave alone in the next.
    road.SetCheck(BST_CHECKED);
    fill.SetCheck(BST_CHECKED);
    trail.SetCheck(BST_CHECKED);  // code checks no group
    EXPECT_EQ(road.GetCheck(), BST_CHECKED);
    Drive::Click(Drive::Control(m_Settings, 1006));
    EXPECT_EQ(road.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(trail.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(path.GetCheck(), BST_CHECKED);
    EXPECT_EQ(fill.GetCheck(), BST_CHECKED);  // the next group
    EXPECT_EQ(Commands(), std::vector<std::string>{"1006/0"});
    EXPECT_EQ(m_Settings.IsDlgButtonChecked(1006), static_cast<UINT>(BST_CHECKED));
    // A click takes the focus.
    EXPECT_EQ(GetFocus(), Item(1006));
}

// Covers who hears of a text change: a user's change is reported for both kinds of field, a change
// by code only for the single-line one.
TEST_F(ControlTest, EditsNotifyUsersChangesAndSingleLineCodeChanges) {
    CEdit name(Item(1001));
    CEdit notes(Item(1002));
    CEdit number(Item(1012));
    name.SetLimitText(5);
    // The limit of 5 cuts the typed text to "Islan", and the whole text gives one change command,
    // not one for each character.
    Drive::SetText(Drive::Control(m_Settings, 1001), u"Island of Doom", true);
    EXPECT_EQ(name.GetWindowText(), u"Islan");
    EXPECT_EQ(Commands(), std::vector<std::string>{"1001/768"});
    // Leaving the field tells so.
    bool left = false;
    for (const std::string& c : m_Settings.Commands()) left = left || c == "1001/512";
    name.SetFocus();
    Drive::SetText(Drive::Control(m_Settings, 1001), u"ab", true);
    // Reads the raw log because Commands() drops the focus codes.
    for (const SLogged& entry : m_Settings.log) {
        if (entry.message == WM_COMMAND && LOWORD(entry.wParam) == 1001 && HIWORD(entry.wParam) == EN_KILLFOCUS) left = true;
    }
    EXPECT_TRUE(left);
    // Called only to empty the log, so that the change to "ab" is not counted in the next
    // expectation.
    Commands();

    // Code: a single-line field tells of every change (so dialogs guard
    // their initialisation), a multi-line one does not.
    name.SetWindowText(u"from code, not cut");
    // The limit of 5 binds the user only; all 18 characters set by code stay.
    EXPECT_EQ(name.GetWindowText(), u"from code, not cut");
    notes.SetWindowText(u"line one\r\nline two");
    EXPECT_EQ(Commands(), std::vector<std::string>{"1001/768"});
    Drive::SetText(Drive::Control(m_Settings, 1002), u"typed\r\ntext");
    EXPECT_EQ(notes.GetWindowText(), u"typed\r\ntext");
    EXPECT_EQ(Commands(), std::vector<std::string>{"1002/768"});

    // A number field takes digits only; typed characters arrive as well.
    Drive::SetText(Drive::Control(m_Settings, 1012), u"12a3-");
    EXPECT_EQ(number.GetWindowText(), u"123");
    // From "123": x is dropped, 4 gives "1234", character 8 is a backspace and gives "123" again,
    // and 5 gives "1235".
    Drive::Char(number, u'x');
    Drive::Char(number, u'4');
    Drive::Char(number, 8);
    Drive::Char(number, u'5');
    EXPECT_EQ(number.GetWindowText(), u"1235");
    BOOL translated = FALSE;
    EXPECT_EQ(m_Settings.GetDlgItemInt(1012, &translated), 1235u);
    EXPECT_TRUE(translated);
    number.SetReadOnly();
    // Collects the failures Drive reports from here on, so the refused input can be checked by its
    // message. The text must stay as it was.
    CFailureCapture failures;
    Drive::SetText(Drive::Control(m_Settings, 1012), u"9");
    EXPECT_NE(failures.All().find("control 1012 of dialog 100 is read-only"), std::string::npos);
    EXPECT_EQ(number.GetWindowText(), u"1235");
}

// The combo sorts without regard to case and the list box keeps items where they are put. Neither
// tells the dialog of changes made by code.
TEST_F(ControlTest, CombosAndListsKeepSortedItemsWithDataAndNotifyUsersOnly) {
    CComboBox combo(Item(1007));
    // Each call answers the index the item got at that moment. The list ends as asia, Generic,
    // generic, Nordic.
    EXPECT_EQ(combo.AddString(u"Nordic"), 0);
    EXPECT_EQ(combo.AddString(u"asia"), 0);
    EXPECT_EQ(combo.AddString(u"Generic"), 1);
    EXPECT_EQ(combo.AddString(u"generic"), 2);  // equal ones go after
    // The data become 100 to 103, so index 3 is the last valid one and index 4 must give the error
    // value.
    for (int i = 0; i < combo.GetCount(); ++i) combo.SetItemData(i, static_cast<uintptr_t>(100 + i));
    EXPECT_EQ(combo.GetLBText(2), u"generic");
    EXPECT_EQ(combo.GetItemData(3), 103u);
    EXPECT_EQ(combo.GetItemData(4), static_cast<uintptr_t>(CB_ERR));
    EXPECT_EQ(combo.SetItemData(-1, 5), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetWindowText(), u"Generic");
    // An index out of range is an error and also clears the selection that was there.
    EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
    // The search starts after the given index, ignores case and needs the whole text: -1 starts at
    // the first item, and "Gen" finds nothing.
    EXPECT_EQ(combo.FindStringExact(-1, u"NORDIC"), 3);
    EXPECT_EQ(combo.FindStringExact(1, u"generic"), 2);
    EXPECT_EQ(combo.FindStringExact(2, u"generic"), 1);  // the search wraps
    EXPECT_EQ(combo.FindStringExact(-1, u"Gen"), CB_ERR);
    combo.SetCurSel(3);
    // Answers the number of items left. The selection stays with Nordic, which moves from index 3
    // to 2.
    EXPECT_EQ(combo.DeleteString(0), 3);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_TRUE(Commands().empty());
    // The list is now Generic, generic, Nordic, and the first match without regard to case is
    // index 0.
    Drive::SelectCombo(Drive::Control(m_Settings, 1007), u"GENERIC");
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"1007/1"});

    CListBox list(Item(1008));
    EXPECT_EQ(list.AddString(u"b"), 0);
    EXPECT_EQ(list.InsertString(0, u"c"), 0);  // unsorted: where it is put
    // Index -1 appends, so the list reads c, b, a; index 9 lies past the end and is refused.
    EXPECT_EQ(list.InsertString(-1, u"a"), 2);
    EXPECT_EQ(list.InsertString(9, u"x"), LB_ERR);
    EXPECT_EQ(list.GetText(2), u"a");
    Drive::SelectListBox(Drive::Control(m_Settings, 1008), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(Commands(), std::vector<std::string>{"1008/1"});
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    CFailureCapture failures;
    // The list is empty now, so even item 0 is missing, and Drive has to name the control and the
    // item.
    Drive::SelectListBox(Drive::Control(m_Settings, 1008), 0);
    EXPECT_NE(failures.All().find("control 1008 of dialog 100 has no item 0"), std::string::npos);
}

// The position is kept inside the range for code and users alike, but only the user's move sends
// WM_HSCROLL.
TEST_F(ControlTest, TrackBarsClampForBothAndScrollForUsers) {
    CTrackBarCtrl bar(Item(1009));
    bar.SetRange(64, 1024);
    bar.SetPos(2000);
    EXPECT_EQ(bar.GetPos(), 1024);
    // Lowering the maximum pulls the position along, from 1024 to 512.
    bar.SetRangeMax(512);
    EXPECT_EQ(bar.GetPos(), 512);
    // The setters answer the value they replace, which shows the defaults of 1 for a line and 20
    // for a page.
    EXPECT_EQ(bar.SetLineSize(32), 1);
    EXPECT_EQ(bar.SetPageSize(128), 20);
    bar.SetTicFreq(32);
    EXPECT_EQ(m_Settings.Count(WM_HSCROLL), 0);
    // 10 lies below the minimum of 64, so the bar stops at 64.
    Drive::SetTrackbar(Drive::Control(m_Settings, 1009), 10);
    EXPECT_EQ(bar.GetPos(), 64);
    std::vector<std::string> scrolls;
    for (const SLogged& entry : m_Settings.log) {
        if (entry.message == WM_HSCROLL) {
            EXPECT_EQ(reinterpret_cast<HWND>(entry.lParam), bar.m_hWnd);
            scrolls.push_back(std::to_string(LOWORD(entry.wParam)) + "@" + std::to_string(HIWORD(entry.wParam)));
        }
    }
    // Written as code@position: first the thumb is put at 64, then the end of tracking follows,
    // which carries no position.
    EXPECT_EQ(scrolls, (std::vector<std::string>{"4@64", "8@0"}));
}

// Checks the old values that the progress messages answer, then the texts, part edges and
// placement of a status bar.
TEST_F(ControlTest, ProgressBarsAndStatusPanesKeepWhatTheyAreTold) {
    // A custom control nobody registered yet is a plain window.
    EXPECT_EQ(GetClassName(m_Tool.GetDlgItem(1033)), "TwPropertyList");
    CProgressBarCtrl progress(m_Tool.GetDlgItem(1033));
    const HWND bar = CreateWindowEx(0, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10, m_Tool, 77);
    // Answers the range it replaces, which is the default of 0 to 100.
    EXPECT_EQ(SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 6)), MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 4), 0);
    // Answers the old position, 4, and stores 6, because 9 lies beyond the new maximum.
    EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 9), 4);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS), 6);
    // The progress wrapper does not make the plain window a progress bar; the message goes
    // unhandled there and gives 0.
    EXPECT_EQ(SendMessage(progress, PBM_GETPOS), 0);

    CStatusBarCtrl status;
    status.Create(m_Owner, u"Ready", WS_CHILD | WS_VISIBLE);
    const int edges[5] = {70, 140, 240, 350, 660};
    EXPECT_TRUE(status.SetParts(5, edges));
    status.SetText(3, u"fps: 59.9");
    status.SetText(4, u"Select entities");
    EXPECT_EQ(status.GetText(3), u"fps: 59.9");
    EXPECT_EQ(status.GetText(4), u"Select entities");
    // There are only five parts, so asking for part 9 gives an empty text.
    EXPECT_EQ(status.GetText(9), u"");
    int read[5] = {};
    EXPECT_EQ(status.GetParts(5, read), 5);
    EXPECT_EQ(read[4], 660);
    // It sits at the bottom of its parent.
    RECT client;
    RECT rect;
    m_Owner.GetClientRect(&client);
    status.GetWindowRect(&rect);
    // The bar's lower left corner, moved from the screen into the owner's client area, has to meet
    // the bottom edge at x = 0.
    POINT corner{rect.left, rect.bottom};
    m_Owner.ScreenToClient(&corner);
    EXPECT_EQ(corner, (POINT{0, client.bottom}));
}

// Inserts in sorted order among the parent's children and attaches the data in a second call,
// which the notifications later carry as lParam.
HTREEITEM Insert(CTreeViewCtrl& tree, const char16_t* text, HTREEITEM parent, LPARAM data) {
    const HTREEITEM item = tree.InsertItem(text, 0, 1, parent, TVI_SORT);
    tree.SetItemData(item, data);
    return item;
}

// Follows one tree through sorting, selection, keys, label edits, hit tests and deletion. The
// steps build on each other, as each starts from the selection the last one left.
TEST_F(ControlTest, TreesSelectEditAndReportKeys) {
    CTreeViewCtrl tree(m_Tool.GetDlgItem(1030));
    const HTREEITEM buildings = Insert(tree, u"Buildings", TVI_ROOT, 0);
    const HTREEITEM animals = Insert(tree, u"animals", TVI_ROOT, 0);
    const HTREEITEM farm = Insert(tree, u"PB_Farm", buildings, 7);
    const HTREEITEM castle = Insert(tree, u"PB_Castle", buildings, 8);
    // Sorting ignores case: animals comes before Buildings although a capital B has the smaller
    // character code. The castle likewise comes before the farm, which was inserted first.
    EXPECT_EQ(tree.GetRootItem(), animals);
    EXPECT_EQ(tree.GetNextSiblingItem(animals), buildings);
    EXPECT_EQ(tree.GetChildItem(buildings), castle);
    EXPECT_EQ(tree.GetNextSiblingItem(castle), farm);
    EXPECT_EQ(tree.GetParentItem(farm), buildings);
    EXPECT_EQ(tree.GetItemData(farm), 7);

    // Code selects with notifications; the parents open.
    EXPECT_TRUE(tree.SelectItem(farm));
    EXPECT_EQ(m_Tool.NotifyCodes(), (std::vector<int>{TVN_SELCHANGING, TVN_SELCHANGED}));
    EXPECT_TRUE(tree.IsExpanded(buildings));
    m_Tool.log.clear();
    // Selecting the item that is already selected succeeds but sends nothing.
    EXPECT_TRUE(tree.SelectItem(farm));
    EXPECT_TRUE(m_Tool.NotifyCodes().empty());

    // A user's selection carries the new item's data and can be refused.
    LPARAM seen = 0;
    // 99 is neither of the actions expected below, so a matching value proves that the handler
    // ran.
    UINT action = 99;
    bool refuse = false;
    // Returning true makes the result the dialog's answer; false leaves the message to the normal
    // handling. TRUE for the changing notification refuses the selection.
    m_Tool.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY) return false;
        const auto* change = reinterpret_cast<const NMTREEVIEW*>(lParam);
        if (change->hdr.code == TVN_SELCHANGING && refuse) {
            result = TRUE;
            return true;
        }
        if (change->hdr.code == TVN_SELCHANGED) {
            seen = change->itemNew.lParam;
            action = change->action;
        }
        return false;
    };
    Drive::SelectTreeItem(Drive::Control(m_Tool, 1030), {u"Buildings", u"PB_Castle"});
    EXPECT_EQ(tree.GetSelectedItem(), castle);
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(action, TVC_BYMOUSE);
    refuse = true;
    // The refusal comes before the change, so the castle stays selected.
    Drive::SelectTreeItem(Drive::Control(m_Tool, 1030), {u"animals"});
    EXPECT_EQ(tree.GetSelectedItem(), castle);
    refuse = false;

    // Keys reach the dialog; the arrows walk the shown items.
    m_Tool.log.clear();
    // Insert moves nothing but is still reported, so two key notifications are expected for one
    // change of selection.
    Drive::TreeKey(Drive::Control(m_Tool, 1030), VK_INSERT);
    Drive::TreeKey(Drive::Control(m_Tool, 1030), VK_DOWN);
    EXPECT_EQ(tree.GetSelectedItem(), farm);
    EXPECT_EQ(action, TVC_BYKEYBOARD);
    std::vector<int> keys;
    for (const SLogged& entry : m_Tool.log) {
        if (entry.message == WM_NOTIFY && entry.code == TVN_KEYDOWN) keys.push_back(0);
    }
    EXPECT_EQ(keys.size(), 2u);

    // Label edits: an empty text cancels; the dialog decides on a text.
    LRESULT accept = TRUE;
    bool cancelled = false;
    m_Tool.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != TVN_ENDLABELEDIT) return false;
        // A null text is how the notification tells of a cancelled edit, as opposed to a text the
        // dialog may accept or refuse.
        cancelled = reinterpret_cast<NMTVDISPINFO*>(lParam)->item.pszText == nullptr;
        result = accept;
        return true;
    };
    ASSERT_NE(tree.EditLabel(farm), nullptr);
    Drive::EditTreeLabel(Drive::Control(m_Tool, 1030), u"PB_Farm2");
    EXPECT_EQ(tree.GetItemText(farm), u"PB_Farm2");
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    // The label stays although the dialog answers TRUE, because a cancelled edit has no text to
    // take over.
    Drive::EditTreeLabel(Drive::Control(m_Tool, 1030), u"");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(tree.GetItemText(farm), u"PB_Farm2");
    accept = FALSE;
    Drive::EditTreeLabel(Drive::Control(m_Tool, 1030), u"Refused");
    EXPECT_EQ(tree.GetItemText(farm), u"PB_Farm2");

    // The item under the cursor after a right click.
    m_Tool.answer = nullptr;
    Drive::RightClickTreeItem(Drive::Control(m_Tool, 1030), {u"animals"});
    EXPECT_EQ(m_Tool.NotifyCodes().back(), NM_RCLICK);
    // The right click leaves the cursor on the item, so its screen position, turned into client
    // coordinates, must hit the same item.
    POINT cursor;
    GetCursorPos(&cursor);
    tree.ScreenToClient(&cursor);
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(cursor, &flags), animals);
    EXPECT_EQ(flags & TVHT_ONITEM, TVHT_ONITEM);
    EXPECT_EQ(tree.HitTest(POINT{5, 1000}, &flags), nullptr);

    // Deleting the parent takes the farm and the castle with it. Only animals is left, and the
    // selection is cleared instead of moving there.
    EXPECT_TRUE(tree.DeleteItem(buildings));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_FALSE(tree.SetItemData(farm, 1));  // its handle is gone for good
}

int CompareByData(LPARAM a, LPARAM b, LPARAM descending) {
    // Compares instead of subtracting, so large values cannot overflow. 17 against 31 gives -1,
    // and a nonzero third argument turns it into 1.
    const int order = a < b ? -1 : a > b ? 1 : 0;
    return descending != 0 ? -order : order;
}

// Sorts rows by their data and checks the exact notifications for single, double, right and empty
// clicks and for a click on a header.
TEST_F(ControlTest, ListViewsReportClicksAndSortByItemData) {
    CListViewCtrl list(m_Tool.GetDlgItem(1031));
    EXPECT_EQ(list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), 0u);
    list.InsertColumn(0, u"Player ID", LVCFMT_LEFT, 100);
    list.InsertColumn(1, u"Entity Type", LVCFMT_LEFT, 200);
    list.InsertColumn(2, u"Entity ID", LVCFMT_LEFT, 80);
    // Rows inserted at the top with an empty label in a sorted list keep
    // the order they came in.
    for (int id : {31, 17, 24}) {
        // The returned row is used from here on because it need not be the requested 0: the three
        // rows land at 0, 1 and 2.
        const int row = list.InsertItem(0, u"");
        list.SetItemData(row, id);
        list.SetItemText(row, 1, u"PU_Serf");
        // The last digit of the id serves as text: 31, 17 and 24 show 1, 7 and 4, so row 1 reads 7
        // before sorting.
        list.SetItemText(row, 2, std::u16string(1, static_cast<char16_t>(u'0' + id % 10)));
    }
    EXPECT_EQ(list.GetItemData(0), 31);
    EXPECT_EQ(list.GetItemData(2), 24);
    EXPECT_EQ(list.GetItemText(1, 2), u"7");
    EXPECT_TRUE(list.SortItems(CompareByData, 0));
    EXPECT_EQ(list.GetItemData(0), 17);
    EXPECT_EQ(list.GetItemData(2), 31);

    m_Tool.log.clear();
    Drive::ClickListRow(Drive::Control(m_Tool, 1031), 1, 2);
    // Searching from -1 includes row 0; searching from 1 starts after that row and finds no second
    // selection.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
    EXPECT_EQ(m_Tool.NotifyCodes(), (std::vector<int>{LVN_ITEMCHANGED, NM_CLICK}));

    // A copy, because the notification structure is only good while its message is being handled.
    NMITEMACTIVATE lastClick;
    m_Tool.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == NM_RCLICK) {
                lastClick = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            }
            if (header->code == LVN_COLUMNCLICK) lastClick.iSubItem = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        }
        return false;
    };
    m_Tool.log.clear();
    Drive::ClickListRow(Drive::Control(m_Tool, 1031), 2, 1, true);
    // Two item changes come first because row 1 loses the selection and row 2 gains it; the double
    // click follows an ordinary click.
    EXPECT_EQ(m_Tool.NotifyCodes(), (std::vector<int>{LVN_ITEMCHANGED, LVN_ITEMCHANGED, NM_CLICK, NM_DBLCLK}));
    EXPECT_EQ(lastClick.iItem, 2);
    EXPECT_EQ(lastClick.iSubItem, 1);
    EXPECT_EQ(lastClick.lParam, 31);
    m_Tool.log.clear();
    Drive::ClickListRow(Drive::Control(m_Tool, 1031), 0, 0, false, true);
    EXPECT_EQ(m_Tool.NotifyCodes().back(), NM_RCLICK);
    // The row under the cursor.
    POINT cursor;
    GetCursorPos(&cursor);
    list.ScreenToClient(&cursor);
    LVHITTESTINFO hit;
    hit.pt = cursor;
    EXPECT_EQ(list.SubItemHitTest(&hit), 0);
    EXPECT_EQ(hit.iSubItem, 0);
    // Row -1 means a click beside the rows: it clears the selection and reports item -1.
    Drive::ClickListRow(Drive::Control(m_Tool, 1031), -1);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(lastClick.iItem, -1);

    Drive::ClickListHeader(Drive::Control(m_Tool, 1031), 2);
    EXPECT_EQ(m_Tool.NotifyCodes().back(), LVN_COLUMNCLICK);
    EXPECT_EQ(lastClick.iSubItem, 2);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);
}

// Tries one control for each reason to refuse: absent, hidden, disabled and of the wrong class.
TEST_F(ControlTest, TouchingAbsentHiddenOrDisabledControlsFailsNamingThem) {
    CFailureCapture failures;
    Drive::Click(Drive::Control(m_Settings, 4242));
    Drive::Click(Drive::Control(m_Settings, 1013));
    Drive::Click(Drive::Control(m_Settings, 1010));
    Drive::SetText(Drive::Control(m_Settings, 1003), u"x");
    // Exactly four, so each refused touch reports once.
    EXPECT_EQ(failures.Count(), 4);
    const std::string all = failures.All();
    EXPECT_NE(all.find("Drive::Click: control 4242 of dialog 100 is absent"), std::string::npos) << all;
    EXPECT_NE(all.find("Drive::Click: control 1013 of dialog 100 is hidden"), std::string::npos);
    EXPECT_NE(all.find("Drive::Click: control 1010 of dialog 100 is disabled"), std::string::npos);
    EXPECT_NE(all.find("control 1003 of dialog 100 is a Button, not a Edit"), std::string::npos);
    // A refused touch must stop before the control, so no command reaches the dialog.
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
