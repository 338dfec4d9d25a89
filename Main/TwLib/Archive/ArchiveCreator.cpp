/*
 * Builds an archive front to back in a temporary file, keeping the list of entries in memory until
 * the end. Create writes the optional prefix, the first header and blank room for the second, and
 * each addition appends its data and keeps a record. Whatever the source, data is stored through
 * AddWithData, where AddEntry checks the name, calls back into AddData or AddChunkedData, and
 * makes the folder records above it. Finish turns the records into a directory, appends it, goes
 * back to fill in the second header and renames the file into place. Failures collect in m_Errors,
 * and a single one makes Finish discard the result.
 */
#include "TwLib/Archive/ArchiveCreator.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TwLib/Archive/Codecs/Crc32.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Memory/Memory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Strings/Utf.h"

namespace Tw {
namespace {

constexpr uint32_t kCreateFlags = 0x132;  // create new (never through a link), read and write, others may read
constexpr uint32_t kFillerMultiplier = 0x6C078965u;
// Counted in the normalized folder name with its trailing backslash already added.
constexpr uint32_t kMaxFolderLength = 511;
// Files with these extensions are written as they are instead of going through the block encoder.
// Each string includes the dot and is compared case-sensitively.
constexpr const char* kPlainExtensions[] = {".bik", ".mp3", ".png", ".wav", ".gz"};

// Owns a buffer that an encoder allocates through CheckedAlloc, and frees it on each way out,
// including a throw from CheckRoom or Write. Copying is disabled because two owners would free the
// same buffer.
struct SEncoded {
    uint8_t* Data = nullptr;
    uint32_t Length = 0;
    SEncoded() = default;
    SEncoded(const SEncoded&) = delete;
    SEncoded& operator=(const SEncoded&) = delete;
    ~SEncoded() { CheckedFree(Data); }
};

// Stores the text as little-endian UTF-16, so U+20AC becomes the bytes AC 20, and cuts it at
// kPrefixTextMaxLength code units. The field is cleared first, so a shorter text leaves nothing of
// a longer one written before it.
void WritePrefixText(std::vector<uint8_t>& prefix, uint32_t index, const CStr& text) {
    uint8_t* field = prefix.data() + kPrefixTextOffset + index * kPrefixTextFieldSize;
    memset(field, 0, kPrefixTextFieldSize);
    const std::u16string wide = Utf8ToUtf16(text.View());
    const size_t count = std::min<size_t>(wide.size(), kPrefixTextMaxLength);
    for (size_t i = 0; i < count; ++i) {
        field[2 * i] = static_cast<uint8_t>(wide[i]);
        field[2 * i + 1] = static_cast<uint8_t>(wide[i] >> 8);
    }
}

bool IsPlainExtension(const char* fileName) {
    const char* extension = GetFileExtension(fileName);
    for (const char* plain : kPlainExtensions) {
        if (strcmp(extension, plain) == 0) return true;
    }
    return false;
}

}  // namespace

CTwArchiveCreatorV4::CTwArchiveCreatorV4() = default;

// Only the Created state has a temporary file to remove. After Finish or Abandon the state is
// Finished and nothing is left to do.
CTwArchiveCreatorV4::~CTwArchiveCreatorV4() {
    if (m_State == EState::Created) Abandon();
}

// Frees the records and the name index, which must go together because the index holds positions
// in m_Records. m_Errors is kept, so GetErrors still answers after Finish or Abandon, while
// GetEntryCount then gives 0.
void CTwArchiveCreatorV4::Reset() {
    m_Records.clear();
    m_Records.shrink_to_fit();
    m_RecordByName.clear();
}

// Logs the failure and remembers it. The length of m_Errors carries meaning: AddWithData compares
// it before and after an addition, and Finish refuses the archive unless it is empty.
void CTwArchiveCreatorV4::Fail(const CStr& path, const char* reason) {
    CStr message;
    message.Reserve(path.GetLength() + static_cast<uint32_t>(strlen(reason)) + 64);
    message.Format("Could not add \"%s\" to the archive: %s", path.c_str(), reason);
    LogPrintf("%s\n", message.c_str());
    m_Errors.push_back(std::move(message));
}

void CTwArchiveCreatorV4::Create(const CStr& path, uint32_t directoryCodec, bool writePrefix, const CStr& description) {
    // No path leads back to Empty, so one object writes at most one archive. A Create that throws
    // before the temporary file is open leaves the state Empty and may be tried again.
    if (m_State != EState::Empty) throw CException("Archive creator already initialized!", nullptr, 0);
    Reset();
    m_Errors.clear();
    m_WritePrefix = writePrefix;
    memset(m_Header, 0, sizeof(m_Header));
    memcpy(m_Header, kArchiveMagic, 4);
    StoreLE32(m_Header + kHeaderVersionOffset, kArchiveVersionWritten);
    StoreLE32(m_Header + kHeaderSecondSizeOffset, kArchiveSecondHeaderSize);
    StoreLE32(m_Header + kHeaderCipherOffset, kHeaderCipherId);
    memset(m_SecondHeader, 0, sizeof(m_SecondHeader));
    StoreLE32(m_SecondHeader + kSecondDirectoryCodecOffset, directoryCodec);
    StoreLE32(m_SecondHeader + kSecondMarkerOffset, kArchiveMarker);
    memset(m_Codecs, 0, sizeof(m_Codecs));
    memset(m_Encoders, 0, sizeof(m_Encoders));
    // Only the block method gets a codec id and an encoder; the other table places stay zero.
    // Chunked data also goes through the block encoder, one chunk at a time.
    m_Codecs[ArchiveMethodBlock] = kMixingCodecId;

    m_HeaderEncipher = GetEncipher(kHeaderCipherId);
    m_Encoders[ArchiveMethodBlock] = GetBlockEncoder(kMixingCodecId);
    if (m_HeaderEncipher == nullptr || m_Encoders[ArchiveMethodBlock] == nullptr) {
        throw CException("Archive creator failed to get default encoders!", nullptr, 0);
    }
    m_DirectoryCodec = directoryCodec;
    // An override replaces only the function. The directory codec's id is still what the second
    // header names and what Finish fetches the key with, so the override has to produce data for
    // that same codec.
    m_DirectoryEncoder =
        m_DirectoryEncoderOverride != nullptr ? m_DirectoryEncoderOverride : GetBlockEncoder(directoryCodec);
    if (m_DirectoryEncoder == nullptr) throw CException("Archive creator failed to get directory encoder!", nullptr, 0);
    // The filler generator starts from the CRC of the first header, which holds nothing but
    // constants. The filler therefore depends only on the file positions at which it is written.
    m_FillerState = UpdateCrc32(m_Header, kArchiveHeaderSize, 0);

    if (!ToDiskPath(path.View(), m_TargetDiskPath)) throw CFileException(FileErrorNotFound, path);
    m_TargetPath = path;
    m_PartDiskPath = m_TargetDiskPath + ".part";
    // What a killed save left there (or a link planted there) goes; the
    // temporary is then made new, so nothing is written through a link.
    unlink(m_PartDiskPath.c_str());
    m_File.Open(CStr(m_PartDiskPath.c_str()), kCreateFlags);
    // From here a temporary file exists, and this state is what makes Abandon and the destructor
    // delete it. It has to be set before the first write, which may throw.
    m_State = EState::Created;
    try {
        if (writePrefix) {
            m_Prefix.assign(kPrefixSize, 0);
            memcpy(m_Prefix.data(), kPrefixMagic, 4);
            StoreLE32(m_Prefix.data() + 4, 1);
            StoreLE32(m_Prefix.data() + 8, kPrefixSize);
            memcpy(m_Prefix.data() + kPrefixIdentifierOffset, kPrefixIdentifier, sizeof(kPrefixIdentifier));
            WritePrefixText(m_Prefix, 0, description);
            WritePrefixText(m_Prefix, 1, GetPathFileTitle(path));
            m_File.Write(m_Prefix.data(), kPrefixSize);
        } else {
            m_Prefix.clear();
        }
        // Holds the place of the second header, whose contents depend on the directory. Finish
        // overwrites these zeros in place, so the data behind them never moves. The first header
        // is final already and is not written again.
        const uint8_t room[kArchiveSecondHeaderSize] = {};
        m_File.Write(m_Header, kArchiveHeaderSize);
        m_File.Write(room, kArchiveSecondHeaderSize);
    } catch (...) {
        Abandon();
        throw;
    }
}

void CTwArchiveCreatorV4::SetTexts(const CStr& text3, const CStr& text4) {
    // Without a prefix there is nothing to fill, and the call does nothing. With one, the texts
    // change only the copy in memory; they reach the file when Finish writes the prefix a second
    // time, so a call after Finish has no effect on the archive.
    if (m_Prefix.size() != kPrefixSize) return;
    WritePrefixText(m_Prefix, 2, text3);
    WritePrefixText(m_Prefix, 3, text4);
}

// The file is closed before it is deleted, and deleted only in the Created state, so a call after
// a successful Finish removes nothing. The state ends as Finished in each case, which also bars a
// later Create.
void CTwArchiveCreatorV4::Abandon() {
    m_File.Close();
    if (m_State == EState::Created && !m_PartDiskPath.empty()) unlink(m_PartDiskPath.c_str());
    m_State = EState::Finished;
    Reset();
}

// --- entries ---------------------------------------------------------------

int32_t CTwArchiveCreatorV4::AddEntry(const CStr& path, bool isDirectory, const StoreFunction* store, bool& existed) {
    // Makes the record for a name, stores its data and then hangs it under its folder, calling
    // itself for folders not yet present. Adding "a\b.txt" first creates record 0 for the file,
    // then 1 for "a", then 2 for the root ".", so a new folder comes after the entry that needed
    // it.
    existed = false;
    CStr name = path;
    if (name.IsEmpty()) {
        if (!isDirectory) {
            Fail(path, "the name is empty");
            return -1;
        }
        name = ".";
    }
    // Normalizing comes before the lookup so that different spellings of one path meet under the
    // same key.
    NormalizePath(name);
    // This limit also protects the copy into record.Name, which has room for the longest name and
    // one terminating zero.
    if (name.GetLength() > kArchiveMaxNameLength) {
        Fail(path, "the name is longer than 271 characters");
        return -1;
    }
    const std::string key(name.View());
    const auto found = m_RecordByName.find(key);
    // For a folder this is the usual way out: it was linked to its own parent when it was made, so
    // it must not be linked again. For a file, AddWithData reports the name as a duplicate.
    if (found != m_RecordByName.end()) {
        existed = true;
        return static_cast<int32_t>(found->second);
    }
    if (!isDirectory && (key == "." || key.back() == '\\')) {
        Fail(path, "the name is not a file name");
        return -1;
    }
    // Folder records count towards the limit too, so fewer than 8192 files may fit.
    if (m_Records.size() >= kArchiveMaxEntries) {
        Fail(path, "the archive holds 8192 entries");
        return -1;
    }

    SRecord record;
    memcpy(record.Name, name.c_str(), name.GetLength());
    record.NameLength = name.GetLength();
    record.NameCrc = UpdateCrc32(record.Name, record.NameLength, 0);
    const char* fileName = nullptr;
    SplitPath(record.Name, &fileName, nullptr);
    StoreLE32(record.Entry + kEntryNameLengthOffset, record.NameLength);
    StoreLE32(record.Entry + kEntryFileNameOffset, static_cast<uint32_t>(fileName - record.Name));
    StoreLE32(record.Entry + kEntryFlagsOffset, isDirectory ? kEntryDirectoryFlag : 0);
    // The links are offsets into the directory, which are unknown until all records exist. Finish
    // fills them in, and kEntryNone stays where there is no child or no further sibling.
    StoreLE32(record.Entry + kEntryFirstChildOffset, kEntryNone);
    StoreLE32(record.Entry + kEntryNextSiblingOffset, kEntryNone);
    record.EntryLength = ArchiveEntryLength(record.NameLength);
    // The data is stored before the entry counts, so a failed store leaves
    // no entry behind.
    if (!isDirectory && store != nullptr) (*store)(record);

    const auto index = static_cast<uint32_t>(m_Records.size());
    m_Records.push_back(std::move(record));
    m_RecordByName.emplace(key, index);

    // The root has no parent, which ends the recursion.
    if (key != ".") {
        const size_t separator = key.find_last_of('\\');
        const CStr parentName =
            separator == std::string::npos ? CStr(".") : CStr(key.c_str(), static_cast<uint32_t>(separator));
        bool parentExisted = false;
        const int32_t parent = AddEntry(parentName, true, nullptr, parentExisted);
        // On -1 the parent's failure is already in m_Errors. The entry itself stays in the list
        // without a folder, and AddWithData notices through the longer error list.
        if (parent >= 0) {
            // Taken only after the recursive call, because adding the parent may reallocate
            // m_Records and would leave an earlier reference dangling.
            SRecord& parentRecord = m_Records[static_cast<uint32_t>(parent)];
            if ((LoadLE32(parentRecord.Entry + kEntryFlagsOffset) & kEntryDirectoryFlag) == 0) {
                Fail(path, "its folder is a file in the archive");
            } else {
                parentRecord.Children.push_back(index);
            }
        }
    }
    return static_cast<int32_t>(index);
}

// Turns the outcomes of AddEntry into one answer: a thrown CException, an index of -1, a name
// already present and an entry that was not linked to its folder all give false with a message
// recorded. Other exception types pass through to the caller.
bool CTwArchiveCreatorV4::AddWithData(const CStr& path, const StoreFunction& store) {
    if (m_State != EState::Created) {
        Fail(path, "the archive creator is not initialized");
        return false;
    }
    bool existed = false;
    int32_t index;
    const size_t errors = m_Errors.size();
    try {
        index = AddEntry(path, false, &store, existed);
    } catch (const CException& e) {
        Fail(path, e.GetMessage().c_str());
        return false;
    }
    if (index < 0) return false;
    if (existed) {
        Fail(path, "the name is already in the archive");
        return false;
    }
    // Stored, but not placed in its folder.
    return m_Errors.size() == errors;
}

void CTwArchiveCreatorV4::CheckRoom(uint64_t position, uint64_t count) const {
    // Positions and sizes of the archive's streams are 32-bit.
    if (position + count + 8 > 0xFFFFFFFFu) throw CException("The archive would grow beyond 4 GiB!", nullptr, 0);
}

// Pads the file to the next multiple of 8 with generated bytes. Ending at 61, it needs 3 bytes:
// the generator first runs 61 % 13 + 3 = 12 steps unused, then gives the top byte of each of the
// next 3 states. When the end is already aligned, the state does not advance.
void CTwArchiveCreatorV4::WriteFiller() {
    const uint32_t end = m_File.GetPosition();
    const uint32_t target = (end + 7u) & ~7u;
    if (target == end) return;
    const uint32_t steps = end % 13 + 3;
    for (uint32_t i = 0; i < steps; ++i) m_FillerState = m_FillerState * kFillerMultiplier + 1;
    uint8_t filler[8];
    for (uint32_t i = 0; i < target - end; ++i) {
        m_FillerState = m_FillerState * kFillerMultiplier + 1;
        filler[i] = static_cast<uint8_t>(m_FillerState >> 24);
    }
    m_File.Write(filler, target - end);
}

void CTwArchiveCreatorV4::AddData(SRecord& record, const uint8_t* data, uint32_t size, uint64_t time) {
    const uint32_t position = m_File.GetPosition();
    // Saved along with the position so that a failed addition can be undone completely, leaving
    // both the file and the filler sequence as if it had not been tried.
    const uint32_t fillerState = m_FillerState;
    try {
        // An empty source may come with a null pointer; the CRC then gets a valid address and a
        // size of 0.
        const uint32_t crc = UpdateCrc32(data != nullptr ? data : reinterpret_cast<const uint8_t*>(""), size, 0);
        StoreLE64(record.Entry + kEntryTimeOffset, time);
        StoreLE32(record.Entry + kEntrySizeOffset, size);
        StoreLE32(record.Entry + kEntryCrcOffset, crc);
        // Counted from the start of the file, so it includes the prefix when there is one.
        StoreLE64(record.Entry + kEntryPositionOffset, position);
        uint32_t method;
        if (IsPlainExtension(record.Name + LoadLE32(record.Entry + kEntryFileNameOffset))) {
            method = ArchiveMethodStored;
            CheckRoom(position, size);
            m_File.Write(data, size);
            StoreLE32(record.Entry + kEntryStoredSizeOffset, size);
            StoreLE32(record.Entry + kEntryStoredCrcOffset, crc);
        } else {
            method = ArchiveMethodBlock;
            SEncoded encoded;
            // The entry itself serves as the key bytes here, in the state it has at this point:
            // time, size, CRC and position are set, while the method flag, stored size and stored
            // CRC are not. Moving one of those stores across this call changes the key.
            if (!m_Encoders[ArchiveMethodBlock](data, size, &encoded.Data, &encoded.Length, CheckedAlloc, record.Entry,
                                                kEntryFixedSize)) {
                throw CException("Failed to add data to archive (compression failed)!", nullptr, 0);
            }
            CheckRoom(position, encoded.Length);
            m_File.Write(encoded.Data, encoded.Length);
            StoreLE32(record.Entry + kEntryStoredSizeOffset, encoded.Length);
            StoreLE32(record.Entry + kEntryStoredCrcOffset, UpdateCrc32(encoded.Data, encoded.Length, 0));
        }
        StoreLE32(record.Entry + kEntryFlagsOffset, LoadLE32(record.Entry + kEntryFlagsOffset) | method);
        WriteFiller();
    } catch (...) {
        // Take the partly written data back.
        m_FillerState = fillerState;
        // A failure to cut the file back is swallowed so that the throw below passes on the error
        // that caused it.
        try {
            m_File.SetSize(position);
        } catch (...) {
        }
        throw;
    }
}

void CTwArchiveCreatorV4::AddChunkedData(SRecord& record, CChunkedMemStream& data) {
    const uint32_t position = m_File.GetPosition();
    const uint32_t fillerState = m_FillerState;
    // The stream belongs to the caller, so its position is put back on success and on failure.
    const uint32_t savedPosition = data.GetPosition();
    try {
        const uint32_t size = data.GetSize();
        const auto chunkKey = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
        // One buffer serves all chunks and is no larger than a stream shorter than one chunk
        // needs.
        std::vector<uint8_t> chunk(std::min(size, kArchiveChunkSize));
        uint32_t crc = 0;
        uint32_t storedCrc = 0;
        uint64_t storedSize = 0;
        data.SetPosition(0);
        // The stream's chunks in use: size / 1 MiB + 1, the last one holding
        // the rest, so an empty stream or one of whole mebibytes ends with an
        // empty chunk.
        const uint32_t chunks = size / kArchiveChunkSize + 1;
        for (uint32_t index = 0; index < chunks; ++index) {
            const uint32_t count = std::min(kArchiveChunkSize, size - index * kArchiveChunkSize);
            if (count != 0) data.Read(chunk.data(), count, 0);
            crc = UpdateCrc32(chunk.data(), count, crc);
            SEncoded encoded;
            // All chunks share the configured chunk key, unlike AddData, which passes the entry.
            // The entry's fields can therefore wait until the loop is done.
            if (!m_Encoders[ArchiveMethodBlock](chunk.data(), count, &encoded.Data, &encoded.Length, CheckedAlloc,
                                                chunkKey.data(), static_cast<uint32_t>(chunkKey.size()))) {
                throw CException("Failed to add data to archive (compression failed)!", nullptr, 0);
            }
            CheckRoom(position + storedSize, uint64_t{encoded.Length} + 4);
            uint8_t lengthWord[4];
            StoreLE32(lengthWord, encoded.Length);
            m_File.Write(lengthWord, 4);
            m_File.Write(encoded.Data, encoded.Length);
            // The stored size counts the 4-byte length word before each chunk, but the stored CRC
            // covers only the encoded bytes. A reader has to skip the length words when checking
            // it.
            storedSize += uint64_t{encoded.Length} + 4;
            storedCrc = UpdateCrc32(encoded.Data, encoded.Length, storedCrc);
        }
        StoreLE64(record.Entry + kEntryTimeOffset, data.GetTime());
        StoreLE32(record.Entry + kEntrySizeOffset, size);
        StoreLE32(record.Entry + kEntryCrcOffset, crc);
        StoreLE32(record.Entry + kEntryFlagsOffset, LoadLE32(record.Entry + kEntryFlagsOffset) | ArchiveMethodChunked);
        StoreLE64(record.Entry + kEntryPositionOffset, position);
        StoreLE32(record.Entry + kEntryStoredSizeOffset, static_cast<uint32_t>(storedSize));
        StoreLE32(record.Entry + kEntryStoredCrcOffset, storedCrc);
        data.SetPosition(savedPosition);
        WriteFiller();
    } catch (...) {
        m_FillerState = fillerState;
        data.SetPosition(savedPosition);
        try {
            m_File.SetSize(position);
        } catch (...) {
        }
        throw;
    }
}

bool CTwArchiveCreatorV4::AddFile(const CStr& path, uint64_t time) {
    if (m_State != EState::Created) {
        Fail(path, "the archive creator is not initialized");
        return false;
    }
    // A file that cannot be opened counts as a failed addition, so it also makes Finish return
    // false.
    CFileStream file;
    try {
        file.Open(path, kOpenFlagsReadExisting);
    } catch (const CException& e) {
        Fail(path, e.GetMessage().c_str());
        return false;
    }
    return AddStream(path, file, time);
}

bool CTwArchiveCreatorV4::AddStream(const CStr& path, IStream& source, uint64_t time) {
    if (m_State != EState::Created) {
        Fail(path, "the archive creator is not initialized");
        return false;
    }
    // The source is read completely into memory before anything is written, so a read error leaves
    // the archive file untouched.
    CMemoryStream contents;
    try {
        if (time == kArchiveTimeFromSource) time = source.GetTime();
        contents.LoadFromStream(source, 0);
    } catch (const CException& e) {
        Fail(path, e.GetMessage().c_str());
        return false;
    }
    return AddWithData(path, [&](SRecord& record) { AddData(record, contents.GetData(), contents.GetSize(), time); });
}

bool CTwArchiveCreatorV4::AddMemory(const CStr& path, CMemoryStream& source) {
    return AddWithData(path,
                       [&](SRecord& record) { AddData(record, source.GetData(), source.GetSize(), source.GetTime()); });
}

bool CTwArchiveCreatorV4::AddChunked(const CStr& path, CChunkedMemStream& source) {
    return AddWithData(path, [&](SRecord& record) { AddChunkedData(record, source); });
}

// Adds matching files under their folder's path. A folder gets a record only through a file added
// below it, so an empty one leaves no entry. One failure does not stop the rest, but makes the
// answer false.
bool CTwArchiveCreatorV4::AddFolder(const CStr& folder, const CStr& pattern, bool recurse, uint64_t time) {
    CStr base = folder;
    NormalizePath(base);
    AddTrailingBackslash(base);
    if (base.GetLength() > kMaxFolderLength) {
        Fail(folder, "the folder name is too long");
        return false;
    }
    std::string disk = base.IsEmpty() ? std::string(".") : ToDiskPath(base.View());
    DIR* dir = disk.empty() ? nullptr : opendir(disk.c_str());
    if (dir == nullptr) {
        Fail(folder, "the folder cannot be listed");
        return false;
    }
    // The listing is read in full and closed before any file is added, so recursion does not hold
    // one open directory per level.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    // The order in which readdir returns names is arbitrary; sorting makes the order of entries
    // and data repeatable.
    std::sort(names.begin(), names.end());
    if (disk.back() != '/') disk += '/';
    // For fnmatch, "*.*" would demand a dot and miss a name such as "readme", so it is treated as
    // "*".
    std::string match(pattern.IsEmpty() || pattern == "*.*" ? "*" : pattern.c_str());
    bool allAdded = true;
    for (const std::string& name : names) {
        // The pattern applies to subfolders as well: with "*.png" a folder called "icons" is not
        // entered, even when recurse is set.
        if (fnmatch(match.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat info;
        // An item that cannot be examined, such as a link to nothing, is passed over without being
        // recorded as a failure.
        if (stat((disk + name).c_str(), &info) != 0) continue;
        CStr item = base;
        item.Append(name.c_str());
        if (S_ISDIR(info.st_mode)) {
            if (recurse && !AddFolder(item, pattern, recurse, time)) allAdded = false;
        } else if (!AddFile(item, time)) {
            allAdded = false;
        }
    }
    return allAdded;
}

// --- finishing -------------------------------------------------------------

bool CTwArchiveCreatorV4::Finish() {
    if (m_State != EState::Created) return false;
    try {
        const uint32_t directoryPosition = m_File.GetPosition();
        const auto count = static_cast<uint32_t>(m_Records.size());

        uint32_t offset = 0;
        // Offsets count from the first entry, behind the count word: lengths L0 and L1 give 0, L0
        // and L0 + L1. They must all be set before the links below and the hash table use them.
        for (SRecord& record : m_Records) {
            record.Offset = offset;
            offset += record.EntryLength;
        }
        for (SRecord& record : m_Records) {
            // Turns each list of children into a chain in the order of adding: for children 4, 7
            // and 9 the folder points to 4, 4 to 7 and 7 to 9, and 9 keeps kEntryNone.
            if (record.Children.empty()) continue;
            StoreLE32(record.Entry + kEntryFirstChildOffset, m_Records[record.Children[0]].Offset);
            for (size_t i = 0; i + 1 < record.Children.size(); ++i) {
                StoreLE32(m_Records[record.Children[i]].Entry + kEntryNextSiblingOffset,
                          m_Records[record.Children[i + 1]].Offset);
            }
        }

        // Hash table: at least twice as many slots as entries.
        uint32_t log2 = 0;
        while ((2u << log2) <= count + 1) ++log2;
        uint32_t s = 2u << log2;
        if (s < count + count / 2) s *= 2;
        const uint32_t slots = 2 * s;
        std::vector<uint32_t> slotRecord(slots, kEntryNone);
        // The first pass gives each free home slot to the first record that hashes there. Only
        // then are the others placed, so a displaced record cannot take a slot that is another's
        // home.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t home = m_Records[i].NameCrc & (slots - 1);
            m_Records[i].Placed = false;
            if (slotRecord[home] == kEntryNone) {
                slotRecord[home] = i;
                m_Records[i].Placed = true;
            }
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (m_Records[i].Placed) continue;
            const uint32_t home = m_Records[i].NameCrc & (slots - 1);
            // Searches upwards from the home slot and then from 0 up to it. A free slot is certain
            // to be found, as there are more slots than records.
            uint32_t slot = home;
            while (slot < slots && slotRecord[slot] != kEntryNone) ++slot;
            if (slot == slots) {
                slot = 0;
                while (slot < home && slotRecord[slot] != kEntryNone) ++slot;
            }
            slotRecord[slot] = i;
            m_Records[i].Placed = true;
        }

        // The directory starts with the offsets of its three parts: a for the header copies and
        // codec table, b for the entry count and entries, c for the slot count and slots of 8
        // bytes each.
        const uint32_t entryBlockSize = 4 + offset;
        const uint32_t a = kDirectoryHeaderSize;
        const uint32_t b = a + kDirectoryCopyBlockSize;
        const uint32_t c = b + entryBlockSize;
        std::vector<uint8_t> directory(c + 4 + uint64_t{slots} * 8, 0);
        StoreLE32(directory.data(), a);
        StoreLE32(directory.data() + 4, b);
        StoreLE32(directory.data() + 8, c);
        memcpy(directory.data() + a, m_Header, kArchiveHeaderSize);
        // This copy is taken before the directory's position, size and CRC are stored in
        // m_SecondHeader, so it does not contain them.
        memcpy(directory.data() + a + kArchiveHeaderSize, m_SecondHeader, kArchiveSecondHeaderSize);
        for (uint32_t method = 0; method < kArchiveMethodCount; ++method) {
            StoreLE32(directory.data() + a + kDirectoryCodecTableOffset + 4 * method, m_Codecs[method]);
        }
        StoreLE32(directory.data() + b, count);
        for (const SRecord& record : m_Records) {
            uint8_t* at = directory.data() + b + 4 + record.Offset;
            memcpy(at, record.Entry, kEntryFixedSize);
            // Name starts out zeroed, so any bytes that the entry length allows beyond the name
            // are written as zeros.
            memcpy(at + kEntryFixedSize, record.Name, record.EntryLength - kEntryFixedSize);
        }
        StoreLE32(directory.data() + c, slots);
        for (uint32_t slot = 0; slot < slots; ++slot) {
            // Unused slots keep the zeros the directory buffer was created with.
            if (slotRecord[slot] == kEntryNone) continue;
            const SRecord& record = m_Records[slotRecord[slot]];
            StoreLE32(directory.data() + c + 4 + slot * 8, record.NameCrc);
            StoreLE32(directory.data() + c + 8 + slot * 8, record.Offset);
        }

        const uint8_t* key = nullptr;
        uint32_t keyLength = 0;
        GetCodecKey(m_DirectoryCodec, &key, &keyLength);
        SEncoded encoded;
        if (!m_DirectoryEncoder(directory.data(), static_cast<uint32_t>(directory.size()), &encoded.Data,
                                &encoded.Length, CheckedAlloc, key, keyLength)) {
            throw CException("Failed to encode archive directory!", nullptr, 0);
        }
        CheckRoom(directoryPosition, encoded.Length);
        m_File.Write(encoded.Data, encoded.Length);
        StoreLE64(m_SecondHeader + kSecondDirectoryPositionOffset, directoryPosition);
        StoreLE32(m_SecondHeader + kSecondDirectorySizeOffset, encoded.Length);
        StoreLE32(m_SecondHeader + kSecondDirectoryCrcOffset, UpdateCrc32(encoded.Data, encoded.Length, 0));

        // Enciphering works in place, so it runs on a copy and m_SecondHeader stays readable. The
        // first header acts as the key and must be the same bytes that Create wrote.
        uint8_t second[kArchiveSecondHeaderSize];
        memcpy(second, m_SecondHeader, sizeof(second));
        if (!m_HeaderEncipher(second, kArchiveSecondHeaderSize, m_Header, kArchiveHeaderSize)) {
            throw CException("Failed to encode archive header 2!", nullptr, 0);
        }
        if (m_WritePrefix) {
            m_File.SetPosition(0);
            m_File.Write(m_Prefix.data(), kPrefixSize);
            m_File.SetPosition(kPrefixSize + kArchiveHeaderSize);
        } else {
            m_File.SetPosition(kArchiveHeaderSize);
        }
        m_File.Write(second, kArchiveSecondHeaderSize);
        // The contents must reach the disk before the rename; otherwise a crash could leave the
        // target's name on incomplete data.
        if (fsync(m_File.GetHandle()) != 0) ThrowFileError(errno, m_TargetPath);
        m_File.Close();
    } catch (...) {
        Abandon();
        throw;
    }

    // Failed additions are judged only here, after the whole file has been written, and the
    // finished temporary file is then deleted.
    if (!m_Errors.empty()) {
        LogPrintf("The archive \"%s\" was not written: %u additions failed.\n", m_TargetPath.c_str(),
                  static_cast<unsigned>(m_Errors.size()));
        Abandon();
        return false;
    }
    if (rename(m_PartDiskPath.c_str(), m_TargetDiskPath.c_str()) != 0) {
        // Saved first because closing and unlinking in Abandon may overwrite errno.
        const int error = errno;
        Abandon();
        ThrowFileError(error, m_TargetPath);
    }
    SyncFolderOf(m_TargetDiskPath);
    m_State = EState::Finished;
    Reset();
    return true;
}

}  // namespace Tw
