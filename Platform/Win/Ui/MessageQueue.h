#pragma once
// Sending, posting and taking messages.  A send calls the window's message
// maps at once (re-entrantly); a post joins the queue, which keeps the
// order of posts.  PeekMessage hands out posted messages first, then lets
// the backend bring in one native event, then the quit message, and only
// when nothing else is pending WM_PAINT for a window that needs painting.
// Nothing here ever waits.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int exitCode);
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR (WM_SYSCHAR) for a key-down that makes a character, to be
// taken next.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
DWORD GetMessageTime();
// Whether any message, quit or paint is pending.
BOOL HasPendingMessages();
// The key and button state as a taken input message leaves it (for input
// that reaches a native widget without passing through the queue).
void TakeInputStateOf(const MSG& msg);
// The keyboard's own word on a key whose key-up (or key-down) a native loop
// may have taken (a chooser, a popup menu, another program while the frame
// was inactive): the key state follows it, and a key found released has
// its key-up posted to the focus window, so what tracks keys hears it too.
void SyncKeyState(int virtualKey, bool down);

}  // namespace Platform::Win
