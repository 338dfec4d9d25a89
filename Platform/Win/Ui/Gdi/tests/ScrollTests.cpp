#include <gtest/gtest.h>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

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
    struct SCase {
        UINT mask;
        int minimum;
        int maximum;
        UINT page;
        int position;
        int wantPage;
        int wantPosition;
    };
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
        EXPECT_EQ(answered, c.wantPosition);
    }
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
    Drive::Scroll(m_Window, SB_HORZ, SB_THUMBPOSITION, 5000);
    std::vector<WPARAM> sent;
    for (const SLogged& entry : m_Window.log) {
        if (entry.message == WM_HSCROLL) {
            sent.push_back(entry.wParam);
            EXPECT_EQ(entry.lParam, 0);
        }
    }
    EXPECT_EQ(sent, (std::vector<WPARAM>{MAKEWPARAM(SB_LINERIGHT, 0), MAKEWPARAM(SB_THUMBTRACK, 250),
                                         MAKEWPARAM(SB_THUMBPOSITION, 1000)}));
    SCROLLINFO track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    GetScrollInfo(m_Window, SB_HORZ, &track);
    EXPECT_EQ(track.nTrackPos, 1000);
    EXPECT_EQ(track.nPos, 0) << "the window moves its bar itself";

    Platform::ExpectViolations noBar("win.drive.touch");
    Drive::Scroll(m_Window, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(noBar.Count(), 1u);
    EXPECT_EQ(m_Window.Count(WM_VSCROLL), 0);
}

TEST_F(ScrollTest, ScrollWindowExInvalidatesTheUncoveredStrip) {
    RECT client;
    m_Window.GetClientRect(&client);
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
    EXPECT_EQ(calls.back().from, (POINT{-40, 0}));

    ValidateRect(m_Window, nullptr);
    EXPECT_EQ(ScrollWindowEx(m_Window, 20, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(updated, (RECT{0, 0, 20, client.bottom}));
    EXPECT_EQ(ScrollWindowEx(m_Window, 0, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE), NULLREGION);
    Drive::PumpPending();
    EXPECT_EQ(m_Window.Count(WM_PAINT), 1);
}

}  // namespace
