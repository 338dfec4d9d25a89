/*
 * Reads packed archives: opening loads the whole directory into memory and checks it, and
 * everything after that works on this copy. A path is turned into an entry offset through the hash
 * table, and the entry's words then say where its bytes lie and which codec unpacks them. Bytes
 * come either through the stream or, for files on the disk, by reads at a given position that may
 * be served from blocks kept per thread. Lookups read the directory without further bounds checks,
 * so they depend on the checks made while opening. Unpacking shares one buffer of stored bytes per
 * archive, and no lock guards it here.
 */
#include "TwLib/Archive/ArchiveFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "TwLib/Archive/ArchiveFileStream.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/Crc32.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Memory/Memory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/FileStream.h"

namespace Tw {
namespace {

// No directory written by an archive creator comes near this (8192 entries
// and their hash table take about 3 MiB).
constexpr uint32_t kMaxDirectorySize = 64u << 20;

// The most the buffer for stored bytes keeps between two entries.
constexpr size_t kMaxKeptStoredBytes = 4u << 20;

// The stream an unpacked entry is handed out in.  It starts on a spare
// buffer kept from the entries before and, when it is destroyed, leaves its
// buffer (emptied, unless it grew large) as the spare for the next one: the
// reader that takes the entry's bytes over hands it the buffer it had.
class CRecycledEntryStream final : public CMemoryStream {
public:
    // Takes the spare's buffer and leaves the spare with the empty one of this new stream, so a
    // second stream alive on the same thread starts without a buffer of its own to reuse.
    CRecycledEntryStream() { Swap(Spare()); }
    ~CRecycledEntryStream() override {
        Resize(0, false);
        SetPosition(0);
        SetName("");
        CMemoryStream& spare = Spare();
        // The larger of the two buffers survives as the spare. A stream of 1 MiB replaces a spare
        // of 64 KiB, while one of 5 MiB is over the 4 MiB limit and is freed with the stream.
        if (GetCapacity() <= kMaxKeptStoredBytes && GetCapacity() > spare.GetCapacity()) Swap(spare);
    }

private:
    // One spare per thread needs no lock. A stream destroyed on another thread than the one that
    // made it leaves its buffer to the thread that destroys it.
    static CMemoryStream& Spare() {
        thread_local CMemoryStream spare;
        return spare;
    }
};

// Within a file lookup burst (loading the type data, say) the bytes of disk
// archives are read in aligned blocks that are kept until the burst ends, so
// the many small entries read one after the other cost a system call per
// block rather than one per entry.  As with the folder listings, a change
// made to an archive on the disk during a burst may not be seen before it
// ends; outside a burst every read goes to the file.
constexpr uint32_t kBurstBlockSize = 32u << 10;
// With 32 KiB blocks this comes to at most 2 MiB for each thread that reads; a block's memory is
// allocated when it is first used.
constexpr uint32_t kBurstBlockCount = 64;

// A least-recently-used cache of file blocks, keyed by the archive's serial and the block index.
// Its contents count for one burst number only, but the block buffers themselves stay allocated
// for later bursts.
class CBurstBlocks {
public:
    // Copies count bytes at the position of the archive into out from the
    // blocks kept in this burst, reading the blocks that are missing.  False
    // when they do not hold all of it (a read error, the end of the file, a
    // large read): the caller then reads the file itself.
    bool Read(uint64_t archive, uint64_t burst, int handle, uint64_t position, uint8_t* out, uint32_t count) {
        // The upper limit means a read touches at most two blocks, which the code below relies on.
        // A count of 0 must go as well, since position + count - 1 would wrap around at position
        // 0.
        if (count == 0 || count > kBurstBlockSize) return false;
        if (burst != m_Burst) {
            // Blocks are only marked invalid, not freed, so the next burst reads into the same
            // memory.
            for (SBlock& block : m_Blocks) block.Valid = false;
            m_Burst = burst;
        }
        const uint64_t first = position / kBurstBlockSize;
        const uint64_t last = (position + count - 1) / kBurstBlockSize;
        const uint32_t offset = static_cast<uint32_t>(position % kBurstBlockSize);
        const SBlock* head = Load(archive, handle, first);
        if (head == nullptr) return false;
        if (first == last) {
            // A block cut short by the end of the file holds Length bytes, so the range is
            // compared with that and not with the block size.
            if (offset + count > head->Length) return false;
            memcpy(out, head->Bytes.get() + offset, count);
            return true;
        }
        // The block just loaded or used is the last one to be given up.
        if (head->Length != kBurstBlockSize) return false;
        const SBlock* tail = Load(archive, handle, last);
        // A read across a border is joined from two blocks. For position 32760 and count 20, first
        // is 0, last is 1 and offset is 32760, so 8 bytes come from the end of block 0 and 12 from
        // the start of block 1.
        const uint32_t headCount = kBurstBlockSize - offset;
        if (tail == nullptr || count - headCount > tail->Length) return false;
        memcpy(out, head->Bytes.get() + offset, headCount);
        memcpy(out + headCount, tail->Bytes.get(), count - headCount);
        return true;
    }

private:
    // Index counts whole blocks from the start of the file, LastUse is the clock value of the last
    // hit or load, and Length falls below the block size when the file ends inside the block.
    struct SBlock {
        uint64_t Archive = 0;
        uint64_t Index = 0;
        uint64_t LastUse = 0;
        uint32_t Length = 0;
        bool Valid = false;
        std::unique_ptr<uint8_t[]> Bytes;
    };

