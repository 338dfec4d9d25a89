#include "TwLib/Streams/FileException.h"

#include <cerrno>

namespace Tw {
namespace {

CStr ComposeMessage(int32_t kind, const CStr& path) {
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
    message.Append(end);
    return message;
}

}  // namespace

CFileException::CFileException(int32_t kind, const CStr& path)
    : CException(ComposeMessage(kind, path), nullptr, 0), m_Kind(kind), m_Path(path) {}

int32_t FileErrorKindFromSystemError(int systemError) {
    switch (systemError) {
        case 0: return FileErrorNone;
        case ENOENT:
        case ENOTDIR:
        case EBADF:
        case ENXIO: return FileErrorNotFound;
        default: return FileErrorGeneral;
    }
}

void ThrowFileError(int systemError, const CStr& path) {
    throw CFileException(FileErrorKindFromSystemError(systemError), path);
}

void ThrowEndOfFile(const CStr& path) { throw CFileException(FileErrorEndOfFile, path); }

}  // namespace Tw
