/*
 * Turns an errno value or a file-error kind into a thrown CFileException whose message is complete
 * once constructed. ThrowFileError maps the number to a kind and fetches the system's text as the
 * cause; the constructor hands both to ComposeMessage and keeps the parts for whoever catches it.
 */
#include "TwLib/Streams/FileException.h"

#include <cerrno>
#include <cstring>

namespace Tw {
namespace {

// Builds the text from four pieces around an optional path: end of file gives "End of file!"
// without a path and "End of file "a.txt"!" with one.
CStr ComposeMessage(int32_t kind, const CStr& path, const CStr& cause) {
    const char* begin;
    const char* before;
    const char* after;
    const char* end;
    switch (kind) {
        case FileErrorNotFound: begin = "File "; before = "\""; after = "\""; end = " not found!"; break;
        case FileErrorEndOfFile: begin = "End of file"; before = " \""; after = "\""; end = "!"; break;
        case FileErrorInvalid: begin = "File "; before = "\""; after = "\""; end = " is invalid!"; break;
        default: begin = "A file error occurred"; before = " (\""; after = "\")"; end = "!"; break;
    }
    CStr message(begin);
    if (!path.IsEmpty()) {
        message.Append(before);
        message.Append(path);
        message.Append(after);
    }
    // Only the general message shows the cause; for the other kinds it is still kept for GetCause.
    if (!cause.IsEmpty() && kind != FileErrorNotFound && kind != FileErrorEndOfFile && kind != FileErrorInvalid) {
        message.Append(": ");
        message.Append(cause);
    }
    message.Append(end);
    return message;
}

}  // namespace

CFileException::CFileException(int32_t kind, const CStr& path, const CStr& cause)
    : CException(ComposeMessage(kind, path, cause), nullptr, 0), m_Kind(kind), m_Path(path), m_Cause(cause) {}

CStr GetSystemErrorText(int systemError) {
    char buffer[256];
    buffer[0] = '\0';
    // The GNU form answers the text, which may or may not be in the buffer.
    const char* text = strerror_r(systemError, buffer, sizeof buffer);
    return CStr(text != nullptr ? text : "");
}

int32_t FileErrorKindFromSystemError(int systemError) {
    switch (systemError) {
        case 0: return FileErrorNone;
        case ENOENT:
        case ENOTDIR:
        case EBADF:
        // CFileStream::OpenAt answers a quiet open with false for this kind alone, so an error
        // number added here stops throwing there.
        case ENXIO: return FileErrorNotFound;
        default: return FileErrorGeneral;
    }
}

void ThrowFileError(int systemError, const CStr& path) {
    throw CFileException(FileErrorKindFromSystemError(systemError), path,
                         systemError != 0 ? GetSystemErrorText(systemError) : CStr());
}

void ThrowEndOfFile(const CStr& path) { throw CFileException(FileErrorEndOfFile, path); }

}  // namespace Tw
