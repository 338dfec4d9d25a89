#pragma once
// Where the library's message boxes, clipboard texts and debugger output go.
// The default sink writes boxes to standard error (debugger output only
// when TW_DEBUG_OUTPUT is 1) and never waits for anyone, so a headless run
// can never block; the editor installs a windowed sink.

#include <cstdint>

namespace Tw {

enum EMessageBoxStyle : uint32_t {
    MessageBoxOk = 0x0,
    MessageBoxIconError = 0x10,
    MessageBoxTaskModal = 0x2000,
    MessageBoxForeground = 0x10000,
};

class IUserNotifySink {
public:
    virtual ~IUserNotifySink() = default;
    virtual void ShowMessageBox(const char* caption, const char* text, uint32_t style) = 0;
    virtual void SetClipboardText(const char* text) = 0;
    virtual void DebugOutput(const char* text) = 0;
};

// Installs a sink (null restores the default); answers the previous one.
IUserNotifySink* SetUserNotifySink(IUserNotifySink* sink);
IUserNotifySink& GetUserNotifySink();

}  // namespace Tw
