// Trees, list views, toolbars and status bars as native widgets: what code
// sets shows in the widget and sends nothing back; what a user does goes
// into the model first and sends the control's notification once.

#include <gtest/gtest.h>

#include <wx/wx.h>

#include <wx/grid.h>
#include <wx/imaglist.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Backends/Wx/WxControls.h"
#include "Platform/Win/Ui/BalloonTip.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Resources/Resources.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Notify.h"
#include "Platform/Win/Ui/PropertyGrid/PropertyGrid.h"
#include "Platform/Win/Ui/PropertyList/PropertyList.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"
#include "Platform/Win/Ui/ControlStates.h"

namespace {

using namespace Platform::Win;

// COLORREF keeps red in its lowest byte (0x00BBGGRR), so this equals RGB(255, 0, 0). The screen
// probes below build their colours in the same order and can be compared with it directly.
constexpr COLORREF kMarked = 0x0000FF;  // red

// Logs the notifications and commands its controls send, and colours the
// cell (1, 1) of its list views by custom drawing.
class CViewParent : public CWindowImpl<CViewParent> {
public:
    // Codes in order of arrival, custom drawing left out. The tests compare whole sequences, so
    // they clear the log before each step they measure.
    std::vector<int> notes;
    std::vector<int> commands;
    std::vector<int> keys;  // of TVN_KEYDOWN
    // While set, OnNotify answers the matching "changing" notification with TRUE, which vetoes the
    // change. The notification is logged all the same, so a refused change shows as a "changing"
    // code with no "changed" after it.
    bool refuseSelection = false;
    bool refuseProperty = false;
    BEGIN_MSG_MAP(CViewParent)
        MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    END_MSG_MAP()
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&) {
        // Each notification structure begins with an NMHDR, so the code can be read first and then
        // decides which larger structure lParam may be cast to.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Handled before the logging: a paint can come at any moment, and its notifications in the
        // log would upset the exact sequences the tests expect.
        if (header->code == NM_CUSTOMDRAW) {
            auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
            // Custom drawing goes down one level at a time, and only when asked. The list's stage
            // must answer CDRF_NOTIFYITEMDRAW and the row's CDRF_NOTIFYSUBITEMDRAW, or the cell
            // stage below would not be sent.
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT || draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                return draw->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_NOTIFYSUBITEMDRAW;
            }
            // At the cell stage dwItemSpec is the row and iSubItem the column. The colour goes
            // back to the sender through its own structure, which is why `draw` is not const.
            if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && draw->nmcd.dwItemSpec == 1 &&
                draw->iSubItem == 1) {
                draw->clrTextBk = kMarked;
            }
            return CDRF_DODEFAULT;
        }
        notes.push_back(header->code);
        if (header->code == TVN_KEYDOWN) keys.push_back(reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey);
        // Only the two "changing" notifications can be refused; for all other codes the answer
        // stays 0, whatever the flags say.
        const bool refuse = (header->code == TVN_SELCHANGING && refuseSelection) ||
                            (header->code == PIN_ITEMCHANGING && refuseProperty);
        return refuse ? TRUE : 0;
    }
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&) {
        // The low word is the id of the control or button. The notification code in the high word
        // is dropped, so a test sees who sent a command but not why.
        commands.push_back(LOWORD(wParam));
        return 0;
    }
};

// Gives each test a visible top-level parent that records what its controls send. Controls are
// made with Make, changed through the model or the native widget, and then compared on both sides;
// changes the widget shows only after an event are awaited with PumpUntil.
class WxViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CurrentBackend(), Backend::Wx);
        ASSERT_NE(parent.Create(nullptr, RECT{60, 60, 520, 420}, u"Views", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    }
    void TearDown() override {
        // The parent may be missing when SetUp failed, so it is destroyed only if its window
        // exists. Its child controls go with it.
        if (parent.IsWindow()) parent.DestroyWindow();
    }
    // The control becomes a child of `parent`, so its WM_NOTIFY and WM_COMMAND land in that
    // window's logs. The id is what OnCommand records.
    HWND Make(const char* kind, DWORD style, const RECT& rect, int id) {
        return CWindow().Create(kind, parent, rect, u"", WS_CHILD | WS_VISIBLE | style, 0, id);
    }
    // Handles native events until `done` holds (bounded by rounds, not time).
    static bool PumpUntil(const std::function<bool()>& done) {
        // Each round empties the message queue, then tests the condition, and only then waits. A
        // condition that already holds therefore returns without waiting for an event that might
        // not come.
        for (int i = 0; i < 100000; ++i) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done()) return true;
            GetBackend().WaitForNativeEvent();
        }
        // The last round ends with a wait, so what that wait brought in is given one more look
        // before the answer is false.
        return done();
    }

    CViewParent parent;
};

// Works in both directions: first the model changes and the widget is read, then the widget
// changes and the model and the parent's log are read.
TEST_F(WxViews, TreesShowItemsExpansionAndSelectionAndTakeUsersChoices) {
    const HWND handle = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, RECT{10, 10, 210, 310}, 1);
    CTreeViewCtrl tree(handle);
    const HTREEITEM a = tree.InsertItem(u"Alpha");
    const HTREEITEM a1 = tree.InsertItem(u"Alpha one", a);
    const HTREEITEM a2 = tree.InsertItem(u"Alpha two", a);
    const HTREEITEM b = tree.InsertItem(u"Beta");
    tree.Expand(a);
    tree.SelectItem(a2);
    // MirrorWidget gives the general wxWindow. The cast is null for a widget of another class as
    // well as for none, so the check after it also proves that the tree is a native wxTreeCtrl.
    auto* widget = dynamic_cast<wxTreeCtrl*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    for (const auto& [item, text] : std::vector<std::pair<HTREEITEM, const char*>>{
             {a, "Alpha"}, {a1, "Alpha one"}, {a2, "Alpha two"}, {b, "Beta"}}) {
        // Items are found through their model handle each time they are needed, so the test keeps
        // no wx id across insertions and deletions.
        const wxTreeItemId id = Wx::ShownTreeItem(widget, item);
        ASSERT_TRUE(id.IsOk()) << text;
        EXPECT_EQ(widget->GetItemText(id), text);
    }
    // With false the count takes direct children only: Alpha has two here, and one after Alpha two
    // is deleted.
    EXPECT_EQ(widget->GetChildrenCount(Wx::ShownTreeItem(widget, a), false), 2u);
    EXPECT_TRUE(widget->IsExpanded(Wx::ShownTreeItem(widget, a)));
    EXPECT_EQ(widget->GetSelection(), Wx::ShownTreeItem(widget, a2));
    tree.SetItemText(a1, u"First");
    EXPECT_EQ(widget->GetItemText(Wx::ShownTreeItem(widget, a1)), "First");
    tree.DeleteItem(a2);
    // A deleted item has to give an invalid id, not that of a node which is gone.
    EXPECT_FALSE(Wx::ShownTreeItem(widget, a2).IsOk());
    EXPECT_EQ(widget->GetChildrenCount(Wx::ShownTreeItem(widget, a), false), 1u);
    // Selecting by code may send nothing or one changing/changed pair. A second pair would mean
    // that the widget's own selection event had come back into the model as a user's choice.
    EXPECT_TRUE(parent.notes.empty() || parent.notes == std::vector<int>({TVN_SELCHANGING, TVN_SELCHANGED}))
        << "code's changes echoed";
    parent.notes.clear();

    // A user's choice goes into the model, with the tree's notifications.
    widget->SelectItem(Wx::ShownTreeItem(widget, b));
    // Read without pumping: the model has taken the choice by the time the widget's SelectItem
    // returns.
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_EQ(parent.notes, (std::vector<int>{TVN_SELCHANGING, TVN_SELCHANGED}));
    // One the parent refuses goes back in the widget too.
    parent.notes.clear();
    parent.refuseSelection = true;
    widget->SelectItem(Wx::ShownTreeItem(widget, a));
    // The widget has already moved its own selection when the parent refuses, and it is put back
    // later, hence the pump. The model stays on Beta throughout, and the single TVN_SELCHANGING
    // below shows that the way back is not reported as another choice.
    ASSERT_TRUE(PumpUntil([&] { return widget->GetSelection() == Wx::ShownTreeItem(widget, b); }));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_EQ(parent.notes, (std::vector<int>{TVN_SELCHANGING}));
    parent.refuseSelection = false;
    // Collapsing by hand collapses the model's item.
    widget->Collapse(Wx::ShownTreeItem(widget, a));
    EXPECT_FALSE(tree.IsExpanded(a));

    parent.notes.clear();
    // The event is built by hand and given to the widget's handler, so the step depends on neither
    // the pointer nor the keyboard focus.
    wxTreeEvent right(wxEVT_TREE_ITEM_RIGHT_CLICK, widget, Wx::ShownTreeItem(widget, b));
    widget->GetEventHandler()->ProcessEvent(right);
    EXPECT_EQ(parent.notes, (std::vector<int>{NM_RCLICK}));
}

