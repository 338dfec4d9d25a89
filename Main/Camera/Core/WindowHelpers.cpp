/*
 * Answers size and cursor questions about the host's window and runs mouse look, which puts the
 * cursor back at the client centre so that it does not run out of room. The window is fetched from
 * the callbacks on each call. Mouse look expects Begin first, then Move for the mouse moves, then
 * End.
 */
#include "Camera/Core/WindowHelpers.h"

#include "Camera/Core/CameraCallbacks.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Window.h"

namespace ECam {

namespace Win = Platform::Win;

namespace {

Win::HWND Window() {
    ICameraCallbacks* callbacks = GetCameraCallbacks();
    return callbacks != nullptr ? callbacks->GetWindow() : nullptr;
}

Win::RECT ClientRect() {
    Win::RECT rect{};
    if (Win::HWND window = Window(); window != nullptr) Win::GetClientRect(window, &rect);
    return rect;
}

}  // namespace

int GetClientWidth() {
    const Win::RECT r = ClientRect();
    return r.right - r.left;
}

int GetClientHeight() {
    const Win::RECT r = ClientRect();
    return r.bottom - r.top;
}

bool IsCursorInWindow() {
    Win::HWND window = Window();
    if (window == nullptr) return false;
    Win::RECT rect{};
    Win::POINT cursor{};
    if (!Win::GetWindowRect(window, &rect) || !Win::GetCursorPos(&cursor)) return false;
    return cursor.x >= rect.left && cursor.x <= rect.right && cursor.y >= rect.top && cursor.y <= rect.bottom;
}

void SMouseLook::WarpToCenter() {
    Win::HWND window = Window();
    if (window == nullptr) return;
    Win::POINT p{CenterX, CenterY};
    Win::ClientToScreen(window, &p);
    Win::SetCursorPos(p.x, p.y);
}

void SMouseLook::Begin() {
    Win::HWND window = Window();
    if (window != nullptr) {
        Win::RECT rect{};
        Win::GetWindowRect(window, &rect);
        rect.left += 5;
        rect.top += 5;
        rect.right -= 5;
        rect.bottom -= 5;
        Win::ClipCursor(&rect);
        const Win::RECT client = ClientRect();
        CenterX = (client.left + client.right) / 2;
        CenterY = (client.top + client.bottom) / 2;
        WarpToCenter();
    }
    Warped = true;
    DeltaX = DeltaY = 0;
    if (ICameraCallbacks* callbacks = GetCameraCallbacks()) callbacks->ShowCursor(false);
}

void SMouseLook::Move(int x, int y) {
    // The first move after Begin is dropped, as it may stem from the warp or from the cursor's old
    // place.
    if (Warped) {
        DeltaX = DeltaY = 0;
        Warped = false;
        return;
    }
    WarpToCenter();
    // Positive when the mouse went left or up: with the centre at 400, x = 390 gives 10. The move
    // caused by this warp arrives at the centre and so gives 0.
    DeltaX = CenterX - x;
    DeltaY = CenterY - y;
}

void SMouseLook::End() {
    Win::ClipCursor(nullptr);
    if (ICameraCallbacks* callbacks = GetCameraCallbacks()) callbacks->ShowCursor(true);
}

}  // namespace ECam