    // One pass looks for the block and picks the one to replace in case it is missing: an invalid
    // block if there is one, otherwise the one with the smallest LastUse. Returns null on a read
    // error. The pointer stays good until a later call picks that block for replacement.
    const SBlock* Load(uint64_t archive, int handle, uint64_t index) {
        SBlock* victim = &m_Blocks[0];
        for (SBlock& block : m_Blocks) {
            if (block.Valid && block.Archive == archive && block.Index == index) {
                block.LastUse = ++m_Clock;
                return &block;
            }
            if (victim->Valid && (!block.Valid || block.LastUse < victim->LastUse)) victim = &block;
        }
        // The block is invalid while it is overwritten. If a read fails halfway, the old key must
        // not go on vouching for bytes that are partly replaced.
        victim->Valid = false;
        if (!victim->Bytes) victim->Bytes = std::make_unique_for_overwrite<uint8_t[]>(kBurstBlockSize);
        uint32_t done = 0;
        // pread may deliver less than asked, so it is repeated until the block is full or the file
        // ends. A short block is kept as it is, and its Length records how much is there.
        while (done < kBurstBlockSize) {
            const ssize_t got = pread(handle, victim->Bytes.get() + done, kBurstBlockSize - done,
                                      static_cast<off_t>(index * kBurstBlockSize + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                return nullptr;
            }
            if (got == 0) break;
            done += static_cast<uint32_t>(got);
        }
        victim->Archive = archive;
        victim->Index = index;
        victim->Length = done;
        victim->LastUse = ++m_Clock;
        victim->Valid = true;
        return victim;
    }

    uint64_t m_Burst = 0;
    uint64_t m_Clock = 0;
    SBlock m_Blocks[kBurstBlockCount];
};

// Each thread has its own blocks, so reads need no lock, and a block read by one thread does not
// help another.
CBurstBlocks& BurstBlocks() {
    thread_local CBurstBlocks blocks;
    return blocks;
}

// Tells the opened archives apart in the burst blocks.
std::atomic<uint64_t> g_ArchiveReadSerial{0};

// Owns a block produced by a codec.
struct SCodecOutput {
    // The codecs get CheckedAlloc as their allocator, so the block must go back through
    // CheckedFree. Copying is disabled because two owners would free the same block twice; the
    // destructor also covers the paths that throw.
    uint8_t* Data = nullptr;
    uint32_t Length = 0;
    SCodecOutput() = default;
    SCodecOutput(const SCodecOutput&) = delete;
    SCodecOutput& operator=(const SCodecOutput&) = delete;
    ~SCodecOutput() { CheckedFree(Data); }
};

// Seeks to the end first, so whatever the caller's stream already holds is kept, wherever its
// position was.
void AppendToEnd(CMemoryStream& output, const void* data, uint32_t count) {
    output.Seek(0, SeekEnd);
    output.Write(data, count);
}

}  // namespace

// --- opening ---------------------------------------------------------------

void CTwArchiveFileV4::ThrowInvalid() const { throw CFileException(FileErrorInvalid, m_Name); }

// Goes from the plain header to the deciphered second header, from there to the directory's place,
// checksum and codec, and finally to the decoded directory, where each step is checked before the
// next relies on it. An expected codec of 0 accepts any known one. On failure the archive is
// closed again before the error goes on.
void CTwArchiveFileV4::Open(std::shared_ptr<IStream> file, const CStr& name, const CStr& diskPath,
                            uint32_t expectedDirectoryCodec) {
    Close();
    m_File = std::move(file);
    // Only a stream on a disk file gives a handle for positioned reads. For other streams it stays
    // -1 and ReadAt goes through the stream. The handle belongs to the stream and is not closed
    // here.
    const auto* diskFile = dynamic_cast<const CFileStream*>(m_File.get());
    m_FileHandle = diskFile != nullptr ? diskFile->GetHandle() : -1;
    // Each opening gets a new number, so blocks kept from an earlier archive cannot be mistaken
    // for this one, even when the system hands out the same handle number again.
    m_ReadSerial = ++g_ArchiveReadSerial;
    m_Name = name;
    m_DiskPath = diskPath;
    try {
        const uint32_t fileSize = m_File->GetSize();
        uint8_t header[kArchiveHeaderSize];
        if (fileSize < kArchiveHeaderSize) ThrowInvalid();
        m_File->SetPosition(0);
        m_File->Read(header, kArchiveHeaderSize, 0);
        // Where the archive proper begins in the file: 0, or kPrefixSize behind a prefix. The
        // directory and entry positions are not shifted by it; they count from the start of the
        // file.
        uint64_t base = 0;
        if (memcmp(header, kArchiveMagic, 4) != 0) {
            // The identifying prefix; the magic behind it is not checked again.
            if (memcmp(header, kPrefixMagic, 4) != 0 || fileSize < kPrefixSize + kArchiveHeaderSize) ThrowInvalid();
            base = kPrefixSize;
            m_File->SetPosition(kPrefixSize);
            m_File->Read(header, kArchiveHeaderSize, 0);
        }
        const uint32_t version = LoadLE32(header + kHeaderVersionOffset);
        if (version != 4 && version != 5) ThrowInvalid();
        const uint32_t headerCipher = LoadLE32(header + kHeaderCipherOffset);
        const CipherFunction decipher = GetDecipher(headerCipher);
        if (decipher == nullptr) ThrowInvalid();
        m_DataStart = base + kArchiveDataStart;
        if (fileSize < m_DataStart) ThrowInvalid();

        uint8_t second[kArchiveSecondHeaderSize];
        m_File->SetPosition(static_cast<uint32_t>(base + kArchiveHeaderSize));
        m_File->Read(second, kArchiveSecondHeaderSize, 0);
        // The second header is deciphered in place with the whole first header as the key, so this
        // has to come before any of its words are read.
        if (!decipher(second, kArchiveSecondHeaderSize, header, kArchiveHeaderSize)) ThrowInvalid();

        m_DirectoryPosition = LoadLE64(second + kSecondDirectoryPositionOffset);
        m_DirectorySize = LoadLE32(second + kSecondDirectorySizeOffset);
        const uint32_t directoryCrc = LoadLE32(second + kSecondDirectoryCrcOffset);
        m_DirectoryCodec = LoadLE32(second + kSecondDirectoryCodecOffset);
        // The directory must end exactly where the file ends: in a file of 1000 bytes, one at 900
        // must have 100 bytes. Bounding the position first keeps the 64-bit sum from wrapping, and
        // the equality also limits the buffer allocated below to the size of the file.
        if (m_DirectoryPosition < m_DataStart || m_DirectoryPosition > fileSize ||
            m_DirectoryPosition + m_DirectorySize != fileSize) {
            ThrowInvalid();
        }
        if (expectedDirectoryCodec != 0 && m_DirectoryCodec != expectedDirectoryCodec) ThrowInvalid();
        const BlockDecodeFunction decode = GetBlockDecoder(m_DirectoryCodec);
        if (decode == nullptr) ThrowInvalid();

        std::vector<uint8_t> stored(m_DirectorySize);
        m_File->SetPosition(static_cast<uint32_t>(m_DirectoryPosition));
        m_File->Read(stored.data(), m_DirectorySize, 0);
        // The checksum covers the directory as stored, so damage is found before the codec sees
        // the bytes.
        if (UpdateCrc32(stored.data(), m_DirectorySize, 0) != directoryCrc) ThrowInvalid();
        const uint8_t* key = nullptr;
        uint32_t keyLength = 0;
        GetCodecKey(m_DirectoryCodec, &key, &keyLength);
        SCodecOutput decoded;
        if (!decode(stored.data(), m_DirectorySize, &decoded.Data, &decoded.Length, CheckedAlloc, key, keyLength,
                    kMaxDirectorySize)) {
            ThrowInvalid();
        }
        m_Directory.assign(decoded.Data, decoded.Data + decoded.Length);
        ValidateDirectory(header, second, version, headerCipher);
    } catch (const CFileException& e) {
        // Closing comes before rethrowing so that no directory that is only partly checked can be
        // searched afterwards.
        Close();
        // A file too short for what its header promises is not an archive.
        if (e.GetKind() == FileErrorEndOfFile) throw CFileException(FileErrorInvalid, name);
        throw;
    } catch (...) {
        Close();
        throw;
    }
}

// Checks everything later lookups take for granted, and fills the codec tables and the directory's
// offsets. The directory starts with three words: the offsets of the header copy, of the entry
// block and of the hash table. It also works on the bytes themselves, since the copy of the second
// header may be deciphered in place.
void CTwArchiveFileV4::ValidateDirectory(const uint8_t* header, const uint8_t* secondHeader, uint32_t version,
                                         uint32_t headerCipher) {
    uint8_t* dir = m_Directory.data();
    const uint64_t length = m_Directory.size();
    if (length < kDirectoryHeaderSize) ThrowInvalid();
    // Kept in 64 bits so that the sums below cannot wrap. A word of 0xFFFFFFFE plus 4 gives
    // 0x100000002 and is refused, where 32-bit arithmetic would make it 2 and let it through.
    const uint64_t a = LoadLE32(dir);
    const uint64_t b = LoadLE32(dir + 4);
    const uint64_t c = LoadLE32(dir + 8);
    // The copy block (up to the codec table) lies before the entry block,
    // the entry block before the hash table, and both words fit.
    if (a < kDirectoryHeaderSize || a + kDirectoryCodecTableOffset + 4 * kArchiveMethodCount > b || b + 4 > c ||
        c + 4 > length) {
        ThrowInvalid();
    }
    if (memcmp(dir + a, header, kArchiveHeaderSize) != 0) ThrowInvalid();
    uint8_t* copy = dir + a + kArchiveHeaderSize;
    // In version 4 the copy of the second header is enciphered like the one in the file; in
    // version 5 it is compared as it stands.
    if (version == 4 && !GetDecipher(headerCipher)(copy, kArchiveSecondHeaderSize, header, kArchiveHeaderSize)) {
        ThrowInvalid();
    }
    uint8_t expected[kArchiveSecondHeaderSize];
    memcpy(expected, secondHeader, kArchiveSecondHeaderSize);
    // The copy must have zeros in its first 16 bytes and match the deciphered second header in the
    // rest. The zeros go into a local buffer because the caller's header is not to be changed.
    memset(expected, 0, 16);
    if (memcmp(copy, expected, kArchiveSecondHeaderSize) != 0) ThrowInvalid();

    // The table is indexed by the method number from an entry's flags. An id of 0 leaves the
    // method without a decoder, which is no error here but makes reading an entry that uses it
    // fail. An unknown id refuses the whole archive. The export and the decoder into a given
    // buffer may be null, and the users test for that.
    for (uint32_t method = 0; method < kArchiveMethodCount; ++method) {
        const uint32_t id = LoadLE32(dir + a + kDirectoryCodecTableOffset + 4 * method);
        m_Codecs[method] = id;
        m_Decoders[method] = nullptr;
        m_Exports[method] = nullptr;
        m_DecodersInto[method] = nullptr;
        if (id == 0) continue;
        m_Decoders[method] = GetBlockDecoder(id);
        if (m_Decoders[method] == nullptr) ThrowInvalid();
        m_Exports[method] = GetBlockExport(id);
        m_DecodersInto[method] = GetBlockDecodeInto(m_Decoders[method]);
    }

    // Entries: each one and its name lie inside the entry block, and what it
    // stores lies between the headers and the directory.
    const uint32_t count = LoadLE32(dir + b);
    const uint64_t start = b + 4;
    std::vector<uint32_t> offsets;
    // The claimed count is not trusted for the allocation: a count of four billion in a small
    // block reserves only as many offsets as fixed-size entries could fit between start and c.
    offsets.reserve(std::min<uint64_t>(count, (c - start) / kEntryFixedSize));
    uint64_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = start + offset;
        // The fixed part must fit before the name length is read from it, and only then can the
        // full length with the name be checked.
        if (entry + kEntryFixedSize > c) ThrowInvalid();
        const uint32_t nameLength = LoadLE32(dir + entry + kEntryNameLengthOffset) & 0xFFFF;
        if (nameLength == 0 || nameLength > kArchiveMaxLookupLength) ThrowInvalid();
        if (entry + ArchiveEntryLength(nameLength) > c) ThrowInvalid();
        // Enumerate subtracts this offset from the name length, so it must not exceed it. Equality
        // is allowed and gives an empty file name.
        if (LoadLE32(dir + entry + kEntryFileNameOffset) > nameLength) ThrowInvalid();
        const uint32_t flags = LoadLE32(dir + entry + kEntryFlagsOffset);
        if ((flags & kEntryDirectoryFlag) == 0) {
            const uint32_t method = flags & kEntryMethodMask;
            const uint64_t position = LoadLE64(dir + entry + kEntryPositionOffset);
            // A stored entry is read by its size word and the others by their stored size, so the
            // span checked is the one that will be read.
            const uint64_t span = method == ArchiveMethodStored ? LoadLE32(dir + entry + kEntrySizeOffset)
                                                                : LoadLE32(dir + entry + kEntryStoredSizeOffset);
            // Written as a subtraction, which cannot wrap once position is known not to lie behind
            // the directory's start. With the directory at 1000 and an entry at 900, a span of 100
            // passes and one of 101 is refused.
            if (position < m_DataStart || position > m_DirectoryPosition || span > m_DirectoryPosition - position) {
                ThrowInvalid();
            }
        }
        // Offsets count from the first entry, as the links and hash slots do, and are added in
        // rising order, which the binary search below needs.
        offsets.push_back(static_cast<uint32_t>(offset));
        offset += ArchiveEntryLength(nameLength);
    }
    const auto isEntry = [&offsets](uint32_t value) {
        return std::binary_search(offsets.begin(), offsets.end(), value);
    };
    // Links may point to entries further on, so they can only be checked in a second pass, when
    // all offsets are known. An offset into the middle of an entry is refused too.
    for (uint32_t entryOffset : offsets) {
        const uint8_t* entry = dir + start + entryOffset;
        const uint32_t firstChild = LoadLE32(entry + kEntryFirstChildOffset);
        const uint32_t nextSibling = LoadLE32(entry + kEntryNextSiblingOffset);
        if ((firstChild != kEntryNone && !isEntry(firstChild)) ||
            (nextSibling != kEntryNone && !isEntry(nextSibling))) {
            ThrowInvalid();
        }
    }

