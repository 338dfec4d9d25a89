#include "TwLib/FileSystem/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

namespace {

bool WriteAll(int fd, const char* data, size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0) return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

void WriteFileReplacing(const std::string& diskPath, const CMemoryStream& bytes) {
    const std::string temporary = diskPath + ".part";
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) ThrowFormattedError("Cannot create the file \"%s\"", temporary.c_str());
    bool ok = WriteAll(fd, reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), diskPath.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        ThrowFormattedError("Cannot write the file \"%s\"", diskPath.c_str());
    }
}

}  // namespace Tw
