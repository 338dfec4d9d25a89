/*
 * Formats messages and passes them to one installed sink, doing no formatting without one. Log
 * only wraps its arguments for LogV, which tries a stack buffer first and allocates only for
 * longer text.
 */
#include "Platform/Common/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace Platform {
namespace {

std::atomic<LogSink> g_LogSink{nullptr};

}  // namespace

LogSink SetLogSink(LogSink sink) { return g_LogSink.exchange(sink); }

bool HasLogSink() { return g_LogSink.load() != nullptr; }

void LogV(int level, const char* format, va_list args) {
    const LogSink sink = g_LogSink.load();
    if (sink == nullptr || format == nullptr) return;
    char small[512];
    va_list copy;
    // Formatting uses up a va_list, so the first try works on a copy and leaves args for the
    // second.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0) return;
    // n excludes the terminator: 511 characters still fit, 512 do not.
    if (static_cast<size_t>(n) < sizeof(small)) {
        sink(level, small);
        return;
    }
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    sink(level, text.c_str());
}

void Log(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

}  // namespace Platform