    // Hash table: a power-of-two slot count whose slots fit, each used slot
    // naming an entry.
    const uint32_t slots = LoadLE32(dir + c);
    if (slots != 0) {
        // FindEntry masks with slots - 1, which works only for powers of two: 8 & 7 is 0 and
        // passes, 6 & 5 is 4 and is refused. The table size is computed in 64 bits so that a huge
        // count cannot wrap.
        if ((slots & (slots - 1)) != 0 || c + 4 + uint64_t{slots} * 8 > length) ThrowInvalid();
        for (uint32_t s = 0; s < slots; ++s) {
            const uint8_t* slot = dir + c + 4 + uint64_t{s} * 8;
            // A first word of 0 marks an unused slot, whose second word is therefore not looked
            // at.
            if (LoadLE32(slot) != 0 && !isEntry(LoadLE32(slot + 4))) ThrowInvalid();
        }
    }
    m_EntryCount = count;
    m_EntriesStart = static_cast<uint32_t>(start);
    m_EntriesEnd = static_cast<uint32_t>(start + offset);
    m_HashTable = static_cast<uint32_t>(c);
    m_SlotCount = slots;
}

// Also serves as the reset before opening and after a failed opening. With the directory empty,
// FindEntry finds nothing. Shrinking the vectors gives their memory back, which clearing alone
// does not do. The name and the disk path are left as they were.
void CTwArchiveFileV4::Close() {
    m_File.reset();
    m_FileHandle = -1;
    m_Stored.clear();
    m_Stored.shrink_to_fit();
    m_Directory.clear();
    m_Directory.shrink_to_fit();
    m_EntryCount = 0;
    m_EntriesStart = m_EntriesEnd = m_HashTable = m_SlotCount = 0;
    m_DirectoryPosition = 0;
    m_DirectorySize = 0;
    for (uint32_t i = 0; i < kArchiveMethodCount; ++i) {
        m_Codecs[i] = 0;
        m_Decoders[i] = nullptr;
        m_Exports[i] = nullptr;
        m_DecodersInto[i] = nullptr;
    }
}

// --- entries -----------------------------------------------------------------

uint32_t CTwArchiveFileV4::EntryWord(uint32_t entry, uint32_t field) const {
    // The entry argument is an offset from the start of the directory, so m_EntriesStart must
    // already be added to a link or slot value. Nothing is checked here; the offset has to come
    // from FindEntry or from a walk over checked entries.
    return LoadLE32(m_Directory.data() + entry + field);
}

uint64_t CTwArchiveFileV4::EntryWord64(uint32_t entry, uint32_t field) const {
    return LoadLE64(m_Directory.data() + entry + field);
}

CStr CTwArchiveFileV4::EntryName(uint32_t entry) const {
    // Only the low 16 bits of the word are the name length, so every reader of this field has to
    // mask it.
    const uint32_t length = EntryWord(entry, kEntryNameLengthOffset) & 0xFFFF;
    return CStr(reinterpret_cast<const char*>(m_Directory.data() + entry + kEntryNameOffset), length);
}

CStr CTwArchiveFileV4::EntryErrorName(uint32_t entry) const {
    CStr name = m_Name;
    name.Append("\\");
    name.Append(EntryName(entry));
    return name;
}

// Returns the entry's offset in the directory or kEntryNone. The path is first brought into the
// form names are compared in, with backslashes, ASCII lower case, no leading ".\" and no closing
// backslash: "./Units/Foo/" is looked up as "units\foo". The comparison is byte for byte, so an
// entry whose stored name has another form is not matched.
uint32_t CTwArchiveFileV4::FindEntry(const CStr& path) const {
    if (m_Directory.empty() || m_SlotCount == 0 || path.IsEmpty()) return kEntryNone;
    const char* text = path.c_str();
    uint32_t length = path.GetLength();
    // The length test leaves a bare "./" alone; it loses its closing separator below and is looked
    // up as ".".
    if (length > 2 && text[0] == '.' && (text[1] == '\\' || text[1] == '/')) {
        text += 2;
        length -= 2;
    }
    // Longer paths than any entry may have find nothing (they are not cut).
    if (length > kArchiveMaxLookupLength) return kEntryNone;
    char name[kArchiveMaxLookupLength + 1];
    for (uint32_t i = 0; i < length; ++i) name[i] = text[i] == '/' ? '\\' : AsciiToLower(text[i]);
    if (length > 0 && name[length - 1] == '\\') --length;
    if (length == 0) return kEntryNone;
    const uint32_t hash = UpdateCrc32(name, length, 0);
    const uint8_t* table = m_Directory.data() + m_HashTable + 4;
    // Probing is linear from the slot given by the low bits of the hash. With 8 slots, a hash of
    // 0x17 starts at slot 7 and goes on with 0 and 1. The loop bound ends the search in a table
    // without a free slot.
    const uint32_t mask = m_SlotCount - 1;
    for (uint32_t i = 0; i < m_SlotCount; ++i) {
        const uint8_t* slot = table + uint64_t{(hash + i) & mask} * 8;
        const uint32_t slotHash = LoadLE32(slot);
        // A free slot ends the chain: the name would have been put here at the latest.
        if (slotHash == 0) return kEntryNone;
        if (slotHash != hash) continue;
        const uint32_t entry = m_EntriesStart + LoadLE32(slot + 4);
        // Different names can share a CRC, so the name itself decides, and on a mismatch the
        // probing goes on.
        if ((EntryWord(entry, kEntryNameLengthOffset) & 0xFFFF) == length &&
            memcmp(m_Directory.data() + entry + kEntryNameOffset, name, length) == 0) {
            return entry;
        }
    }
    return kEntryNone;
}

bool CTwArchiveFileV4::GetEntryInfo(const CStr& path, SEntryInfo& info) const {
    const uint32_t entry = FindEntry(path);
    // On a miss the caller's info is left as it was.
    if (entry == kEntryNone) return false;
    info.Name = EntryName(entry);
    info.Time = EntryWord64(entry, kEntryTimeOffset);
    info.Size = EntryWord(entry, kEntrySizeOffset);
    info.Crc = EntryWord(entry, kEntryCrcOffset);
    const uint32_t flags = EntryWord(entry, kEntryFlagsOffset);
    info.Method = flags & kEntryMethodMask;
    info.IsDirectory = (flags & kEntryDirectoryFlag) != 0;
    info.Position = EntryWord64(entry, kEntryPositionOffset);
    info.StoredSize = EntryWord(entry, kEntryStoredSizeOffset);
    info.StoredCrc = EntryWord(entry, kEntryStoredCrcOffset);
    return true;
}

void CTwArchiveFileV4::CheckOpenFlags(uint32_t openFlags) const {
    // Archives are read-only and open existing entries only.
    if ((openFlags & OpenModeMask) != OpenModeOpenExisting || (openFlags & OpenWrite) != 0) {
        throw CFileException(FileErrorNone, CStr());
    }
}

// Returns whether all count bytes were read. With allowShort a file that ends early gives false;
// without it that throws, as do read errors in either case. Positioned reads leave the stream's
// own position alone, while the path through the stream moves it.
bool CTwArchiveFileV4::ReadAt(uint64_t position, void* buffer, uint32_t count, bool allowShort) {
    if (m_FileHandle < 0) {
        m_File->SetPosition(static_cast<uint32_t>(position));
        return m_File->Read(buffer, count, allowShort ? uint32_t{ReadAllowShort} : 0u) == count;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    // As the stream reads: at the 32-bit position of the stream.
    const uint64_t start = uint32_t(position);
    if (count <= kBurstBlockSize && start + count <= (uint64_t{1} << 32)) {
        const uint64_t burst = GetCurrentFileLookupBurst();
        // When the blocks cannot serve the read, it falls through to the plain loop, which meets
        // the same error or end of file again and reports it properly.
        if (burst != 0 && BurstBlocks().Read(m_ReadSerial, burst, m_FileHandle, start, out, count)) return true;
    }
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got = pread(m_FileHandle, out + done, count - done, static_cast<off_t>(uint32_t(position) + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno, m_File->GetName());
        }
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    if (done < count && !allowShort) ThrowEndOfFile(m_File->GetName());
    return done == count;
}

// The vector only grows, so after a larger entry it holds more than count bytes. Callers must go
// by their own count and not by its size, unless the vector was fresh.
void CTwArchiveFileV4::ReadStoredBytes(uint32_t entry, uint64_t position, uint32_t count, std::vector<uint8_t>& bytes) {
    if (position + count > m_DirectoryPosition) throw CFileException(FileErrorInvalid, EntryErrorName(entry));
    if (bytes.size() < count) bytes.resize(count);
    ReadAt(position, bytes.data(), count, false);
}

// Returns the CRC for the caller to compare and does not judge it. The stored buffer no longer
// holds the stored bytes afterwards, as chunks may be deciphered in it.
uint32_t CTwArchiveFileV4::DecodeChunks(uint32_t entry, uint8_t* stored, uint32_t size, uint32_t storedSize,
                                        CMemoryStream& output) {
    // Pieces of at most 1 MiB, each a length word and one block of the
    // codec of method 1 with the chunk key, read until they add up to the
    // entry's size; each must add at least one byte and none may go
    // beyond the size.  Writers that store every chunk of a chunked
    // stream end an entry of 0 bytes or of whole mebibytes with one
    // chunk of 0 bytes, which is read as well.  The stored CRC covers
    // every chunk, so the chunks must use up the stored size exactly.  A
    // failure leaves the output holding the chunks decoded before it.
    uint32_t done = 0;
    uint32_t crc = 0;  // of the chunks without their length words
    const auto invalid = [&]() {
        // The output may already be enlarged for a chunk that then failed, so it is cut back to
        // the bytes that were really decoded.
        output.Resize(done, false);
        output.SetPosition(done);
        throw CFileException(FileErrorInvalid, EntryErrorName(entry));
    };
    const BlockDecodeFunction decode = m_Decoders[ArchiveMethodBlock];
    const BlockDecodeIntoFunction decodeInto = m_DecodersInto[ArchiveMethodBlock];
    if (decode == nullptr) invalid();
    const auto chunkKey = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
    // The claimed size is only believed as far as the stored bytes can hold it.
    output.SetCapacity(static_cast<uint32_t>(std::min<uint64_t>(size, MaxInflatedLength(storedSize))));
    uint32_t at = 0;
    bool emptyChunkRead = false;
    // The second half of the condition lets one more chunk be read once the size is reached and
    // stored bytes remain. Its room is 0, so it can only be an empty chunk. After it the loop
    // ends, and anything still left over is refused behind the loop.
    while (done < size || (at != storedSize && !emptyChunkRead)) {
        if (storedSize - at < 4) invalid();
        const uint32_t chunkLength = LoadLE32(stored + at);
        at += 4;
        // Since at never passes storedSize, the subtraction cannot wrap, and a length beyond the
        // remaining bytes is refused before the chunk is touched.
        if (chunkLength < 8 || chunkLength > storedSize - at) invalid();
        uint8_t* chunk = stored + at;
        crc = UpdateCrc32(chunk, chunkLength, crc);  // before it is deciphered in place
        at += chunkLength;
        // With chunks of 1 MiB, an entry of 1500000 bytes leaves room for 1048576 bytes in the
        // first round and for 451424 in the second, provided the first chunk was full.
        const uint32_t room = std::min(kArchiveChunkSize, size - done);
        uint32_t length = 0;
        if (decodeInto != nullptr) {
            // The output is enlarged first because that may move its buffer; only then is the
            // target address taken. Afterwards it is cut to the length the chunk really gave.
            output.Resize(done + room, false);
            if (!decodeInto(chunk, chunkLength, output.GetData() + done, room, &length, chunkKey.data(),
                            static_cast<uint32_t>(chunkKey.size()))) {
                invalid();
            }
            output.Resize(done + length, false);
        } else {
            SCodecOutput piece;
            if (!decode(chunk, chunkLength, &piece.Data, &piece.Length, CheckedAlloc, chunkKey.data(),
                        static_cast<uint32_t>(chunkKey.size()), room)) {
                invalid();
            }
            output.SetPosition(done);
            output.Write(piece.Data, piece.Length);
            length = piece.Length;
        }
        if (length == 0) {
            // Only as the chunk behind the last byte.
            if (done < size) invalid();
            emptyChunkRead = true;
        }
        done += length;
    }
    output.SetPosition(done);
    if (at != storedSize) invalid();
    return crc;
}

// Follows the same rules as DecodeChunks but reads each length word and chunk from the file, so a
// file that ends early still yields the chunks before the break, and then the read throws. The
// caller must have checked that the decoder exists and must pass an empty output at position 0.
void CTwArchiveFileV4::ReadChunksOneByOne(uint32_t entry, uint64_t position, uint32_t size, uint32_t storedSize,
                                          uint32_t storedCrc, CMemoryStream& output) {
    const auto invalid = [&]() { throw CFileException(FileErrorInvalid, EntryErrorName(entry)); };
    const BlockDecodeFunction decode = m_Decoders[ArchiveMethodBlock];
    const auto chunkKey = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
    output.SetCapacity(static_cast<uint32_t>(std::min<uint64_t>(size, MaxInflatedLength(storedSize))));
    std::vector<uint8_t> stored;
    uint32_t done = 0;
    uint64_t at = position;
    uint64_t storedLeft = storedSize;
    uint32_t crc = 0;
    bool emptyChunkRead = false;
    while (done < size || (storedLeft != 0 && !emptyChunkRead)) {
        uint8_t lengthWord[4];
        if (storedLeft < 4) invalid();
        ReadAt(at, lengthWord, 4, false);
        const uint32_t chunkLength = LoadLE32(lengthWord);
        at += 4;
        storedLeft -= 4;
        if (chunkLength < 8 || chunkLength > storedLeft) invalid();
        ReadStoredBytes(entry, at, chunkLength, stored);
        crc = UpdateCrc32(stored.data(), chunkLength, crc);
        at += chunkLength;
        storedLeft -= chunkLength;
        SCodecOutput piece;
        const uint32_t room = std::min(kArchiveChunkSize, size - done);
        if (!decode(stored.data(), chunkLength, &piece.Data, &piece.Length, CheckedAlloc, chunkKey.data(),
                    static_cast<uint32_t>(chunkKey.size()), room)) {
            invalid();
        }
        if (piece.Length == 0) {
            if (done < size) invalid();
            emptyChunkRead = true;
        }
        output.Write(piece.Data, piece.Length);
        done += piece.Length;
    }
    // Compared after the last chunk, so on a mismatch the output still holds all that was decoded.
    if (storedLeft != 0 || crc != storedCrc) invalid();
}

// Replaces the output with the entry's unpacked bytes. The entry must be a file, as the positions
// of directory entries are not checked. The output's position afterwards depends on the method, so
// callers set it, and the name, themselves.
void CTwArchiveFileV4::ReadEntryData(uint32_t entry, CMemoryStream& output) {
    const uint32_t method = EntryWord(entry, kEntryFlagsOffset) & kEntryMethodMask;
    const uint32_t size = EntryWord(entry, kEntrySizeOffset);
    const uint64_t position = EntryWord64(entry, kEntryPositionOffset);
    const uint32_t storedSize = EntryWord(entry, kEntryStoredSizeOffset);
    const uint32_t storedCrc = EntryWord(entry, kEntryStoredCrcOffset);
    const auto invalid = [&]() {
        // Failures reported this way leave the output empty. The chunked branch throws by itself
        // instead, because it hands on the chunks decoded so far.
        output.Resize(0, false);
        throw CFileException(FileErrorInvalid, EntryErrorName(entry));
    };
    output.Resize(0, false);
    output.SetPosition(0);
    // A limit of 0 means no limit. The test comes before anything is allocated for the claimed
    // size.
    if (m_MaxEntrySize != 0 && size > m_MaxEntrySize) invalid();
    // The buffer of stored bytes is kept for the next entry unless it grew large.
    struct SKeepSmall {
        std::vector<uint8_t>& Stored;
        ~SKeepSmall() {
            // Swapping with a new vector releases the memory, which clear would not. Being in a
            // destructor, it also happens when decoding throws.
            if (Stored.capacity() > kMaxKeptStoredBytes) std::vector<uint8_t>().swap(Stored);
        }
    } keepSmall{m_Stored};

    if (method == ArchiveMethodStored) {
        // The size can be allocated as claimed: opening checked that this many bytes lie between
        // the headers and the directory.
        output.Resize(size, false);
        ReadAt(position, output.GetData(), size, false);
        if (UpdateCrc32(output.GetData(), size, 0) != storedCrc) invalid();
        return;
    }

    if (method == ArchiveMethodChunked) {
        if (m_Decoders[ArchiveMethodBlock] == nullptr) throw CFileException(FileErrorInvalid, EntryErrorName(entry));
        // All stored bytes at once (they lie before the directory, as opening
        // checked); a file that has become shorter since it was opened is
        // read chunk by chunk, as far as it goes.
        if (m_Stored.size() < storedSize) m_Stored.resize(storedSize);
        // Short reads are allowed here so that a cut file gives false and takes the slower way
        // instead of throwing at once.
        if (position + storedSize > m_DirectoryPosition || !ReadAt(position, m_Stored.data(), storedSize, true)) {
            ReadChunksOneByOne(entry, position, size, storedSize, storedCrc, output);
            return;
        }
        // The CRC is compared last, as when the chunks are read one by one.
        const uint32_t crc = DecodeChunks(entry, m_Stored.data(), size, storedSize, output);
        if (crc != storedCrc) throw CFileException(FileErrorInvalid, EntryErrorName(entry));
        return;
    }

    const BlockDecodeFunction decode = m_Decoders[method];
    if (decode == nullptr) invalid();
    ReadStoredBytes(entry, position, storedSize, m_Stored);
    if (UpdateCrc32(m_Stored.data(), storedSize, 0) != storedCrc) invalid();
    // These methods are decoded with the entry's own fixed part from the directory as the key,
    // where chunks use the chunk key from the settings. The bytes must therefore be handed over
    // just as the directory holds them.
    uint8_t key[kEntryFixedSize];
    memcpy(key, m_Directory.data() + entry, kEntryFixedSize);
    if (const BlockDecodeIntoFunction decodeInto = m_DecodersInto[method]) {
        // Straight into the output; a size the stored bytes cannot hold is
        // refused before anything is allocated for it.
        if (size > MaxInflatedLength(storedSize)) invalid();
        output.Resize(size, false);
        uint32_t length = 0;
        if (!decodeInto(m_Stored.data(), storedSize, output.GetData(), size, &length, key, kEntryFixedSize) ||
            length != size) {
            invalid();
        }
        return;
    }
    SCodecOutput decoded;
    // The size serves as the codec's upper limit, and the result must also match it exactly, so a
    // block that unpacks to less is refused.
    if (!decode(m_Stored.data(), storedSize, &decoded.Data, &decoded.Length, CheckedAlloc, key, kEntryFixedSize, size) ||
        decoded.Length != size) {
        invalid();
    }
    output.Resize(size, false);
    // An empty result may come without a block, and memcpy must not be given a null pointer even
    // for 0 bytes.
    if (size != 0) memcpy(output.GetData(), decoded.Data, size);
}

// --- file system -------------------------------------------------------------

SFileInfo CTwArchiveFileV4::GetFileInfo(const CStr& path, uint32_t, CStr*) {
    SFileInfo info;
    const uint32_t entry = FindEntry(path);
    if (entry == kEntryNone) return info;
    info.Time = EntryWord64(entry, kEntryTimeOffset);
    info.Size = EntryWord(entry, kEntrySizeOffset);
    info.Exists = true;
    info.IsDirectory = IsDirectoryEntry(entry);
    return info;
}

// Adds the direct children of a folder to names, without clearing what is there. An unknown path,
// a file or an empty path adds nothing.
void CTwArchiveFileV4::Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) {
    const uint32_t folder = FindEntry(directory);
    if (folder == kEntryNone || !IsDirectoryEntry(folder)) return;
    uint32_t child = EntryWord(folder, kEntryFirstChildOffset);
    // Opening checks that links lead to entries but not that they form no loop, so the number of
    // steps is bounded as well.
    for (uint32_t steps = 0; child != kEntryNone && steps < kArchiveMaxEntries; ++steps) {
        const uint32_t entry = m_EntriesStart + child;
        const bool isDirectory = IsDirectoryEntry(entry);
        if (!(isDirectory && (flags & EnumerateNoDirectories) != 0) &&
            !(!isDirectory && (flags & EnumerateNoFiles) != 0)) {
            const uint32_t nameLength = EntryWord(entry, kEntryNameLengthOffset) & 0xFFFF;
            const uint32_t fileName = EntryWord(entry, kEntryFileNameOffset);
            // Only the last part of the path is listed. For "units\foo.txt" with a file name
            // offset of 6, the 7 characters "foo.txt" remain of 13.
            CStr name(reinterpret_cast<const char*>(m_Directory.data() + entry + kEntryNameOffset + fileName),
                      nameLength - fileName);
            name.MakeLower();
            names.insert(std::move(name));
        }
        child = EntryWord(entry, kEntryNextSiblingOffset);
    }
}

std::unique_ptr<IStream> CTwArchiveFileV4::OpenFile(const CStr& path, uint32_t openFlags) {
    openFlags = ResolveOpenFlags(openFlags);
    const uint32_t entry = FindEntry(path);
    if (entry == kEntryNone || IsDirectoryEntry(entry)) {
        // A missing entry is dealt with before the flags are checked, so a quiet open returns null
        // even if the flags ask for writing.
        if ((openFlags & OpenQuiet) != 0) return nullptr;
        throw CFileException(FileErrorNone, CStr());
    }
    CheckOpenFlags(openFlags);
    const uint32_t method = EntryWord(entry, kEntryFlagsOffset) & kEntryMethodMask;
    if (method == ArchiveMethodStored) {
        if (m_MaxEntrySize != 0 && EntryWord(entry, kEntrySizeOffset) > m_MaxEntrySize) {
            throw CFileException(FileErrorInvalid, EntryErrorName(entry));
        }
        // A stored entry is not read here: it gets a stream over its range of the archive file.
        // The other methods are unpacked completely before the stream is returned.
        return std::make_unique<CTwArchiveFileStream>(m_File, EntryWord64(entry, kEntryPositionOffset),
                                                      EntryWord(entry, kEntrySizeOffset), path,
                                                      EntryWord64(entry, kEntryTimeOffset), m_FileHandle);
    }
    auto stream = std::make_unique<CRecycledEntryStream>();
    ReadEntryData(entry, *stream);
    if (method != ArchiveMethodChunked) stream->SetName(path.c_str());
    // Unpacking a chunked entry leaves the position at the end, and the reader expects to start at
    // 0.
    stream->SetPosition(0);
    return stream;
}

// The output is emptied before the lookup, so it loses its old contents even when the result is
// false. Unlike OpenFile, a miss that is not quiet throws FileErrorNotFound with the path.
bool CTwArchiveFileV4::ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) {
    openFlags = ResolveOpenFlags(openFlags);
    output.Resize(0, false);
    const uint32_t entry = FindEntry(path);
    if (entry == kEntryNone || IsDirectoryEntry(entry)) {
        if ((openFlags & OpenQuiet) != 0) return false;
        throw CFileException(FileErrorNotFound, path);
    }
    CheckOpenFlags(openFlags);
    ReadEntryData(entry, output);
    output.SetName(path.c_str());
    output.SetPosition(0);
    return true;
}

