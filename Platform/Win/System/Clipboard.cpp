/*
 * Clipboard text passes to and from the backend, guarded by one flag: a caller opens, then
 * empties, sets or gets, then closes. Outside such a pair these calls fail with
 * ERROR_CLIPBOARD_NOT_OPEN.
 */
#include "Platform/Win/System/Clipboard.h"

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

bool g_ClipboardOpen = false;

bool ClipboardMustBeOpen() {
    if (g_ClipboardOpen) return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

}  // namespace

BOOL OpenClipboard(HWND /*owner*/) {
    // Opens do not nest, even for the same owner.
    if (g_ClipboardOpen) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_ClipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!ClipboardMustBeOpen()) return FALSE;
    g_ClipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!ClipboardMustBeOpen()) return FALSE;
    // Empty text stands for an empty clipboard.
    return GetBackend().SetClipboardText(std::u16string_view()) ? TRUE : FALSE;
}

BOOL SetClipboardText(std::u16string_view text) {
    if (!ClipboardMustBeOpen()) return FALSE;
    // Text ends at its first zero: ab, a zero and cd store just ab.
    const size_t end = text.find(u'\0');
    if (end != std::u16string_view::npos) text = text.substr(0, end);
    return GetBackend().SetClipboardText(text) ? TRUE : FALSE;
}

BOOL GetClipboardText(std::u16string& text) {
    // Cleared first, so that a refused call leaves no old text.
    text.clear();
    if (!ClipboardMustBeOpen()) return FALSE;
    return GetBackend().GetClipboardText(text) ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_UNICODETEXT && format != CF_TEXT) return FALSE;
    // This query works without opening the clipboard.
    std::u16string text;
    return GetBackend().GetClipboardText(text) && !text.empty() ? TRUE : FALSE;
}

}  // namespace Platform::Win
