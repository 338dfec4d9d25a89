#pragma once
// The run's text log.  Text is written line by line with CR LF; the control
// characters 7 and 8 raise and lower the indentation (four spaces a level),
// runs of empty lines collapse to one, lines are cut at 1024 characters.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Tw {

enum ELogOpenFlags : uint32_t {
    LogOpenAppend = 2,
};

void LogWrite(const char* text);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogPrintf(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogPrintfV(const char* format, va_list args);

// Formats at most size - 1 characters, always terminated.
void FormatSafely(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Opens the log file for writing (others may read).  Flag 2 appends to an
// existing file; otherwise the file is created or emptied.
bool OpenLogFile(const char* path, uint32_t flags);
void CloseLog();
bool IsLogOpen();

// Resets the writer's state (indentation, empty-line flag, pending line and
// the reporter's additional-information text).  Called when a log opens.
void ResetLogState();

// The reporter's process-wide additional-information text (1024 bytes).
char* GetAdditionalInfoBuffer();
constexpr size_t kAdditionalInfoSize = 1024;

}  // namespace Tw