// Opens the archive's file on the disk again, placed at the entry's first byte. This works only
// for stored entries, whose bytes lie there as they are, and only if a disk path is known. The
// handle does not stop at the entry's end, so the caller must read no more than size bytes.
bool CTwArchiveFileV4::OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) {
    handle = kInvalidRawFileHandle;
    size = 0;
    const uint32_t entry = FindEntry(path);
    if (entry == kEntryNone || IsDirectoryEntry(entry) || m_DiskPath.IsEmpty()) return false;
    if ((EntryWord(entry, kEntryFlagsOffset) & kEntryMethodMask) != ArchiveMethodStored) return false;
    uint32_t fileSize = 0;
    if (!GetOSFileSystem().OpenRaw(m_DiskPath, handle, fileSize, EntryWord64(entry, kEntryPositionOffset)))
        return false;
    size = EntryWord(entry, kEntrySizeOffset);
    return true;
}

// --- raw copies ----------------------------------------------------------------

namespace {

// Runs a raw copy and puts the file position back where it was, also when
// the copy fails (its error goes on).
template <class F>
void KeepingFilePosition(IStream& file, const F& copy) {
    const uint32_t saved = file.GetPosition();
    try {
        copy();
    } catch (...) {
        // A failure while restoring the position is dropped so that the copy's own error is the
        // one rethrown below.
        try {
            file.SetPosition(saved);
        } catch (...) {
        }
        throw;
    }
    file.SetPosition(saved);
}

}  // namespace

