/*
 * Draws a scrollable time scale from stacked bands and turns mouse input into times. The control
 * owns the bands, gives each its top and height in Layout, and passes them the first visible unit
 * and the unit count when painting. A mouse press finds the band under the pointer, converts x to
 * a time and captures the mouse, and later moves continue the same kind of drag until a button is
 * released. Each step is reported to the parent by WM_NOTIFY. Bands have to be added before
 * Layout, and Layout has to run before PlaceAtBottom, which uses the measured text height.
 */
#include "MapEditor/Tools/Cutscene/TimeBarCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Win/Ui/Gdi/Gdi.h"
#include "Platform/Win/Ui/Gdi/ScrollBars.h"
#include "Platform/Win/Ui/MessageQueue.h"

namespace Editor {

namespace W = Platform::Win;

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so the lowest byte is red.
constexpr W::COLORREF kTimeBarWhite = 0x00FFFFFF;
constexpr W::COLORREF kTimeBarBlack = 0x00000000;
constexpr W::COLORREF kTimeBarRed = 0x000000FF;
constexpr W::COLORREF kTimeBarPositionRow = 0x00F5F5F5;

void TimeBarFill(W::HDC dc, const W::RECT& rect, W::COLORREF colour) {
    W::CDCHandle(dc).FillSolidRect(&rect, colour);
}

void TimeBarLine(W::HDC dc, int x, int top, int bottom, W::COLORREF colour) {
    W::CPen pen;
    pen.CreatePen(W::PS_SOLID, 1, colour);
    W::CDCHandle handle(dc);
    const W::HPEN old = handle.SelectPen(pen);
    handle.MoveTo(x, top);
    handle.LineTo(x, bottom);
    // The old pen goes back before the local one is destroyed, as a GDI object must not be deleted
    // while it is selected.
    handle.SelectPen(old);
}

}  // namespace

W::RECT ITimeBarBand::RowRect(int unitCount) const {
    return W::RECT{0, Top, unitCount * kTimeBarPixelsPerUnit, Top + Height};
}

// The tests use the absolute unit and not the loop index, so stripes and ticks move with the scale
// as it scrolls. Odd units keep the white of the first fill. Each tick is drawn after its own
// cell's fill, which would otherwise cover it.
void CTimeBarSecondBand::Paint(W::HDC dc, int firstUnit, int unitCount) {
    TimeBarFill(dc, RowRect(unitCount), kTimeBarWhite);
    for (int i = 0; i < unitCount; ++i) {
        const int unit = firstUnit + i;
        const int x = i * kTimeBarPixelsPerUnit;
        if (unit % 2 == 0) TimeBarFill(dc, W::RECT{x, Top, x + kTimeBarPixelsPerUnit, Top + Height}, kTimeBarBackground);
        if (unit % 5 == 0) TimeBarLine(dc, x, Top, Top + Height, kTimeBarBlack);
    }
}

void CTimeBarLabelBand::Paint(W::HDC dc, int firstUnit, int unitCount) {
    TimeBarFill(dc, RowRect(unitCount), kTimeBarWhite);
    W::CDCHandle handle(dc);
    for (int i = 0; i < unitCount; ++i) {
        const int unit = firstUnit + i;
        if (unit % 10 != 0) continue;
        const int x = i * kTimeBarPixelsPerUnit;
        char text[8];
        std::snprintf(text, sizeof text, "%i", unit);
        std::u16string label;
        // Four characters are enough for the scale's largest number, 1000.
        for (const char* c = text; *c != '\0' && label.size() < 4; ++c) label += static_cast<char16_t>(*c);
        handle.TextOut(x + 2, Top, label);
        TimeBarLine(dc, x, Top, Top + Height, kTimeBarBlack);
    }
}

