#include "TwLib/Log/LogWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Strings/BoundedString.h"

namespace Tw {
namespace {

constexpr uint32_t kLineMax = 1024;
constexpr uint32_t kMaxIndentSpaces = 256;

struct SLogState {
    int fd = -1;
    bool initialised = false;
    uint32_t indentation = 0;
    bool lastLineEmpty = false;
    uint32_t lineLength = 0;
    // 256 spaces directly followed by the line buffer, so an indented line
    // is written in one piece from (line - spaces).
    char spacesAndLine[kMaxIndentSpaces + kLineMax + 8];
    char additionalInfo[kAdditionalInfoSize];
};

SLogState g_Log;

char* LineBuffer() { return g_Log.spacesAndLine + kMaxIndentSpaces; }

void Initialise() {
    if (g_Log.initialised) return;
    ResetLogState();
}

void WriteAll(const char* data, size_t n) {
    if (g_Log.fd < 0) return;
    while (n > 0) {
        const ssize_t w = ::write(g_Log.fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void EndLine() {
    char* line = LineBuffer();
    uint32_t length = g_Log.lineLength < kLineMax ? g_Log.lineLength : kLineMax;
    if (length > 0) {
        uint32_t spaces = (g_Log.indentation < 64 ? g_Log.indentation : 64) * 4;
        line[length] = '\r';
        line[length + 1] = '\n';
        WriteAll(line - spaces, spaces + length + 2);
        g_Log.lastLineEmpty = false;
    } else if (!g_Log.lastLineEmpty) {
        WriteAll("\r\n", 2);
        g_Log.lastLineEmpty = true;
    }
    g_Log.lineLength = 0;
}

}  // namespace

void ResetLogState() {
    g_Log.initialised = true;
    g_Log.indentation = 0;
    g_Log.lastLineEmpty = false;
    g_Log.lineLength = 0;
    memset(g_Log.spacesAndLine, ' ', kMaxIndentSpaces);
    g_Log.additionalInfo[0] = '\0';
}

char* GetAdditionalInfoBuffer() {
    Initialise();
    return g_Log.additionalInfo;
}

void LogWrite(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    Initialise();
    char* line = LineBuffer();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char c = *p;
        if (c == 7) {
            ++g_Log.indentation;
        } else if (c == 8) {
            if (g_Log.indentation > 0) --g_Log.indentation;
        } else if (c == 9) {
            if (g_Log.lineLength <= kLineMax - 1) {
                const uint32_t add = 4 - (g_Log.lineLength % 4);
                // Tabs may carry the line up to 3 characters past the limit;
                // the buffer has room for that and the line is cut on output.
                for (uint32_t i = 0; i < add; ++i) line[g_Log.lineLength++] = ' ';
            }
        } else if (c == 10) {
            EndLine();
        } else if (c >= 32) {
            if (g_Log.lineLength < kLineMax) line[g_Log.lineLength++] = static_cast<char>(c);
        }
    }
}

void LogPrintfV(const char* format, va_list args) {
    static char buffer[32768];
    FormatBoundedV(buffer, sizeof buffer, format, args);
    LogWrite(buffer);
}

void LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintfV(format, args);
    va_end(args);
}

void LogPrintf(int /*severity*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintfV(format, args);
    va_end(args);
}

void FormatSafely(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) return;
    va_list args;
    va_start(args, format);
    FormatBoundedV(buffer, size, format, args);
    va_end(args);
}

bool OpenLogFile(const char* path, uint32_t flags) {
    const int savedErrno = errno;
    CloseLog();
    if (path == nullptr || path[0] == '\0') {
        errno = savedErrno;
        return false;
    }
    int openFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
    openFlags |= (flags & LogOpenAppend) != 0 ? O_APPEND : O_TRUNC;
    // Program paths may use "\\" and any letter case.
    const std::string diskPath = ToDiskPath(path);
    // Without blocking: a pipe with no reader fails at once instead of
    // holding up the start; writes then block as they would on a file.
    g_Log.fd = diskPath.empty() ? -1 : ::open(diskPath.c_str(), openFlags | O_NONBLOCK, 0644);
    if (g_Log.fd >= 0 && ::fcntl(g_Log.fd, F_SETFL, ::fcntl(g_Log.fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(g_Log.fd);
        g_Log.fd = -1;
    }
    ResetLogState();
    errno = savedErrno;
    return g_Log.fd >= 0;
}

void CloseLog() {
    if (g_Log.fd >= 0) {
        // A pending, unterminated line is not lost.
        if (g_Log.lineLength > 0) EndLine();
        // Lines go to the file as they are written; the system writes them
        // out after the close, so a clean exit does not wait for the disk.
        ::close(g_Log.fd);
        g_Log.fd = -1;
    }
}

bool IsLogOpen() { return g_Log.fd >= 0; }

}  // namespace Tw
