#include "TwLib/Archive/ArchiveFileStream.h"

#include "TwLib/Streams/SeekPosition.h"
#include "TwLib/Streams/FileException.h"

namespace Tw {

CTwArchiveFileStream::CTwArchiveFileStream(std::shared_ptr<IStream> archive, uint64_t entryPosition, uint32_t size,
                                           const CStr& name, uint64_t time)
    : m_Archive(std::move(archive)), m_EntryPosition(entryPosition), m_Size(size), m_Name(name), m_Time(time) {}

void CTwArchiveFileStream::SetSize(uint32_t) { throw CFileException(FileErrorNone, CStr()); }

void CTwArchiveFileStream::Write(const void*, uint32_t) { throw CFileException(FileErrorNone, CStr()); }

uint32_t CTwArchiveFileStream::Read(void* buffer, uint32_t count, uint32_t flags) {
    if (buffer == nullptr || count == 0) return 0;
    const uint32_t remaining = m_Size - m_Position;
    if (remaining < count) {
        if ((flags & ReadAllowShort) == 0) ThrowEndOfFile(m_Name);
        if (remaining == 0) return 0;
        count = remaining;
    }
    // The archive's file is shared by all its streams: position it each time.
    m_Archive->SetPosition(static_cast<uint32_t>(m_EntryPosition + m_Position));
    m_Archive->Read(buffer, count, 0);
    m_Position += count;
    return count;
}

uint32_t CTwArchiveFileStream::Seek(int32_t offset, int32_t origin) {
    m_Position = ComputeSeekPosition(m_Position, m_Size, offset, origin);
    return m_Position;
}

}  // namespace Tw
