#pragma once
// The one error reporter: fatal errors, failed assertions and debug errors
// are written to the log, put on the clipboard and shown in a message box.
// A fatal report flushes and closes the log and ends the process with exit
// code 1 without running exit handlers.

#include <cstdint>

namespace Tw {

enum EReportFlags : uint32_t {
    ReportDebugError = 0x01,
    ReportNonFatal = 0x40,
};

// Answers false (a fatal report does not return).
bool ReportError(uint32_t flags, const char* file, uint32_t line, const char* expression, const char* message);

// The reporter's two formatting entry points, into a caller's buffer of
// kReportBufferSize bytes.
constexpr uint32_t kReportBufferSize = 8192;
void ReportFormat(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportAppendFormat(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Tw
