#include "Platform/Win/Ui/Paint.h"

#include <algorithm>
#include <map>

#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

namespace Platform::Win {
namespace {

struct SPaintDcTable {
    std::map<uintptr_t, HWND> live;
    uintptr_t nextHandle = 1;
};

SPaintDcTable& PaintDcs() {
    static SPaintDcTable table;
    return table;
}

HDC NewPaintDc(HWND window) {
    SPaintDcTable& table = PaintDcs();
    const uintptr_t number = table.nextHandle++;
    table.live[number] = window;
    return reinterpret_cast<HDC>(number);
}

void InvalidateOne(SWindow& window, const RECT* rect, BOOL erase) {
    RECT client;
    GetClientRect(window.handle, &client);
    const RECT area = rect != nullptr ? *rect : client;
    if (window.invalid) {
        window.invalidRect = RECT{std::min(window.invalidRect.left, area.left), std::min(window.invalidRect.top, area.top),
                                  std::max(window.invalidRect.right, area.right),
                                  std::max(window.invalidRect.bottom, area.bottom)};
    } else {
        window.invalidRect = area;
    }
    window.invalid = true;
    if (erase) window.eraseBackground = true;
}

}  // namespace

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr || paint == nullptr) return nullptr;
    RECT client;
    GetClientRect(window, &client);
    paint->rcPaint = object->invalid ? object->invalidRect : client;
    const bool erase = object->eraseBackground;
    object->invalid = false;
    object->eraseBackground = false;
    paint->hdc = NewPaintDc(window);
    paint->fErase = FALSE;
    if (erase) {
        paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0 ? TRUE : FALSE;
    }
    return paint->hdc;
}

BOOL EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
    if (paint == nullptr) return FALSE;
    PaintDcs().live.erase(reinterpret_cast<uintptr_t>(paint->hdc));
    return TRUE;
}

HDC GetDC(HWND window) {
    if (window != nullptr && FindWindowObject(window) == nullptr) return nullptr;
    return NewPaintDc(window);
}

int ReleaseDC(HWND /*window*/, HDC dc) { return PaintDcs().live.erase(reinterpret_cast<uintptr_t>(dc)) != 0 ? 1 : 0; }

HWND WindowFromDC(HDC dc) {
    const auto& live = PaintDcs().live;
    const auto found = live.find(reinterpret_cast<uintptr_t>(dc));
    return found != live.end() ? found->second : nullptr;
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

BOOL ValidateRect(HWND window, const RECT* /*rect*/) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    object->invalid = false;
    object->eraseBackground = false;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    if (object->invalid && IsWindowVisible(window)) SendMessage(window, WM_PAINT);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL /*erase*/) {
    SWindow* object = FindWindowObject(window);
    if (object == nullptr) return FALSE;
    if (rect != nullptr) *rect = object->invalid ? object->invalidRect : RECT{};
    return object->invalid ? TRUE : FALSE;
}

}  // namespace Platform::Win
