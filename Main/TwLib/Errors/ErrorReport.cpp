/*
 * Builds one text from a failed check and sends it to the log, the clipboard and a message box, in
 * that order; a fatal report then ends the process. A recursive mutex is held for the whole report
 * and guards the nesting counter and the two static buffers. A sink that reports an error from the
 * same thread therefore gets back in instead of deadlocking. The counter sends such an inner
 * report down a shorter path that leaves the outer report's buffers alone.
 */
#include "TwLib/Errors/ErrorReport.h"

#include <cstdarg>
#include <ctime>
#include <mutex>
#include <unistd.h>

#include "TwLib/Errors/UserNotify.h"
#include "TwLib/Log/CallStack.h"
#include "TwLib/Log/LocalTime.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Strings/BoundedString.h"
#include "TwLib/System/ProgramPath.h"

namespace Tw {
namespace {

std::recursive_mutex& ReportSection() {
    static std::recursive_mutex section;  // created by the first report
    return section;
}

// Changed only under ReportSection: 1 in an outermost report, 2 in one raised inside it.
int g_NestingDepth = 0;

[[noreturn]] void EndProcess(int code) {
    // The log must be complete before the process goes: flush and close it.
    CloseLog();
    // _exit flushes no stdio buffers and runs no static destructors.
    _exit(code);
}

const char* OrNull(const char* text) { return text != nullptr ? text : "<NULL>"; }
bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

void ReportFormat(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatBoundedV(buffer, kReportBufferSize, format, args);
    va_end(args);
}

// The buffer must already hold terminated text, which is why ReportError clears detail[0] before
// its first append.
void ReportAppendFormat(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatBoundedV(buffer, kReportBufferSize, format, args);
    va_end(args);
}

bool ReportError(uint32_t flags, const char* file, uint32_t line, const char* expression, const char* message) {
    std::lock_guard<std::recursive_mutex> lock(ReportSection());
    // Fatal is the default: flags 0 and 0x01 are both fatal, 0x40 is a failed assertion and 0x41 a
    // debug error.
    const bool fatal = (flags & ReportNonFatal) == 0;
    const char* kind = fatal ? "Fatal error" : ((flags & ReportDebugError) != 0 ? "Debug error" : "Assertion failed");
    const char* logWord = fatal ? "FATAL ERROR" : ((flags & ReportDebugError) != 0 ? "DEBUG ERROR" : "ASSERTION FAILED");

    ++g_NestingDepth;
    // Declared after the lock, so the count drops before the mutex is released, on every way out.
    struct SDepthGuard {
        ~SDepthGuard() { --g_NestingDepth; }
    } depthGuard;

    // Depth 2 still writes to the log. From depth 3 on the log itself may be what keeps failing,
    // so only the sink's debug output is used.
    if (g_NestingDepth >= 2) {
        if (g_NestingDepth == 2) {
            LogWrite("\n\n");
            LogPrintf("ERROR: Second chance %s!\n\n", logWord);
            LogPrintf("File: %s\nLine: %u\n", OrNull(file), line);
            LogPrintf("Expression: %s\n", OrNull(expression));
            LogPrintf("Message: %s\n", OrNull(message));
            LogWrite("\n\n");
        } else {
            char text[128];
            FormatBounded(text, sizeof text, "ERROR: Third chance %s!\n", logWord);
            GetUserNotifySink().DebugOutput(text);
        }
        // A fatal error raised inside a report must not let its caller run
        // on as if nothing happened.
        if (fatal) EndProcess(1);
        return false;
    }

    // The time from the program's clock, as the log's other times.
    SLocalTime local{};
    GetLocalTime(local);
    LogWrite("\n\n");
    LogPrintf("[ %04i/%02i/%02i %02i:%02i:%02i ] ERROR: %s!\n\n", local.year, local.month, local.day, local.hour,
              local.minute, local.second, logWord);

    static char detail[kReportBufferSize];
    detail[0] = '\0';
    if (HasText(expression)) ReportAppendFormat(detail, "Expression: %s\n", expression);
    if (HasText(message)) ReportAppendFormat(detail, "Error: %s\n", message);
    const char* info = GetAdditionalInfoBuffer();
    if (HasText(info)) ReportAppendFormat(detail, "Additional info: %s\n", info);
    if (file != nullptr) {
        if (detail[0] != '\0') ReportAppendFormat(detail, "\n");
        ReportAppendFormat(detail, "File: %s\nLine: %u\n", file, line);
    }

    LogWrite("\x07");
    LogWrite(detail);
    LogWrite("\n");
    if (fatal) DumpCallStack();
    LogWrite("\x08");

    static char box[kReportBufferSize];
    ReportFormat(box, "%s!\n\n", kind);
    // Passed as an argument, so a percent sign in the message is not read as a format.
    ReportAppendFormat(box, "%s", detail);
    IUserNotifySink& sink = GetUserNotifySink();
    sink.SetClipboardText(box);

    char caption[300];
    const CStr programName = GetProgramFileName();
    if (programName.IsEmpty()) {
        CopyStringBounded(caption, sizeof caption, "Error", 5);
    } else {
        FormatBounded(caption, sizeof caption, "%s - Error", programName.c_str());
    }
    // A windowed sink may wait here, so the log and clipboard are filled first.
    sink.ShowMessageBox(caption, box, MessageBoxOk | MessageBoxIconError | MessageBoxTaskModal | MessageBoxForeground);

    if (fatal) EndProcess(1);
    return false;
}

}  // namespace Tw