// The model's item rectangles are where the widget shows the items (a
// test or a tool that clicks an item finds it there), and a hit test at a
// label names its item; a folded item has none.
TEST_F(WxViews, TreeItemRectanglesAreWhereTheWidgetShowsThem) {
    const HWND handle = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, RECT{10, 10, 210, 310}, 1);
    CTreeViewCtrl tree(handle);
    const HTREEITEM a = tree.InsertItem(u"Alpha");
    const HTREEITEM a1 = tree.InsertItem(u"Alpha one", a);
    const HTREEITEM b = tree.InsertItem(u"Beta");
    tree.Expand(a);
    auto* widget = dynamic_cast<wxTreeCtrl*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    // Starts at -1 so that a first row at 0 passes. The loop visits the items in the order they
    // are shown, so each row must begin at or below the bottom of the one before.
    int bottom = -1;
    for (const HTREEITEM item : {a, a1, b}) {
        RECT label{}, row{};
        // TRUE asks for the label's rectangle alone, FALSE for the whole row. The label is
        // compared with wx's text-only rectangle, the row only with its neighbours.
        ASSERT_TRUE(tree.GetItemRect(item, &label, TRUE));
        ASSERT_TRUE(tree.GetItemRect(item, &row, FALSE));
        wxRect shown;
        ASSERT_TRUE(widget->GetBoundingRect(Wx::ShownTreeItem(widget, item), shown, true));
        EXPECT_EQ(label.left, shown.x);
        EXPECT_EQ(label.top, shown.y);
        EXPECT_EQ(label.Height(), shown.height);
        EXPECT_GE(row.top, bottom) << "rows overlap";
        bottom = row.bottom;
        UINT flags = 0;
        // The point lies two pixels inside the label's left edge and halfway down: a label with
        // left 20, top 16 and bottom 32 is probed at (22, 24). It has to name this item and report
        // TVHT_ONITEM.
        EXPECT_EQ(tree.HitTest(POINT{label.left + 2, (label.top + label.bottom) / 2}, &flags), item);
        EXPECT_EQ(flags, static_cast<UINT>(TVHT_ONITEM));
    }
    // The child sits right of its parent's label.
    RECT parentLabel{}, childLabel{};
    tree.GetItemRect(a, &parentLabel, TRUE);
    tree.GetItemRect(a1, &childLabel, TRUE);
    EXPECT_GT(childLabel.left, parentLabel.left);
    tree.Expand(a, TVE_COLLAPSE);
    ASSERT_TRUE(PumpUntil([&] { return !widget->IsExpanded(Wx::ShownTreeItem(widget, a)); }));
    RECT folded{};
    // A child of a collapsed parent is still in the model but has no place on the screen, so the
    // call fails instead of giving an old rectangle.
    EXPECT_FALSE(tree.GetItemRect(a1, &folded, TRUE));
}

// Keys typed in the tree reach its owner as TVN_KEYDOWN, once each, with
// their virtual keys (the groups tool inserts on Insert); the widget still
// walks its items with the arrows, and the model follows it once.
TEST_F(WxViews, KeysTypedInATreeReachItsOwner) {
    const HWND handle = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, RECT{10, 10, 210, 310}, 1);
    CTreeViewCtrl tree(handle);
    const HTREEITEM a = tree.InsertItem(u"Alpha");
    const HTREEITEM b = tree.InsertItem(u"Beta");
    const HTREEITEM c = tree.InsertItem(u"Gamma");
    tree.SelectItem(a);
    auto* widget = dynamic_cast<wxTreeCtrl*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    // The simulator types into whatever holds the real keyboard focus. The window is raised and
    // the focus awaited first, or the keys could go elsewhere.
    widget->GetParent()->Raise();
    widget->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == widget; }));
    parent.keys.clear();
    wxUIActionSimulator input;
    // Down comes last on purpose: once the widget's selection has moved to Beta, the three keys
    // before it have been handled too.
    for (const int key : {WXK_INSERT, WXK_F2, WXK_DELETE, WXK_DOWN}) input.Char(key);
    // The widget walks down by itself, after the other keys.
    ASSERT_TRUE(PumpUntil([&] { return widget->GetSelection() == Wx::ShownTreeItem(widget, b); }));
    // A second step or a repeated key could still be queued after the widget has moved. Emptying
    // the queue first gives such a duplicate the chance to show in the checks below.
    ASSERT_TRUE(PumpUntil([&] { return !HasPendingMessages(); }));
    // Function keys have consecutive codes, so VK_F1 + 1 is the code of F2. The exact list also
    // fails on a key reported twice.
    EXPECT_EQ(parent.keys, (std::vector<int>{VK_INSERT, VK_F1 + 1, VK_DELETE, VK_DOWN}));
    // One step down, not two.
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_NE(tree.GetSelectedItem(), c);
}

