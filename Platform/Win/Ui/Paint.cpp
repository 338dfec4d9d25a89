/*
 * Keeps one dirty rectangle and its flags on each window object and turns them into painting.
 * InvalidateRect grows the rectangle and may ask for an erase; UpdateWindow then runs
 * EraseBeforePaint and sends WM_PAINT. BeginPaint takes the rectangle, clears the state and hands
 * out a DC that EndPaint gives back. A window that handles WM_PAINT without BeginPaint or
 * ValidateRect therefore stays invalid.
 */
#include "Platform/Win/Ui/Paint.h"

#include "Platform/Win/Backends/Backend.h"

#include <algorithm>

#include "Platform/Win/Ui/Gdi/GdiModel.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

void InvalidateOne(SWindow& window, const RECT* rect, BOOL erase) {
    RECT client;
    GetClientRect(window.handle, &client);
    const RECT area = rect != nullptr ? *rect : client;
    if (window.invalid) {
        // The update region is one bounding box, so it can cover area nobody invalidated:
        // {0,0,10,10} joined with {20,5,30,15} becomes {0,0,30,15}.
        window.invalidRect = RECT{std::min(window.invalidRect.left, area.left), std::min(window.invalidRect.top, area.top),
                                  std::max(window.invalidRect.right, area.right),
                                  std::max(window.invalidRect.bottom, area.bottom)};
    } else {
        window.invalidRect = area;
    }
    window.invalid = true;
    // A request without erase must not cancel an earlier one that is still pending, so the flag is
    // set here but not cleared.
    if (erase) window.eraseBackground = true;
}

}  // namespace

void EraseBeforePaint(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr || !object->eraseBackground) return;
    RECT client;
    GetClientRect(window, &client);
    const HDC dc = NewWindowDc(window, EDcKind::Paint, object->invalid ? object->invalidRect : client);
    // Cleared before the send, so that an erase requested by the WM_ERASEBKGND handler itself
    // stays pending.
    object->eraseBackground = false;
    const bool unanswered = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    EndWindowDc(dc);
    // The handler may have destroyed the window, so the object is looked up again before the
    // answer is kept for BeginPaint.
    if ((object = FindWindowObject(window)) != nullptr) object->eraseLeftToPaint = unanswered;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr || paint == nullptr) return nullptr;
    RECT client;
    GetClientRect(window, &client);
    paint->rcPaint = object->invalid ? object->invalidRect : client;
    const bool erase = object->eraseBackground;
    bool leftToPaint = object->eraseLeftToPaint;
    // The state is copied and cleared before WM_ERASEBKGND goes out below; an invalidation made by
    // that handler then counts towards the next paint.
    object->invalid = false;
    object->eraseBackground = false;
    object->eraseLeftToPaint = false;
    paint->hdc = NewWindowDc(window, EDcKind::Paint, paint->rcPaint);
    if (erase) leftToPaint = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    paint->fErase = leftToPaint ? TRUE : FALSE;
    return paint->hdc;
}

BOOL EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    return EndWindowDc(paint->hdc);
}

HDC GetDC(HWND window) {
    if (window != nullptr && FindWindowObject(window) == nullptr) return nullptr;
    // A null window means the whole screen.
    RECT client{0, 0, ScreenSize().cx, ScreenSize().cy};
    if (window != nullptr) GetClientRect(window, &client);
    return NewWindowDc(window, EDcKind::Window, client);
}

int ReleaseDC(HWND /*window*/, HDC dc) { return EndWindowDc(dc) ? 1 : 0; }

HWND WindowFromDC(HDC dc) {
    const SDc* found = FindDc(dc);
    return found != nullptr && found->kind != EDcKind::Memory ? found->window : nullptr;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == nullptr) {
        for (HWND each : AllWindows()) {
            if (SWindow* object = FindWindowObject(each)) InvalidateOne(*object, nullptr, erase);
        }
        return TRUE;
    }
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    InvalidateOne(*object, rect, erase);
    return TRUE;
}

// The rectangle is ignored: the whole window becomes valid and any pending erase is dropped.
BOOL ValidateRect(HWND window, const RECT* /*rect*/) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    object->invalid = false;
    object->eraseBackground = false;
    object->eraseLeftToPaint = false;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    if (object->invalid && IsWindowVisible(window)) {
        EraseBeforePaint(window);
        SendMessage(window, WM_PAINT);
    }
    return TRUE;
}

void ShowOnScreenNow(HWND window) {
    if (FindWindowObject(window) == nullptr || !IsWindowVisible(window)) return;
    UpdateWindow(window);
    // Comes after UpdateWindow so that the backend shows the content just painted.
    GetBackend().ShowOnScreenNow(window);
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL /*erase*/) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    if (rect != nullptr) *rect = object->invalid ? object->invalidRect : RECT{};
    return object->invalid ? TRUE : FALSE;
}

}  // namespace Platform::Win
