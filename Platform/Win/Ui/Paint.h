#pragma once
// Painting: the update region of a window (kept as one rectangle),
// WM_PAINT, and the device contexts that painting draws into.  What a DC
// draws belongs to GDI.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// Gives the rectangle to paint and whether the background still needs
// erasing (fErase: an erase is pending and WM_ERASEBKGND answered 0), then
// validates the window; the DC lives until EndPaint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// The window a DC draws into; null for a DC that has been released.
HWND WindowFromDC(HDC dc);

// A null window invalidates every window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// Paints the window at once (WM_PAINT) when it needs it.
BOOL UpdateWindow(HWND window);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Outside any message loop (a splash while a long start-up runs): the
// window and its controls are painted and shown on the screen as they are
// now before this returns, as UpdateWindow does on the system where every
// control paints in-process.  Native events that come meanwhile are queued
// as messages.
void ShowOnScreenNow(HWND window);
// A window whose background is to be erased gets WM_ERASEBKGND before its
// WM_PAINT (the dispatch of WM_PAINT and UpdateWindow call this; BeginPaint
// erases itself when nothing did).
void EraseBeforePaint(HWND window);

}  // namespace Platform::Win