// A click into a tree with no items gives it the keyboard, as a click on
// an item does (the groups tool's tree starts empty on a "Generic" map).
TEST_F(WxViews, AClickIntoAnEmptyTreeGivesItTheKeyboard) {
    // The list box is there to hold the keyboard first, so that the focus arriving at the tree can
    // only come from the click.
    const HWND list = Make(WC_LISTBOX, 0, RECT{220, 10, 400, 100}, 2);
    const HWND handle = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, RECT{10, 10, 210, 310}, 1);
    auto* widget = dynamic_cast<wxTreeCtrl*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    widget->GetParent()->Raise();
    Wx::MirrorWidget(list)->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == Wx::MirrorWidget(list); }));
    wxUIActionSimulator input;
    // The simulator moves the real pointer in screen coordinates, so the point inside the tree has
    // to be converted.
    const wxPoint inside = widget->ClientToScreen(wxPoint(60, 150));
    input.MouseMove(inside);
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == widget; }));
    // The model's focus has to follow the native one; the wait above looked at the widget only.
    EXPECT_EQ(GetFocus(), handle);
}

// The tree's image list (the tree images, bitmap 207, magenta masked) shows
// on the widget: each item with its image and selected image, each image
// cut from the generated strip; images added later show too.
TEST_F(WxViews, TreesShowTheirItemsImages) {
    const HWND handle = Make(WC_TREEVIEW, TVS_HASBUTTONS | TVS_LINESATROOT, RECT{10, 10, 210, 310}, 1);
    CTreeViewCtrl tree(handle);
    // The two numbers are the normal and the selected image. They are given before the tree has an
    // image list, so the model must keep them and the widget show them once a list arrives.
    const HTREEITEM a = tree.InsertItem(u"Alpha", 2, 3, TVI_ROOT, TVI_LAST);
    const HTREEITEM b = tree.InsertItem(u"Beta", 5, 0, TVI_ROOT, TVI_LAST);
    auto* widget = dynamic_cast<wxTreeCtrl*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetImageList(), nullptr);

    CImageList images;
    // The 6 only reserves room. The list starts with no images, which is why the widget's list is
    // expected to be empty until the strip is added.
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 6, 0));
    tree.SetImageList(images, TVSIL_NORMAL);
    ASSERT_NE(widget->GetImageList(), nullptr);
    EXPECT_EQ(widget->GetImageList()->GetImageCount(), 0);
    const HBITMAP strip = LoadBitmap(207);
    ASSERT_NE(strip, nullptr);
    // Add returns the index of the first new image, 0 for an empty list. The strip is cut by the
    // list's width of 16, so 96 pixels give the six images expected below. The list is already set
    // on the tree, so the widget must notice this change by itself.
    ASSERT_EQ(images.Add(strip, RGB(255, 0, 255)), 0);
    // Fetched again instead of kept from before the Add, because the widget may by then hold
    // another list object.
    const wxImageList* shown = widget->GetImageList();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetImageCount(), 6);
    EXPECT_EQ(shown->GetSize(), wxSize(16, 16));
    EXPECT_EQ(widget->GetItemImage(Wx::ShownTreeItem(widget, a), wxTreeItemIcon_Normal), 2);
    EXPECT_EQ(widget->GetItemImage(Wx::ShownTreeItem(widget, a), wxTreeItemIcon_Selected), 3);
    EXPECT_EQ(widget->GetItemImage(Wx::ShownTreeItem(widget, b), wxTreeItemIcon_Normal), 5);

    // The expected pixels come straight from the resource's picture, not through LoadBitmap and
    // the image list, so a fault in cutting or masking cannot hide on both sides.
    const Resources::SImage* declared = Resources::FindImage(207, Resources::ImageBitmap);
    ASSERT_NE(declared, nullptr);
    wxImage picture;
    std::string error;
    ASSERT_TRUE(Wx::LoadResourceImage(*declared, &picture, &error)) << error;
    for (int index = 0; index < 6; ++index) {
        // Image n starts at x = n * 16: index 2 covers columns 32 to 47 of the strip.
        const wxImage expected = picture.GetSubImage(wxRect(index * 16, 0, 16, 16));
        const wxImage image = shown->GetBitmap(index).ConvertToImage();
        ASSERT_EQ(image.GetSize(), wxSize(16, 16));
        int compared = 0, differing = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Magenta is the mask colour given to Add. Those pixels are transparent in the
                // widget's image and their colour there means nothing, so they are left out.
                const bool magenta =
                    expected.GetRed(x, y) == 255 && expected.GetGreen(x, y) == 0 && expected.GetBlue(x, y) == 255;
                if (magenta) continue;
                ++compared;
                if (image.GetRed(x, y) != expected.GetRed(x, y) || image.GetGreen(x, y) != expected.GetGreen(x, y) ||
                    image.GetBlue(x, y) != expected.GetBlue(x, y)) {
                    ++differing;
                }
            }
        }
        // Without this an image made only of mask colour would pass with nothing compared.
        EXPECT_GT(compared, 0) << index;
        EXPECT_EQ(differing, 0) << index;
    }

    // Detached before the list is destroyed, so the tree does not refer to a list that is gone.
    // The items and their texts stay.
    tree.SetImageList(nullptr, TVSIL_NORMAL);
    EXPECT_EQ(widget->GetImageList(), nullptr);
    EXPECT_EQ(widget->GetItemText(Wx::ShownTreeItem(widget, a)), "Alpha");
    images.Destroy();
    DeleteObject(strip);
}

// Rows added one by one show at once in the grid's table; the grid takes
// its new size (and redraws) when the event loop next turns.
TEST_F(WxViews, ListViewsTakeTheSizeOfABurstOfRowsOnTheNextTurn) {
    const HWND handle = Make(WC_LISTVIEW, LVS_REPORT, RECT{10, 10, 330, 200}, 2);
    CListViewCtrl list(handle);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    auto* grid = dynamic_cast<wxGrid*>(Wx::MirrorWidget(handle));
    ASSERT_NE(grid, nullptr);
    constexpr int kRows = 200;
    // The letters repeat every 26 rows: the last row is 199, 199 % 26 is 17, and its text is "row
    // r".
    for (int row = 0; row < kRows; ++row) {
        list.InsertItem(row, u"row");
        list.SetItemText(row, 0, u"row " + std::u16string(1, static_cast<char16_t>(u'a' + row % 26)));
    }
    // Checked without pumping: the table must hold the rows at once, even though the grid's size
    // follows later.
    EXPECT_EQ(grid->GetNumberRows(), kRows);
    EXPECT_EQ(grid->GetCellValue(kRows - 1, 0), "row " + std::string(1, static_cast<char>('a' + (kRows - 1) % 26)));
    // The bottom edge of the last row is the least scrolled height that lets a user reach it. The
    // same figure serves after the deletion, when the height must fall below it.
    const int needed = grid->CellToRect(kRows - 1, 0).GetBottom();
    // The scrolled height, wherever the grid keeps it.
    const auto scrolled = [grid] {
        return std::max(grid->GetVirtualSize().y, grid->GetGridWindow()->GetVirtualSize().y);
    };
    EXPECT_TRUE(PumpUntil([&] { return scrolled() >= needed; })) << scrolled() << " < " << needed;
    list.DeleteAllItems();
    EXPECT_EQ(grid->GetNumberRows(), 0);
    EXPECT_TRUE(PumpUntil([&] { return scrolled() < needed; })) << scrolled();
}