void CTwArchiveFileV4::CopyRawHeaders(CMemoryStream& output) {
    // A closed archive has no stream, so this must come before the stream is used.
    if (!m_File) throw CFileException(FileErrorGeneral, m_Name);
    KeepingFilePosition(*m_File, [&] {
        uint8_t header[kArchiveHeaderSize];
        m_File->SetPosition(0);
        m_File->Read(header, kArchiveHeaderSize, 0);
        const uint32_t following = LoadLE32(header + kHeaderSecondSizeOffset);
        // Limits the allocation to what can follow in the file. The subtraction cannot wrap, since
        // opening refused files shorter than the header.
        if (following > m_File->GetSize() - kArchiveHeaderSize) ThrowInvalid();
        std::vector<uint8_t> rest(following);
        m_File->Read(rest.data(), following, 0);
        // Both parts are appended only after both reads succeeded, so a failed read leaves the
        // output unchanged.
        AppendToEnd(output, header, kArchiveHeaderSize);
        AppendToEnd(output, rest.data(), following);
    });
}

void CTwArchiveFileV4::CopyRawDirectory(CMemoryStream& output, uint64_t& position) {
    if (!m_File) throw CFileException(FileErrorGeneral, m_Name);
    position = m_DirectoryPosition;
    KeepingFilePosition(*m_File, [&] {
        // The directory is copied as it is stored, still encoded, and not from the decoded copy in
        // memory.
        std::vector<uint8_t> stored(m_DirectorySize);
        m_File->SetPosition(static_cast<uint32_t>(m_DirectoryPosition));
        m_File->Read(stored.data(), m_DirectorySize, 0);
        AppendToEnd(output, stored.data(), m_DirectorySize);
    });
}

