#pragma once
// CTwArchiveFileV4: a data archive read from a stream and served as a file
// system.  Every offset and count of the directory is checked against the
// decoded directory and the file when the archive is opened; entries are
// checked against their stored CRC when they are read.

#include <memory>
#include <vector>

#include "TwLib/Archive/ArchiveFormat.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/CodecRegistry.h"
#include "TwLib/FileSystem/FileSystem.h"

namespace Tw {

class IArchiveFile : public IFileSystem {
public:
    // Closes the file and frees the directory.
    virtual void Close() = 0;
    // Appends the first 16 bytes of the file and as many following bytes as
    // their third word says.  Errors go to the caller; the file position is
    // restored.
    virtual void CopyRawHeaders(CMemoryStream& output) = 0;
    // Appends the stored directory and answers its position.
    virtual void CopyRawDirectory(CMemoryStream& output, uint64_t& position) = 0;
    // Appends the full name of every entry in entry order (flag 1: no
    // directories, flag 2: no files).
    virtual void ListAll(std::vector<CStr>& names, uint32_t flags) = 0;
    virtual uint32_t GetEntryCount() const = 0;
    // The entry's position and codec, then its stored bytes as the codec's
    // export operation gives them.  False for a missing entry, a directory,
    // or a coded entry whose codec has no export operation.
    virtual bool CopyRawEntry(CMemoryStream& output, const CStr& path, uint32_t openFlags) = 0;
};

class CTwArchiveFileV4 final : public IArchiveFile {
public:
    CTwArchiveFileV4() = default;
    ~CTwArchiveFileV4() override = default;

    // Reads and checks the header and the directory; throws CFileException
    // kind 4 with the name for anything that is not a sound archive.
    void Open(std::shared_ptr<IStream> file, const CStr& name, const CStr& diskPath, uint32_t expectedDirectoryCodec);

    // IFileSystem
    void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) override;
    SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) override;
    std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) override;
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) override;
    bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    // IArchiveFile
    void Close() override;
    void CopyRawHeaders(CMemoryStream& output) override;
    void CopyRawDirectory(CMemoryStream& output, uint64_t& position) override;
    void ListAll(std::vector<CStr>& names, uint32_t flags) override;
    uint32_t GetEntryCount() const override { return m_Directory.empty() ? 0 : m_EntryCount; }
    bool CopyRawEntry(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    bool IsOpen() const { return !m_Directory.empty(); }
    const CStr& GetName() const { return m_Name; }
    uint32_t GetHashSlotCount() const { return m_SlotCount; }
    uint32_t GetDirectoryCodec() const { return m_DirectoryCodec; }
    uint64_t GetDirectoryPosition() const { return m_DirectoryPosition; }
    // The largest entry that is read (0: any).  An entry whose size says more
    // is refused as invalid before anything is read or unpacked for it, so an
    // archive whose entries claim more than its holder reads never costs
    // more memory than the bound.
    void SetMaxEntrySize(uint32_t bytes) { m_MaxEntrySize = bytes; }
    uint32_t GetMaxEntrySize() const { return m_MaxEntrySize; }

    // Information on one entry (for tools and tests).
    struct SEntryInfo {
        CStr Name;
        uint64_t Time = 0;
        uint32_t Size = 0;
        uint32_t Crc = 0;
        uint32_t Method = 0;
        bool IsDirectory = false;
        uint64_t Position = 0;
        uint32_t StoredSize = 0;
        uint32_t StoredCrc = 0;
    };
    bool GetEntryInfo(const CStr& path, SEntryInfo& info) const;

private:
    // Offset of the entry in the directory buffer, or kEntryNone.
    uint32_t FindEntry(const CStr& path) const;
    uint32_t EntryWord(uint32_t entry, uint32_t field) const;
    uint64_t EntryWord64(uint32_t entry, uint32_t field) const;
    bool IsDirectoryEntry(uint32_t entry) const {
        return (EntryWord(entry, kEntryFlagsOffset) & kEntryDirectoryFlag) != 0;
    }
    CStr EntryName(uint32_t entry) const;
    CStr EntryErrorName(uint32_t entry) const;
    void CheckOpenFlags(uint32_t openFlags) const;
    void ReadEntryData(uint32_t entry, CMemoryStream& output);
    void ReadStoredBytes(uint32_t entry, uint64_t position, uint32_t count, std::vector<uint8_t>& bytes);
    // Reads count bytes at a position of the file: one pread for a disk
    // file (the file position stays), a seek and a read otherwise; a short
    // read answers false when allowShort is set and throws the end-of-file
    // error otherwise.
    bool ReadAt(uint64_t position, void* buffer, uint32_t count, bool allowShort);
    // Chunked entries: the pieces of the stored bytes (deciphered in place),
    // decoded into output (answering the CRC of the chunks); or read from the
    // file one by one.
    uint32_t DecodeChunks(uint32_t entry, uint8_t* stored, uint32_t size, uint32_t storedSize, CMemoryStream& output);
    void ReadChunksOneByOne(uint32_t entry, uint64_t position, uint32_t size, uint32_t storedSize, uint32_t storedCrc,
                            CMemoryStream& output);
    void ValidateDirectory(const uint8_t* header, const uint8_t* secondHeader, uint32_t version, uint32_t headerCipher);
    [[noreturn]] void ThrowInvalid() const;

    std::shared_ptr<IStream> m_File;
    int m_FileHandle = -1;  // the descriptor of a disk file, read with pread
    uint64_t m_ReadSerial = 0;  // new with every opening: names the file's bytes in the burst blocks
    std::vector<uint8_t> m_Stored;  // the stored bytes of the entry being read, kept for the next
    CStr m_Name;
    CStr m_DiskPath;  // empty when the archive is not a disk file
    std::vector<uint8_t> m_Directory;
    uint32_t m_EntryCount = 0;
    uint32_t m_EntriesStart = 0;  // B + 4
    uint32_t m_EntriesEnd = 0;
    uint32_t m_HashTable = 0;  // C
    uint32_t m_SlotCount = 0;
    uint64_t m_DataStart = 0;
    uint64_t m_DirectoryPosition = 0;
    uint32_t m_DirectorySize = 0;
    uint32_t m_DirectoryCodec = 0;
    uint32_t m_MaxEntrySize = 0;
    uint32_t m_Codecs[kArchiveMethodCount] = {};
    BlockDecodeFunction m_Decoders[kArchiveMethodCount] = {};
    BlockDecodeFunction m_Exports[kArchiveMethodCount] = {};
    BlockDecodeIntoFunction m_DecodersInto[kArchiveMethodCount] = {};
};

// Opens the archive at a disk path (kind 2 when it is missing, kind 4 when it
// is not a sound archive).  An expected directory codec of 0 accepts any.
std::unique_ptr<CTwArchiveFileV4> OpenArchive(const CStr& path, uint32_t expectedDirectoryCodec);
// Opens an archive held by any stream (for example in memory).
std::unique_ptr<CTwArchiveFileV4> OpenArchiveFromStream(std::shared_ptr<IStream> stream, const CStr& name,
                                                        uint32_t expectedDirectoryCodec);

// True for a disk file that begins with the identifying prefix and whose
// second header carries an archive marker.  Errors of the disk file itself
// (missing file) go to the caller.
bool IsPrefixedArchiveFile(const CStr& path);

}  // namespace Tw