TEST_F(WxViews, ListViewsShowRowsAndColoursCellsAsCustomDrawingLeavesThem) {
    const HWND handle = Make(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 330, 200}, 2);
    CListViewCtrl list(handle);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, u"Value", LVCFMT_RIGHT, 90);
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, u"row " + std::u16string(1, static_cast<char16_t>(u'0' + row)));
        list.SetItemText(row, 1, std::u16string(1, static_cast<char16_t>(u'a' + row)));
    }
    auto* grid = dynamic_cast<wxGrid*>(Wx::MirrorWidget(handle));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNumberRows(), 3);
    EXPECT_EQ(grid->GetNumberCols(), 2);
    EXPECT_EQ(grid->GetColLabelValue(1), "Value");
    EXPECT_EQ(grid->GetColSize(0), 120);
    EXPECT_EQ(grid->GetCellValue(2, 0), "row 2");
    EXPECT_EQ(grid->GetCellValue(2, 1), "c");
    // Rows are selected as a whole, so asking for column 0 is enough to see the selection.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(grid->IsInSelection(1, 0));
    EXPECT_FALSE(grid->IsInSelection(0, 0));
    // The rows below move up: "row 1" takes index 0 and brings its selection along. Inserting at 2
    // then appends, leaving "row 1", "row 2" and "row 3", and clearing the state of index 0
    // removes the selection made above.
    list.DeleteItem(0);
    EXPECT_EQ(grid->GetNumberRows(), 2);
    EXPECT_EQ(grid->GetCellValue(0, 0), "row 1");
    list.InsertItem(2, u"row 3");
    EXPECT_EQ(grid->GetNumberRows(), 3);
    list.SetItemState(0, 0, LVIS_SELECTED);
    // An empty log passes, and so does one made up of the three listed codes only. A click or any
    // other user notification fails the check.
    EXPECT_TRUE(parent.notes.empty() || std::all_of(parent.notes.begin(), parent.notes.end(), [](int code) {
                    return code == LVN_ITEMCHANGED || code == -103 || code == -100;
                })) << "code's changes sent user notifications";

    // The parent colours cell (1, 1) only; the paint the widget runs asks it.
    Wx::PaintListWidget(grid);
    EXPECT_EQ(grid->GetCellBackgroundColour(1, 1), Wx::ToColour(kMarked));
    // The neighbours on the left, above and below must keep their colour, so a colour leaking
    // along the row or the column is caught.
    EXPECT_NE(grid->GetCellBackgroundColour(1, 0), Wx::ToColour(kMarked));
    EXPECT_NE(grid->GetCellBackgroundColour(0, 1), Wx::ToColour(kMarked));
    EXPECT_NE(grid->GetCellBackgroundColour(2, 1), Wx::ToColour(kMarked));
    // And on the screen: the middle of that cell is red, its neighbours not.
    const auto pixel = [&](int row, int column, COLORREF* colour) {
        // Cell rectangles count from the grid's inner window, which lies inside the widget beside
        // its labels. Its position is added to reach the widget's own picture.
        Platform::Gfx::Image screen;
        if (!Wx::ReadScreen(handle, &screen)) return false;
        const wxRect cell = grid->CellToRect(row, column);
        const wxPoint origin = grid->GetGridWindow()->GetPosition();
        // Three pixels in from the left edge and halfway down. In the Value column, whose text is
        // right aligned, that is background.
        const int x = origin.x + cell.x + 3;
        const int y = origin.y + cell.y + cell.height / 2;
        if (x < 0 || y < 0 || x >= static_cast<int>(screen.width) || y >= static_cast<int>(screen.height)) return false;
        // Rows follow one another with four bytes a pixel: in a picture 320 wide, point (5, 2)
        // starts at byte (2 * 320 + 5) * 4 = 2580.
        const uint8_t* p = &screen.pixels[(static_cast<size_t>(y) * screen.width + static_cast<size_t>(x)) * 4];
        *colour = RGB(p[0], p[1], p[2]);
        return true;
    };
    COLORREF shown = 0;
    // The cell's attribute is set at once, but its pixels appear only when the native paint has
    // run, so the screen is polled. Once the red is there, the neighbours can be read without
    // waiting.
    ASSERT_TRUE(PumpUntil([&] { return pixel(1, 1, &shown) && shown == kMarked; })) << std::hex << shown;
    ASSERT_TRUE(pixel(1, 0, &shown));
    EXPECT_NE(shown, kMarked);
    ASSERT_TRUE(pixel(2, 1, &shown));
    EXPECT_NE(shown, kMarked);

    // A user's click selects in the model first, then NM_CLICK; a double
    // click adds NM_DBLCLK; the header, LVN_COLUMNCLICK.
    parent.notes.clear();
    // Sends a grid event that carries just a row and a column, which lets the same helper serve
    // cells and the header.
    const auto click = [&](wxEventType type, int row, int column) {
        wxGridEvent event(grid->GetId(), type, grid, row, column);
        grid->GetEventHandler()->ProcessEvent(event);
    };
    click(wxEVT_GRID_CELL_LEFT_CLICK, 2, 1);
    // The model is selected by the time the event returns, before the widget shows it.
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), LVIS_SELECTED);
    // The widget shows it once its own event is over.
    EXPECT_TRUE(PumpUntil([&] { return grid->IsInSelection(2, 0) && !grid->IsInSelection(1, 0); }));
    ASSERT_FALSE(parent.notes.empty());
    // Only the last code is compared, because the selection changes the click causes are logged
    // before it.
    EXPECT_EQ(parent.notes.back(), NM_CLICK);
    parent.notes.clear();
    click(wxEVT_GRID_CELL_LEFT_DCLICK, 2, 1);
    click(wxEVT_GRID_CELL_RIGHT_CLICK, 0, 0);
    // Row -1 stands for the header line, so only the column counts here.
    click(wxEVT_GRID_LABEL_LEFT_CLICK, -1, 1);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), LVIS_SELECTED);
    // The double click finds row 2 already selected and adds NM_DBLCLK alone. The right click
    // moves the selection from row 2 to row 0, which changes two rows and so gives two
    // LVN_ITEMCHANGED before NM_RCLICK. The header click ends the list.
    const std::vector<int> expected{NM_DBLCLK, LVN_ITEMCHANGED, LVN_ITEMCHANGED, NM_RCLICK, LVN_COLUMNCLICK};
    EXPECT_EQ(parent.notes, expected);
}

