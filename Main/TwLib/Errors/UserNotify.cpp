#include "TwLib/Errors/UserNotify.h"

#include <cstdio>

namespace Tw {
namespace {

class CStdErrSink final : public IUserNotifySink {
public:
    void ShowMessageBox(const char* caption, const char* text, uint32_t) override {
        fprintf(stderr, "[%s]\n%s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
        fflush(stderr);
    }
    void SetClipboardText(const char*) override {}
    void DebugOutput(const char* text) override {
        if (text != nullptr) fputs(text, stderr);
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
