#pragma once
// Keys and the mouse on windows that are not native text widgets (the 3D
// view, frames, plain windows): each native event becomes a queued message,
// with its time and cursor position, that PeekMessage returns; our loops
// then filter, translate and dispatch it as they do every message.

#include "Platform/Win/Ui/Types.h"

class wxWindow;
class wxKeyEvent;
class wxMouseEvent;

namespace Platform::Win::Wx {

// The Win32 virtual-key code of a wx key code (0 for none).
int VirtualKeyOf(int wxKeyCode);

// Posts what the event means for `window`: WM_KEYDOWN / WM_KEYUP
// (WM_SYSKEYDOWN / WM_SYSKEYUP with Alt).  The character event that follows
// a key-down is kept for it: TranslateMessage makes the WM_CHAR, so a key an
// accelerator takes types nothing.
void PostKey(HWND window, const wxKeyEvent& event);
// The character kept for the posted key-down, 0 for none (taken once).
char16_t TakeTypedCharacter(const MSG& keyDown);
// Button, double-click, move and wheel messages (the wheel in screen
// coordinates, 120 a notch), with MK_ flags.
void PostMouse(HWND window, const wxMouseEvent& event);

// A key on a native text field: offered at once to the loop's filters or
// the modal dialog's key handling (OfferNativeTextKey); true when taken, so
// the field must not get it.
bool OfferTextKey(HWND window, const wxKeyEvent& event);

// Sends the widget's keys and mouse to `window` as above.
void ForwardInput(wxWindow* widget, HWND window);

}  // namespace Platform::Win::Wx
