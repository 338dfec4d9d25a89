/*
 * Checks the scroll bar model, the Drive calls that play the user's scrolling, and painting after
 * a scroll. The ScrollTest cases use a plain logging window: they set bar values and read them
 * back, send scroll codes, and look at the area that ScrollWindowEx leaves invalid. CTicks then
 * joins these parts in one control, where a scroll message moves the bar, the bar's clamped
 * position gives the distance, and the uncovered strip is repainted through a memory DC. Sessions
 * come before windows throughout, so that the windows go first.
 */
#include <gtest/gtest.h>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Gdi/DC.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// The window has a horizontal bar but no vertical one, which some tests rely on. Its log is
// emptied after creation, so counts start with the test itself.
class ScrollTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_Window.Create(nullptr, RECT{0, 0, 300, 100}, u"Scrolled",
                                  WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VISIBLE),
                  nullptr);
        Drive::PumpPending();
        m_Window.log.clear();
    }

    Drive::Session m_Session;
    CLoggingWindow m_Window;
};

TEST_F(ScrollTest, BarsKeepRangePageAndPositionClamped) {
    // The mask says which fields a row applies; the others stand as 0 and must be ignored by the
    // call.
    struct SCase {
        UINT mask;
        int minimum;
        int maximum;
        UINT page;
        int position;
        int wantPage;
        int wantPosition;
    };
    // The rows work on one bar and build on each other, so their order matters. The highest
    // position is maximum - (page - 1), or the maximum when the page is 0: with a page of 100 it
    // is 1000 - 99 = 901, and for 10 to 20 with a page of 4 it is 17. A page is cut to the size of
    // the range, 1000 - 0 + 1 = 1001, which leaves 0 as the sole position.
    const SCase cases[] = {
        {SIF_ALL, 0, 1000, 0, 0, 0, 0},
        {SIF_POS, 0, 0, 0, 2000, 0, 1000},      // past the end
        {SIF_POS, 0, 0, 0, -5, 0, 0},           // before the start
        {SIF_PAGE, 0, 0, 100, 0, 100, 0},
        {SIF_POS, 0, 0, 0, 2000, 100, 901},     // the last page ends at the maximum
        {SIF_PAGE, 0, 0, 5000, 0, 1001, 0},     // a page larger than the range
        {SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 4, 15, 4, 15},
        {SIF_POS, 0, 0, 0, 30, 4, 17},
    };
    for (const SCase& c : cases) {
        SCROLLINFO info;
        info.fMask = c.mask;
        info.nMin = c.minimum;
        info.nMax = c.maximum;
        info.nPage = c.page;
        info.nPos = c.position;
        const int answered = SetScrollInfo(m_Window, SB_HORZ, &info, TRUE);
        SCROLLINFO read;
        read.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(m_Window, SB_HORZ, &read));
        EXPECT_EQ(static_cast<int>(read.nPage), c.wantPage) << c.mask << " " << c.page;
        EXPECT_EQ(read.nPos, c.wantPosition) << c.mask << " " << c.position;
        // SetScrollInfo answers the position after clamping, not the one asked for.
        EXPECT_EQ(answered, c.wantPosition);
    }
    // SetScrollPos, by contrast, answers the position before the change: 17 from the last row of
    // the table.
    EXPECT_EQ(SetScrollPos(m_Window, SB_HORZ, 12, TRUE), 17);
    EXPECT_EQ(GetScrollPos(m_Window, SB_HORZ), 12);
    // The vertical bar is a bar of its own.
    EXPECT_EQ(GetScrollPos(m_Window, SB_VERT), 0);

    // A range that runs backwards changes nothing.
    Platform::ExpectViolations backwards("win.scroll.range");
    SCROLLINFO bad;
    bad.fMask = SIF_RANGE | SIF_POS;
    bad.nMin = 50;
    bad.nMax = 10;
    bad.nPos = 40;
    // The call is refused as a whole, so the valid position of 40 is not taken either and the
    // answer is the unchanged 12.
    EXPECT_EQ(SetScrollInfo(m_Window, SB_HORZ, &bad, TRUE), 12);
    EXPECT_FALSE(SetScrollRange(m_Window, SB_HORZ, 9, 8, TRUE));
    EXPECT_EQ(backwards.Count(), 2u);
    int minimum = 0;
    int maximum = 0;
    EXPECT_TRUE(GetScrollRange(m_Window, SB_HORZ, &minimum, &maximum));
    EXPECT_EQ(minimum, 10);
    EXPECT_EQ(maximum, 20);
    EXPECT_EQ(GetScrollPos(m_Window, SB_HORZ), 12);
}

