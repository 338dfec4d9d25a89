// Which backend notifications each model operation sends, and how many: a
// backend that mirrors the model learns of a change only through them, so a
// forgotten one fails here, headless.

#include "Platform/Win/Ui/tests/WinTestSupport.h"

#include <map>
#include <string>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/BalloonTip.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "Platform/Win/Ui/UserInput.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;
using Counts = std::map<std::string, int>;

// Turns a set of change bits into a readable key. Names are joined by "+" in table order, whatever
// order the caller combined the bits in: created and style together give "created+style". A bit
// missing from the table adds nothing, so a new kind of change needs an entry here to be visible
// in the counts.
std::string WindowChangeNames(uint32_t what) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {WindowChangeCreated, "created"}, {WindowChangeDestroyed, "destroyed"}, {WindowChangePlacement, "placement"},
        {WindowChangeStyle, "style"},     {WindowChangeText, "text"},           {WindowChangeControl, "control"},
        {WindowChangeFocus, "focus"},     {WindowChangeIcon, "icon"}};
    std::string names;
    for (const auto& [bit, name] : kNames) {
        // The separator goes in only once a name is present, so a single bit gives a plain name.
        if ((what & bit) != 0) names += (names.empty() ? "" : "+") + std::string(name);
    }
    return names;
}

// The null backend, counting every notification it is sent.
class CCountingBackend final : public IBackend {
public:
    // Keyed by the kind of notification plus its change bits, as in "window.text". A key appears
    // on its first notification, so something never sent is absent rather than present with 0. The
    // comparison with a row's expected map relies on that.
    Counts counts;

    // Reports itself as the null backend, since that is what answers the requests below.
    Backend Kind() const override { return Backend::Null; }
    // Requests, from the clipboard to dialogs, go on to the null backend and are not counted. Just
    // the change notifications further down touch counts.
    bool SetClipboardText(std::u16string_view text) override { return Null().SetClipboardText(text); }
    bool GetClipboardText(std::u16string& text) override { return Null().GetClipboardText(text); }
    bool LaunchProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) override {
        return Null().LaunchProcess(spec, info);
    }
    // There are no native events behind this backend, so both event calls answer false without
    // forwarding.
    bool PumpNativeEvent() override { return false; }
    bool WaitForNativeEvent() override { return false; }
    void RunModal(HWND dialog, int resourceId) override { Null().RunModal(dialog, resourceId); }
    void ModalLeftOpen(HWND dialog, int resourceId) override { Null().ModalLeftOpen(dialog, resourceId); }
    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override {
        return Null().ShowMessageBox(owner, text, caption, type);
    }
    int TrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner) override {
        return Null().TrackPopupMenu(menu, flags, at, owner);
    }
    std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request) override {
        return Null().ShowFileDialog(request);
    }
    std::optional<std::u16string> ShowFolderDialog(const FolderDialogRequest& request) override {
        return Null().ShowFolderDialog(request);
    }
    std::optional<COLORREF> ShowColourDialog(const ColourDialogRequest& request) override {
        return Null().ShowColourDialog(request);
    }
    // Single drawing calls are not counted; the finished drawing on a window shows up as "painted"
    // through WindowPainted.
    void Draw(const SDcCall& call) override { Null().Draw(call); }
    void Misuse(std::string_view code, const std::string& text) override { Null().Misuse(code, text); }

    // One call makes one key however many bits it carries. Two changes sent together count as one
    // joined key, sent apart as two keys, so a row fixes the grouping as well as the number.
    void WindowChanged(HWND, uint32_t what) override { ++counts["window." + WindowChangeNames(what)]; }
    // The menu and the position are ignored: a row works on one known menu, so the kind of change
    // is enough.
    void MenuChanged(HMENU, int, uint32_t what) override { ++counts["menu." + Bits(what, kMenuNames)]; }
    void CursorChanged(uint32_t what) override { ++counts["cursor." + Bits(what, kCursorNames)]; }
    void ActiveWindowChanged(HWND) override { ++counts["active"]; }
    // Taking and losing the capture share one key, because the window passed in is not looked at.
    void CaptureChanged(HWND) override { ++counts["capture"]; }
    void BitmapChanged(HBITMAP, uint32_t what) override { ++counts["bitmap." + Bits(what, kGdiNames)]; }
    void ImageListChanged(HIMAGELIST, uint32_t what) override { ++counts["imagelist." + Bits(what, kGdiNames)]; }
    void MemoryDcChanged(HDC, uint32_t what) override { ++counts["memorydc." + Bits(what, kGdiNames)]; }
    // The cell's row and column are left out of the key, so a row of the table checks what changed
    // but not where.
    void CellChanged(HWND, intptr_t, int, uint32_t what) override { ++counts["cell." + Bits(what, kCellNames)]; }
    void WindowPainted(HWND) override { ++counts["painted"]; }
    void WakeUp() override { ++counts["wake"]; }

