/*
 * Implements the file stream on POSIX descriptors, along with file-time conversion and the size
 * check for whole-file reads. Both Open and OpenKnown end in OpenAt, which tries the name as given
 * for plain reading, falls back to the ToDiskPath lookup, and accepts nothing but regular files. A
 * handle of -1 means closed: size, time, position and seek then answer 0, and writes do nothing.
 * Failed system calls are thrown through ThrowFileError with the stream's name.
 */
#include "TwLib/Streams/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/FileException.h"

namespace Tw {

uint64_t ToFileTime(const timespec& t) {
    // Seconds from 1601-01-01 (the file-time epoch) to 1970-01-01.
    constexpr uint64_t kFileTimeEpochOffset = 11644473600ull;
    // A time before 1601 gives 0, since the unsigned result below would wrap.
    if (t.tv_sec < 0 && static_cast<uint64_t>(-t.tv_sec) > kFileTimeEpochOffset) return 0;
    // Counts units of 100 ns: 1 s and 500 ns after 1970 give 11644473601 * 10000000 + 5.
    return (static_cast<uint64_t>(t.tv_sec + static_cast<int64_t>(kFileTimeEpochOffset))) * 10'000'000ull +
           static_cast<uint64_t>(t.tv_nsec) / 100;
}

namespace {

int SystemFlags(uint32_t flags) {
    int systemFlags = O_CLOEXEC;
    const bool read = (flags & OpenRead) != 0;
    const bool write = (flags & OpenWrite) != 0;
    // With neither access flag set the file is opened for reading.
    systemFlags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (flags & OpenModeMask) {
        case OpenModeOpenOrCreate:
        case OpenModeOpenOrCreateAlt: systemFlags |= O_CREAT; break;
        case OpenModeCreateAlways: systemFlags |= O_CREAT | O_TRUNC; break;
        // O_EXCL makes the open fail when the name already exists.
        case OpenModeCreateNew: systemFlags |= O_CREAT | O_EXCL; break;
        case OpenModeTruncateExisting: systemFlags |= O_TRUNC; break;
        // Opening an existing file adds no flag, so a missing one fails with ENOENT.
        default: break;
    }
    if ((flags & OpenWriteThrough) != 0) systemFlags |= O_DSYNC;
    // Sharing (0x100, 0x200) has no counterpart: the disk does not lock files.
    return systemFlags;
}

}  // namespace

CFileStream::~CFileStream() { Close(); }

bool CFileStream::Open(const CStr& path, uint32_t flags) { return OpenAt(path, nullptr, flags); }

bool CFileStream::OpenKnown(const CStr& name, const std::string& diskPath, uint32_t flags) {
    return OpenAt(name, &diskPath, flags);
}

bool CFileStream::OpenAt(const CStr& path, const std::string* knownDiskPath, uint32_t flags) {
    // Must precede setting the name, because Close clears it.
    Close();
    m_Name = path;
    flags = ResolveOpenFlags(flags);
    std::string disk;
    int error = 0;
    bool notRegular = false;
    int handle = -1;
    const auto openDisk = [&]() {
        // Without blocking: opening a pipe waits for its other end.
        do {
            handle = open(disk.c_str(), SystemFlags(flags) | O_NONBLOCK, 0666);
        } while (handle < 0 && errno == EINTR);
    };
    // Only a plain read takes the quick attempt. A mode that creates files would otherwise make a
    // second file beside one whose name differs only in letter case.
    const bool readOnly = IsOpenExistingMode(flags) && (flags & OpenWrite) == 0;
    // A file read as it is named on the disk is opened at once; the letter
    // case is looked up (ToDiskPath) only when that fails.
    if (readOnly && knownDiskPath != nullptr) {
        disk = *knownDiskPath;
        do {
            handle = OpenFoundPath(disk, SystemFlags(flags) | O_NONBLOCK);
        } while (handle < 0 && errno == EINTR);
    } else if (readOnly && JoinDiskPath(path.View(), disk)) {
        openDisk();
    }
    if (handle < 0 && !ToDiskPath(path.View(), disk)) {
        error = ENOENT;
    } else {
        // A writer gets its first attempt here, a reader its second, now with the path ToDiskPath
        // found; an error reported below comes from this attempt.
        if (handle < 0) openDisk();
        struct stat info;
        if (handle < 0) {
            // Saved at once, because the stat call below may overwrite errno.
            error = errno;
            // A pipe without a reader refuses a writer with "no such device".
            if (error == ENXIO && stat(disk.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) notRegular = true;
        } else if (fstat(handle, &info) != 0) {
            error = errno;
        } else if (S_ISDIR(info.st_mode)) {
            error = EISDIR;  // a folder is not a file stream
        } else if (!S_ISREG(info.st_mode)) {
            notRegular = true;  // a pipe, a socket or a device would block or never end
        } else if (!readOnly && fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
            // (Reading a regular file never blocks, so a reader keeps the flag.)
            error = errno;
        } else {
            m_SizeAtOpen = static_cast<uint64_t>(info.st_size);
        }
        // Closes a descriptor that was opened but then refused, so neither throw below leaks it.
        if (handle >= 0 && (error != 0 || notRegular)) {
            close(handle);
            handle = -1;
        }
    }
    if (notRegular) throw CFileException(FileErrorGeneral, path, "Not a regular file (a pipe, socket or device)");
    if (handle < 0) {
        // False is answered only for a missing file in an open-existing mode with OpenQuiet; other
        // failures, such as denied permission, throw even then.
        if ((flags & OpenQuiet) != 0 && IsOpenExistingMode(flags) &&
            FileErrorKindFromSystemError(error) == FileErrorNotFound) {
            return false;
        }
        ThrowFileError(error, path);
    }
    // The access pattern is only a hint to the kernel, so its result is not checked.
    if ((flags & OpenRandomAccess) != 0) posix_fadvise(handle, 0, 0, POSIX_FADV_RANDOM);
    if ((flags & OpenSequentialScan) != 0) posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Set last, so after any failure above the stream counts as closed.
    m_Handle = handle;
    return true;
}

void CFileStream::Close() {
    m_SizeAtOpen = 0;
    if (m_Handle >= 0) {
        close(m_Handle);
        m_Handle = -1;
    }
    m_Name.Clear();
}

uint64_t CFileStream::GetTime() const {
    if (m_Handle < 0) return 0;
    struct stat info;
    if (fstat(m_Handle, &info) != 0) ThrowFileError(errno, m_Name);
    return ToFileTime(info.st_mtim);
}

uint32_t CFileStream::GetSize() const {
    if (m_Handle < 0) return 0;
    struct stat info;
    if (fstat(m_Handle, &info) != 0) ThrowFileError(errno, m_Name);
    // Keeps the low 32 bits: a file of 5368709120 bytes gives 1073741824. Use GetFullSize where
    // larger files matter.
    return static_cast<uint32_t>(info.st_size);
}

uint64_t CFileStream::GetFullSize() const {
    if (m_Handle < 0) return 0;
    struct stat info;
    if (fstat(m_Handle, &info) != 0) ThrowFileError(errno, m_Name);
    return static_cast<uint64_t>(info.st_size);
}

void CheckWholeReadSize(uint64_t size, const CStr& name) {
    if (size > kMaxWholeReadBytes) {
        ThrowFormattedError("%s is too large to read (%llu bytes, at most %llu)", name.c_str(),
                            static_cast<unsigned long long>(size), static_cast<unsigned long long>(kMaxWholeReadBytes));
    }
}

uint32_t GetWholeReadSize(const IStream& stream) {
    const IStream* inner = &stream;
    // Follows wrappers down to the innermost stream, because only CFileStream can tell a size
    // above 32 bits. A wrapper that holds no stream ends the walk.
    while (const auto* forwarding = dynamic_cast<const CFileStreamEx*>(inner)) {
        if (forwarding->GetForwardedStream() == nullptr) break;
        inner = forwarding->GetForwardedStream();
    }
    const auto* file = dynamic_cast<const CFileStream*>(inner);
    const uint64_t size = file != nullptr ? file->GetFullSize() : stream.GetSize();
    // Checked on the 64-bit size, before the cast could cut it to a small number.
    CheckWholeReadSize(size, stream.GetName());
    return static_cast<uint32_t>(size);
}

void CFileStream::SetSize(uint32_t size) {
    if (m_Handle < 0) return;
    // Moves the position to the new end, unlike CChunkedMemStream::SetSize, which only pulls it
    // back when it lies beyond. ftruncate alone would leave it where it was.
    if (lseek(m_Handle, static_cast<off_t>(size), SEEK_SET) < 0) ThrowFileError(errno, m_Name);
    if (ftruncate(m_Handle, static_cast<off_t>(size)) != 0) ThrowFileError(errno, m_Name);
}

uint32_t CFileStream::GetPosition() const {
    if (m_Handle < 0) return 0;
    const off_t position = lseek(m_Handle, 0, SEEK_CUR);
    if (position < 0) ThrowFileError(errno, m_Name);
    return static_cast<uint32_t>(position);
}

void CFileStream::SetPosition(uint32_t position) {
    if (m_Handle < 0) return;
    if (lseek(m_Handle, static_cast<off_t>(position), SEEK_SET) < 0) ThrowFileError(errno, m_Name);
}

uint32_t CFileStream::Seek(int32_t offset, int32_t origin) {
    if (m_Handle < 0) return 0;
    // Any origin other than SeekCurrent and SeekEnd counts from the start. A target before the
    // start makes lseek fail, and that is thrown.
    const int whence = origin == SeekCurrent ? SEEK_CUR : origin == SeekEnd ? SEEK_END : SEEK_SET;
    const off_t position = lseek(m_Handle, static_cast<off_t>(offset), whence);
    if (position < 0) ThrowFileError(errno, m_Name);
    return static_cast<uint32_t>(position);
}

uint32_t CFileStream::Read(void* buffer, uint32_t count, uint32_t flags) {
    if (buffer == nullptr || count == 0) return 0;
    // A closed stream throws here even with ReadAllowShort, whereas Write ignores the call.
    if (m_Handle < 0) ThrowEndOfFile(m_Name);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // One call may deliver less than asked, so the loop goes on until the count is met or 0
        // marks the end. A call interrupted by a signal is repeated.
        const ssize_t got = read(m_Handle, out + done, count - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, m_Name);
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    // By now the bytes that were there are in the buffer and the position has moved past them,
    // even when this throws.
    if (done < count && (flags & ReadAllowShort) == 0) ThrowEndOfFile(m_Name);
    return done;
}

void CFileStream::Write(const void* buffer, uint32_t count) {
    if (buffer == nullptr || count == 0 || m_Handle < 0) return;
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        // A partial write continues with the rest; after an error, the bytes already written stay
        // in the file.
        const ssize_t put = write(m_Handle, in + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, m_Name);
        }
        done += static_cast<uint32_t>(put);
    }
}

std::unique_ptr<CFileStream> CreateFileStream(const CStr& path, uint32_t flags) {
    // Resolved here as well as in OpenAt, because the mode test below needs the final flags.
    flags = ResolveOpenFlags(flags);
    auto stream = std::make_unique<CFileStream>();
    // Null is returned only for the quiet not-found case; other failures leave as exceptions.
    if (!stream->Open(path, flags)) return nullptr;
    // This mode starts at the end, ready to append; OpenModeOpenOrCreateAlt opens the same way but
    // stays at the start.
    if ((flags & OpenModeMask) == OpenModeOpenOrCreate) stream->Seek(0, SeekEnd);
    return stream;
}

bool CFileStreamEx::Open(const CStr& path, uint32_t flags) {
    // The old stream is let go first, so if OpenFile throws, this object holds none.
    m_Stream.reset();
    m_Stream = GetFileSystemMgr()->OpenFile(path, flags);
    return m_Stream != nullptr;
}

CStr CFileStreamEx::GetName() const {
    if (m_Stream) return m_Stream->GetName();
    static const CStr empty;
    return empty;
}

}  // namespace Tw
