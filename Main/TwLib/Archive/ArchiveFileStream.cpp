/*
 * Serves one stored archive entry as a read-only stream. Read checks the count against the bytes
 * left in the entry, adds the entry's place in the archive to its own position, and fetches with
 * pread when it has a descriptor, otherwise by positioning the shared archive stream, whose
 * position then moves.
 */
#include "TwLib/Archive/ArchiveFileStream.h"

#include <unistd.h>

#include <cerrno>

#include "TwLib/Streams/SeekPosition.h"
#include "TwLib/Streams/FileException.h"

namespace Tw {

CTwArchiveFileStream::CTwArchiveFileStream(std::shared_ptr<IStream> archive, uint64_t entryPosition, uint32_t size,
                                           const CStr& name, uint64_t time, int archiveHandle)
    : m_Archive(std::move(archive)),
      m_EntryPosition(entryPosition),
      m_Size(size),
      m_Name(name),
      m_Time(time),
      m_ArchiveHandle(archiveHandle) {}

void CTwArchiveFileStream::SetSize(uint32_t) { throw CFileException(FileErrorNone, CStr()); }

void CTwArchiveFileStream::Write(const void*, uint32_t) { throw CFileException(FileErrorNone, CStr()); }

uint32_t CTwArchiveFileStream::Read(void* buffer, uint32_t count, uint32_t flags) {
    if (buffer == nullptr || count == 0) return 0;
    // Relies on m_Position not passing m_Size, or the difference would wrap. With size 100 and
    // position 90, a read of 20 gives 10 bytes under ReadAllowShort and throws without it, before
    // anything is read.
    const uint32_t remaining = m_Size - m_Position;
    if (remaining < count) {
        if ((flags & ReadAllowShort) == 0) ThrowEndOfFile(m_Name);
        if (remaining == 0) return 0;
        count = remaining;
    }
    // As the archive's stream reads: at the 32-bit position.
    const auto position = static_cast<uint32_t>(m_EntryPosition + m_Position);
    if (m_ArchiveHandle >= 0) {
        uint32_t done = 0;
        while (done < count) {
            const ssize_t got =
                pread(m_ArchiveHandle, static_cast<uint8_t*>(buffer) + done, count - done, off_t{position} + done);
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError(errno, m_Archive->GetName());
            }
            // The archive ends inside the entry: an error even when a short read is allowed.
            if (got == 0) ThrowEndOfFile(m_Archive->GetName());
            done += static_cast<uint32_t>(got);
        }
    } else {
        // The archive's stream is shared by all its entries: position it each time.
        m_Archive->SetPosition(position);
        m_Archive->Read(buffer, count, 0);
    }
    // Reached only after the full count, so a failed read leaves the position unchanged.
    m_Position += count;
    return count;
}

uint32_t CTwArchiveFileStream::Seek(int32_t offset, int32_t origin) {
    m_Position = ComputeSeekPosition(m_Position, m_Size, offset, origin);
    return m_Position;
}

}  // namespace Tw