TEST_F(WxViews, ToolbarsShowButtonStatesAndSendTheirCommandsOnce) {
    const HWND handle = Make(TOOLBARCLASSNAME, CCS_NORESIZE, RECT{0, 0, 200, 28}, 3);
    CToolBarCtrl bar(handle);
    // Each entry gives image, command, state and style. The separator has command 0 and counts as
    // a tool in the widget, which makes four.
    const TBBUTTON buttons[] = {
        TBBUTTON{0, 100, TBSTATE_ENABLED, BTNS_BUTTON},
        TBBUTTON{0, 0, 0, BTNS_SEP},
        TBBUTTON{1, 101, TBSTATE_ENABLED, BTNS_CHECK},
        TBBUTTON{2, 102, TBSTATE_ENABLED, BTNS_BUTTON},
    };
    ASSERT_TRUE(bar.AddButtons(4, buttons));
    auto* widget = dynamic_cast<wxToolBar*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetToolsCount(), 4u);
    bar.EnableButton(102, FALSE);
    bar.CheckButton(101, TRUE);
    EXPECT_FALSE(widget->GetToolEnabled(102));
    EXPECT_TRUE(widget->GetToolState(101));
    bar.HideButton(100, TRUE);
    // A hidden button is taken out of the native toolbar, not just greyed, so the count drops from
    // four to three and the lookup finds nothing.
    EXPECT_EQ(widget->GetToolsCount(), 3u);
    EXPECT_EQ(widget->FindById(100), nullptr);
    EXPECT_TRUE(parent.commands.empty());

    // The user's click on the check button: the model toggles, the widget
    // shows it, and the command goes out once.
    widget->ToggleTool(101, false);
    wxCommandEvent click(wxEVT_TOOL, 101);
    click.SetEventObject(widget);
    widget->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(bar.IsButtonChecked(101));
    // The widget is brought in line with the model later, hence the pump. The command log read
    // after it must still hold one entry, so that update sends no second command.
    EXPECT_TRUE(PumpUntil([&] { return !widget->GetToolState(101); }));
    EXPECT_EQ(parent.commands, (std::vector<int>{101}));
}

// The bands the model laid out: each visible band's window framed, with
// whether it starts a row.
std::vector<Wx::SShownBand> ModelBands(HWND rebar) {
    // Works out the expected bands from the model's child windows alone, without asking the
    // widget, so it can be compared with what ShownBands reports.
    std::vector<Wx::SShownBand> bands;
    const auto* state = ControlStateOf<SReBarState>(rebar);
    // A window without rebar state gives an empty list, which then differs from any widget that
    // shows bands.
    if (state == nullptr) return bands;
    for (const SReBarBand& band : state->bands) {
        if (!band.visible) continue;
        RECT rect{};
        GetWindowRect(band.child, &rect);
        // GetWindowRect answers in screen coordinates, while bands are measured from the rebar's
        // corner.
        POINT at{rect.left, rect.top};
        ScreenToClient(rebar, &at);
        // Half of the border lies on each side of the child. A 120 x 24 child at (kHalf, kHalf)
        // therefore gives a band that starts at (0, 0).
        constexpr int kHalf = kReBarBandBorder / 2;
        // The first visible band starts a row even if it did not ask for one, as happens when a
        // band before it is hidden or deleted.
        bands.push_back(Wx::SShownBand{
            RECT{at.x - kHalf, at.y - kHalf, at.x + rect.Width() + kHalf, at.y + rect.Height() + kHalf},
            bands.empty() || band.newRow});
    }
    return bands;
}

TEST_F(WxViews, RebarsShowTheModelsBandsRowsAndSizes) {
    const HWND handle = Make(REBARCLASSNAME, CCS_NOPARENTALIGN, RECT{0, 0, 400, 10}, 5);
    CReBarCtrl rebar(handle);
    // The tallest child of a row sets its height: 24 and 30 share the first row, so the second
    // begins at 30 plus the border.
    const int heights[] = {24, 30, 20};
    HWND windows[3];
    for (int i = 0; i < 3; ++i) {
        windows[i] = Make(WC_BUTTON, 0, RECT{0, 0, 80, heights[i]}, 20 + i);
        ASSERT_NE(windows[i], nullptr);
    }
    // The first band asks for a width of 120 and the third for a new row. The second asks for
    // neither and follows the first on the same row.
    REBARBAND first{windows[0], u"First", false, 120};
    REBARBAND second{windows[1], nullptr, false, 0};
    REBARBAND below{windows[2], nullptr, true, 0, true};
    ASSERT_TRUE(rebar.InsertBand(-1, first));
    ASSERT_TRUE(rebar.InsertBand(-1, second));
    ASSERT_TRUE(rebar.InsertBand(-1, below));
    wxWindow* widget = Wx::MirrorWidget(handle);
    ASSERT_NE(widget, nullptr);
    // The pointer leads to the widget's own list, which is why the later steps read it again
    // without another call. It may be used only while the rebar's widget lives.
    const std::vector<Wx::SShownBand>* shown = Wx::ShownBands(widget);
    ASSERT_NE(shown, nullptr);

    // The band windows are the rebar widget's children, where the model put
    // them; the widget frames each band and starts the third on a new row.
    const auto expectBandsShown = [&] {
        // The comparison covers the rectangles, the row starts and the number of bands.
        EXPECT_EQ(*shown, ModelBands(handle));
        for (HWND window : windows) {
            wxWindow* child = Wx::MirrorWidget(window);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetParent(), widget);
            RECT rect{};
            GetWindowRect(window, &rect);
            POINT at{rect.left, rect.top};
            ScreenToClient(handle, &at);
            EXPECT_EQ(child->GetPosition(), wxPoint(at.x, at.y));
            EXPECT_EQ(child->GetSize(), wxSize(rect.Width(), rect.Height()));
            // All three children are looked at, so the one whose band is hidden must be hidden in
            // the model and in the widget alike.
            EXPECT_EQ(child->IsShown(), (GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE) != 0);
        }
    };
    ASSERT_EQ(shown->size(), 3u);
    expectBandsShown();
    const int rowHeight = 30 + kReBarBandBorder;
    // The band keeps its own child's height of 24, although the row it stands in is 30 plus the
    // border.
    EXPECT_EQ((*shown)[0].rect, (RECT{0, 0, 120 + kReBarBandBorder, 24 + kReBarBandBorder}));
    EXPECT_EQ((*shown)[1].rect.right, 400);  // the row's last band takes the rest
    EXPECT_EQ((*shown)[2].rect, (RECT{0, rowHeight, 400, rowHeight + 20 + kReBarBandBorder}));
    EXPECT_EQ(std::vector<bool>({(*shown)[0].rowStart, (*shown)[1].rowStart, (*shown)[2].rowStart}),
              std::vector<bool>({true, false, true}));
    EXPECT_EQ(widget->GetSize(), wxSize(400, rowHeight + 20 + kReBarBandBorder));

    // On screen: the line above the second row, in the theme's shadow colour.
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    // The theme colour is packed red first, in the same way as the pixel read below, so the two
    // can be compared as numbers.
    const COLORREF line = COLORREF(dark.Red()) | (COLORREF(dark.Green()) << 8) | (COLORREF(dark.Blue()) << 16);
    COLORREF colour = 0;
    const auto pixel = [&](int x, int y) {
        Platform::Gfx::Image screen;
        // False while the widget is not shown or the point lies outside the picture; PumpUntil
        // then simply tries again.
        if (!Wx::ReadShownArea(handle, &screen) || x >= int(screen.width) || y >= int(screen.height)) return false;
        const uint8_t* p = &screen.pixels[(size_t(y) * screen.width + size_t(x)) * 4];
        colour = COLORREF(p[0]) | (COLORREF(p[1]) << 8) | (COLORREF(p[2]) << 16);
        return true;
    };
    widget->Refresh();
    widget->Update();
    EXPECT_TRUE(PumpUntil([&] { return pixel(300, rowHeight) && colour == line; })) << std::hex << colour;

    // Hiding the second band: the first takes the row, the widget drops it.
    ASSERT_TRUE(rebar.ShowBand(1, FALSE));
    // Read without pumping: the model lays the bands out and passes them to the widget before
    // ShowBand returns.
    ASSERT_EQ(shown->size(), 2u);
    EXPECT_EQ((*shown)[0].rect.right, 400);
    expectBandsShown();

    // A narrower rebar lays its bands out again, and the widget follows.
    SetWindowPos(handle, nullptr, 0, 0, 300, rowHeight + 20 + kReBarBandBorder, SWP_NOMOVE | SWP_NOZORDER);
    // Only the width was changed. The hidden band is not in the list, so index 1 is now the band
    // that was inserted third.
    EXPECT_EQ((*shown)[0].rect.right, 300);
    EXPECT_EQ((*shown)[1].rect.right, 300);
    expectBandsShown();

    // Deleting the first band leaves the third alone at the top.
    ASSERT_TRUE(rebar.DeleteBand(0));
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ((*shown)[0].rect.top, 0);
    EXPECT_EQ(*shown, ModelBands(handle));
}