// Steps from entry to entry by their lengths, the same walk the opening check made, so the full
// names come in directory order and entries no folder links to are listed too.
void CTwArchiveFileV4::ListAll(std::vector<CStr>& names, uint32_t flags) {
    uint32_t entry = m_EntriesStart;
    for (uint32_t i = 0; i < GetEntryCount(); ++i) {
        const bool isDirectory = IsDirectoryEntry(entry);
        if (!(isDirectory && (flags & EnumerateNoDirectories) != 0) &&
            !(!isDirectory && (flags & EnumerateNoFiles) != 0)) {
            names.push_back(EntryName(entry));
        }
        entry += ArchiveEntryLength(EntryWord(entry, kEntryNameLengthOffset) & 0xFFFF);
    }
}

// Writes a head of 16 bytes (position in 8, codec id in 4, exported length in 4, all
// little-endian) and then the exported bytes; an export of 100 bytes gives 116 in all. False means
// there is no such file entry or its data cannot be exported, and the output is then empty.
bool CTwArchiveFileV4::CopyRawEntry(CMemoryStream& output, const CStr& path, uint32_t openFlags) {
    openFlags = ResolveOpenFlags(openFlags);
    output.Resize(0, false);
    output.SetPosition(0);
    const uint32_t entry = FindEntry(path);
    if (entry == kEntryNone || IsDirectoryEntry(entry)) return false;
    CheckOpenFlags(openFlags);
    const uint32_t method = EntryWord(entry, kEntryFlagsOffset) & kEntryMethodMask;
    const uint64_t position = EntryWord64(entry, kEntryPositionOffset);
    uint8_t head[16];
    StoreLE64(head, position);
    StoreLE32(head + 8, m_Codecs[method]);
    if (method == ArchiveMethodStored) {
        // A stored entry gets the head alone with a length of 0; its bytes are not copied.
        StoreLE32(head + 12, 0);
        output.Write(head, 16);
        output.SetPosition(0);
        return true;
    }
    const BlockDecodeFunction exportOperation = m_Exports[method];
    if (exportOperation == nullptr) return false;
    std::vector<uint8_t> stored;
    ReadStoredBytes(entry, position, EntryWord(entry, kEntryStoredSizeOffset), stored);
    SCodecOutput exported;
    // Runs without a key, unlike decoding. The vector is new, so its size is exactly the stored
    // size.
    if (!exportOperation(stored.data(), static_cast<uint32_t>(stored.size()), &exported.Data, &exported.Length,
                         CheckedAlloc, nullptr, 0, EntryWord(entry, kEntrySizeOffset))) {
        return false;
    }
    StoreLE32(head + 12, exported.Length);
    output.Write(head, 16);
    output.Write(exported.Data, exported.Length);
    output.SetPosition(0);
    return true;
}

