#pragma once
// Tw::CFileException: kind 0/1 general failure, 2 not found, 3 end of file,
// 4 invalid file; the message is composed once from the kind and the path.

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
    CFileException(int32_t kind, const CStr& path);
    int32_t GetKind() const { return m_Kind; }
    const CStr& GetPath() const { return m_Path; }

private:
    int32_t m_Kind;
    CStr m_Path;
};

// Maps a system error (errno) to a file-error kind.
int32_t FileErrorKindFromSystemError(int systemError);
[[noreturn]] void ThrowFileError(int systemError, const CStr& path);
[[noreturn]] void ThrowEndOfFile(const CStr& path);

}  // namespace Tw
