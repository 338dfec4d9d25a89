/*
 * Checks how a list view, a list box and a static control let their parent, or themselves through
 * the parent, decide how they are drawn. A control sends its query or draw request to
 * CReflectingParent, which logs it, offers it to the test's answer function, then may reflect it
 * to the child, and otherwise leaves it to default handling. CColourList and CColouredStatic are
 * children that act on the reflected form. The tests repaint through Drive and compare the
 * messages, the control state and the recorded DC calls with exact values. Reflection has to be on
 * before a child sends the message it wants back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Gdi/DC.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

constexpr int kListId = 1130;
constexpr int kColoursId = 1188;
constexpr int kLegendId = 1190;

// A parent that hands its children's messages back to them (as a property
// page of the map-info wizard does), logging what it gets.
class CReflectingParent : public CWindowImpl<CReflectingParent>, public CMessageLog {
public:
    // Gets the first say on a message. Returning true ends handling with the result it filled in;
    // returning false lets reflection and default handling go on, so a test can also use it just
    // to watch.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;
    bool reflect = false;

    BEGIN_MSG_MAP(CReflectingParent)
        MESSAGE_RANGE_HANDLER(0, 0xFFFF, OnAnyMessage)
    END_MSG_MAP()

    LRESULT OnAnyMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) {
        // Logged before anything can answer, so Count also sees messages that answer or a child
        // deals with.
        Add(message, wParam, lParam);
        LRESULT result = 0;
        if (answer && answer(message, wParam, lParam, result)) return result;
        if (reflect) {
            // ReflectNotifications clears this for a message that is not a child's notification,
            // which then falls through to the default handling below.
            BOOL reflected = TRUE;
            result = ReflectNotifications(m_hWnd, message, wParam, lParam, reflected);
            if (reflected) return result;
        }
        // Tells the message map that nobody answered, so the window's default procedure runs and
        // its result is used instead of the 0 returned here.
        handled = FALSE;
        return 0;
    }
};

// An owner-drawn list box of colours that draws its own entries from the
// reflected messages: the selection colour or the window colour, a black
// frame inset by 2 and 1 pixels, then the colour inset one pixel more.
class CColourList : public CWindowImpl<CColourList> {
public:
    // Builds the window on the system list box, which keeps the items and the selection while the
    // message map takes over measuring and drawing.
    static const char* GetWndClassName() { return WC_LISTBOX; }
    int measured = 0;

    BEGIN_MSG_MAP(CColourList)
        MESSAGE_HANDLER(OCM_MEASUREITEM, OnMeasureItem)
        MESSAGE_HANDLER(OCM_DRAWITEM, OnDrawItem)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
        // Counted so that a test can tell a single measuring at creation from one repeated at a
        // later paint.
        ++measured;
        // All rows of a fixed-height owner-drawn list share this height, so row n covers 14n to
        // 14(n + 1).
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 14;
        return TRUE;
    }
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&) {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        CDCHandle dc(draw->hDC);
        // A selected entry loses its highlight while the list is disabled, although ODS_SELECTED
        // stays set in the item state.
        const bool highlighted = (draw->itemState & ODS_SELECTED) != 0 && (draw->itemState & ODS_DISABLED) == 0;
        dc.FillRect(&draw->rcItem, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        // For the third row, (0, 28, 100, 42), the frame becomes (2, 29, 98, 41) and the inner
        // rectangle (3, 30, 97, 40). FrameRect draws a border one pixel wide, so the fill below
        // meets the frame without covering it.
        RECT frame = draw->rcItem;
        frame.left += 2;
        frame.right -= 2;
        frame.top += 1;
        frame.bottom -= 1;
        dc.FrameRect(&frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        // The entry's item data is its colour, so a brush is made for this one fill and goes with
        // the local object. The system and stock brushes used above are shared and must not be
        // deleted.
        CBrush colour;
        colour.CreateSolidBrush(static_cast<COLORREF>(draw->itemData));
        dc.FillRect(&inner, colour);
        return TRUE;
    }
};

// A static that paints in its own colours: it answers the reflected colour
// query with its text colour and a brush of its background colour, which
// it replaces (and deletes) when the colour changes.
class CColouredStatic : public CWindowImpl<CColouredStatic> {
public:
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // Kept as a member because the control still paints with the handle after OnColour has
    // returned it. While it is null, the static keeps its default colours.
    CBrush back;

    BEGIN_MSG_MAP(CColouredStatic)
        MESSAGE_HANDLER(OCM_CTLCOLORSTATIC, OnColour)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()

    void SetBackColour(COLORREF colour) {
        // The order matters little to the brush, but without Invalidate the control would not ask
        // for its colours again until something else caused a paint. Setting text alone causes no
        // repaint.
        back.CreateSolidBrush(colour);
        Invalidate();
    }
    LRESULT OnColour(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
        // With no brush chosen, the query passes on to the default reflection handler in the map.
        if (back.IsNull()) {
            handled = FALSE;
            return 0;
        }
        CDCHandle dc(reinterpret_cast<HDC>(wParam));
        dc.SetTextColor(text);
        // The text would otherwise fill its own background with the DC's background colour, on top
        // of the brush.
        dc.SetBkMode(TRANSPARENT);
        // The answer to a colour query is a brush handle. Ownership stays with back, so the caller
        // must not delete it.
        return reinterpret_cast<LRESULT>(back.m_hObject);
    }
};

// Gives each test a visible parent window with reflection off and no answer set. The message log
// is not cleared after creation, so counts include whatever the parent received since then.
class OwnerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_Parent.Create(nullptr, RECT{0, 0, 600, 400}, u"Page", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        Drive::PumpPending();
    }

    // Declared before the parent, so it is constructed first and is still there when the parent
    // window is destroyed.
    Drive::Session m_Session;
    CReflectingParent m_Parent;
    // The NM_CUSTOMDRAW stages the parent got, in order, as "stage:row:column".
    std::vector<std::string> m_Stages;
};

// Follows the custom-draw exchange: the parent's answer at one stage decides whether the list view
// goes on to ask about items and then about cells. A second pass without these answers shows that
// nothing carries over.
TEST_F(OwnerDrawTest, AListViewAsksForItemsAndCellsAndKeepsTheColoursPerCell) {
    CListViewCtrl list;
    list.Create(m_Parent, RECT{0, 0, 300, 200}, {}, WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, kListId);
    list.InsertColumn(0, u"ID", LVCFMT_LEFT, 28);
    list.InsertColumn(1, u"Name", LVCFMT_LEFT, 100);
    list.InsertColumn(2, u"Colour", LVCFMT_LEFT, 40);
    for (int row = 0; row < 3; ++row) {
        list.InsertItem(row, std::u16string(1, static_cast<char16_t>(u'1' + row)));
        list.SetItemText(row, 1, u"Territory");
        // The data differs from the row number, so the check of lItemlParam in the handler cannot
        // pass by comparing with the index.
        list.SetItemData(row, 100 + row);
    }
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);

    // The territory list's drawing: the selected row in highlight colours,
    // the colour column in the row's colour, the rest left alone.
    m_Parent.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != NM_CUSTOMDRAW) return false;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        // Recorded before the stage is handled, so stages the switch leaves alone would show up in
        // the list too.
        m_Stages.push_back(std::to_string(draw->nmcd.dwDrawStage) + ":" + std::to_string(draw->nmcd.dwItemSpec) + ":" +
                           std::to_string(draw->iSubItem));
        switch (draw->nmcd.dwDrawStage) {
            case CDDS_PREPAINT:
                // Asks for a notification per row; without it the pass would end with this one
                // message.
                result = CDRF_NOTIFYITEMDRAW;
                return true;
            case CDDS_ITEMPREPAINT:
                EXPECT_EQ(draw->nmcd.lItemlParam, static_cast<LPARAM>(100 + draw->nmcd.dwItemSpec));
                // Asks again, now for a notification per cell of this row. The request has to be
                // repeated for each row.
                result = CDRF_NOTIFYSUBITEMDRAW;
                return true;
            case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
                if ((draw->nmcd.uItemState & CDIS_SELECTED) != 0) {
                    draw->clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
                    draw->clrText = GetSysColor(COLOR_HIGHLIGHTTEXT);
                    // With the state bit left set, the control would paint its own selection
                    // colours over the ones chosen here.
                    draw->nmcd.uItemState &= ~CDIS_SELECTED;
                }
                // Comes after the selection branch so that the colour column wins over the
                // highlight background. In selected row 1 the cell gets RGB(0, 0x40, 255), while
                // its text keeps the highlight text colour.
                if (draw->iSubItem == 2) draw->clrTextBk = RGB(0, 0x40 * static_cast<int>(draw->nmcd.dwItemSpec), 255);
                result = CDRF_DODEFAULT;
                return true;
            default:
                return false;
        }
    };
    Drive::Repaint(list);

    // The stage numbers are CDDS_PREPAINT = 1, CDDS_ITEMPREPAINT = 0x10001 = 65537, and the same
    // with CDDS_SUBITEM = 0x30001 = 196609. One message for the pass and four for each of three
    // rows make 13.
    const std::vector<std::string> expected = {
        "1:0:0",       "65537:0:0", "196609:0:0", "196609:0:1", "196609:0:2", "65537:1:0", "196609:1:0",
        "196609:1:1", "196609:1:2", "65537:2:0",  "196609:2:0", "196609:2:1", "196609:2:2"};
    EXPECT_EQ(m_Stages, expected);

    const auto* state = ControlStateOf<SListViewState>(list);
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->drawn.size(), 9u);
    EXPECT_EQ(FindDrawnCell(*state, 0, 0)->back, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(FindDrawnCell(*state, 0, 2)->back, RGB(0, 0, 255));
    EXPECT_EQ(FindDrawnCell(*state, 1, 0)->back, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(FindDrawnCell(*state, 1, 1)->text, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(FindDrawnCell(*state, 1, 2)->back, RGB(0, 0x40, 255));
    EXPECT_EQ(FindDrawnCell(*state, 2, 2)->back, RGB(0, 0x80, 255));
    // The control must keep the state as the handler left it, not the state it sent.
    EXPECT_EQ(FindDrawnCell(*state, 1, 1)->itemState & CDIS_SELECTED, 0u);

    // Each cell is drawn with the colours it was given.
    std::vector<SDcCall> cells;
    for (const SDcCall& call : Drive::DcCalls(list)) {
        if (call.op == "ExtTextOut") cells.push_back(call);
    }
    ASSERT_EQ(cells.size(), 9u);
    // Cells are drawn row by row, so cell 5 is row 1, column 2 (1 * 3 + 2) and cell 4 is the name
    // beside it. The left edge of 128 is the sum of the first two column widths, 28 + 100, and 168
    // adds the 40 of the third.
    EXPECT_EQ(cells[5].state.backColour, RGB(0, 0x40, 255));
    EXPECT_EQ(cells[5].rect, (RECT{128, kListHeaderHeight + kListRowHeight, 168, kListHeaderHeight + 2 * kListRowHeight}));
    EXPECT_EQ(cells[4].text, u"Territory");
    EXPECT_EQ(cells[4].state.textColour, GetSysColor(COLOR_HIGHLIGHTTEXT));

    // Without item notifications the parent hears only of the pass.
    m_Stages.clear();
    // Returns false throughout, so the default result stands and the list view draws on without
    // asking about rows.
    m_Parent.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
            m_Stages.push_back(std::to_string(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)->nmcd.dwDrawStage));
        }
        return false;
    };
    Drive::Repaint(list);
    EXPECT_EQ(m_Stages, (std::vector<std::string>{"1"}));
    // The colours given in the earlier pass are not remembered; this cell was RGB(0, 0x80, 255)
    // before.
    EXPECT_EQ(FindDrawnCell(*ControlStateOf<SListViewState>(list), 2, 2)->back, GetSysColor(COLOR_WINDOW));
    // A change to the list is shown at the next paint.
    m_Stages.clear();
    // No Repaint here: changing the text must itself invalidate the list, and pumping then
    // delivers the paint.
    list.SetItemText(0, 1, u"North Hill");
    Drive::PumpPending();
    EXPECT_EQ(m_Stages, (std::vector<std::string>{"1"}));
}

TEST_F(OwnerDrawTest, AnOwnerDrawnListBoxMeasuresOnceAndDrawsEachVisibleItem) {
    // Set before Create because the list box asks for its item height while it is being created.
    m_Parent.reflect = true;
    CColourList colours;
    ASSERT_NE(colours.Create(m_Parent, RECT{10, 10, 110, 60}, {}, WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_NOTIFY, 0,
                             kColoursId),
              nullptr);
    EXPECT_EQ(colours.measured, 1);
    EXPECT_EQ(m_Parent.Count(WM_MEASUREITEM), 1);
    CListBox list(colours);
    const COLORREF shown[] = {RGB(255, 0, 0), RGB(255, 255, 255), RGB(192, 192, 255), RGB(192, 255, 192),
                              RGB(0, 255, 0)};
    // The style has no LBS_HASSTRINGS, so the list box stores the value passed as the string
    // pointer as item data, here the colour itself.
    for (COLORREF colour : shown) list.SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(colour));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetItemData(4), RGB(0, 255, 0)) << "entries without strings keep data";
    list.SetCurSel(2);

    std::vector<DRAWITEMSTRUCT> drawn;
    // Copies the structure, since the pointer is good only during the message, and returns false
    // so that reflection still reaches the control and it draws.
    m_Parent.answer = [&](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_DRAWITEM) drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return false;
    };
    Drive::ClearDcCalls();
    Drive::Repaint(colours);
    // 50 pixels show the items at 0, 14, 28 and 42.
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(drawn[i].CtlID, static_cast<UINT>(kColoursId));
        EXPECT_EQ(drawn[i].itemID, i);
        EXPECT_EQ(drawn[i].itemData, shown[i]);
        EXPECT_EQ(drawn[i].itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(drawn[i].hwndItem, colours.m_hWnd);
        // Rows are not cut to the client area: the last one is (0, 42, 100, 56), although only 50
        // pixels are visible.
        EXPECT_EQ(drawn[i].rcItem, (RECT{0, static_cast<int32_t>(i) * 14, 100, static_cast<int32_t>(i + 1) * 14}));
        EXPECT_EQ(drawn[i].itemState & ODS_SELECTED, i == 2 ? ODS_SELECTED : 0u);
    }
    EXPECT_EQ(m_Parent.Count(WM_MEASUREITEM), 1) << "measured once only";

    // The control drew each entry: background, frame, colour.
    std::vector<SDcCall> calls = Drive::DcCalls(colours);
    // One call comes ahead of the entries, then three for each, so entry 2 starts at index 1 + 2 *
    // 3 = 7.
    ASSERT_EQ(calls.size(), 1u + 4u * 3u);
    EXPECT_EQ(calls[7].op, "FillRect");
    EXPECT_EQ(calls[7].fill.colour, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(calls[8].op, "FrameRect");
    EXPECT_EQ(calls[8].rect, (RECT{2, 29, 98, 41}));
    EXPECT_EQ(calls[9].fill.colour, RGB(192, 192, 255));
    EXPECT_EQ(calls[9].rect, (RECT{3, 30, 97, 40}));

    // The lambda still appends to this vector, so it is emptied before the disabled pass.
    drawn.clear();
    colours.EnableWindow(FALSE);
    Drive::Repaint(colours);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[2].itemState, ODS_SELECTED | ODS_DISABLED);
    EXPECT_EQ(drawn[0].itemState, ODS_DISABLED);
}

// Compares the two ways a colour query can end: in the parent's default handling, and in the
// control's own handler through reflection.
TEST_F(OwnerDrawTest, AStaticPaintsWithWhatItsParentOrItselfAnswers) {
    CStatic plain;
    plain.Create(m_Parent, RECT{0, 0, 80, 20}, u"Enemy", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 1188);
    Drive::ClearDcCalls();
    // Reflection is still off and no answer is set, so the query ends in default handling, which
    // gives the button colours.
    Drive::Repaint(plain);
    EXPECT_EQ(m_Parent.Count(WM_CTLCOLORSTATIC), 1);
    std::vector<SDcCall> calls = Drive::DcCalls(plain);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "FillRect");
    EXPECT_EQ(calls[0].fill.colour, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(calls[1].op, "DrawText");
    EXPECT_EQ(calls[1].text, u"Enemy");
    EXPECT_EQ(calls[1].state.textColour, GetSysColor(COLOR_BTNTEXT));

    // The legend of the diplomacy page: the parent reflects the query and
    // the static answers with its own colours.
    m_Parent.reflect = true;
    CStatic legendControl;
    legendControl.Create(m_Parent, RECT{0, 30, 80, 50}, u"Established", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, kLegendId);
    CColouredStatic legend;
    // The control already exists, so the wrapper takes over its window procedure; from here on the
    // reflected query arrives in the map of CColouredStatic.
    ASSERT_TRUE(legend.SubclassWindow(legendControl));
    legend.text = RGB(0, 0, 128);
    legend.SetBackColour(RGB(0xC0, 0xC0, 0xFF));
    Drive::ClearDcCalls();
    Drive::Paint(legend);
    calls = Drive::DcCalls(legend);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].fill.colour, RGB(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(calls[1].state.textColour, RGB(0, 0, 128));
    EXPECT_EQ(calls[1].state.backMode, TRANSPARENT);

    // A new colour replaces the brush; the old one is deleted, so nothing
    // is left when the static goes.
    legend.SetBackColour(RGB(0, 255, 0));
    Drive::Paint(legend);
    EXPECT_EQ(Drive::DcCalls(legend).back().op, "DrawText");
    // One live object means that the first brush is gone and the second is still held by legend.
    EXPECT_EQ(LiveGdiObjects().size(), 1u);
    // Destroying the window leaves the brush alone, because it belongs to the C++ object. It is
    // deleted by hand here so that the check can run before legend goes out of scope.
    legend.DestroyWindow();
    legend.back.DeleteObject();
    EXPECT_TRUE(LiveGdiObjects().empty());
}

}  // namespace