private:
    using Names = std::vector<std::pair<uint32_t, const char*>>;
    // The table order decides the order inside a joined key, so rearranging a table changes the
    // keys that rows must expect.
    inline static const Names kMenuNames = {{MenuChangeCreated, "created"}, {MenuChangeDestroyed, "destroyed"},
                                           {MenuChangeInserted, "inserted"}, {MenuChangeRemoved, "removed"},
                                           {MenuChangeText, "text"},       {MenuChangeGreyed, "greyed"},
                                           {MenuChangeChecked, "checked"}};
    inline static const Names kCursorNames = {{CursorChangeShape, "shape"},
                                             {CursorChangePosition, "position"},
                                             {CursorChangeShowCount, "show"},
                                             {CursorChangeClip, "clip"}};
    // Shared by bitmaps, image lists and memory DCs; the prefix added by the caller tells them
    // apart.
    inline static const Names kGdiNames = {{GdiChangeCreated, "created"}, {GdiChangeDeleted, "deleted"},
                                          {GdiChangePixels, "pixels"},   {GdiChangeImages, "images"},
                                          {GdiChangeSelected, "selected"}};
    inline static const Names kCellNames = {
        {CellChangeKind, "kind"}, {CellChangeChoices, "choices"}, {CellChangeEnabled, "enabled"}};

    // Does for the tables above what WindowChangeNames does for windows, with the same joining
    // rule and the same silence about unknown bits.
    static std::string Bits(uint32_t what, const Names& names) {
        std::string text;
        for (const auto& [bit, name] : names) {
            if ((what & bit) != 0) text += (text.empty() ? "" : "+") + std::string(name);
        }
        return text;
    }
    static IBackend& Null() { return GetNullBackend(); }
};

// The controls and objects a row works on, made before counting starts.
struct SScene {
    // Parent of the controls and owner of the popup and balloon. Destroying it takes its child
    // windows along, which is why the fixture does not destroy the controls one by one.
    CLoggingWindow frame;
    HWND button = nullptr, check = nullptr, edit = nullptr, combo = nullptr, list = nullptr, track = nullptr,
         progress = nullptr, tree = nullptr, listView = nullptr, status = nullptr, toolBar = nullptr, rebar = nullptr,
         propertyList = nullptr, grid = nullptr, scrolled = nullptr, popup = nullptr;
    HTREEITEM treeItem = nullptr;
    HPROPERTY property = nullptr;
    HMENU menu = nullptr;
    HBITMAP bitmap = nullptr;
    HIMAGELIST images = nullptr;
    HDC memory = nullptr;
    CBalloonTip balloon;
    CCommandBarCtrl commandBar;

    // Creates a visible child of the frame. The temporary CWindow is only a way to reach Create;
    // the window lives on after it and is kept by handle. The frame must exist first.
    HWND Make(const char* kind, DWORD style, int id) {
        return CWindow().Create(kind, frame, RECT{0, 0, 100, 100}, u"", WS_CHILD | WS_VISIBLE | style, 0, id);
    }

