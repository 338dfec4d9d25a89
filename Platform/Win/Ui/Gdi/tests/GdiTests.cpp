/*
 * Checks the GDI calls by drawing and then reading back the recorded drawing calls, the list of
 * live objects and the reported misuse. Most tests share a fixture with one visible window:
 * PaintWith installs a drawing, repaints and returns the calls that painting made, while other
 * tests take a DC and call the functions directly. Calls that should be refused run inside an
 * ExpectViolations scope for the expected code, whose count shows how often it was reported.
 * Handles are put back and deleted as the tests go, because a session that ends with live objects
 * reports them as leaks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Common/Violations.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Gdi/DC.h"
#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/tests/WinTestSupport.h"

namespace {

using namespace WinTest;
namespace Drive = Platform::Win::Drive;

// A window whose paint handler is the test's.
class CPaintedWindow : public CWindowImpl<CPaintedWindow>, public CMessageLog {
public:
    // May stay empty: OnPaint then still runs BeginPaint and EndPaint, but draws nothing.
    std::function<void(HDC dc, const PAINTSTRUCT& paint)> paint;
    // The steps in the order they ran, which lets a test see where the erase falls relative to the
    // paint.
    std::vector<std::string> order;

    BEGIN_MSG_MAP(CPaintedWindow)
        MESSAGE_HANDLER(WM_PAINT, OnPaint)
        MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
        MESSAGE_HANDLER(WM_PRINTCLIENT, OnPrintClient)
    END_MSG_MAP()

    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
        // One entry before BeginPaint and one after it, so an erase sent from inside BeginPaint
        // would show up between the two.
        order.push_back("paint");
        PAINTSTRUCT ps;
        const HDC dc = BeginPaint(m_hWnd, &ps);
        order.push_back("begun");
        if (paint) paint(dc, ps);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    LRESULT OnErase(UINT, WPARAM, LPARAM, BOOL& handled) {
        order.push_back("erase");
        // Clearing `handled` passes the message on to the default processing, which erases; the 0
        // returned here is then not the final answer.
        handled = FALSE;
        return 0;
    }
    LRESULT OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&) {
        // The DC comes from the sender, so there is no BeginPaint to fill the record; the whole
        // client area stands in as the rectangle to paint.
        PAINTSTRUCT ps;
        GetClientRect(&ps.rcPaint);
        if (paint) paint(reinterpret_cast<HDC>(wParam), ps);
        return 0;
    }
};

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_Window.Create(nullptr, RECT{0, 0, 200, 100}, u"Painted", WS_OVERLAPPEDWINDOW | WS_VISIBLE), nullptr);
        // Lets the first paint of the new window happen now, so that its calls and order entries
        // are cleared below and do not mix with those of the test.
        Drive::PumpPending();
        Drive::ClearDcCalls();
        m_Window.order.clear();
    }

    // Paints the window once with the given drawing and answers what it drew.
    std::vector<SDcCall> PaintWith(std::function<void(HDC, const PAINTSTRUCT&)> paint) {
        // The drawing stays installed after the return, so a later paint of the window runs it
        // again.
        m_Window.paint = std::move(paint);
        // Cleared right before the repaint, so the answer holds the calls of this one painting,
        // including those on memory DCs made from the paint DC.
        Drive::ClearDcCalls();
        Drive::Repaint(m_Window);
        return Drive::DcCalls(m_Window);
    }

    // Declared before the window, so it is destroyed after it and the window still has a session
    // while it goes away.
    Drive::Session m_Session;
    CPaintedWindow m_Window;
};

// Each call must carry the state as it was when the call was made, so the drawing changes pens,
// fonts and colours between calls and the table expects the state of each moment.
TEST_F(GdiTest, EveryPrimitiveCarriesTheStateOfItsDc) {
    CPen pen;
    pen.CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    CBrush brush;
    brush.CreateSolidBrush(RGB(0, 0, 255));
    CBrush fill;
    fill.CreateSolidBrush(RGB(1, 2, 3));
    CFont font;
    font.CreatePointFont(100, u"Verdana");

    const std::vector<SDcCall> calls = PaintWith([&](HDC dc, const PAINTSTRUCT&) {
        CDCHandle out(dc);
        const RECT square{0, 0, 10, 10};
        // Comes before the selections: the brush passed in must show up as the call's fill, while
        // the state still has the default white brush.
        out.FillRect(&square, fill);
        const HPEN oldPen = out.SelectPen(pen);
        const HBRUSH oldBrush = out.SelectBrush(brush);
        const HFONT oldFont = out.SelectFont(font);
        out.SetTextColor(RGB(0xC0, 0xC0, 0xC8));
        out.SetBkMode(TRANSPARENT);
        out.Ellipse(2, 3, 10, 11);
        // Leaves no record of its own and only moves the position, which LineTo then reports as
        // its start. That is why the table has no row for it.
        out.MoveTo(5, 0);
        out.LineTo(5, 20);
        out.TextOut(7, 1, u"10");
        out.SetBkMode(OPAQUE);
        out.SetBkColor(RGB(9, 9, 9));
        RECT box{0, 0, 100, 20};
        out.DrawText(u"Label", &box, DT_SINGLELINE);
        RECT edge{0, 0, 28, 17};
        out.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
        // Going back to the old objects must show in the Rectangle that follows. The text colour
        // is not put back, so that row has default pen, brush and font but still the changed text
        // colour.
        out.SelectPen(oldPen);
        out.SelectBrush(oldBrush);
        out.SelectFont(oldFont);
        out.Rectangle(1, 1, 4, 4);
    });

    struct SExpected {
        const char* op;
        RECT rect;
        int penWidth;
        COLORREF penColour;
        COLORREF brushColour;
        int fontHeight;
        COLORREF textColour;
        int backMode;
        const char16_t* text;
    };
    // A LineTo rectangle holds the start and the end point. The TextOut one is measured: two
    // characters of 7 from x = 7 end at 21, and a 13 pixel line from y = 1 ends at 14.
    const SExpected expected[] = {
        {"FillRect", {0, 0, 10, 10}, 1, RGB(0, 0, 0), RGB(255, 255, 255), 16, RGB(0, 0, 0), OPAQUE, u""},
        {"Ellipse", {2, 3, 10, 11}, 3, RGB(255, 0, 0), RGB(0, 0, 255), -13, RGB(0xC0, 0xC0, 0xC8), TRANSPARENT, u""},
        {"LineTo", {5, 0, 5, 20}, 3, RGB(255, 0, 0), RGB(0, 0, 255), -13, RGB(0xC0, 0xC0, 0xC8), TRANSPARENT, u""},
        // A 13-pixel font has characters 7 wide.
        {"TextOut", {7, 1, 21, 14}, 3, RGB(255, 0, 0), RGB(0, 0, 255), -13, RGB(0xC0, 0xC0, 0xC8), TRANSPARENT, u"10"},
        {"DrawText", {0, 0, 100, 20}, 3, RGB(255, 0, 0), RGB(0, 0, 255), -13, RGB(0xC0, 0xC0, 0xC8), OPAQUE, u"Label"},
        {"DrawEdge", {0, 0, 28, 17}, 3, RGB(255, 0, 0), RGB(0, 0, 255), -13, RGB(0xC0, 0xC0, 0xC8), OPAQUE, u""},
        {"Rectangle", {1, 1, 4, 4}, 1, RGB(0, 0, 0), RGB(255, 255, 255), 16, RGB(0xC0, 0xC0, 0xC8), OPAQUE, u""},
    };
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(calls.size(), std::size(expected));
    RECT client;
    m_Window.GetClientRect(&client);
    for (size_t i = 0; i < calls.size(); ++i) {
        const SDcCall& call = calls[i];
        const SExpected& want = expected[i];
        SCOPED_TRACE(call.ToString());
        EXPECT_EQ(call.op, want.op);
        EXPECT_EQ(call.rect, want.rect);
        EXPECT_EQ(call.state.pen.width, want.penWidth);
        EXPECT_EQ(call.state.pen.colour, want.penColour);
        EXPECT_EQ(call.state.brush.colour, want.brushColour);
        EXPECT_EQ(call.state.font.height, want.fontHeight);
        EXPECT_EQ(call.state.textColour, want.textColour);
        EXPECT_EQ(call.state.backMode, want.backMode);
        EXPECT_EQ(call.text, want.text);
        EXPECT_EQ(call.window, m_Window.m_hWnd);
        EXPECT_FALSE(call.memory);
        // Repaint paints the whole client area, so each call reports that as its paint rectangle.
        EXPECT_EQ(call.state.paintRect, client);
    }
    EXPECT_EQ(calls[0].fill.colour, RGB(1, 2, 3));
    EXPECT_EQ(calls[2].from, (POINT{5, 0}));
    EXPECT_EQ(calls[4].state.backColour, RGB(9, 9, 9));
    EXPECT_EQ(calls[4].state.font.face, u"Verdana");
    // The edge goes in the high 16 bits and the border flags in the low ones, so one field carries
    // both arguments.
    EXPECT_EQ(calls[5].flags, (EDGE_RAISED << 16) | BF_RECT);
}

// The previous value is what lets a caller restore a DC, so each selection and setter is checked
// against the one before it.
TEST_F(GdiTest, SelectionsAndSettersAnswerThePreviousValue) {
    const HDC dc = GetDC(m_Window);
    const HPEN first = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    const HPEN second = CreatePen(PS_DOT, 1, RGB(2, 2, 2));
    const HGDIOBJ stockPen = SelectObject(dc, first);
    EXPECT_EQ(stockPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, second), first);
    // Besides checking the answer, this frees the second pen from the DC; a pen still selected
    // could not be deleted below.
    EXPECT_EQ(SelectObject(dc, static_cast<HPEN>(stockPen)), second);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(dc, RGB(7, 7, 7)), RGB(255, 255, 255));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_EQ(ReleaseDC(m_Window, dc), 1);
    // The handle is unknown once released, so using it is reported and answers CLR_INVALID rather
    // than a colour.
    Platform::ExpectViolations released("win.gdi.dc");
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(released.Count(), 1u);
}

TEST_F(GdiTest, DeletingASelectedObjectIsRefusedAndLeaksAreListed) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    const HBRUSH old = SelectObject(dc, brush);
    {
        // The scope ends before the valid deletes, so the expectation covers just the refused one.
        Platform::ExpectViolations refused("win.gdi.delete-selected");
        EXPECT_FALSE(DeleteObject(brush));
        EXPECT_EQ(refused.Count(), 1u);
    }
    // An expected refusal still goes into the session's record of errors.
    ASSERT_FALSE(GetRecord().errors.empty());
    EXPECT_EQ(GetRecord().errors.back().code, "win.gdi.delete-selected");

    std::vector<SGdiObjectInfo> live = LiveGdiObjects();
    // Only what the test created is listed, not the stock objects the DC has selected. The brush
    // comes first although the DC was created before it.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].kind, "brush");
    EXPECT_EQ(live[1].kind, "dc");

    // With the old brush back, nothing has the new one selected and the same delete now succeeds.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(LiveGdiObjects().empty());
    // Stock objects stay, whatever is done to them.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    // Deleting a stock object answers TRUE but has no effect, so the handle must still be there.
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    EXPECT_TRUE(LiveGdiObjects().empty());
    {
        // The brush is already gone, so its handle names no object and the second delete is
        // reported under a different code than a selected one.
        Platform::ExpectViolations twice("win.gdi.object");
        EXPECT_FALSE(DeleteObject(brush));
        EXPECT_EQ(twice.Count(), 1u);
    }
}

// Does without the fixture because the session has to end inside the test, where its leak reports
// can be counted.
TEST(GdiSessionTest, ASessionThatEndsWithLiveObjectsFailsTheTest) {
    // Opened outside the block so that it is still in force when the session closes and reports.
    Platform::ExpectViolations leaks("win.gdi.leak");
    {
        Drive::Session session;
        CreateSolidBrush(RGB(1, 1, 1));
        CreateCompatibleDC(nullptr);
        const HBRUSH deleted = CreateSolidBrush(RGB(2, 2, 2));
        DeleteObject(deleted);
    }
    // One report for the brush and one for the DC; the deleted brush adds none.
    EXPECT_EQ(leaks.Count(), 2u) << leaks.Codes();
}

// Drawing goes to a buffer first and reaches the window in a single copy, so the test follows the
// DC and bitmap handles from the buffered calls to the copy.
TEST_F(GdiTest, AMemoryDcWithACompatibleBitmapIsCopiedToTheWindow) {
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    const std::vector<SDcCall> calls = PaintWith([&](HDC dc, const PAINTSTRUCT& ps) {
        // The copy to the window is made by the destructor at the end of the lambda, which puts
        // BitBlt last in the list.
        CMemoryDC buffer(dc, ps.rcPaint);
        // Both handles are noted for the comparisons below, as the buffer no longer exists once
        // PaintWith returns.
        memory = buffer;
        bitmap = buffer.m_bmp;
        buffer.FillRect(&ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
        buffer.TextOut(2, 2, u"0");
    });
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].dc, memory);
    EXPECT_TRUE(calls[0].memory);
    EXPECT_EQ(calls[0].bitmap, bitmap);
    EXPECT_EQ(calls[1].op, "TextOut");
    EXPECT_EQ(calls[2].op, "BitBlt");
    EXPECT_FALSE(calls[2].memory);
    EXPECT_EQ(calls[2].source, memory);
    EXPECT_EQ(calls[2].sourceBitmap, bitmap);
    EXPECT_EQ(calls[2].flags, SRCCOPY);
    EXPECT_EQ(calls[2].rect, calls[0].state.paintRect);
    // The buffer has to have released its DC and its bitmap by itself.
    EXPECT_TRUE(LiveGdiObjects().empty());

    // A bitmap lives in one memory DC at a time, and never in a window's.
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    const HBITMAP shared = CreateCompatibleBitmap(first, 4, 4);
    // The bitmap the DC started with is kept, because it must go back in before the shared one can
    // be deleted.
    const HBITMAP placeholder = SelectObject(first, shared);
    {
        // Covers both refusals: one because the first DC holds the bitmap, one because the target
        // is a window's DC.
        Platform::ExpectViolations refused("win.gdi.bitmap");
        EXPECT_EQ(SelectObject(second, shared), nullptr);
        const HDC window = GetDC(m_Window);
        EXPECT_EQ(SelectObject(window, shared), nullptr);
        ReleaseDC(m_Window, window);
        EXPECT_EQ(refused.Count(), 2u);
    }
    // The refused selections changed nothing, so the bitmap is still in the first DC and has to be
    // taken out before the delete.
    SelectObject(first, placeholder);
    DeleteObject(shared);
    DeleteDC(first);
    DeleteDC(second);
}

TEST_F(GdiTest, PrintClientPaintsIntoTheGivenDc) {
    m_Window.paint = [](HDC dc, const PAINTSTRUCT& ps) { FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE)); };
    CDC memory;
    // Made from no DC at all, so its calls do not count as the window's; that is why they are read
    // by DC and the window's own list must stay empty.
    memory.CreateCompatibleDC(nullptr);
    Drive::ClearDcCalls();
    m_Window.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.m_hDC), PRF_CLIENT);
    const std::vector<SDcCall> calls = Drive::DcCallsOf(memory);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, "FillRect");
    EXPECT_EQ(calls[0].fill.colour, GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(Drive::DcCalls(m_Window).empty());
}

TEST_F(GdiTest, TextMetricsAreFixedAndSystemColoursComeFromATable) {
    const HDC dc = GetDC(m_Window);
    struct SCase {
        int height;
        int width;
        int line;
    };
    // The sign of the height makes no difference to the line, and 0 means the 16 pixel default.
    // The widths are half the line rounded up: 13 gives 7, 11 gives 6.
    for (const SCase& c : {SCase{-13, 7, 13}, SCase{12, 6, 12}, SCase{-11, 6, 11}, SCase{0, 8, 16}}) {
        const HFONT font = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Verdana");
        const HFONT old = SelectObject(dc, font);
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32(dc, u"0", &size));
        EXPECT_EQ(size, (SIZE{c.width, c.line})) << c.height;
        EXPECT_TRUE(GetTextExtentPoint32(dc, u"12345", &size));
        EXPECT_EQ(size.cx, 5 * c.width);
        TEXTMETRIC metrics;
        EXPECT_TRUE(GetTextMetrics(dc, &metrics));
        EXPECT_EQ(metrics.tmHeight, c.line);
        EXPECT_EQ(metrics.tmAveCharWidth, c.width);
        RECT measured{10, 10, 10, 10};
        // Two lines, the longer with three characters. The rectangle grows from its corner at 10,
        // 10: for the 13 pixel font it ends at 10 + 21 = 31 and 10 + 26 = 36.
        EXPECT_EQ(DrawText(dc, u"ab\ncde", &measured, DT_CALCRECT), 2 * c.line);
        EXPECT_EQ(measured, (RECT{10, 10, 10 + 3 * c.width, 10 + 2 * c.line}));
        // The font has to leave the DC before it is deleted, and the next case then starts from
        // the same selection.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    ReleaseDC(m_Window, dc);
    EXPECT_TRUE(Drive::DcCalls(m_Window).empty()) << "measuring draws nothing";

    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(0, 0, 0));
    // An index outside the table gives 0 and no failure.
    EXPECT_EQ(GetSysColor(999), 0u);
    // Asking twice must give the same handle, not a new brush each time.
    EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), GetSysColorBrush(COLOR_HIGHLIGHT));
    // Ten points on the 96-pixel screen.
    LOGFONT logFont;
    CFont verdana;
    verdana.CreatePointFont(100, u"Verdana");
    ASSERT_NE(GetObject(verdana, sizeof(LOGFONT), &logFont), 0);
    // The size is in tenths of a point: 10 points times 96 / 72 is 13.3, cut to 13, and negative
    // because it is a character height.
    EXPECT_EQ(logFont.lfHeight, -13);
    EXPECT_EQ(std::u16string(logFont.lfFaceName), u"Verdana");
}

TEST_F(GdiTest, BeginPaintGivesTheInvalidRectangleAndTheEraseFlag) {
    PAINTSTRUCT seen;
    m_Window.paint = [&](HDC, const PAINTSTRUCT& ps) { seen = ps; };
    const RECT first{10, 20, 30, 40};
    const RECT second{5, 25, 15, 50};
    // Two invalid rectangles merge into the smallest one around both: left 5 and bottom 50 come
    // from the second, top 20 and right 30 from the first.
    InvalidateRect(m_Window, &first, FALSE);
    InvalidateRect(m_Window, &second, FALSE);
    Drive::Paint(m_Window);
    EXPECT_EQ(seen.rcPaint, (RECT{5, 20, 30, 50}));
    EXPECT_FALSE(seen.fErase);
    EXPECT_EQ(m_Window.order, (std::vector<std::string>{"paint", "begun"}));

    // A pending erase comes before the paint; the window leaves it to the
    // system, so it is done.
    m_Window.order.clear();
    // No rectangle means the whole client area, which is compared at the end of this part.
    InvalidateRect(m_Window, nullptr, TRUE);
    Drive::Paint(m_Window);
    EXPECT_EQ(m_Window.order, (std::vector<std::string>{"erase", "paint", "begun"}));
    m_Window.order.clear();
    InvalidateRect(m_Window, nullptr, TRUE);
    // The same steps must follow when the paint comes out of the message queue and not from a
    // direct Paint.
    Drive::PumpPending();
    EXPECT_EQ(m_Window.order, (std::vector<std::string>{"erase", "paint", "begun"})) << "from the queue too";
    // The default processing did the erase before the paint, so BeginPaint has none left to ask
    // for.
    EXPECT_FALSE(seen.fErase);
    RECT client;
    m_Window.GetClientRect(&client);
    EXPECT_EQ(seen.rcPaint, client);

    // A window that answers the erase with 0 leaves it to its painting.
    CPaintedWindow quiet;
    quiet.Create(nullptr, RECT{0, 0, 50, 50}, u"Quiet", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    PAINTSTRUCT quietSeen;
    quiet.paint = [&](HDC, const PAINTSTRUCT& ps) { quietSeen = ps; };
    CLoggingWindow eraser;
    // Takes over the erase message alone and answers 0, meaning not erased; for other messages it
    // returns false, so they still reach the window's own handlers.
    eraser.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = 0;
        return message == WM_ERASEBKGND;
    };
    // Must come before the pump, because the new window's first erase is still pending and has to
    // meet this answer.
    eraser.SubclassWindow(quiet);
    Drive::PumpPending();
    EXPECT_TRUE(quietSeen.fErase);
    eraser.UnsubclassWindow();
}

TEST_F(GdiTest, StretchDibitsRecordsTheImageAndItsChecksum) {
    // The map preview: 90 x 75, 32 bits, top-down, red in the low byte.
    std::vector<uint32_t> pixels(90 * 75);
    // Multiplying by an odd number in 32 bits gives each pixel a different value, so a misplaced
    // pixel can alter the checksum.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    BITMAPINFO info;
    info.bmiHeader.biWidth = 90;
    // A negative height marks rows stored from the top down, and the record has to keep the sign.
    info.bmiHeader.biHeight = -75;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size() * 4);
    // With BI_BITFIELDS the colour entries are the red, green and blue masks, not a palette.
    info.bmiColors[0] = 0x000000FF;
    info.bmiColors[1] = 0x0000FF00;
    info.bmiColors[2] = 0x00FF0000;

    const auto draw = [&] {
        return PaintWith([&](HDC dc, const PAINTSTRUCT&) {
            // The answer is the number of image rows used, 75, not the 144 rows of the
            // destination.
            EXPECT_EQ(StretchDIBits(dc, 200, 10, 168, 144, 0, 0, 90, 75, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY),
                      75);
        });
    };
    std::vector<SDcCall> calls = draw();
    ASSERT_EQ(calls.size(), 1u);
    // A copy, because `calls` is replaced by the later paintings.
    const SDibInfo first = calls[0].dib;
    EXPECT_EQ(calls[0].op, "StretchDIBits");
    EXPECT_EQ(calls[0].rect, (RECT{200, 10, 368, 154}));
    EXPECT_EQ(first.width, 90);
    EXPECT_EQ(first.height, -75);
    EXPECT_EQ(first.bitCount, 32);
    EXPECT_EQ(first.masks[0], 0xFFu);
    EXPECT_EQ(first.masks[1], 0xFF00u);
    EXPECT_EQ(first.masks[2], 0xFF0000u);
    EXPECT_EQ(first.source, (RECT{0, 0, 90, 75}));

    // The same image gives the same checksum, one changed pixel another.
    calls = draw();
    EXPECT_EQ(calls[0].dib.checksum, first.checksum);
    // Flips one bit of the very last pixel, index 6749, to show that the checksum reaches the end
    // of the image.
    pixels[90 * 74 + 89] ^= 1;
    calls = draw();
    EXPECT_NE(calls[0].dib.checksum, first.checksum);
}

TEST_F(GdiTest, BadImagesAreRefusedAndNothingIsRead) {
    // 256 bytes, enough for the largest image described below, 16 x 4 at 4 bytes a pixel.
    std::vector<uint8_t> bytes(16 * 4 * 4);
    const auto header = [&](int width, int height, int bits, DWORD size) {
        BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        info.bmiHeader.biSizeImage = size;
        return info;
    };
    struct SCase {
        const char* what;
        BITMAPINFO info;
        const void* bits;
        int width;
        int height;
        int sourceWidth;
    };
    // Each row has one thing wrong; a 4 x 4 image at 32 bits with its 64 bytes would be accepted.
    // The short one needs 256 bytes but states 63, and a length of 0 is refused too, not worked
    // out from the size.
    const SCase cases[] = {
        {"null bits", header(4, 4, 32, 64), nullptr, 4, 4, 4},
        {"short bits", header(16, 4, 32, 63), bytes.data(), 4, 4, 4},
        {"no length", header(4, 4, 32, 0), bytes.data(), 4, 4, 4},
        {"zero image width", header(0, 4, 32, 64), bytes.data(), 4, 4, 4},
        {"zero image height", header(4, 0, 32, 64), bytes.data(), 4, 4, 4},
        {"negative image width", header(-4, 4, 32, 64), bytes.data(), 4, 4, 4},
        {"zero destination", header(4, 4, 32, 64), bytes.data(), 0, 4, 4},
        {"negative destination", header(4, 4, 32, 64), bytes.data(), 4, -4, 4},
        {"source wider than the image", header(4, 4, 32, 64), bytes.data(), 4, 4, 5},
        {"palette image", header(4, 4, 8, 64), bytes.data(), 4, 4, 4},
    };
    const HDC dc = GetDC(m_Window);
    for (const SCase& c : cases) {
        // A new scope for each case, so that each must give exactly one report and none can make
        // up for another.
        Platform::ExpectViolations refused("win.gdi.dib");
        EXPECT_EQ(StretchDIBits(dc, 0, 0, c.width, c.height, 0, 0, c.sourceWidth, 4, c.bits, &c.info, DIB_RGB_COLORS,
                                SRCCOPY),
                  0)
            << c.what;
        EXPECT_EQ(refused.Count(), 1u) << c.what;
    }
    {
        Platform::ExpectViolations refused("win.gdi.dib");
        // Kept out of the table because its rows hold the header by value and cannot express a
        // missing one.
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, bytes.data(), nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(refused.Count(), 1u);
    }
    ReleaseDC(m_Window, dc);
    EXPECT_TRUE(Drive::DcCalls(m_Window).empty()) << "nothing refused is drawn";
    // At least one error for each row; the call with the missing header adds to them.
    EXPECT_GE(GetRecord().errors.size(), std::size(cases));
}

}  // namespace
