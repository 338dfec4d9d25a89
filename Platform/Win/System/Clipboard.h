#pragma once
// The clipboard with UTF-16 text.  It must be opened before it is read or
// written; a second open before the first is closed fails.

#include <string>
#include <string_view>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

BOOL OpenClipboard(HWND owner = nullptr);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Replaces the clipboard's content by the text (up to a terminating zero,
// if it holds one).  Fails unless the clipboard is open.
BOOL SetClipboardText(std::u16string_view text);
// Fails unless the clipboard is open.
BOOL GetClipboardText(std::u16string& text);
BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace Platform::Win
