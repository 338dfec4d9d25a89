/*
 * Adapts the foundation library's notification interface to the window system's message box,
 * clipboard and debug output. Texts arrive as C strings, with null taken as empty. Installing
 * swaps the sink in and remembers the one it replaced; uninstalling puts that one back.
 */
#include "Platform/Win/System/NotifySink.h"

#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/System/Debug.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "TwLib/Errors/UserNotify.h"
#include "Platform/Common/Utf16.h"

namespace Platform::Win {
namespace {

class CWinNotifySink final : public Tw::IUserNotifySink {
public:
    void ShowMessageBox(const char* caption, const char* text, uint32_t style) override {
        MessageBox(nullptr, Platform::Utf8ToUtf16(text != nullptr ? text : ""), Platform::Utf8ToUtf16(caption != nullptr ? caption : ""),
                   style);
    }
    void SetClipboardText(const char* text) override {
        // If the clipboard cannot be opened, the text is dropped. After a successful open it must
        // be closed again, or the next open would fail.
        if (!OpenClipboard()) return;
        EmptyClipboard();
        ::Platform::Win::SetClipboardText(Platform::Utf8ToUtf16(text != nullptr ? text : ""));
        CloseClipboard();
    }
    void DebugOutput(const char* text) override { OutputDebugString(std::string_view(text != nullptr ? text : "")); }
};

CWinNotifySink g_WinNotifySink;
Tw::IUserNotifySink* g_PreviousNotifySink = nullptr;
bool g_NotifySinkInstalled = false;

}  // namespace

void InstallNotifySink() {
    // A second install would save this sink as its own predecessor, and the original could not be
    // restored.
    if (g_NotifySinkInstalled) return;
    g_PreviousNotifySink = Tw::SetUserNotifySink(&g_WinNotifySink);
    g_NotifySinkInstalled = true;
}

void UninstallNotifySink() {
    if (!g_NotifySinkInstalled) return;
    Tw::SetUserNotifySink(g_PreviousNotifySink);
    g_NotifySinkInstalled = false;
}

}  // namespace Platform::Win
