#pragma once
// Tw::CFileException: kind 0/1 general failure, 2 not found, 3 end of file,
// 4 invalid file; the message is composed once from the kind and the path.
// A general failure also names its cause, the system's text for the error
// ("A file error occurred ("path"): Permission denied!").

#include <cstdint>

#include "TwLib/Errors/Exception.h"

namespace Tw {

enum EFileErrorKind : int32_t {
    FileErrorNone = 0,
    FileErrorGeneral = 1,
    FileErrorNotFound = 2,
    FileErrorEndOfFile = 3,
    FileErrorInvalid = 4,
};

class CFileException : public CException {
public:
    CFileException(int32_t kind, const CStr& path, const CStr& cause = CStr());
    int32_t GetKind() const { return m_Kind; }
    const CStr& GetPath() const { return m_Path; }
    // Why it failed (empty when only the kind tells).
    const CStr& GetCause() const { return m_Cause; }

private:
    int32_t m_Kind;
    CStr m_Path;
    CStr m_Cause;
};

// Maps a system error (errno) to a file-error kind.
int32_t FileErrorKindFromSystemError(int systemError);
// Throws the kind of the system error with the system's text as its cause.
[[noreturn]] void ThrowFileError(int systemError, const CStr& path);
// The system's text of an error number ("Permission denied").
CStr GetSystemErrorText(int systemError);
[[noreturn]] void ThrowEndOfFile(const CStr& path);

}  // namespace Tw
