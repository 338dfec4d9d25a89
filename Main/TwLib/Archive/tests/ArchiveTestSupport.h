#pragma once
// Test support for data archives:
// - EncodeGameDirectoryBlock: an encoder for the directory codec 0x605E90C5,
//   which the program itself can only decode.  Use it with
//   CTwArchiveCreatorV4::SetDirectoryEncoder to write archives such as the
//   game's data archives:
//       creator.SetDirectoryEncoder(Tw::Testing::EncodeGameDirectoryBlock);
//       creator.Create(path, Tw::kGameDirectoryCodecId, false, "");
// - EncodeDirectoryBlock446DF9A5: the same for the codec 0x446DF9A5.
// - DecodeArchiveDirectory / AssembleArchive: take an archive file apart and
//   put it together again around a changed directory (for corrupted
//   fixtures and the fuzz targets).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TwLib/Archive/ArchiveFormat.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/Crc32.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/Memory/Memory.h"

namespace Tw::Testing {

inline bool EncipherGameDirectory(void* block, uint32_t length, const void*, uint32_t) {
    const SArchiveCodecSettings& s = GetArchiveCodecSettings();
    return XxteaEncipher(block, length, s.BlockKey2, 7, s.Delta2);
}

inline bool Encipher446DF9A5(void* block, uint32_t length, const void*, uint32_t) {
    const SArchiveCodecSettings& s = GetArchiveCodecSettings();
    return XxteaEncipher(block, length, s.BlockKey3, 18, s.Delta3);
}

// The encipher steps of the codecs that have an encoder, for tests that frame
// blocks by hand.
inline bool EncipherMixing(void* block, uint32_t length, const void* key, uint32_t keyLength) {
    return MixBlockHead(block, length, key, keyLength, true);
}

inline bool EncipherDefaultDirectory(void* block, uint32_t length, const void*, uint32_t) {
    return XxteaEncipher(block, length, GetArchiveCodecSettings().BlockKey1, 7, kStandardXxteaDelta);
}

inline bool EncodeGameDirectoryBlock(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                                     BlockAllocator allocate, const void* key, uint32_t keyLength) {
    return EncodeArchiveBlock(input, inputLength, output, outputLength, allocate, EncipherGameDirectory, key, keyLength,
                              8, 4);
}

inline bool EncodeDirectoryBlock446DF9A5(const void* input, uint32_t inputLength, uint8_t** output,
                                         uint32_t* outputLength, BlockAllocator allocate, const void* key,
                                         uint32_t keyLength) {
    return EncodeArchiveBlock(input, inputLength, output, outputLength, allocate, Encipher446DF9A5, key, keyLength, 8,
                              4);
}

// Encodes with a block encoder into a byte vector (empty on failure).
inline std::vector<uint8_t> EncodeWith(BlockEncodeFunction encode, const std::vector<uint8_t>& input,
                                       const void* key = nullptr, uint32_t keyLength = 0) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    std::vector<uint8_t> result;
    if (encode(input.data(), static_cast<uint32_t>(input.size()), &out, &length, CheckedAlloc, key, keyLength)) {
        result.assign(out, out + length);
        CheckedFree(out);
    }
    return result;
}

// The parts of an archive file.
struct SArchiveParts {
    std::vector<uint8_t> Prefix;     // empty, or the 8232-byte prefix
    std::vector<uint8_t> Header;     // 16 bytes
    std::vector<uint8_t> Second;     // 64 bytes, deciphered
    std::vector<uint8_t> Data;       // from 80 to the directory
    std::vector<uint8_t> Directory;  // decoded
    uint32_t DirectoryCodec = 0;
};

