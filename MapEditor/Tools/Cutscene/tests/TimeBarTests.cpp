// The time bar: choosing and dragging marks in each mode, the mouse and its
// notifications, scrolling to the end of the scale and the units painted.

#include <gtest/gtest.h>

#include <vector>

#include "MapEditor/Tools/Cutscene/TimeBarCtrl.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"

namespace {

namespace W = Platform::Win;
using W::BOOL;
using Editor::CTimeBarCtrl;
using Editor::CTimeBarPositionBand;
using Editor::STimeBarNotify;

// The time bar's parent: what the bar told it.
class CTimeBarParent : public W::CWindowImpl<CTimeBarParent> {
public:
    // One notification as it arrived; Band is only compared with the fixture's own pointers.
    struct SHeard {
        int Code;
        Editor::ITimeBarBand* Band;
        float Time;
    };
    std::vector<SHeard> Heard;

    BEGIN_MSG_MAP(CTimeBarParent)
        MESSAGE_HANDLER(W::WM_NOTIFY, OnNotify)
    END_MSG_MAP()

    W::LRESULT OnNotify(W::UINT, W::WPARAM, W::LPARAM lParam, W::BOOL&) {
        // The message's lParam carries the address of the bar's notify structure. Its values are
        // copied out here, so the tests can read them after the message has been handled.
        const auto* notify = reinterpret_cast<const STimeBarNotify*>(lParam);
        Heard.push_back({notify->hdr.code, notify->Band, notify->Time});
        return 0;
    }
};

// A band that records what it was asked to paint.
class CPaintSpyBand final : public Editor::ITimeBarBand {
public:
    using ITimeBarBand::ITimeBarBand;
    // Draws nothing and keeps only the latest call's range; the -1 defaults tell a band that was
    // never painted from one painted from unit 0.
    void Paint(W::HDC, int firstUnit, int unitCount) override {
        FirstUnit = firstUnit;
        UnitCount = unitCount;
    }
    int FirstUnit = -1;
    int UnitCount = -1;
};

// Keeps the order in which the band stores its marks, so that the comparisons also show that marks
// are not sorted: {4, 2, 6} comes back as it was added.
std::vector<float> TimesOf(const CTimeBarPositionBand& band) {
    std::vector<float> times;
    for (const Editor::STimeBarMark& mark : band.GetMarks()) times.push_back(mark.Time);
    return times;
}

// The caller takes over the new band: the tests without a control hold it in a unique_ptr, while
// the fixture hands it to AddBand and never deletes it.
CTimeBarPositionBand* MakeBand(CTimeBarCtrl* control, int mode, std::initializer_list<float> times) {
    auto* band = new CTimeBarPositionBand(control, 0x00FF0000, mode);
    for (const float t : times) band->AddMark({t, u"Camera", nullptr});
    return band;
}

TEST(TimeBarBand, NearestMarkAndTheDragInEachMode) {
    // Ties keep the earlier mark in the band's order.
    std::unique_ptr<CTimeBarPositionBand> band(MakeBand(nullptr, CTimeBarPositionBand::ModeNormal, {4, 2, 6}));
    // 5 is one unit from both 4 and 6; index 0 wins over index 2. For 3 the tie is between 4 and
    // 2, and index 0 wins again although 2 is the smaller time. 2.9 is 0.9 from 2 but 1.1 from 4,
    // which gives index 1.
    band->SelectNearest(5);
    EXPECT_EQ(band->GetSelectedIndex(), 0);
    band->ClearSelection();
    band->SelectNearest(3);
    EXPECT_EQ(band->GetSelectedIndex(), 0);
    band->ClearSelection();
    band->SelectNearest(2.9f);
    EXPECT_EQ(band->GetSelectedIndex(), 1);
    band->ClearSelection();
    band->MoveSelected(9);  // nothing selected: nothing moves
    EXPECT_EQ(TimesOf(*band), (std::vector<float>{4, 2, 6}));

    struct SCase {
        const char* What;
        int Mode;
        float Pick;
        float DragTo;
        std::vector<float> Want;
    };
    // Additive shifts by the dragged mark's own change: 2 to 3 is +1, so 5 and 8 become 6 and 9
    // while the earlier 1 stays. From the last mark nothing follows, so only 8 changes. Scale
    // multiplies by new over old, 4 / 2 = 2, which also moves the earlier 1 to 2. A time of 1.0e8
    // is refused and the mark stays at 2.
    const SCase cases[] = {
        {"normal moves only the mark", CTimeBarPositionBand::ModeNormal, 2, 3, {1, 3, 5, 8}},
        {"additive moves the later marks along", CTimeBarPositionBand::ModeAdditive, 2, 3, {1, 3, 6, 9}},
        {"additive from the last mark", CTimeBarPositionBand::ModeAdditive, 8, 7, {1, 2, 5, 7}},
        {"scale scales every mark", CTimeBarPositionBand::ModeScale, 2, 4, {2, 4, 10, 16}},
        {"normal beyond the largest time", CTimeBarPositionBand::ModeNormal, 2, 1.0e8f, {1, 2, 5, 8}},
    };
    for (const SCase& c : cases) {
        // A fresh band for each case, since a drag changes the marks that the next case starts
        // from.
        std::unique_ptr<CTimeBarPositionBand> each(MakeBand(nullptr, c.Mode, {1, 2, 5, 8}));
        each->SelectNearest(c.Pick);
        each->MoveSelected(c.DragTo);
        EXPECT_EQ(TimesOf(*each), c.Want) << c.What;
    }
    // A mark at 0 gives no scale; Normal and Additive move it.
    std::unique_ptr<CTimeBarPositionBand> atZero(MakeBand(nullptr, CTimeBarPositionBand::ModeScale, {0, 3}));
    // The factor would be 2 / 0, so the drag leaves both marks alone.
    atZero->SelectNearest(0);
    atZero->MoveSelected(2);
    EXPECT_EQ(TimesOf(*atZero), (std::vector<float>{0, 3}));
    // The selection outlasts the change of mode, so the second drag needs no new pick: 0 to 2 adds
    // 2, and 3 becomes 5.
    atZero->SetMode(CTimeBarPositionBand::ModeAdditive);
    atZero->MoveSelected(2);
    EXPECT_EQ(TimesOf(*atZero), (std::vector<float>{2, 5}));
}

class TimeBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_Parent.Create(nullptr, W::RECT{0, 0, 420, 200}, u"Parent", W::WS_OVERLAPPEDWINDOW | W::WS_VISIBLE),
                  nullptr);
        // The bar starts narrower than its parent, 200 against 420, which lets the placement test
        // see it widen.
        ASSERT_NE(m_Bar.Create(m_Parent, W::RECT{0, 0, 200, 80}, {}, CTimeBarCtrl::kStyle, CTimeBarCtrl::kExStyle, 2000),
                  nullptr);
        m_First = MakeBand(&m_Bar, CTimeBarPositionBand::ModeAdditive, {1, 2, 5});
        m_Second = MakeBand(&m_Bar, CTimeBarPositionBand::ModeAdditive, {3});
        m_Bar.AddBand(m_First);
        m_Bar.AddBand(m_Second);
        m_Bar.AddBand(nullptr);  // ignored
        m_Spy = new CPaintSpyBand(&m_Bar);
        m_Bar.AddBand(m_Spy);
        // The bands get their rows here, after all three are added. RowY depends on the text
        // height; at 0 every row would fall on the same pixel.
        m_Bar.Layout();
        ASSERT_GT(m_Bar.GetTextHeight(), 0);
        // Messages left over from creating the windows are handled now, so they don't mix with a
        // test's own input.
        W::Drive::PumpPending();
    }
    void TearDown() override {
        m_Bar.DestroyWindow();
        m_Parent.DestroyWindow();
    }
    // One pixel below the row's top edge, so the point lies inside the row. With three bands, row
    // 3 is the first place below them.
    int RowY(int band) const { return band * m_Bar.GetTextHeight() + 1; }
    // Counts from the left edge of the window, so it matches a time on the scale only while the
    // bar is not scrolled.
    static int X(float time) { return static_cast<int>(time * Editor::kTimeBarPixelsPerUnit); }
    int ClientWidth() const {
        W::RECT client;
        m_Bar.GetClientRect(&client);
        return client.Width();
    }

    // Declared first, so the session is there before the window objects are made and goes after
    // them.
    W::Drive::Session m_Session;
    CTimeBarParent m_Parent;
    CTimeBarCtrl m_Bar;
    CTimeBarPositionBand* m_First = nullptr;
    CTimeBarPositionBand* m_Second = nullptr;
    CPaintSpyBand* m_Spy = nullptr;
};