TEST_F(ScrollTest, DriveScrollSendsTheCodeAndTheThumbPosition) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 1000;
    SetScrollInfo(m_Window, SB_HORZ, &info, TRUE);

    Drive::Scroll(m_Window, SB_HORZ, SB_LINERIGHT);
    Drive::Scroll(m_Window, SB_HORZ, SB_THUMBTRACK, 250);
    // Beyond the range on purpose: the thumb is held to the maximum of 1000 before the position is
    // packed into the message.
    Drive::Scroll(m_Window, SB_HORZ, SB_THUMBPOSITION, 5000);
    std::vector<WPARAM> sent;
    for (const SLogged& entry : m_Window.log) {
        if (entry.message == WM_HSCROLL) {
            sent.push_back(entry.wParam);
            // A bar that is part of the window sends 0 here; a scroll bar control would send its
            // handle.
            EXPECT_EQ(entry.lParam, 0);
        }
    }
    // The low word is the code and the high word the thumb position, which is 0 for a line step.
    EXPECT_EQ(sent, (std::vector<WPARAM>{MAKEWPARAM(SB_LINERIGHT, 0), MAKEWPARAM(SB_THUMBTRACK, 250),
                                         MAKEWPARAM(SB_THUMBPOSITION, 1000)}));
    SCROLLINFO track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(m_Window, SB_HORZ, &track);
    // The track position keeps the last thumb value, while nPos moves only when the window sets
    // it, and this window does not.
    EXPECT_EQ(track.nTrackPos, 1000);
    EXPECT_EQ(track.nPos, 0) << "the window moves its bar itself";

    // Scrolling a bar the window lacks is reported as a violation and sends no message.
    Platform::ExpectViolations noBar("win.drive.touch");
    Drive::Scroll(m_Window, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(noBar.Count(), 1u);
    EXPECT_EQ(m_Window.Count(WM_VSCROLL), 0);
}

TEST_F(ScrollTest, ScrollWindowExInvalidatesTheUncoveredStrip) {
    RECT client;
    m_Window.GetClientRect(&client);
    // Empties the update region first, so that what is invalid afterwards comes from the scroll
    // alone.
    ValidateRect(m_Window, nullptr);
    RECT updated;
    // The content moves left by 40 pixels: the strip at the right is new.
    EXPECT_EQ(ScrollWindowEx(m_Window, -40, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE | SW_ERASE),
              SIMPLEREGION);
    EXPECT_EQ(updated, (RECT{client.right - 40, 0, client.right, client.bottom}));
    RECT invalid;
    EXPECT_TRUE(GetUpdateRect(m_Window, &invalid, FALSE));
    EXPECT_EQ(invalid, updated);
    const std::vector<SDcCall> calls = Drive::DcCalls(m_Window);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().op, "ScrollWindowEx");
    // The recorded call keeps the distance moved in from, as (dx, dy).
    EXPECT_EQ(calls.back().from, (POINT{-40, 0}));

    ValidateRect(m_Window, nullptr);
    EXPECT_EQ(ScrollWindowEx(m_Window, 20, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(updated, (RECT{0, 0, 20, client.bottom}));
    // Moving by nothing uncovers nothing; the strip of the call before stays invalid.
    EXPECT_EQ(ScrollWindowEx(m_Window, 0, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE), NULLREGION);
    Drive::PumpPending();
    // That 20 pixel strip is still waiting, so pumping brings exactly one paint for the whole
    // test.
    EXPECT_EQ(m_Window.Count(WM_PAINT), 1);
}

}  // namespace

namespace {

// A time-bar-like control: double-buffered painting of one row of second
// ticks, scrolled by its horizontal bar.
class CTicks : public CWindowImpl<CTicks>, public CDoubleBufferImpl<CTicks> {
public:
    // The time unit shown at the left edge. OnScroll keeps it equal to the bar's position.
    int offset = 0;
    int erases = 0;

