#pragma once
// CTwArchiveFileStream: a read-only stream over an archive entry stored as it
// is (method 0), reading through the archive's file: at its own position
// (pread) when the archive is a disk file whose descriptor it is given, so
// that streams of one archive can be read from several threads.

#include <memory>

#include "TwLib/Streams/Stream.h"

namespace Tw {

class CTwArchiveFileStream final : public IStream {
public:
    CTwArchiveFileStream(std::shared_ptr<IStream> archive, uint64_t entryPosition, uint32_t size, const CStr& name,
                         uint64_t time, int archiveHandle);

    CStr GetName() const override { return m_Name; }
    uint64_t GetTime() const override { return m_Time; }
    uint32_t GetSize() const override { return m_Size; }
    // Throws CFileException kind 0: the stream is read-only.
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override { return m_Position; }
    void SetPosition(uint32_t position) override { m_Position = position < m_Size ? position : m_Size; }
    uint32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t Seek(int32_t offset, int32_t origin) override;
    // Throws CFileException kind 0: the stream is read-only.
    void Write(const void* buffer, uint32_t count) override;

private:
    std::shared_ptr<IStream> m_Archive;
    uint64_t m_EntryPosition;
    uint32_t m_Size;
    CStr m_Name;
    uint64_t m_Time;
    uint32_t m_Position = 0;
    int m_ArchiveHandle;  // the disk file's descriptor, or -1: read through the stream
};

}  // namespace Tw