// --- free functions --------------------------------------------------------------

std::unique_ptr<CTwArchiveFileV4> OpenArchiveFromStream(std::shared_ptr<IStream> stream, const CStr& name,
                                                        uint32_t expectedDirectoryCodec) {
    auto archive = std::make_unique<CTwArchiveFileV4>();
    // The empty disk path makes OpenRaw return false for an archive opened this way.
    archive->Open(std::move(stream), name, CStr(), expectedDirectoryCodec);
    return archive;
}

std::unique_ptr<CTwArchiveFileV4> OpenArchive(const CStr& path, uint32_t expectedDirectoryCodec) {
    auto file = std::make_shared<CFileStream>();
    file->Open(path, kOpenFlagsReadExisting);
    auto archive = std::make_unique<CTwArchiveFileV4>();
    archive->Open(std::move(file), path, path, expectedDirectoryCodec);
    return archive;
}

// Tests the prefix and the headers without loading the directory, so true does not mean that
// opening will succeed. It is also stricter than opening, which checks neither the identifier in
// the prefix nor the marker in the second header.
bool IsPrefixedArchiveFile(const CStr& path) {
    CFileStream file;
    file.Open(path, kOpenFlagsReadExisting);
    std::vector<uint8_t> head(kPrefixSize + kArchiveDataStart);
    const uint32_t got = file.Read(head.data(), static_cast<uint32_t>(head.size()), ReadAllowShort);
    if (got < kPrefixSize) return false;
    if (memcmp(head.data(), kPrefixMagic, 4) != 0 ||
        memcmp(head.data() + kPrefixIdentifierOffset, kPrefixIdentifier, sizeof(kPrefixIdentifier)) != 0) {
        return false;
    }
    // A second header that cannot be read counts as zeros.
    if (got < kPrefixSize + kArchiveDataStart) return false;
    const uint8_t* header = head.data() + kPrefixSize;
    uint8_t* second = head.data() + kPrefixSize + kArchiveHeaderSize;
    const uint32_t version = LoadLE32(header + kHeaderVersionOffset);
    const CipherFunction decipher = GetDecipher(LoadLE32(header + kHeaderCipherOffset));
    if ((version != 4 && version != 5) || decipher == nullptr) return false;
    // As in opening, the first header is the key, and the marker can be read only after this step.
    if (!decipher(second, kArchiveSecondHeaderSize, header, kArchiveHeaderSize)) return false;
    const uint32_t marker = LoadLE32(second + kSecondMarkerOffset);
    return marker == kArchiveMarker || marker == kArchiveMarkerOld;
}

}  // namespace Tw
