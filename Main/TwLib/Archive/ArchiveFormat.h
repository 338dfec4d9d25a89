#pragma once
// The layout of a data archive (".twa").  All numbers are little-endian;
// positions are absolute offsets from the start of the file (behind an
// optional 8232-byte prefix the whole layout moves up by 8232).
//
//   [prefix 8232] header 16 | second header 64 (enciphered) | entries, each at
//   a multiple of 8 and followed by filler | directory (one block of the
//   directory codec), which ends the file.

#include <cstdint>

namespace Tw {

constexpr uint8_t kArchiveMagic[4] = {'T', 'A', 'F', 0x04};
constexpr uint32_t kArchiveVersionWritten = 5;
constexpr uint32_t kArchiveHeaderSize = 16;
constexpr uint32_t kArchiveSecondHeaderSize = 64;
constexpr uint32_t kArchiveDataStart = kArchiveHeaderSize + kArchiveSecondHeaderSize;  // 80
constexpr uint32_t kArchiveMarker = 0xD1C81BB5u;
constexpr uint32_t kArchiveMarkerOld = 0xCF03BF75u;  // also accepted by the prefix test

// Header fields.
constexpr uint32_t kHeaderVersionOffset = 4;
constexpr uint32_t kHeaderSecondSizeOffset = 8;
constexpr uint32_t kHeaderCipherOffset = 12;

// Second header fields.
constexpr uint32_t kSecondDirectoryPositionOffset = 0;  // 64-bit
constexpr uint32_t kSecondDirectorySizeOffset = 8;
constexpr uint32_t kSecondDirectoryCrcOffset = 12;
constexpr uint32_t kSecondDirectoryCodecOffset = 16;
constexpr uint32_t kSecondMarkerOffset = 20;

// The identifying prefix.
constexpr uint8_t kPrefixMagic[4] = {'D', 'U', 'Z', 'O'};
constexpr uint32_t kPrefixSize = 8232;
constexpr uint32_t kPrefixIdentifierOffset = 24;
// {5DDB5BB3-CF8E-4A48-9FB7-06D0AD5D1560} in its binary form.
constexpr uint8_t kPrefixIdentifier[16] = {0xB3, 0x5B, 0xDB, 0x5D, 0x8E, 0xCF, 0x48, 0x4A,
                                           0x9F, 0xB7, 0x06, 0xD0, 0xAD, 0x5D, 0x15, 0x60};
constexpr uint32_t kPrefixTextOffset = 40;
constexpr uint32_t kPrefixTextFieldSize = 2048;  // UTF-16, terminated
constexpr uint32_t kPrefixTextMaxLength = 511;
constexpr uint32_t kPrefixTextCount = 4;

// Directory.
constexpr uint32_t kDirectoryHeaderSize = 64;        // A, B, C and zero
constexpr uint32_t kDirectoryCopyBlockSize = 208;    // header, second header, codec table, zero
constexpr uint32_t kDirectoryCodecTableOffset = 80;  // from A
constexpr uint32_t kArchiveMethodCount = 8;

// Entry fields (64 bytes, then the name).
constexpr uint32_t kEntryFixedSize = 64;
constexpr uint32_t kEntryTimeOffset = 0;  // 64-bit
constexpr uint32_t kEntrySizeOffset = 8;
constexpr uint32_t kEntryCrcOffset = 12;
constexpr uint32_t kEntryFlagsOffset = 16;
constexpr uint32_t kEntryPositionOffset = 24;  // 64-bit
constexpr uint32_t kEntryStoredSizeOffset = 32;
constexpr uint32_t kEntryStoredCrcOffset = 36;
constexpr uint32_t kEntryNameLengthOffset = 48;
constexpr uint32_t kEntryFileNameOffset = 52;
constexpr uint32_t kEntryFirstChildOffset = 56;
constexpr uint32_t kEntryNextSiblingOffset = 60;
constexpr uint32_t kEntryNameOffset = 64;
constexpr uint32_t kEntryNone = 0xFFFFFFFFu;  // no child / sibling

constexpr uint32_t kEntryMethodMask = 0x7;
constexpr uint32_t kEntryDirectoryFlag = 0x100;

constexpr uint32_t kArchiveMaxEntries = 8192;
constexpr uint32_t kArchiveMaxNameLength = 271;
constexpr uint32_t kArchiveMaxLookupLength = 1023;
constexpr uint32_t kArchiveChunkSize = 0x100000;  // method 2 pieces

// An entry's length in the directory: (name length + 68) rounded down to 4.
constexpr uint32_t ArchiveEntryLength(uint32_t nameLength) { return (nameLength + 68) & ~3u; }

enum EArchiveMethod : uint32_t {
    ArchiveMethodStored = 0,
    ArchiveMethodBlock = 1,
    ArchiveMethodChunked = 2,
};

}  // namespace Tw
