#pragma once
// Scroll bars: a window's own (WS_HSCROLL, WS_VSCROLL) and scroll bar
// controls (SB_CTL), each keeping its range, page and position, and
// ScrollWindowEx.
//
// The page is kept within the range's size and the position within
// [minimum, maximum - page + 1] (within [minimum, maximum] without a page).
// A range whose minimum lies above its maximum is refused (reported) and
// changes nothing.  A scroll bar does not move by itself: a user's scroll
// only sends WM_HSCROLL or WM_VSCROLL (Drive::Scroll), and the window moves
// the bar.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// Scroll codes (the low word of WM_HSCROLL and WM_VSCROLL).
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// Answers the position after the change.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Answers the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
// Shows or hides a window's own scroll bar (its WS_HSCROLL / WS_VSCROLL style).
BOOL ShowScrollBar(HWND window, int bar, BOOL show);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

// Moves the content of the client area (or of `scroll`) by dx, dy; with
// SW_INVALIDATE the strip that the move uncovers is invalidated (and erased
// with SW_ERASE) and returned in `updated`.  The move is recorded as a
// "ScrollWindowEx" drawing call.  Answers NULLREGION when nothing moved,
// SIMPLEREGION otherwise, 0 for a bad window.
int ScrollWindowEx(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip, void* updateRegion,
                   RECT* updated, UINT flags);

}  // namespace Platform::Win