    // Painting and printing messages go on to CDoubleBufferImpl, which calls DoPaint with the DC
    // of its buffer.
    BEGIN_MSG_MAP(CTicks)
        MESSAGE_HANDLER(WM_HSCROLL, OnScroll)
        CHAIN_MSG_MAP(CDoubleBufferImpl<CTicks>)
    END_MSG_MAP()

    void DoPaint(CDCHandle dc) {
        RECT client;
        GetClientRect(&client);
        dc.FillRect(&client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // A unit is 20 pixels wide. For a width of 216 the loop runs over units 0 to 10, and with
        // an offset of 0 it draws lines at units 0, 5 and 10; with an offset of 1 they fall on 4
        // and 9.
        for (int unit = 0; unit <= client.right / 20; ++unit) {
            if ((unit + offset) % 5 != 0) continue;
            dc.MoveTo(unit * 20, 0);
            dc.LineTo(unit * 20, client.bottom);
        }
    }
    LRESULT OnScroll(UINT, WPARAM wParam, LPARAM, BOOL&) {
        int position = GetScrollPos(m_hWnd, SB_HORZ);
        if (LOWORD(wParam) == SB_LINERIGHT) ++position;
        if (LOWORD(wParam) == SB_THUMBTRACK) position = HIWORD(wParam);
        SetScrollPos(m_hWnd, SB_HORZ, position, TRUE);
        // Read back because SetScrollPos may have clamped the position. Using the requested one
        // would move the content further than the bar at either end. Other scroll codes give 0
        // here.
        const int moved = GetScrollPos(m_hWnd, SB_HORZ) - offset;
        offset += moved;
        // A higher position moves the content left, hence the minus. The offset is already
        // updated, so the later paint of the strip draws the new units.
        ScrollWindowEx(m_hWnd, -moved * 20, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        return 0;
    }
};

TEST(DoubleBufferTest, PaintingAndPrintingGoThroughAMemoryDcAndScrollingRepaintsTheStrip) {
    Drive::Session session;
    CTicks ticks;
    ASSERT_NE(ticks.Create(nullptr, RECT{0, 0, 216, 60}, u"Time", WS_POPUP | WS_HSCROLL | WS_VISIBLE), nullptr);
    SetScrollRange(ticks, SB_HORZ, 0, 1000, TRUE);
    Drive::ClearDcCalls();
    Drive::Repaint(ticks);
    std::vector<SDcCall> calls = Drive::DcCalls(ticks);
    ASSERT_GE(calls.size(), 3u);
    // The drawing is recorded as done in the buffer, and the last call, which copies it, as done
    // on the window itself.
    EXPECT_TRUE(calls.front().memory);
    EXPECT_EQ(calls.front().op, "FillRect");
    EXPECT_EQ(calls.back().op, "BitBlt");
    EXPECT_FALSE(calls.back().memory);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const SDcCall& call) { return call.op == "LineTo"; }), 3);

    // Printing draws the same into the DC given, through a buffer of its own.
    {
        CDC target;
        target.CreateCompatibleDC(nullptr);
        Drive::ClearDcCalls();
        ticks.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.m_hDC), PRF_CLIENT);
        const std::vector<SDcCall> printed = Drive::DcCallsOf(target);
        // The target sees just the copy; the fill and the lines went to the buffer.
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].op, "BitBlt");
    }

    // One step right moves the content 20 pixels left and repaints the strip.
    Drive::ClearDcCalls();
    Drive::Scroll(ticks, SB_HORZ, SB_LINERIGHT);
    calls = Drive::DcCalls(ticks);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, "ScrollWindowEx");
    EXPECT_EQ(calls.front().from, (POINT{-20, 0}));
    EXPECT_EQ(calls.back().op, "BitBlt");
    RECT client;
    ticks.GetClientRect(&client);
    // The copy covers the invalid strip, not the full client area.
    EXPECT_EQ(calls.back().rect, (RECT{client.right - 20, 0, client.right, client.bottom}));
    EXPECT_EQ(ticks.offset, 1);
    Drive::Scroll(ticks, SB_HORZ, SB_THUMBTRACK, 400);
    EXPECT_EQ(ticks.offset, 400);
    // Checked while ticks is still alive, so the buffer's objects must be freed after each paint
    // and not kept by the control.
    EXPECT_TRUE(LiveGdiObjects().empty());
}

}  // namespace
