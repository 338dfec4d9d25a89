/*
 * Writes bytes to a temporary file, flushes them and renames the file over the target. The order
 * matters: data is flushed before the rename and the folder after it, so the target's name does
 * not come to stand for unwritten data. WriteNewFile reports errors as errno values;
 * WriteFileReplacing turns any failure into an exception.
 */
#include "TwLib/FileSystem/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

int WriteNewFile(const std::string& diskPath, const void* data, size_t size) {
    const int fd = ::open(diskPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno != 0 ? errno : EIO;
    const char* next = static_cast<const char*>(data);
    size_t left = size;
    int failure = 0;
    while (left > 0 && failure == 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as an I/O error, since trying again could loop forever.
        if (written <= 0) {
            failure = written < 0 ? errno : EIO;
            break;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    // Close can report a late write error, but the first failure is the one kept.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) ::unlink(diskPath.c_str());
    return failure;
}

void SyncFolderOf(const std::string& diskPath) {
    const size_t slash = diskPath.find_last_of('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : diskPath.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void WriteFileReplacing(const std::string& diskPath, const CMemoryStream& bytes) {
    // A leftover of an earlier run is removed first, because WriteNewFile refuses a name that
    // exists.
    const std::string temporary = diskPath + ".part";
    ::unlink(temporary.c_str());
    const int failure = WriteNewFile(temporary, bytes.GetData(), bytes.GetSize());
    if (failure == 0 && std::rename(temporary.c_str(), diskPath.c_str()) == 0) {
        SyncFolderOf(diskPath);
        return;
    }
    ::unlink(temporary.c_str());
    ThrowFormattedError("Cannot write the file \"%s\"", diskPath.c_str());
}

}  // namespace Tw