// Draws the row's frame, then every mark in view as a small ellipse with its label to the right.
// Both pens are made once before the loop and only selected per mark.
void CTimeBarPositionBand::Paint(W::HDC dc, int firstUnit, int unitCount) {
    W::CDCHandle handle(dc);
    const W::RECT row = RowRect(unitCount);
    TimeBarFill(dc, row, kTimeBarWhite);
    {
        W::CBrush fill;
    fill.CreateSolidBrush(kTimeBarPositionRow);
        const W::HBRUSH old = handle.SelectBrush(fill);
        handle.Rectangle(&row);
        handle.SelectBrush(old);
    }
    W::CBrush background;
    background.CreateSolidBrush(kTimeBarBackground);
    W::CPen normal;
    normal.CreatePen(W::PS_SOLID, 3, m_MarkColour);
    W::CPen selected;
    selected.CreatePen(W::PS_SOLID, 3, kTimeBarRed);
    const W::HBRUSH oldBrush = handle.SelectBrush(background);
    const W::HPEN oldPen = handle.SelectPen(normal);
    const int centreY = Top + Height / 2;
    for (size_t i = 0; i < m_Marks.size(); ++i) {
        const STimeBarMark& mark = m_Marks[i];
        // The range is half open: with first unit 10 and 21 units, marks from 10 up to but not
        // including 31 are drawn.
        if (mark.Time < static_cast<float>(firstUnit) || mark.Time >= static_cast<float>(firstUnit + unitCount)) continue;
        // With first unit 10, a mark at 12.5 lies at x = 50, and its ellipse spans 46 to 54.
        const int x = static_cast<int>((mark.Time - static_cast<float>(firstUnit)) * kTimeBarPixelsPerUnit);
        handle.SelectPen(static_cast<int>(i) == m_Selected ? static_cast<W::HPEN>(selected) : static_cast<W::HPEN>(normal));
        handle.Ellipse(x - 4, centreY - 4, x + 4, centreY + 4);
        handle.TextOut(x + 6, Top, std::u16string_view(mark.Label).substr(0, 10));
    }
    handle.SelectPen(oldPen);
    handle.SelectBrush(oldBrush);
}

// An existing selection is the starting candidate and gives way only to a strictly nearer mark, so
// callers clear it first for a fresh choice. With marks at 2 and 5, time 4 selects the second.
// Without marks the selection stays -1.
void CTimeBarPositionBand::SelectNearest(float time) {
    for (size_t i = 0; i < m_Marks.size(); ++i) {
        if (m_Selected < 0 ||
            std::fabs(m_Marks[i].Time - time) < std::fabs(m_Marks[static_cast<size_t>(m_Selected)].Time - time)) {
            m_Selected = static_cast<int>(i);
        }
    }
}

// Moves the selected mark to the time and, depending on the mode, takes other marks along. Does
// nothing without a selection, which is how bands other than the pressed one ignore a drag passing
// over them.
void CTimeBarPositionBand::MoveSelected(float time) {
    if (m_Selected < 0) return;
    STimeBarMark& chosen = m_Marks[static_cast<size_t>(m_Selected)];
    // Kept as a copy, because chosen refers into m_Marks and may change while the loops still need
    // the starting time.
    const float old = chosen.Time;
    switch (m_Mode) {
        case ModeAdditive:
            for (STimeBarMark& mark : m_Marks) {
                // Dragging 5 to 6 among marks 2, 5 and 8 moves 8 to 9 and leaves 2 alone. The
                // dragged mark fails the strict comparison and is set by the next case. A mark
                // that would pass kMaxTime stays where it is.
                if (mark.Time > old && mark.Time + (time - old) <= kMaxTime) mark.Time += time - old;
            }
            [[fallthrough]];
        case ModeNormal:
            if (time <= kMaxTime) chosen.Time = time;
            break;
        case ModeScale:
            // A mark at 0 gives no scale.
            if (old > 0) {
                // Dragging 4 to 6 gives 1.5, so marks 2, 4 and 8 become 3, 6 and 12. The dragged
                // mark is scaled in the same loop.
                const float factor = time / old;
                for (STimeBarMark& mark : m_Marks) {
                    if (mark.Time * factor <= kMaxTime) mark.Time *= factor;
                }
            }
            break;
        default:
            break;
    }
}

CTimeBarCtrl::~CTimeBarCtrl() {
    // Destroying the window runs OnDestroy, which frees the font and nulls m_Font. The next line
    // covers a font that is still held after that.
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) DestroyWindow();
    if (m_Font != nullptr) W::DeleteObject(m_Font);
}

void CTimeBarCtrl::AddBand(ITimeBarBand* band) {
    // The order of adding is the order from top to bottom. A new band has height 0, so it contains
    // no point until Layout runs.
    if (band != nullptr) m_Bands.emplace_back(band);
}

// Measures the height of "0" in the control's font on a scratch device context and stacks the
// bands by it. At 16 pixels the tops are 0, 16 and 32. Without a window there is nothing to
// measure with, and the bands keep their places.
void CTimeBarCtrl::Layout() {
    if (m_hWnd == nullptr) return;
    {
        W::CClientDC screen(m_hWnd);
        W::CDC measure;
        measure.CreateCompatibleDC(screen);
        W::CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(screen, 4, 4);
        const W::HBITMAP oldBitmap = measure.SelectBitmap(bitmap);
        const W::HFONT oldFont = measure.SelectFont(m_Font);
        measure.GetTextExtent(u"0", &m_TextSize);
        measure.SelectFont(oldFont);
        measure.SelectBitmap(oldBitmap);
    }
    for (size_t i = 0; i < m_Bands.size(); ++i) {
        m_Bands[i]->Top = static_cast<int>(i) * m_TextSize.cy;
        m_Bands[i]->Height = m_TextSize.cy;
    }
}