// Takes an archive file apart; false when it is not one.
inline bool DecodeArchiveDirectory(const std::vector<uint8_t>& file, SArchiveParts& parts) {
    size_t base = 0;
    parts.Prefix.clear();
    if (file.size() >= kPrefixSize + kArchiveDataStart && memcmp(file.data(), kPrefixMagic, 4) == 0) {
        base = kPrefixSize;
        parts.Prefix.assign(file.begin(), file.begin() + kPrefixSize);
    }
    if (file.size() < base + kArchiveDataStart) return false;
    const auto at = [&file, base](size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(base + offset); };
    parts.Header.assign(at(0), at(kArchiveHeaderSize));
    parts.Second.assign(at(kArchiveHeaderSize), at(kArchiveDataStart));
    const CipherFunction decipher = GetDecipher(LoadLE32(parts.Header.data() + kHeaderCipherOffset));
    if (decipher == nullptr || !decipher(parts.Second.data(), kArchiveSecondHeaderSize, parts.Header.data(), 16)) {
        return false;
    }
    const uint64_t position = LoadLE64(parts.Second.data());
    const uint32_t size = LoadLE32(parts.Second.data() + kSecondDirectorySizeOffset);
    if (position < base + kArchiveDataStart || position + size != file.size()) return false;
    parts.DirectoryCodec = LoadLE32(parts.Second.data() + kSecondDirectoryCodecOffset);
    parts.Data.assign(at(kArchiveDataStart), file.begin() + static_cast<std::ptrdiff_t>(position));
    std::vector<uint8_t> stored(file.begin() + static_cast<std::ptrdiff_t>(position), file.end());
    const BlockDecodeFunction decode = GetBlockDecoder(parts.DirectoryCodec);
    uint8_t* out = nullptr;
    uint32_t length = 0;
    if (decode == nullptr || !decode(stored.data(), size, &out, &length, CheckedAlloc, nullptr, 0, 64u << 20)) {
        return false;
    }
    parts.Directory.assign(out, out + length);
    CheckedFree(out);
    return true;
}

// Puts an archive file together: prefix, header, enciphered second header (with
// the directory's position, size and CRC), data, directory encoded with
// `encode` (the registered encoder of the parts' codec when null).
inline std::vector<uint8_t> AssembleArchive(const SArchiveParts& parts, BlockEncodeFunction encode = nullptr) {
    if (encode == nullptr) encode = GetBlockEncoder(parts.DirectoryCodec);
    std::vector<uint8_t> stored = EncodeWith(encode, parts.Directory);
    std::vector<uint8_t> second = parts.Second;
    second.resize(kArchiveSecondHeaderSize);
    StoreLE64(second.data(), parts.Prefix.size() + kArchiveDataStart + parts.Data.size());
    StoreLE32(second.data() + kSecondDirectorySizeOffset, static_cast<uint32_t>(stored.size()));
    StoreLE32(second.data() + kSecondDirectoryCrcOffset,
              UpdateCrc32(stored.data(), static_cast<uint32_t>(stored.size()), 0));
    StoreLE32(second.data() + kSecondDirectoryCodecOffset, parts.DirectoryCodec);
    GetEncipher(LoadLE32(parts.Header.data() + kHeaderCipherOffset))(second.data(), kArchiveSecondHeaderSize,
                                                                     parts.Header.data(), kArchiveHeaderSize);
    std::vector<uint8_t> file = parts.Prefix;
    file.insert(file.end(), parts.Header.begin(), parts.Header.end());
    file.insert(file.end(), second.begin(), second.end());
    file.insert(file.end(), parts.Data.begin(), parts.Data.end());
    file.insert(file.end(), stored.begin(), stored.end());
    return file;
}

// Offsets of the directory's parts.
inline uint32_t DirectoryWord(const std::vector<uint8_t>& directory, uint32_t at) {
    return LoadLE32(directory.data() + at);
}

// The offset in the directory buffer of entry `index` (entry order).
inline uint32_t DirectoryEntryAt(const std::vector<uint8_t>& directory, uint32_t index) {
    uint32_t at = DirectoryWord(directory, 4) + 4;
    for (uint32_t i = 0; i < index; ++i)
        at += ArchiveEntryLength(DirectoryWord(directory, at + kEntryNameLengthOffset));
    return at;
}

// The index of the entry with the given (normalised) name, or -1.
inline int32_t DirectoryEntryIndex(const std::vector<uint8_t>& directory, const std::string& name) {
    const uint32_t count = DirectoryWord(directory, DirectoryWord(directory, 4));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DirectoryEntryAt(directory, i);
        const uint32_t length = DirectoryWord(directory, at + kEntryNameLengthOffset);
        if (name.size() == length && memcmp(directory.data() + at + kEntryNameOffset, name.data(), length) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

}  // namespace Tw::Testing
