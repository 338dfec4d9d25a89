#include "TwLib/Archive/ArchiveFileStream.h"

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
    switch (origin) {
        case SeekStart:
            if (offset < 0)
                m_Position = 0;
            else
                m_Position = static_cast<uint32_t>(offset) > m_Size ? m_Size : static_cast<uint32_t>(offset);
            break;
        case SeekCurrent:
            if (offset >= 0) {
                const uint64_t target = uint64_t{m_Position} + static_cast<uint32_t>(offset);
                m_Position = target > m_Size ? m_Size : static_cast<uint32_t>(target);
            } else {
                const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(offset));
                m_Position = back > m_Position ? 0 : m_Position - static_cast<uint32_t>(back);
            }
            break;
        case SeekEnd:
            if (offset >= 0) {
                m_Position = m_Size;
            } else {
                const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(offset));
                m_Position = back > m_Size ? 0 : m_Size - static_cast<uint32_t>(back);
            }
            break;
        default: break;
    }
    return m_Position;
}

}  // namespace Tw