TEST_F(WxViews, StatusBarsShowTheirPanesAndTexts) {
    const HWND handle = Make(STATUSCLASSNAME, 0, RECT{0, 0, 100, 22}, 4);
    CStatusBarCtrl status(handle);
    // The model takes the right edge of each pane, while wx takes widths. Edges 100 and 250 become
    // widths 100 and 250 - 100 = 150, and -1 means the rest of the bar on both sides.
    const int edges[] = {100, 250, -1};
    ASSERT_TRUE(status.SetParts(3, edges));
    status.SetText(0, u"Ready");
    status.SetText(2, u"x 12");
    auto* widget = dynamic_cast<wxStatusBar*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    // The model placed it at the parent's bottom edge, across its width.
    RECT rect{};
    GetWindowRect(handle, &rect);
    // The 100 x 22 rectangle given to Make does not count: the bar takes its width and height from
    // the model's own placing.
    EXPECT_EQ(widget->GetSize(), wxSize(rect.right - rect.left, kStatusBarHeight));
    ASSERT_EQ(widget->GetFieldsCount(), 3);
    EXPECT_EQ(widget->GetStatusWidth(0), 100);
    EXPECT_EQ(widget->GetStatusWidth(1), 150);
    EXPECT_EQ(widget->GetStatusWidth(2), -1);
    EXPECT_EQ(widget->GetStatusText(0), "Ready");
    EXPECT_EQ(widget->GetStatusText(2), "x 12");
    status.SetSimple(TRUE);
    // Simple mode replaces the three panes with a single field.
    EXPECT_EQ(widget->GetFieldsCount(), 1);
}

TEST_F(WxViews, PropertyListsTakeUsersValuesThatFitAndTheOwnerAccepts) {
    const HWND host = Make(WC_LISTBOX, LBS_NOTIFY, RECT{10, 10, 260, 300}, 5);
    ASSERT_NE(dynamic_cast<wxListBox*>(Wx::MirrorWidget(host)), nullptr);
    CPropertyListCtrl list;
    // Subclassing keeps the window handle while the widget behind it is exchanged, so the widget
    // has to be looked up again after this and not kept from before.
    ASSERT_TRUE(list.SubclassWindow(host));
    const HPROPERTY general = list.AddCategory(u"General");
    const HPROPERTY name = list.AddItem(general, u"Name", PROPKIND_TEXT, u"Town");
    const HPROPERTY size = list.AddItem(general, u"Size", PROPKIND_INTEGER, u"12");
    const HPROPERTY kind = list.AddItem(general, u"Kind", PROPKIND_LIST, u"Large", {u"Small", u"Large"});
    const HPROPERTY walled = list.AddItem(general, u"Walled", PROPKIND_BOOL, u"True");
    const HPROPERTY id = list.AddItem(general, u"Id", PROPKIND_READONLY, u"7");
    // The list box's widget gave way to a property grid.
    auto* grid = dynamic_cast<wxPropertyGrid*>(Wx::MirrorWidget(host));
    ASSERT_NE(grid, nullptr);
    // Finds the native property whose client data is the model's handle, categories included, or
    // null. It is searched anew on each use, so no property pointer is kept across changes.
    const auto property = [&](HPROPERTY item) {
        for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
            if ((*it)->GetClientData() == item) return *it;
        }
        return static_cast<wxPGProperty*>(nullptr);
    };
    for (HPROPERTY item : {general, name, size, kind, walled, id}) ASSERT_NE(property(item), nullptr);
    EXPECT_TRUE(property(general)->IsCategory());
    EXPECT_EQ(property(name)->GetParent(), property(general));
    EXPECT_EQ(property(name)->GetLabel(), "Name");
    EXPECT_EQ(property(name)->GetValueAsString(), "Town");
    EXPECT_EQ(property(size)->GetValueAsString(), "12");
    EXPECT_EQ(property(kind)->GetValueAsString(), "Large");
    EXPECT_TRUE(property(walled)->GetValue().GetBool());
    EXPECT_TRUE(property(id)->HasFlag(wxPG_PROP_READONLY));
    list.EnableItem(size, FALSE);
    EXPECT_FALSE(property(size)->IsEnabled());
    list.EnableItem(size, TRUE);
    list.SetItemValue(name, u"City");
    EXPECT_EQ(property(name)->GetValueAsString(), "City");
    // Adding, enabling and setting values by code must not reach the owner as notifications.
    EXPECT_TRUE(parent.notes.empty());

    // (item, value the user gives, the owner refuses, notes, value after)
    struct SCase {
        HPROPERTY item;
        wxVariant given;
        bool refused;
        std::vector<int> notes;
        std::u16string after;
    };
    // "abc" does not fit an integer and is dropped before the owner is asked, so nothing is
    // logged. "30" fits, but the owner refuses it after PIN_ITEMCHANGING and 12 stays. For the
    // list the value is an index: 0 picks "Small" from {"Small", "Large"}.
    const std::vector<SCase> cases{
        {name, wxVariant("Village"), false, {PIN_ITEMCHANGING, PIN_ITEMCHANGED}, u"Village"},
        {size, wxVariant("abc"), false, {}, u"12"},
        {size, wxVariant("30"), true, {PIN_ITEMCHANGING}, u"12"},
        {kind, wxVariant(0L), false, {PIN_ITEMCHANGING, PIN_ITEMCHANGED}, u"Small"},
        {walled, wxVariant(false), false, {PIN_ITEMCHANGING, PIN_ITEMCHANGED}, u"False"},
    };
    for (const SCase& test : cases) {
        parent.notes.clear();
        parent.refuseProperty = test.refused;
        // Changes the value as a user's edit does, with wx's own events, unlike SetItemValue,
        // which comes from the model's side.
        grid->ChangePropertyValue(property(test.item), test.given);
        EXPECT_EQ(parent.notes, test.notes) << Wx::ToWx(test.after);
        EXPECT_EQ(list.GetItemValue(test.item, 64), test.after);
        // The widget shows the model's value once its own event is over.
        EXPECT_TRUE(PumpUntil([&] {
            // Looked up again in each round; a property that is not there counts as not ready yet.
            wxPGProperty* shown = property(test.item);
            if (shown == nullptr) return false;
            // The yes/no property is compared by its value, the others by their text, so the check
            // does not depend on how wx words a boolean.
            return test.item == walled ? shown->GetValue().GetBool() == (test.after == u"True")
                                       : Wx::FromWx(shown->GetValueAsString()) == test.after;
        })) << Wx::ToWx(test.after);
    }
    parent.refuseProperty = false;
    EXPECT_FALSE(property(walled)->GetValue().GetBool());
}

