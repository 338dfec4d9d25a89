#pragma once
// Tw::CFileStream: a stream over a disk file; Tw::CFileStreamEx: a stream
// opened through the file-system manager, forwarding to what it got.
//
// Paths may use "\\" or "/" and any letter case; they are mapped to the disk
// by the file-system layer (TwLib/FileSystem/DiskPath.h).

#include <ctime>
#include <memory>
#include <string>

#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/Streams/Stream.h"

namespace Tw {

class CFileStream : public IStream {
public:
    CFileStream() = default;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    ~CFileStream() override;

    // Closes any open file first.  Throws CFileException on failure, except
    // that an open-existing open with OpenQuiet of a missing file answers
    // false.  The name is set to the path in either case.
    bool Open(const CStr& path, uint32_t flags);
    // As Open(name, flags) for a file already known to be at diskPath (the
    // name as the disk spells it): that path is opened first, and only when
    // that fails does Open look the name up.  A path LookupBelowFolder found
    // is opened relative to its folder within a lookup burst (OpenFoundPath).
    bool OpenKnown(const CStr& name, const std::string& diskPath, uint32_t flags);
    void Close();
    bool IsOpen() const { return m_Handle >= 0; }

    CStr GetName() const override { return m_Name; }
    uint64_t GetTime() const override;
    uint32_t GetSize() const override;
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override;
    void SetPosition(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t Seek(int32_t offset, int32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

    // The system handle (a file descriptor), -1 while closed.
    int GetHandle() const { return m_Handle; }
    // The size the file had when it was opened (no system call).
    uint64_t GetSizeAtOpen() const { return m_SizeAtOpen; }
    // The file's present size, not cut to 32 bits as GetSize cuts it.
    uint64_t GetFullSize() const;

private:
    bool OpenAt(const CStr& path, const std::string* knownDiskPath, uint32_t flags);

    int m_Handle = -1;
    uint64_t m_SizeAtOpen = 0;
    CStr m_Name;
};

// Creates and opens a file stream (-1 means 0x113).  Answers null when the
// open answers false; exceptions go on.  With open mode 0 the stream starts
// at the end of the file.
std::unique_ptr<CFileStream> CreateFileStream(const CStr& path, uint32_t flags);

class CFileStreamEx : public IStream {
public:
    CFileStreamEx() = default;
    CFileStreamEx(const CFileStreamEx&) = delete;
    CFileStreamEx& operator=(const CFileStreamEx&) = delete;
    ~CFileStreamEx() override = default;

    // Opens the path through the file-system manager (created on first use).
    bool Open(const CStr& path, uint32_t flags);
    void Close() { m_Stream.reset(); }
    bool IsOpen() const { return m_Stream != nullptr; }

    CStr GetName() const override;
    uint64_t GetTime() const override { return m_Stream ? m_Stream->GetTime() : 0; }
    uint32_t GetSize() const override { return m_Stream ? m_Stream->GetSize() : 0; }
    void SetSize(uint32_t size) override {
        if (m_Stream) m_Stream->SetSize(size);
    }
    uint32_t GetPosition() const override { return m_Stream ? m_Stream->GetPosition() : 0; }
    void SetPosition(uint32_t position) override {
        if (m_Stream) m_Stream->SetPosition(position);
    }
    uint32_t Read(void* buffer, uint32_t count, uint32_t flags) override {
        return m_Stream ? m_Stream->Read(buffer, count, flags) : 0;
    }
    uint32_t Seek(int32_t offset, int32_t origin) override { return m_Stream ? m_Stream->Seek(offset, origin) : 0; }
    void Write(const void* buffer, uint32_t count) override {
        if (m_Stream) m_Stream->Write(buffer, count);
    }
    // The stream this one forwards to (null while closed).
    const IStream* GetForwardedStream() const { return m_Stream.get(); }

private:
    std::unique_ptr<IStream> m_Stream;
};

// The most a whole-file read (a map's XML files, a file handed to the
// serializer factory) takes into memory.
constexpr uint64_t kMaxWholeReadBytes = uint64_t{64} << 20;

// The size of a stream about to be read whole into memory: a disk file by
// its full 64-bit size.  Throws CException naming the stream when it
// exceeds kMaxWholeReadBytes.
uint32_t GetWholeReadSize(const IStream& stream);
// The same check for a size already known.
void CheckWholeReadSize(uint64_t size, const CStr& name);

// A file time (100 ns units since 1601-01-01) from a POSIX time; times
// before 1601 give 0.
uint64_t ToFileTime(const timespec& t);

}  // namespace Tw