    // Gives each control just enough content for the rows to change something real. The
    // notifications sent meanwhile are thrown away by the fixture. A row that needs more state
    // should get it here, or the setup would be counted as part of its operation.
    void Build() {
        frame.Create(nullptr, RECT{0, 0, 640, 480}, u"Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        button = Make(WC_BUTTON, BS_PUSHBUTTON, 1);
        check = Make(WC_BUTTON, BS_AUTOCHECKBOX, 2);
        edit = Make(WC_EDIT, 0, 3);
        combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST, 4);
        // Two items, so that a row can select index 1.
        CComboBox(combo).AddString(u"a");
        CComboBox(combo).AddString(u"b");
        list = Make(WC_LISTBOX, LBS_NOTIFY, 5);
        CListBox(list).AddString(u"a");
        track = Make(TRACKBAR_CLASS, 0, 6);
        // The range must include 4, the position a row moves to.
        CTrackBarCtrl(track).SetRange(0, 10);
        progress = Make(PROGRESS_CLASS, 0, 7);
        tree = Make(WC_TREEVIEW, TVS_EDITLABELS, 8);
        treeItem = CTreeViewCtrl(tree).InsertItem(u"root");
        listView = Make(WC_LISTVIEW, LVS_REPORT, 9);
        CListViewCtrl(listView).InsertColumn(0, u"Name", LVCFMT_LEFT, 50);
        CListViewCtrl(listView).InsertItem(0, u"row");
        status = CStatusBarCtrl().Create(frame, u"", WS_CHILD | WS_VISIBLE, 10);
        toolBar = Make(TOOLBARCLASSNAME, 0, 11);
        TBBUTTON buttons[1] = {};
        buttons[0].idCommand = 500;
        buttons[0].fsState = TBSTATE_ENABLED;
        // A check-style button, enabled and unchecked at first, so that both checking and greying
        // it are real changes.
        buttons[0].fsStyle = BTNS_CHECK;
        CToolBarCtrl(toolBar).AddButtons(1, buttons);
        rebar = Make(REBARCLASSNAME, 0, 12);
        propertyList = Make(PROPERTYLIST_CLASS, 0, 13);
        CPropertyListCtrl properties(propertyList);
        property = properties.AddItem(nullptr, u"Name", PROPKIND_TEXT, u"x");
        grid = Make(PROPERTYGRID_CLASS, 0, 14);
        CPropertyGridCtrl cells(grid);
        cells.InsertColumn(0, u"Value", 50);
        cells.InsertItem(0);
        // Starts as a text cell, so that turning it into a list changes its kind and its choices
        // at once.
        cells.SetCell(0, 0, PGK_TEXT, u"x");
        scrolled = Make(WC_STATIC, WS_VSCROLL, 15);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        // The position is not set here, so the scroll row's move to 20 is a real change.
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMax = 100;
        // With a range of 0 to 100 and a page of 10, the last position is 100 - 10 + 1 = 91.
        info.nPage = 10;
        SetScrollInfo(scrolled, SB_VERT, &info, FALSE);
        // Owned by the frame but a top-level window, so it can be brought to the foreground, which
        // a child cannot. It is created without WS_VISIBLE.
        popup = CWindow().Create(WC_STATIC, frame, RECT{0, 0, 50, 50}, u"", WS_POPUP, 0, 0);
        menu = CreatePopupMenu();
        // The item starts enabled and unchecked; the menu rows depend on that to tell a real
        // change from a repeated one.
        AppendMenu(menu, MF_STRING, 600, u"Item");
        bitmap = CreateCompatibleBitmap(nullptr, 8, 8);
        images = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
        memory = CreateCompatibleDC(nullptr);
        commandBar.Create(frame);
    }
};

// One line of the table: an operation and the complete set of notifications it may cause.
struct SRow {
    const char* name;
    // Takes the scene as an argument because the table is built before a fixture exists, so there
    // is nothing to capture.
    std::function<void(SScene&)> operation;
    // Compared as a whole: a notification not listed here must not be sent, and an empty map
    // demands silence.
    Counts expected;
};

// GoogleTest finds this by its name and argument type, and prints the row's name in place of its
// raw bytes.
void PrintTo(const SRow& row, std::ostream* out) { *out << row.name; }

class NotificationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(LANG_ID_ENGLISH_US);
        // Installed before the scene is built, so this backend sees the objects from their
        // creation on. The previous one is kept to be put back in TearDown.
        m_Previous = UseBackend(&m_Backend);
        m_Scene.Build();
        // Building leaves messages in the queue. They are handled now, before the counts are
        // cleared; in the other order their effects would be charged to the row.
        Drive::PumpPending();
        m_Backend.counts.clear();
    }
    void TearDown() override {
        // The DC goes before the bitmap, because a bitmap still selected into a DC cannot be
        // deleted in Win32.
        if (m_Scene.memory != nullptr) DeleteDC(m_Scene.memory);
        // A row that deletes the bitmap sets the handle to null, so it is not deleted a second
        // time here.
        if (m_Scene.bitmap != nullptr) DeleteObject(m_Scene.bitmap);
        // The row that destroys the menu leaves its old handle in the scene, so a null test would
        // not do; IsMenu asks whether it still exists.
        if (IsMenu(m_Scene.menu)) DestroyMenu(m_Scene.menu);
        if (m_Scene.images != nullptr) ImageList_Destroy(m_Scene.images);
        // Called for every row, including those that never created the balloon.
        m_Scene.balloon.Destroy();
        if (m_Scene.frame.IsWindow()) m_Scene.frame.DestroyWindow();
        // Done last among the window work, so the counting backend is still in place while the
        // scene is torn down, yet before m_Backend is destroyed, which would leave the installed
        // pointer dangling.
        UseBackend(m_Previous);
        SetResourceLanguage(0);
    }

    // Members are destroyed in reverse order: the scene first, then the backend, and the session
    // last.
    Drive::Session m_Session;
    CCountingBackend m_Backend;
    // Not owned; it only remembers what UseBackend replaced.
    IBackend* m_Previous = nullptr;
    SScene m_Scene;
};

// Adds the table row to the fixture. The fixture is kept apart so that the plain test further down
// can use the same scene without a row.
class NotificationTest : public NotificationFixture, public ::testing::WithParamInterface<SRow> {};

TEST_P(NotificationTest, SendsExactlyTheNotificationsOfItsChange) {
    const SRow& row = GetParam();
    // The queue is not pumped afterwards, so only notifications sent during the operation itself
    // count. A change announced later, when messages are handled, would be missing.
    row.operation(m_Scene);
    // Comparing whole maps catches a missing notification, a surplus one and a wrong number alike.
    EXPECT_EQ(m_Backend.counts, row.expected) << row.name;
}