TEST_F(WxViews, PropertyGridCellsEditWithTheirKindAndReportChangesOnce) {
    const HWND handle = Make(WC_LISTVIEW, LVS_REPORT, RECT{10, 10, 330, 200}, 6);
    // The control is a list view made into a cell editor by subclassing. Its widget is a wxGrid,
    // and the model decides which of its cells may be edited.
    CPropertyGridCtrl cells;
    ASSERT_TRUE(cells.SubclassWindow(handle));
    cells.InsertColumn(0, u"Name", 100);
    cells.InsertColumn(1, u"Value", 100);
    cells.InsertItem(0);
    cells.InsertItem(1);
    cells.SetCell(0, 0, PGK_READONLY, u"Width");
    cells.SetCell(0, 1, PGK_INTEGER, u"5");
    cells.SetCell(1, 0, PGK_READONLY, u"Style");
    cells.SetCell(1, 1, PGK_LIST, u"b", {u"a", u"b"});
    auto* grid = dynamic_cast<wxGrid*>(Wx::MirrorWidget(handle));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->IsEditable());
    EXPECT_EQ(grid->GetCellValue(0, 0), "Width");
    EXPECT_EQ(grid->GetCellValue(1, 1), "b");
    EXPECT_TRUE(grid->IsReadOnly(0, 0));
    EXPECT_FALSE(grid->IsReadOnly(0, 1));
    // Switching a cell off must show as read-only in the grid and switching it on must undo that;
    // neither is the user's doing, so the log stays empty.
    cells.EnableCell(0, 1, FALSE);
    EXPECT_TRUE(grid->IsReadOnly(0, 1));
    cells.EnableCell(0, 1, TRUE);
    EXPECT_TRUE(parent.notes.empty());

    struct SCase {
        int row;
        int column;
        const char* given;
        bool taken;
        std::u16string after;
    };
    // "x" is no integer and "c" is not among the choices {"a", "b"}, so both are turned down and
    // the old value stays. "17" and "a" fit and are taken. The last row aims at a read-only cell,
    // which must keep "Width".
    for (const SCase& test : std::vector<SCase>{{0, 1, "x", false, u"5"},
                                               {0, 1, "17", true, u"17"},
                                               {1, 1, "c", false, u"b"},
                                               {1, 1, "a", true, u"a"},
                                               {0, 0, "Height", false, u"Width"}}) {
        parent.notes.clear();
        // Sending the event directly gets even the read-only cell to the handler, where the grid
        // itself would open no editor.
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGING, grid, test.row, test.column);
        event.SetString(test.given);
        grid->GetEventHandler()->ProcessEvent(event);
        // A refusal shows as a veto of the event. The model already has its final value here, and
        // one PGN_ITEMCHANGED is logged only when the value was taken.
        EXPECT_EQ(event.IsAllowed(), test.taken) << test.given;
        EXPECT_EQ(cells.GetCellValue(test.row, test.column), test.after) << test.given;
        EXPECT_EQ(parent.notes, test.taken ? std::vector<int>{PGN_ITEMCHANGED} : std::vector<int>{}) << test.given;
        // In both cases the grid must end up with the model's value, so a refused text may not
        // stay in the cell.
        EXPECT_TRUE(PumpUntil([&] { return grid->GetCellValue(test.row, test.column) == Wx::ToWx(test.after); }))
            << test.given;
    }
}

// Outside scripted tests a popup menu is a real one: the keyboard chooses
// its second item, and its command comes back.
TEST_F(WxViews, PopupMenusAreRealMenusThatAnswerTheChosenCommand) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 501, u"First");
    AppendMenu(menu, MF_SEPARATOR, 0);
    AppendMenu(menu, MF_STRING, 502, u"Second");
    ASSERT_TRUE(PumpUntil([&] {
        // The sizes are not used; the call serves as a sign that the parent is on the screen,
        // since a menu cannot open over a window not yet shown.
        uint32_t width = 0, height = 0;
        return Wx::ScreenSize(parent, &width, &height);
    }));
    RECT rect{};
    GetWindowRect(parent, &rect);
    // Once the menu is open (and has the keyboard), wx's deferred call runs
    // inside its loop and types.
    Wx::MirrorWidget(parent)->CallAfter([] {
        wxUIActionSimulator input;
        // The first Down marks "First" and the second steps over the separator to "Second", which
        // Return then chooses.
        input.Char(WXK_DOWN);
        input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
    });
    // The call does not return until the menu closes, so the typing had to be queued before it.
    // TPM_RETURNCMD makes the chosen command the return value, here 502.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, rect.left + 40, rect.top + 40, 0, parent), 502);
    DestroyMenu(menu);
}

// A scripted test answers popup menus and the choosers; GTK's own never
// open.
class CChooserScript final : public IHeadlessResponder {
public:
    // Records which questions came and in what order. Message boxes are answered but not recorded,
    // and a dialog run through this responder fails the test.
    std::vector<std::string> asked;
    void RunModal(HWND, int resourceId) override { ADD_FAILURE() << "dialog " << resourceId; }
    void ModalLeftOpen(HWND, int resourceId) override { ADD_FAILURE() << "dialog " << resourceId << " left open"; }
    int AnswerMessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override { return IDCANCEL; }
    int AnswerPopupMenu(HMENU, UINT, POINT, HWND) override {
        asked.push_back("menu");
        // The command of the one real item in the menu below, returned as if it had been chosen.
        return 502;
    }
    std::optional<std::u16string> AnswerFileDialog(const FileDialogRequest&) override {
        asked.push_back("file");
        return u"/maps/town.bin";
    }
    std::optional<std::u16string> AnswerFolderDialog(const FolderDialogRequest&) override {
        asked.push_back("folder");
        return u"/maps";
    }
    std::optional<COLORREF> AnswerColourDialog(const ColourDialogRequest&) override {
        asked.push_back("colour");
        return 0x123456;
    }
};

