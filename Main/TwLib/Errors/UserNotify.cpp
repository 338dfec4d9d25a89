#include "TwLib/Errors/UserNotify.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tw {
namespace {

class CStdErrSink final : public IUserNotifySink {
public:
    void ShowMessageBox(const char* caption, const char* text, uint32_t) override {
        fprintf(stderr, "[%s]\n%s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
        fflush(stderr);
    }
    void SetClipboardText(const char*) override {}
    // Debugger output is for a developer, as the Windows debugger channel
    // is: echoed to standard error only when TW_DEBUG_OUTPUT is 1 (a fatal
    // error's console text stays the message; its stack dump is in the log).
    void DebugOutput(const char* text) override {
        const char* echo = getenv("TW_DEBUG_OUTPUT");
        if (text != nullptr && echo != nullptr && strcmp(echo, "1") == 0) fputs(text, stderr);
    }
};

CStdErrSink g_DefaultSink;
IUserNotifySink* g_Sink = nullptr;

}  // namespace

IUserNotifySink* SetUserNotifySink(IUserNotifySink* sink) {
    IUserNotifySink* previous = g_Sink != nullptr ? g_Sink : &g_DefaultSink;
    g_Sink = sink;
    return previous;
}

IUserNotifySink& GetUserNotifySink() { return g_Sink != nullptr ? *g_Sink : g_DefaultSink; }

}  // namespace Tw