// Each row gets a freshly built scene, so rows do not depend on one another or on their order.
// When an operation changes two things, both keys are listed: a user's click, for instance,
// changes the control and moves the focus, while SetCheck changes the control alone.
const SRow kRows[] = {
    // Reads change nothing and say nothing.
    {"reads",
     [](SScene& s) {
         (void)GetWindowText(s.edit);
         (void)CButton(s.check).GetCheck();
         (void)CComboBox(s.combo).GetCurSel();
         (void)CTrackBarCtrl(s.track).GetPos();
         (void)CTreeViewCtrl(s.tree).GetItemText(s.treeItem);
         (void)CListViewCtrl(s.listView).GetItemText(0, 0);
         (void)GetMenuState(s.menu, 600, MF_BYCOMMAND);
         // These calls fill variables of the caller, which is no change to the model either.
         POINT at{};
         GetCursorPos(&at);
         (void)GetCursor();
         (void)GetActiveWindow();
         (void)GetCapture();
         SIZE size{};
         GetBitmapSize(s.bitmap, &size);
         (void)ImageList_GetImageCount(s.images);
         (void)CPropertyGridCtrl(s.grid).GetCellValue(0, 0);
         (void)CPropertyListCtrl(s.propertyList).GetItemValue(s.property, 256);
     },
     {}},
    // Windows.
    {"window text", [](SScene& s) { SetWindowText(s.edit, u"new"); }, {{"window.text", 1}}},
    {"window moved", [](SScene& s) { MoveWindow(s.button, 5, 5, 60, 20, TRUE); }, {{"window.placement", 1}}},
    {"window hidden", [](SScene& s) { ShowWindow(s.button, SW_HIDE); }, {{"window.style", 1}}},
    {"window disabled", [](SScene& s) { EnableWindow(s.button, FALSE); }, {{"window.style", 1}}},
    {"window style", [](SScene& s) { SetWindowLongPtr(s.button, GWL_STYLE, WS_CHILD | BS_PUSHBUTTON); },
     {{"window.style", 1}}},
    {"window icon", [](SScene& s) { CWindow(s.frame).SetIcon(reinterpret_cast<HICON>(uintptr_t{7}), FALSE); },
     {{"window.icon", 1}}},
    {"window focused", [](SScene& s) { SetFocus(s.button); }, {{"window.focus", 1}}},
    {"window destroyed", [](SScene& s) { DestroyWindow(s.button); }, {{"window.destroyed", 1}}},
    {"window created",
     [](SScene& s) { CWindow().Create(WC_STATIC, s.frame, RECT{0, 0, 5, 5}, u"", WS_CHILD, 0, 99); },
     {{"window.created", 1}}},
    {"read-only edit", [](SScene& s) { CEdit(s.edit).SetReadOnly(TRUE); }, {{"window.style", 1}}},
    // Controls.
    {"check set", [](SScene& s) { CButton(s.check).SetCheck(BST_CHECKED); }, {{"window.control", 1}}},
    {"button clicked by a user", [](SScene& s) { UserInput::ClickButton(s.check); },
     {{"window.control", 1}, {"window.focus", 1}}},
    {"combo selection", [](SScene& s) { CComboBox(s.combo).SetCurSel(1); }, {{"window.control", 1}}},
    {"combo item added", [](SScene& s) { CComboBox(s.combo).AddString(u"c"); }, {{"window.control", 1}}},
    {"list selection", [](SScene& s) { CListBox(s.list).SetCurSel(0); }, {{"window.control", 1}}},
    {"track bar moved", [](SScene& s) { CTrackBarCtrl(s.track).SetPos(4); }, {{"window.control", 1}}},
    {"progress moved", [](SScene& s) { CProgressBarCtrl(s.progress).SetPos(30); }, {{"window.control", 1}}},
    {"drawn on a window's DC", [](SScene& s) { ReleaseDC(s.edit, GetDC(s.edit)); }, {{"painted", 1}}},
    {"tree item added", [](SScene& s) { CTreeViewCtrl(s.tree).InsertItem(u"child", s.treeItem); },
     {{"window.control", 1}}},
    {"tree image list", [](SScene& s) { CTreeViewCtrl(s.tree).SetImageList(s.images, TVSIL_NORMAL); },
     {{"window.control", 1}}},
    {"tree item selected", [](SScene& s) { CTreeViewCtrl(s.tree).SelectItem(s.treeItem); }, {{"window.control", 1}}},
    {"tree item renamed", [](SScene& s) { CTreeViewCtrl(s.tree).SetItemText(s.treeItem, u"new"); },
     {{"window.control", 1}}},
    {"list-view text", [](SScene& s) { CListViewCtrl(s.listView).SetItemText(0, 0, u"new"); },
     {{"window.control", 1}}},
    {"status pane", [](SScene& s) { CStatusBarCtrl(s.status).SetText(0, u"Ready"); }, {{"window.control", 1}}},
    {"tool button checked", [](SScene& s) { CToolBarCtrl(s.toolBar).CheckButton(500, TRUE); },
     {{"window.control", 1}}},
    {"tool button greyed", [](SScene& s) { CToolBarCtrl(s.toolBar).EnableButton(500, FALSE); },
     {{"window.control", 1}}},
    {"tool images", [](SScene& s) { CToolBarCtrl(s.toolBar).SetImageList(nullptr); }, {{"window.control", 1}}},
    {"tool button size",
     [](SScene& s) { CToolBarCtrl(s.toolBar).SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(20, 20)); },
     {{"window.control", 1}}},
    {"property value", [](SScene& s) { CPropertyListCtrl(s.propertyList).SetItemValue(s.property, u"y"); },
     {{"window.control", 1}}},
    {"property greyed", [](SScene& s) { CPropertyListCtrl(s.propertyList).EnableItem(s.property, FALSE); },
     {{"window.control", 1}}},
    {"grid cell kind and choices",
     [](SScene& s) { CPropertyGridCtrl(s.grid).SetCell(0, 0, PGK_LIST, u"b", {u"a", u"b"}); },
     {{"cell.kind+choices", 1}, {"window.control", 1}}},
    {"grid cell greyed", [](SScene& s) { CPropertyGridCtrl(s.grid).EnableCell(0, 0, FALSE); },
     {{"cell.enabled", 1}}},
    {"grid cell greyed again", [](SScene& s) {
         CPropertyGridCtrl(s.grid).EnableCell(0, 0, FALSE);
         // The cell is already greyed, so the second call sends nothing and the count stays at 1.
         CPropertyGridCtrl(s.grid).EnableCell(0, 0, FALSE);
     },
     {{"cell.enabled", 1}}},
    {"scroll position",
     [](SScene& s) {
         SCROLLINFO info{};
         info.cbSize = sizeof(info);
         // Only the position is passed, so the range and page from Build stay. 20 lies below the
         // last position, 91, and is not cut back.
         info.fMask = SIF_POS;
         info.nPos = 20;
         SetScrollInfo(s.scrolled, SB_VERT, &info, TRUE);
     },
     {{"window.control", 1}}},
    {"balloon tip", [](SScene& s) { s.balloon.Create(s.frame, u"Title", u"Text", POINT{10, 10}); },
     {{"window.created", 1}, {"window.placement", 1}, {"window.style", 1}}},
    {"balloon tip moved",
     [](SScene& s) {
         s.balloon.Create(s.frame, u"Title", u"Text", POINT{10, 10});
         // Create accounts for one placement; moving to a new anchor adds the second one and the
         // control change.
         s.balloon.MoveAnchor(POINT{20, 20});
     },
     {{"window.created", 1}, {"window.placement", 2}, {"window.style", 1}, {"window.control", 1}}},
    {"balloon tip kept at its anchor",
     [](SScene& s) {
         s.balloon.Create(s.frame, u"Title", u"Text", POINT{10, 10});
         // The anchor is the one given to Create, so the counts equal those of Create alone.
         s.balloon.MoveAnchor(POINT{10, 10});
     },
     {{"window.created", 1}, {"window.placement", 1}, {"window.style", 1}}},
    // Menus.
    {"menu created", [](SScene&) { CreatePopupMenu(); }, {{"menu.created", 1}}},
    {"menu item appended", [](SScene& s) { AppendMenu(s.menu, MF_STRING, 601, u"Two"); }, {{"menu.inserted", 1}}},
    {"menu item inserted", [](SScene& s) { InsertMenu(s.menu, 0, MF_BYPOSITION | MF_STRING, 602, u"Zero"); },
     {{"menu.inserted", 1}}},
    {"menu item removed", [](SScene& s) { RemoveMenu(s.menu, 600, MF_BYCOMMAND); }, {{"menu.removed", 1}}},
    {"menu item greyed", [](SScene& s) { EnableMenuItem(s.menu, 600, MF_BYCOMMAND | MF_GRAYED); },
     {{"menu.greyed", 1}}},
    {"menu item greyed as it was", [](SScene& s) { EnableMenuItem(s.menu, 600, MF_BYCOMMAND | MF_ENABLED); }, {}},
    {"menu item checked", [](SScene& s) { CheckMenuItem(s.menu, 600, MF_BYCOMMAND | MF_CHECKED); },
     {{"menu.checked", 1}}},
    {"menu destroyed", [](SScene& s) { DestroyMenu(s.menu); }, {{"menu.destroyed", 1}}},
    // The cursor.
    {"cursor shape", [](SScene&) { SetCursor(LoadCursor(IDC_WAIT)); }, {{"cursor.shape", 1}}},
    {"cursor moved", [](SScene&) { SetCursorPos(20, 30); }, {{"cursor.position", 1}}},
    {"cursor hidden", [](SScene&) { ShowCursor(FALSE); }, {{"cursor.show", 1}}},
    {"cursor clipped",
     [](SScene&) {
         const RECT area{0, 0, 10, 10};
         ClipCursor(&area);
     },
     {{"cursor.clip", 1}}},
    // Activation and capture.
    {"capture taken and released",
     [](SScene& s) {
         SetCapture(s.button);
         // One notification for taking the capture and one for giving it up make the expected 2.
         ReleaseCapture();
     },
     {{"capture", 2}}},
    {"capture of a destroyed window",
     [](SScene& s) {
         SetCapture(s.button);
         // Destroying the window that holds the capture also ends the capture. That gives the
         // second "capture" without a ReleaseCapture call, besides the destruction itself.
         DestroyWindow(s.button);
     },
     {{"capture", 2}, {"window.destroyed", 1}}},
    {"foreground", [](SScene& s) { SetForegroundWindow(s.popup); }, {{"active", 1}, {"window.focus", 1}}},
    // Bitmaps, image lists and memory DCs.
    {"bitmap created and deleted", [](SScene&) { DeleteObject(CreateCompatibleBitmap(nullptr, 4, 4)); },
     {{"bitmap.created", 1}, {"bitmap.deleted", 1}}},
    {"bitmap deleted",
     [](SScene& s) {
         DeleteObject(s.bitmap);
         // Tells TearDown that the bitmap is already gone.
         s.bitmap = nullptr;
     },
     {{"bitmap.deleted", 1}}},
    {"memory DC created and deleted", [](SScene&) { DeleteDC(CreateCompatibleDC(nullptr)); },
     {{"memorydc.created", 1}, {"memorydc.deleted", 1}}},
    {"bitmap selected and drawn into",
     [](SScene& s) {
         // The previous object is kept so that it can be selected again. Each of the two
         // selections sends one "memorydc.selected".
         const HGDIOBJ old = SelectObject(s.memory, s.bitmap);
         const RECT all{0, 0, 8, 8};
         // Drawing on the memory DC lands in the selected bitmap, so it is reported as changed
         // pixels of the bitmap and not as a painted window.
         FillRect(s.memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         // Frees the bitmap from the DC.
         SelectObject(s.memory, old);
     },
     {{"memorydc.selected", 2}, {"bitmap.pixels", 1}}},
    {"image list filled", [](SScene& s) { ImageList_Add(s.images, s.bitmap, nullptr); }, {{"imagelist.images", 1}}},
    {"image list made and destroyed", [](SScene&) { ImageList_Destroy(ImageList_Create(4, 4, ILC_COLOR32, 1, 1)); },
     {{"imagelist.created", 1}, {"imagelist.deleted", 1}}},
    // The queue wakes a waiting backend.
    {"message posted", [](SScene& s) { PostMessage(s.frame, WM_USER, 0, 0); }, {{"wake", 1}}},
    {"quit posted", [](SScene&) { PostQuitMessage(0); }, {{"wake", 1}}},
};