TEST_F(WxViews, ScriptedTestsAnswerPopupMenusAndChoosersByScript) {
    // Set before the first menu and taken back at the end, because the environment belongs to the
    // whole process and the other tests here need real menus.
    setenv("TW_TEST_UI", "1", 1);
    CChooserScript script;
    // The script lives on this test's stack, so the responder that was there before has to be put
    // back before the function ends.
    IHeadlessResponder* previous = SetHeadlessResponder(&script);
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 502, u"Second");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, parent), 502);
    DestroyMenu(menu);
    CFileDialog file(true, u"bin");
    EXPECT_EQ(file.DoModal(parent), IDOK);
    CFolderDialog folder(parent);
    EXPECT_EQ(folder.DoModal(parent), IDOK);
    EXPECT_EQ(folder.GetFolderPath(), u"/maps");
    CColorDialog colour(0, 0, parent);
    EXPECT_EQ(colour.DoModal(parent), IDOK);
    EXPECT_EQ(colour.GetColor(), 0x123456u);
    // One entry for each question, in the order asked: none was skipped and none was asked twice.
    EXPECT_EQ(script.asked, (std::vector<std::string>{"menu", "file", "folder", "colour"}));
    SetHeadlessResponder(previous);
    unsetenv("TW_TEST_UI");
}

// A balloon tip is a small pop-up with its title and text, above and left
// of its anchor, following the anchor when it moves.
TEST_F(WxViews, BalloonTipsArePopUpsAtTheirAnchorWithTitleAndText) {
    CBalloonTip tip;
    ASSERT_TRUE(tip.Create(parent, u"Hint", u"Hold Shift to turn the building.", POINT{400, 300}));
    // The tip object gives no handle here, so the window is found through its owner. With none
    // found, at(0) throws and the test fails instead of reading past the end.
    const HWND handle = FindBalloonTips(parent).at(0);
    wxWindow* widget = Wx::MirrorWidget(handle);
    ASSERT_NE(widget, nullptr);
    wxString title, text;
    ASSERT_TRUE(Wx::BalloonTexts(widget, &title, &text));
    EXPECT_EQ(title, "Hint");
    // Where the lines break depends on the font, so line breaks are turned back into spaces before
    // the text is compared.
    wxString flat = text;  // wrapped to the balloon's width
    flat.Replace("\n", " ");
    EXPECT_EQ(flat, "Hold Shift to turn the building.");
    EXPECT_TRUE(widget->IsShown());
    // Compares the widget with the model's rectangle. It is used before and after the anchor
    // moves, both times without pumping, so the widget must follow at once.
    const auto placed = [&] {
        RECT rect{};
        GetWindowRect(handle, &rect);
        return widget->GetPosition() == wxPoint(rect.left, rect.top) &&
               widget->GetClientSize() == wxSize(rect.right - rect.left, rect.bottom - rect.top);
    };
    EXPECT_TRUE(placed());
    tip.MoveAnchor(POINT{500, 350});
    EXPECT_TRUE(placed());
    tip.Destroy();
    // The handle is kept only as a key here: after Destroy no widget may be left behind it.
    EXPECT_EQ(Wx::MirrorWidget(handle), nullptr);
}

// The windows a frame owns (a balloon tip, a modeless dialog) stay above
// it when it is made the active window again after another one, as the
// system keeps them: no window manager runs under the tests to do it.
TEST_F(WxViews, OwnedWindowsStayAboveTheirFrameWhenItIsActiveAgain) {
    CBalloonTip tip;
    ASSERT_TRUE(tip.Create(parent, u"Hint", u"Hold Shift to turn the building.", POINT{400, 300}));
    const HWND balloon = FindBalloonTips(parent).at(0);
    // The second frame lies partly over the first, (80, 80)-(560, 460) against (60, 60)-(520,
    // 420), so that their order matters.
    CViewParent other;
    ASSERT_NE(other.Create(nullptr, RECT{80, 80, 560, 460}, u"Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
    // Both windows have to be on the screen before their stacking is asked about.
    ASSERT_TRUE(PumpUntil([&] {
        return Wx::MirrorWidget(other)->IsShownOnScreen() && Wx::MirrorWidget(balloon)->IsShownOnScreen();
    }));
    SetActiveWindow(other);
    // The other frame must first really be on top; otherwise the later check that the parent is
    // above it could pass without anything having moved.
    ASSERT_TRUE(PumpUntil([&] { return Wx::IsStackedAbove(other, parent); }));
    SetActiveWindow(parent);
    EXPECT_TRUE(PumpUntil([&] { return Wx::IsStackedAbove(parent, other); }));
    // Bringing the parent up must not leave its balloon underneath.
    EXPECT_TRUE(Wx::IsStackedAbove(balloon, parent));
    // Destroyed by hand because `other` is a local of this test, which TearDown does not know.
    other.DestroyWindow();
    tip.Destroy();
}

// The buttons show their images cut from the toolbar's bitmap resource,
// with magenta transparent.
TEST_F(WxViews, ToolbarButtonsShowTheirImagesFromTheBitmapResource) {
    const HWND handle = Make(TOOLBARCLASSNAME, CCS_NORESIZE, RECT{0, 0, 200, 30}, 7);
    CToolBarCtrl bar(handle);
    // Cells are 24 x 24, so image n of the strip starts at x = n * 24.
    const HIMAGELIST images = ImageList_Create(24, 24, ILC_COLOR24 | ILC_MASK, 17, 0);
    const HBITMAP strip = LoadBitmap(190);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(ImageList_AddMasked(images, strip, RGB(255, 0, 255)), 0);
    bar.SetImageList(images);
    // The images are 2 and 5, not 0 and 1, so a button that took its own position as the image
    // index would show the wrong picture.
    const TBBUTTON buttons[] = {TBBUTTON{2, 129, TBSTATE_ENABLED, BTNS_BUTTON}, TBBUTTON{5, 130, TBSTATE_ENABLED, BTNS_BUTTON}};
    ASSERT_TRUE(bar.AddButtons(2, buttons));
    auto* widget = dynamic_cast<wxToolBar*>(Wx::MirrorWidget(handle));
    ASSERT_NE(widget, nullptr);
    wxImage whole;
    std::string error;
    // The whole strip is read from its resource as the reference, apart from the path through
    // LoadBitmap and the image list.
    ASSERT_TRUE(Wx::LoadResourceImage(*Resources::FindImage(190, Resources::ImageBitmap), &whole, &error)) << error;
    for (const auto& [command, image] : std::vector<std::pair<int, int>>{{129, 2}, {130, 5}}) {
        const wxToolBarToolBase* tool = widget->FindById(command);
        ASSERT_NE(tool, nullptr);
        const wxImage shown = tool->GetNormalBitmap().ConvertToImage();
        ASSERT_EQ(shown.GetSize(), wxSize(24, 24)) << command;
        // The middle is the strip's; the corner (magenta) is transparent.
        EXPECT_EQ(shown.GetRed(12, 12), whole.GetRed(image * 24 + 12, 12)) << command;
        // The middle of image 2 is at x = 2 * 24 + 12 = 60 in the strip, that of image 5 at x =
        // 132.
        EXPECT_EQ(shown.GetGreen(12, 12), whole.GetGreen(image * 24 + 12, 12)) << command;
        EXPECT_EQ(shown.GetBlue(12, 12), whole.GetBlue(image * 24 + 12, 12)) << command;
        EXPECT_TRUE(shown.IsTransparent(0, 0)) << command;
        EXPECT_FALSE(shown.IsTransparent(12, 12)) << command;
    }
    // The toolbar lets go of the list before the list and its bitmap are freed.
    bar.SetImageList(nullptr);
    ImageList_Destroy(images);
    DeleteObject(strip);
}

}  // namespace