TEST_F(TimeBarTest, DraggingAMarkTellsTheParentAndLeavesOtherRows) {
    EXPECT_EQ(m_Bar.GetBandCount(), 3);
    EXPECT_EQ(m_Second->Top, m_Bar.GetTextHeight());
    // 2.2 is nearest to the mark at 2, so the press selects index 1 without having to hit the mark
    // exactly.
    W::Drive::Mouse(m_Bar, W::WM_LBUTTONDOWN, X(2.2f), RowY(0));
    EXPECT_EQ(m_First->GetSelectedIndex(), 1);
    // The mark takes the mouse's time, 3, not the 0.8 the mouse travelled. That is +1 for the
    // mark, and the additive band moves 5 to 6 with it.
    W::Drive::Mouse(m_Bar, W::WM_MOUSEMOVE, X(3), RowY(0));
    EXPECT_EQ(TimesOf(*m_First), (std::vector<float>{1, 3, 6}));
    EXPECT_EQ(TimesOf(*m_Second), (std::vector<float>{3}));
    // Onto the other row, whose selection was cleared: nothing moves there.
    W::Drive::Mouse(m_Bar, W::WM_MOUSEMOVE, X(4), RowY(1));
    EXPECT_EQ(TimesOf(*m_Second), (std::vector<float>{3}));
    W::Drive::Mouse(m_Bar, W::WM_LBUTTONUP, X(4), RowY(1));
    // Without the capture a move changes nothing.
    W::Drive::Mouse(m_Bar, W::WM_MOUSEMOVE, X(8), RowY(0));
    EXPECT_EQ(TimesOf(*m_First), (std::vector<float>{1, 3, 6}));
    // The move after the release adds no fourth notification. The last one names the second band
    // although its marks did not change, so a listener can't take it as proof of a change.
    ASSERT_EQ(m_Parent.Heard.size(), 3u);
    EXPECT_EQ(m_Parent.Heard[0].Code, Editor::TimeBarMarksChanged);
    EXPECT_EQ(m_Parent.Heard[0].Band, m_First);
    EXPECT_EQ(m_Parent.Heard[2].Band, m_Second);

    // The right button sets the cursor and follows the mouse.
    m_Parent.Heard.clear();
    W::Drive::Mouse(m_Bar, W::WM_RBUTTONDOWN, X(7), RowY(0));
    W::Drive::Mouse(m_Bar, W::WM_MOUSEMOVE, X(1.5f), RowY(0));
    W::Drive::Mouse(m_Bar, W::WM_RBUTTONUP, X(1.5f), RowY(0));
    // The press at 7 and the drag to 1.5 are reported once each, although both the move and the
    // release lie at 1.5.
    ASSERT_EQ(m_Parent.Heard.size(), 2u);
    EXPECT_EQ(m_Parent.Heard[0].Code, Editor::TimeBarCursorSet);
    EXPECT_FLOAT_EQ(m_Parent.Heard[0].Time, 7.0f);
    EXPECT_FLOAT_EQ(m_Parent.Heard[1].Time, 1.5f);
    EXPECT_FLOAT_EQ(m_First->GetPosition(), 1.5f);
    EXPECT_EQ(TimesOf(*m_First), (std::vector<float>{1, 3, 6}));
    // Below the rows nothing is hit.
    W::Drive::Mouse(m_Bar, W::WM_LBUTTONDOWN, X(1), RowY(3));
    EXPECT_EQ(m_Parent.Heard.size(), 2u);
}