// Runs the test once for each row and builds its test name from the row's name.
INSTANTIATE_TEST_SUITE_P(EveryChange, NotificationTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<SRow>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 // GoogleTest allows only letters, digits and underscores in a
                                 // name, so "read-only edit" becomes "read_only_edit". Names must
                                 // stay unique after this: two that differ just in punctuation
                                 // would clash. The cast is needed because isalnum is undefined
                                 // for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// The user actions a windowed backend runs for native events: the model
// first, then the notification Drive's tests expect.
TEST_F(NotificationFixture, UserEditsOfPropertiesCellsAndScrollBarsChangeTheModelThenNotify) {
    // Collects in one list what the frame is told, so the order between different controls can be
    // checked too.
    std::vector<int> codes;
    // This handler only listens: it returns false, leaving the message unanswered, and so the
    // edits go through.
    m_Scene.frame.answer = [&codes](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message == WM_NOTIFY) codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        // Packs a scroll message into one number: the scroll code times 1000 plus the position, so
        // code 5 at position 20 gives 5020.
        if (message == WM_VSCROLL) codes.push_back(static_cast<int>(LOWORD(wParam)) * 1000 + HIWORD(wParam));
        result = 0;
        return false;
    };
    // An accepted edit returns true, and the new text can be read back from the control.
    EXPECT_TRUE(UserInput::EditProperty(m_Scene.propertyList, m_Scene.property, u"typed"));
    EXPECT_EQ(CPropertyListCtrl(m_Scene.propertyList).GetItemValue(m_Scene.property, 256), u"typed");
    UserInput::EditGridCell(m_Scene.grid, 0, 0, u"cell");
    EXPECT_EQ(CPropertyGridCtrl(m_Scene.grid).GetCellValue(0, 0), u"cell");
    // The property list asks before the change and reports after it, while the grid only reports.
    // No other notification may come in between.
    EXPECT_EQ(codes, (std::vector<int>{PIN_ITEMCHANGING, PIN_ITEMCHANGED, PGN_ITEMCHANGED}));
    // 500 lies far beyond the range and must be cut back.
    UserInput::Scroll(m_Scene.scrolled, SB_VERT, SB_THUMBTRACK, 500);
    // The thumb stops at the last page.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // Asks for the position of the thumb while it is dragged, which is separate from the settled
    // position.
    info.fMask = SIF_TRACKPOS;
    ASSERT_TRUE(GetScrollInfo(m_Scene.scrolled, SB_VERT, &info));
    // The range ends at 100 and a page covers 10, so the last page starts at 100 - 10 + 1 = 91.
    EXPECT_EQ(info.nTrackPos, 91);

    // A refused change stays out of the model and is not announced.
    codes.clear();
    // Replaces the listening handler with one that answers. The list was emptied first, so it will
    // hold the refused edit's codes alone.
    m_Scene.frame.answer = [&codes](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        // Messages other than notifications are left unanswered, so the refusal touches nothing
        // else.
        if (message != WM_NOTIFY) return false;
        codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        // A nonzero answer to PIN_ITEMCHANGING refuses the change; returning true makes this
        // answer count.
        result = 1;
        return true;
    };
    EXPECT_FALSE(UserInput::EditProperty(m_Scene.propertyList, m_Scene.property, u"refused"));
    // The text of the earlier accepted edit is still there.
    EXPECT_EQ(CPropertyListCtrl(m_Scene.propertyList).GetItemValue(m_Scene.property, 256), u"typed");
    // The question was asked, but no PIN_ITEMCHANGED followed.
    EXPECT_EQ(codes, (std::vector<int>{PIN_ITEMCHANGING}));
}

}  // namespace