void CTimeBarCtrl::PlaceAtBottom(bool atBottom) {
    if (m_hWnd == nullptr) return;
    const W::HWND parent = GetParent();
    W::RECT parentClient;
    W::GetClientRect(parent, &parentClient);
    W::RECT window;
    W::RECT client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // The frame and the scroll bar around the rows.
    const int nonClient = window.Height() - client.Height();
    // With a window 60 high, a client area of 40 and three rows of 16, this is 20 + 48 = 68. In a
    // parent 500 high the bar then starts at 432.
    const int height = nonClient + m_TextSize.cy * GetBandCount();
    MoveWindow(0, atBottom ? parentClient.bottom - height : 0, parentClient.Width(), height);
}

void CTimeBarCtrl::SetCursorTime(float time) {
    if (time == m_CursorTime) return;
    m_CursorTime = time;
    // Without a window the time is still kept, and the first paint uses it.
    if (m_hWnd != nullptr) Invalidate(W::FALSE);
}

int CTimeBarCtrl::GetUnitCount() const {
    W::RECT client;
    if (m_hWnd == nullptr || !GetClientRect(&client)) return 1;
    // The extra unit covers a partly visible one at the right edge: 410 pixels give 20 + 1 units.
    // It also keeps the count at 1 or more.
    return client.Width() / kTimeBarPixelsPerUnit + 1;
}

W::LRESULT CTimeBarCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    W::SCROLLINFO info;
    info.fMask = W::SIF_RANGE | W::SIF_PAGE | W::SIF_POS;
    info.nMin = 0;
    info.nMax = kTimeBarTotalUnits;
    info.nPage = 0;
    info.nPos = 0;
    W::SetScrollInfo(m_hWnd, W::SB_HORZ, &info, W::TRUE);
    m_Offset = 0;
    // Layout measures with this font, so it can only give proper rows once the window has been
    // created.
    if (m_Font == nullptr) m_Font = W::CreatePointFont(100, u"Verdana");
    return 0;
}

W::LRESULT CTimeBarCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled) {
    m_Bands.clear();
    if (m_Font != nullptr) W::DeleteObject(m_Font);
    m_Font = nullptr;
    // Leaves the message open to further handling after the bands and font are released.
    handled = W::FALSE;
    return 0;
}

// Fills the whole client area itself, since OnEraseBackground erases nothing. The font, text
// colour and transparent mode set here are what the bands draw their text with.
void CTimeBarCtrl::DrawInto(W::HDC target) {
    W::RECT client;
    GetClientRect(&client);
    W::CMemoryDC dc(target, client);
    W::CBrush background;
    background.CreateSolidBrush(kTimeBarBackground);
    dc.FillRect(&client, background);
    const W::HBRUSH oldBrush = dc.SelectBrush(background);
    const W::HFONT oldFont = dc.SelectFont(m_Font);
    dc.SetTextColor(kTimeBarTextColour);
    dc.SetBkMode(W::TRANSPARENT);
    const int count = GetUnitCount();
    for (const auto& band : m_Bands) band->Paint(dc, m_Offset, count);
    const int x = static_cast<int>((m_CursorTime - static_cast<float>(m_Offset)) * kTimeBarPixelsPerUnit);
    // Drawn after the bands so that none of them covers it. With the cursor at 12.5 and offset 10,
    // the line is at x = 50.
    TimeBarLine(dc, x, 0, m_TextSize.cy * GetBandCount(), kTimeBarRed);
    dc.SelectFont(oldFont);
    dc.SelectBrush(oldBrush);
}

W::LRESULT CTimeBarCtrl::OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&) {
    // WM_PRINTCLIENT brings its own device context in wParam, while WM_PAINT needs CPaintDC to
    // mark the area as painted.
    if (message == W::WM_PRINTCLIENT && wParam != 0) {
        DrawInto(reinterpret_cast<W::HDC>(wParam));
        return 0;
    }
    W::CPaintDC paint(m_hWnd);
    DrawInto(paint);
    return 0;
}

// Gives null below the last band, and also outside the window, where a captured drag can lead.
ITimeBarBand* CTimeBarCtrl::BandAt(int y) const {
    for (const auto& band : m_Bands) {
        if (band->Contains(y)) return band.get();
    }
    return nullptr;
}