TEST_F(TimeBarTest, ScrollingStopsAtTheScalesEndAndPaintsTheVisibleUnits) {
    // Whole units that fit; the division drops a partly visible one. Painting asks for one unit
    // more, so that the strip at the right edge is covered too.
    const int visible = ClientWidth() / Editor::kTimeBarPixelsPerUnit;
    W::Drive::Paint(m_Bar);
    EXPECT_EQ(m_Spy->FirstUnit, 0);
    EXPECT_EQ(m_Spy->UnitCount, visible + 1);

    W::Drive::Scroll(m_Bar, W::SB_HORZ, W::SB_LINELEFT);
    EXPECT_EQ(m_Bar.GetOffset(), 0);
    W::Drive::Scroll(m_Bar, W::SB_HORZ, W::SB_LINERIGHT);
    EXPECT_EQ(m_Bar.GetOffset(), 1);
    // A thumb position of 1000 lies beyond the scale's end and is cut to the last offset that
    // still fills the window. One more step to the right then changes nothing.
    W::Drive::Scroll(m_Bar, W::SB_HORZ, W::SB_THUMBTRACK, 1000);
    EXPECT_EQ(m_Bar.GetOffset(), Editor::kTimeBarTotalUnits - visible);
    W::Drive::Scroll(m_Bar, W::SB_HORZ, W::SB_LINERIGHT);
    EXPECT_EQ(m_Bar.GetOffset(), Editor::kTimeBarTotalUnits - visible);
    // The bar's offset and the window's scroll bar are kept separately and have to agree after the
    // cut.
    EXPECT_EQ(W::GetScrollPos(m_Bar, W::SB_HORZ), m_Bar.GetOffset());
    W::Drive::Paint(m_Bar);
    EXPECT_EQ(m_Spy->FirstUnit, Editor::kTimeBarTotalUnits - visible);

    // The time under the mouse counts from the first visible unit.
    m_Parent.Heard.clear();
    W::Drive::Mouse(m_Bar, W::WM_RBUTTONDOWN, X(2), RowY(0));
    ASSERT_EQ(m_Parent.Heard.size(), 1u);
    EXPECT_FLOAT_EQ(m_Parent.Heard[0].Time, static_cast<float>(m_Bar.GetOffset() + 2));
    W::Drive::Mouse(m_Bar, W::WM_RBUTTONUP, X(2), RowY(0));
}

TEST_F(TimeBarTest, PlacedAtTheParentsBottomAsHighAsItsRows) {
    m_Bar.PlaceAtBottom(true);
    W::RECT parent;
    m_Parent.GetClientRect(&parent);
    W::RECT bar;
    m_Bar.GetWindowRect(&bar);
    // GetWindowRect gives screen coordinates; the parent's client rectangle starts at 0, so the
    // two compare only after this conversion.
    m_Parent.ScreenToClient(&bar);
    W::RECT client;
    m_Bar.GetClientRect(&client);
    EXPECT_EQ(bar.Width(), parent.Width());
    EXPECT_EQ(bar.bottom, parent.bottom);
    // The client height is checked, not the window's, because the rows have to fit inside whatever
    // the frame takes up.
    EXPECT_EQ(client.Height(), 3 * m_Bar.GetTextHeight());
}

}  // namespace