namespace {

// A windowed backend that only says it started and stopped.
class CStartedBackend final : public IBackend {
public:
    // Static, so that the test can read it through the class without going through the instance.
    inline static int shutdowns = 0;
    // Names the windowed kind, so the test can tell this backend from the null one.
    Backend Kind() const override { return Backend::Wx; }
    // From here to the dialogs, requests are refused or ignored. The change notifications are not
    // overridden at all; the ones inherited from IBackend serve.
    bool SetClipboardText(std::u16string_view) override { return false; }
    bool GetClipboardText(std::u16string&) override { return false; }
    bool LaunchProcess(const ProcessSpec&, PROCESS_INFORMATION*) override { return false; }
    bool PumpNativeEvent() override { return false; }
    bool WaitForNativeEvent() override { return false; }
    void RunModal(HWND, int) override {}
    void ModalLeftOpen(HWND, int) override {}
    // Cancel, like the 0 and the empty results below, means that nothing was chosen.
    int ShowMessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override { return IDCANCEL; }
    int TrackPopupMenu(HMENU, UINT, POINT, HWND) override { return 0; }
    std::optional<std::u16string> ShowFileDialog(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::u16string> ShowFolderDialog(const FolderDialogRequest&) override { return std::nullopt; }
    std::optional<COLORREF> ShowColourDialog(const ColourDialogRequest&) override { return std::nullopt; }
    // Counts calls, so that a second shutdown would show as well as a missing one.
    void Shutdown() override { ++shutdowns; }
};

// Walks one registration through its states: no factory, a factory that fails, and one that works.
// The registration lasts beyond a single test, so the test begins and ends with no factory
// registered. After each failure the null backend must still be the current one, so the program is
// never left without a backend.
TEST(BackendRegistration, TheWindowedBackendStartsOnlyWhenLinkedAndShutsDownToTheNullOne) {
    RegisterBackend(Backend::Wx, nullptr);
    ::testing::internal::CaptureStderr();
    // A null factory stands for a backend that is not linked in. The message goes to stderr, so
    // the capture has to start before this call; reading the captured text ends it.
    EXPECT_FALSE(InitBackend(Backend::Wx));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("not linked"), std::string::npos);
    EXPECT_EQ(CurrentBackend(), Backend::Null);

    // A factory that fails says why.
    RegisterBackend(Backend::Wx, [](int, char**, std::string* error) -> IBackend* {
        *error = "no display";
        // Returning null reports the failure, and the text placed in error must turn up on stderr.
        return nullptr;
    });
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(InitBackend(Backend::Wx));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
    EXPECT_EQ(CurrentBackend(), Backend::Null);

    // Static, so that the lambda below can use it without a capture and the object outlives the
    // time it is installed.
    static CStartedBackend started;
    RegisterBackend(Backend::Wx, [](int, char**, std::string*) -> IBackend* { return &started; });
    ASSERT_TRUE(InitBackend(Backend::Wx));
    EXPECT_EQ(CurrentBackend(), Backend::Wx);
    // Must call Shutdown on the running backend exactly once and make the null backend current
    // again.
    ShutdownBackend();
    EXPECT_EQ(CStartedBackend::shutdowns, 1);
    EXPECT_EQ(CurrentBackend(), Backend::Null);
    // Leaves no factory behind that would return this test's object to a later InitBackend.
    RegisterBackend(Backend::Wx, nullptr);
}

}  // namespace
