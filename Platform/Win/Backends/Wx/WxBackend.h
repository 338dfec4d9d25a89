#pragma once
// The windowed backend: wxWidgets 3.2 on GTK 3 shows the window model.
// wx is started with wxEntryStart (never its own OnRun) and runs through a
// GUI event loop of ours, which our message loops pump: PumpNativeEvent
// handles one pending native event, WaitForNativeEvent blocks until one
// comes (running wx's idle work first), and a post from any thread wakes
// it.  Every model change arrives as a notification and is mirrored; the
// model stays the source of truth.
//
// Linking this library is enough: it registers itself, and
// InitBackend(Backend::Wx) starts it.  Without a display the start fails
// with wx's message.  A failed wx assertion goes to the misuse report,
// never to a dialog.
//
// The 3D view: a window asked for a GL context (the kit's engine started
// on it) gets a wxGLCanvas filling its client area, with an OpenGL 3.3
// core context.  The canvas is realised at once, so the engine can start
// while the frame is still hidden; its paint events reach the window as a
// synchronous WM_PAINT, inside the native paint.

#include <cstdint>

#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Ui/Types.h"

class wxWindow;

namespace Platform::Win::Wx {

// The widget that shows the model's window; null when it has none.
wxWindow* MirrorWidget(HWND window);

// The X window that shows the model's window (its GL canvas for a view);
// 0 when it has none.  Tests read the screen through it.
unsigned long NativeXWindow(HWND window);

// Whether the top-level X window showing `window` lies above the one
// showing `other` on the screen (the X server's stacking order).
bool IsStackedAbove(HWND window, HWND other);

// The size of the window's X window while it is on the screen (viewable).
bool ScreenSize(HWND window, uint32_t* width, uint32_t* height);
// The window's client area as the X server holds it (what is on screen),
// top row first; false when it is not shown.
bool ReadScreen(HWND window, Gfx::Image* image);
// The window's client area as the screen shows it (read from the root
// window, so what GTK draws on the window's parents shows too).
bool ReadShownArea(HWND window, Gfx::Image* image);

// Makes sure the library's registration is linked in (a program that names
// nothing else of it may call this; InitBackend needs no more).
void Link();

}  // namespace Platform::Win::Wx
