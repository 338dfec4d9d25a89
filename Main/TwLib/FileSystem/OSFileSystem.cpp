/*
 * Serves file system calls from the disk itself: a path is first turned into a real disk path by
 * ToDiskPath and then handed to POSIX calls. Opening a stream and reading a whole file go through
 * CreateFileStream instead, which takes the path as given. The object has no fields, so calls
 * share nothing here. A path that cannot be mapped or opened is answered by an empty result, not
 * by an exception raised in these methods.
 */
#include "TwLib/FileSystem/OSFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Streams/FileStream.h"

namespace Tw {
COSFileSystem& GetOSFileSystem() {
    static COSFileSystem fileSystem;
    return fileSystem;
}

SFileInfo COSFileSystem::GetFileInfo(const CStr& path, uint32_t, CStr* resolvedName) {
    SFileInfo info;
    std::string disk;
    struct stat st;
    // ToDiskPath must succeed before stat may use its output. On either failure the caller gets a
    // default SFileInfo and an emptied name, so no earlier name survives.
    if (!ToDiskPath(path.View(), disk) || stat(disk.c_str(), &st) != 0) {
        if (resolvedName != nullptr) resolvedName->Clear();
        return info;
    }
    info.Time = ToFileTime(st.st_mtim);
    info.Size = static_cast<uint32_t>(st.st_size);
    info.Exists = true;
    info.IsDirectory = S_ISDIR(st.st_mode);
    if (resolvedName != nullptr) *resolvedName = CStr(disk.c_str(), static_cast<uint32_t>(disk.size()));
    return info;
}

void COSFileSystem::Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) {
    std::string disk;
    if (!ToDiskPath(directory.View(), disk)) return;
    DIR* dir = opendir(disk.c_str());
    if (dir == nullptr) return;
    if (disk.back() != '/') disk += '/';
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        bool isDirectory = entry->d_type == DT_DIR;
        // The entry type is not enough here: some file systems report none, and a link must be
        // followed. A link to a folder counts as a folder; a broken link fails stat and counts as
        // a file.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            isDirectory = stat((disk + entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDirectory && (flags & EnumerateNoDirectories) != 0) continue;
        if (!isDirectory && (flags & EnumerateNoFiles) != 0) continue;
        CStr lower(entry->d_name);
        lower.MakeLower();
        names.insert(std::move(lower));
    }
    closedir(dir);
}

std::unique_ptr<IStream> COSFileSystem::OpenFile(const CStr& path, uint32_t openFlags) {
    return CreateFileStream(path, openFlags);
}

bool COSFileSystem::OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size, uint64_t startOffset) {
    handle = kInvalidRawFileHandle;
    size = 0;
    std::string disk;
    if (!ToDiskPath(path.View(), disk)) return false;
    int fd;
    do {
        // Without blocking on a pipe; only regular files are handed out.
        fd = open(disk.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    // An offset equal to the size passes: a 100-byte file accepts 100 and refuses 101. O_NONBLOCK
    // is taken off again only once the file is known to be regular.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) < startOffset ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (startOffset != 0 && lseek(fd, static_cast<off_t>(startOffset), SEEK_SET) < 0)) {
        close(fd);
        return false;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    handle = fd;
    size = static_cast<uint32_t>(st.st_size);
    return true;
}

bool COSFileSystem::ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) {
    // Emptied before opening, so a failed open leaves no old bytes behind.
    output.Resize(0, false);
    // The default value is compared as a whole first, so that its bits are not read as single
    // flags.
    const bool quiet = openFlags != kOpenFlagsDefault && (openFlags & OpenQuiet) != 0;
    std::unique_ptr<CFileStream> stream = CreateFileStream(path, quiet ? kOpenFlagsReadQuiet : kOpenFlagsReadExisting);
    if (!stream) return false;
    output.LoadFromStream(*stream, 0);
    output.SetPosition(0);
    return true;
}

}  // namespace Tw
