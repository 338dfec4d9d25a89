#pragma once
// The 3D view's window messages as the engine's input events (Tw::CKeyEvent,
// Tw::CKeyPressEvent, Tw::CMouseEvent), handed to the engine-side input
// handler, which drives the camera and the current tool.

#include <cstdint>
#include <memory>

#include "Platform/Win/Ui/Types.h"
#include "TwLib/Events/InputEvents.h"

namespace Editor {

using Platform::Win::HWND;
using Platform::Win::LPARAM;
using Platform::Win::RECT;
using Platform::Win::UINT;
using Platform::Win::WPARAM;
using Platform::Win::BOOL;
using Platform::Win::LRESULT;

// The event of a window message, or null for messages that make none.
// Key modifiers come from the current key states; the wheel's position (on
// the screen) is made relative to the window's top-left corner.
std::unique_ptr<Tw::CInputEvent> TranslateInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Editor
