#pragma once
// CTwArchiveCreatorV4: writes a data archive.  Use: Create, any number of
// additions, Finish.
//
// The archive is written beside the target (target + ".part") and moved over
// the target only when Finish succeeds, so a failed or abandoned archive never
// destroys the file that was there.  An addition that cannot be made (a name
// already present or longer than 271 characters, more than 8192 entries, an
// unreadable source, a write error) answers false and is remembered; Finish
// then answers false and leaves the target untouched.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "TwLib/Archive/ArchiveFormat.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Streams/ChunkedMemStream.h"
#include "TwLib/Streams/FileStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Tw {

// The time stamp an addition stores: kArchiveTimeNone (0, what a memory
// stream reports) unless the caller passes one; kArchiveTimeFromSource takes
// the source's own (the disk file's modification time for files).
constexpr uint64_t kArchiveTimeNone = 0;
constexpr uint64_t kArchiveTimeFromSource = ~uint64_t{0};

class IArchiveCreator {
public:
    virtual ~IArchiveCreator() = default;
    // Throws CException "Archive creator already initialized!" when called
    // twice, and the file errors of creating the file.
    virtual void Create(const CStr& path, uint32_t directoryCodec, bool writePrefix, const CStr& description) = 0;
    // Writes the directory and the headers; true when the archive is in place
    // with every addition made.
    virtual bool Finish() = 0;
    // Stores the disk file at the path under that path.
    virtual bool AddFile(const CStr& path, uint64_t time = kArchiveTimeNone) = 0;
    virtual bool AddStream(const CStr& path, IStream& source, uint64_t time = kArchiveTimeNone) = 0;
    virtual bool AddChunked(const CStr& path, CChunkedMemStream& source) = 0;
    virtual bool AddMemory(const CStr& path, CMemoryStream& source) = 0;
    // Adds the files of a disk folder matching the pattern ("*" when empty),
    // and of its matching subfolders when recurse is set; each file with the
    // time given.
    virtual bool AddFolder(const CStr& folder, const CStr& pattern, bool recurse,
                           uint64_t time = kArchiveTimeNone) = 0;
    // Texts 3 and 4 of the prefix.
    virtual void SetTexts(const CStr& text3, const CStr& text4) = 0;

    void CreateDefault(const CStr& path) { Create(path, kDefaultDirectoryCodecId, false, CStr()); }
    void CreateWithPrefix(const CStr& path, const CStr& text3, const CStr& text4, const CStr& description) {
        Create(path, kDefaultDirectoryCodecId, true, description);
        SetTexts(text3, text4);
    }
};

class CTwArchiveCreatorV4 final : public IArchiveCreator {
public:
    CTwArchiveCreatorV4();
    CTwArchiveCreatorV4(const CTwArchiveCreatorV4&) = delete;
    CTwArchiveCreatorV4& operator=(const CTwArchiveCreatorV4&) = delete;
    // An archive that was not finished is abandoned.
    ~CTwArchiveCreatorV4() override;

    void Create(const CStr& path, uint32_t directoryCodec, bool writePrefix, const CStr& description) override;
    bool Finish() override;
    bool AddFile(const CStr& path, uint64_t time = kArchiveTimeNone) override;
    bool AddStream(const CStr& path, IStream& source, uint64_t time = kArchiveTimeNone) override;
    bool AddChunked(const CStr& path, CChunkedMemStream& source) override;
    bool AddMemory(const CStr& path, CMemoryStream& source) override;
    bool AddFolder(const CStr& folder, const CStr& pattern, bool recurse,
                   uint64_t time = kArchiveTimeNone) override;
    void SetTexts(const CStr& text3, const CStr& text4) override;

    // Writes the directory with this encoder instead of the registered one
    // of the directory codec (for codecs registered to decode only).  Call
    // before Create.
    void SetDirectoryEncoder(BlockEncodeFunction encoder) { m_DirectoryEncoderOverride = encoder; }
    // Closes and deletes the unfinished archive; the target stays as it was.
    void Abandon();

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Records.size()); }
    // The additions that failed, one message each.
    const std::vector<CStr>& GetErrors() const { return m_Errors; }

private:
    struct SRecord {
        uint8_t Entry[kEntryFixedSize] = {};
        char Name[kArchiveMaxNameLength + 1] = {};
        uint32_t NameLength = 0;
        uint32_t NameCrc = 0;
        uint32_t EntryLength = 0;
        uint32_t Offset = 0;
        bool Placed = false;
        std::vector<uint32_t> Children;
    };
    using StoreFunction = std::function<void(SRecord&)>;

    enum class EState { Empty, Created, Finished };

    bool AddWithData(const CStr& path, const StoreFunction& store);
    // The index of the entry, -1 when it cannot be added; `existed` tells
    // that the name was present (its data is not replaced).
    int32_t AddEntry(const CStr& path, bool isDirectory, const StoreFunction* store, bool& existed);
    void AddData(SRecord& record, const uint8_t* data, uint32_t size, uint64_t time);
    void AddChunkedData(SRecord& record, CChunkedMemStream& data);
    void WriteFiller();
    void CheckRoom(uint64_t position, uint64_t count) const;
    void Fail(const CStr& path, const char* reason);
    void Reset();

    EState m_State = EState::Empty;
    CFileStream m_File;
    bool m_WritePrefix = false;
    uint32_t m_FillerState = 0;
    std::vector<SRecord> m_Records;
    std::unordered_map<std::string, uint32_t> m_RecordByName;
    std::vector<uint8_t> m_Prefix;
    uint8_t m_Header[kArchiveHeaderSize] = {};
    uint8_t m_SecondHeader[kArchiveSecondHeaderSize] = {};
    CipherFunction m_HeaderEncipher = nullptr;
    BlockEncodeFunction m_DirectoryEncoder = nullptr;
    BlockEncodeFunction m_DirectoryEncoderOverride = nullptr;
    uint32_t m_DirectoryCodec = 0;
    uint32_t m_Codecs[kArchiveMethodCount] = {};
    BlockEncodeFunction m_Encoders[kArchiveMethodCount] = {};
    CStr m_TargetPath;
    std::string m_TargetDiskPath;
    std::string m_PartDiskPath;
    std::vector<CStr> m_Errors;
};

}  // namespace Tw