void CTimeBarCtrl::Notify(int code, ITimeBarBand* band, float time) {
    STimeBarNotify record;
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<W::UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = code;
    record.Band = band;
    record.Time = time;
    // The record lives on the stack and the call is synchronous, so the parent has to copy what it
    // wants to keep.
    W::SendMessage(GetParent(), W::WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<W::LPARAM>(&record));
}

W::LRESULT CTimeBarCtrl::OnLeftButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&) {
    ITimeBarBand* band = BandAt(W::GET_Y_LPARAM(lParam));
    if (band == nullptr) return 0;
    // Clearing every band leaves at most one selection in the whole control and makes
    // SelectNearest below choose afresh.
    for (const auto& each : m_Bands) each->ClearSelection();
    m_Drag = EDrag::MoveMarks;
    SetCapture();
    band->SelectNearest(TimeAt(W::GET_X_LPARAM(lParam)));
    // The time sent with this code is 0; the mark times are to be read from the band.
    Notify(TimeBarMarksChanged, band, 0);
    Invalidate(W::FALSE);
    return 0;
}

W::LRESULT CTimeBarCtrl::OnRightButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&) {
    ITimeBarBand* band = BandAt(W::GET_Y_LPARAM(lParam));
    if (band == nullptr) return 0;
    const float time = TimeAt(W::GET_X_LPARAM(lParam));
    // The band stores the time, but the red line does not move by this: m_CursorTime changes only
    // through SetCursorTime.
    band->SetPosition(time);
    Notify(TimeBarCursorSet, band, time);
    m_Drag = EDrag::SetCursor;
    SetCapture();
    return 0;
}

W::LRESULT CTimeBarCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // Moves count only while this window holds the capture, that is, during a drag started by one
    // of the two button handlers.
    if (W::GetCapture() != m_hWnd) return 0;
    ITimeBarBand* band = BandAt(W::GET_Y_LPARAM(lParam));
    if (band == nullptr) return 0;
    const float time = TimeAt(W::GET_X_LPARAM(lParam));
    if (m_Drag == EDrag::MoveMarks) {
        band->MoveSelected(time);
        Notify(TimeBarMarksChanged, band, 0);
        Invalidate(W::FALSE);
    } else {
        band->SetPosition(time);
        Notify(TimeBarCursorSet, band, time);
    }
    return 0;
}

W::LRESULT CTimeBarCtrl::OnButtonUp(UINT, WPARAM, LPARAM, BOOL&) {
    // Serves both buttons, so releasing either one ends the drag.
    if (W::GetCapture() == m_hWnd) W::ReleaseCapture();
    return 0;
}

// Turns the scroll request into a shift of m_Offset, limited at both ends, then moves the picture
// and the scroll thumb to match. A positive delta goes back towards unit 0.
W::LRESULT CTimeBarCtrl::OnHorizontalScroll(UINT, WPARAM wParam, LPARAM, BOOL&) {
    W::SCROLLINFO info;
    info.fMask = W::SIF_ALL;
    W::GetScrollInfo(m_hWnd, W::SB_HORZ, &info);
    const int old = info.nPos;
    int position = old;
    switch (W::LOWORD(wParam)) {
        case W::SB_LINELEFT: position = old - 1; break;
        case W::SB_LINERIGHT: position = old + 1; break;
        case W::SB_PAGELEFT: position = old - static_cast<int>(info.nPage); break;
        case W::SB_PAGERIGHT: position = old + static_cast<int>(info.nPage); break;
        case W::SB_THUMBPOSITION:
        case W::SB_THUMBTRACK: position = static_cast<int>(W::HIWORD(wParam)); break;
        default: break;
    }
    W::RECT client;
    GetClientRect(&client);
    const int visible = client.Width() / kTimeBarPixelsPerUnit;
    // The largest offset that still fills the window: 400 pixels show 20 units, so it is 980. A
    // window wider than the scale gives 0.
    const int last = std::max(0, kTimeBarTotalUnits - visible);
    int delta = old - position;
    if (delta > 0) {
        delta = std::min(delta, m_Offset);
    } else if (delta < 0 || m_Offset > last) {
        // Never past the last unit; an offset already beyond it comes back.
        delta = std::max(delta, m_Offset - last);
    }
    m_Offset -= delta;
    if (delta != 0) {
        // One unit to the right is a delta of -1 and moves the picture 20 pixels to the left.
        W::ScrollWindowEx(m_hWnd, delta * kTimeBarPixelsPerUnit, 0, nullptr, nullptr, nullptr, nullptr,
                          W::SW_INVALIDATE | W::SW_ERASE);
    }
    Invalidate(W::FALSE);
    W::SetScrollPos(m_hWnd, W::SB_HORZ, m_Offset, W::TRUE);
    return 0;
}

}  // namespace Editor
