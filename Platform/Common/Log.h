#pragma once
// Log output of the stand-ins.  The stand-ins know nothing of the engine's
// log file: the engine installs a sink, and without one logging does nothing.

#include <cstdarg>

namespace Platform {

enum LogLevel : int { LOG_ERROR = 0, LOG_WARNING = 1, LOG_INFO = 2, LOG_DEBUG = 3 };

using LogSink = void (*)(int level, const char* text);

// Installs the sink (null: none); answers the previous one.
LogSink SetLogSink(LogSink sink);
bool HasLogSink();

// printf-style; formats only when a sink is installed.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogV(int level, const char* format, va_list args);

}  // namespace Platform
