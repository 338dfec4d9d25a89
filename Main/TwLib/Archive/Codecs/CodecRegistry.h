#pragma once
// The process-wide tables of archive codecs: header ciphers and block codecs
// chosen by a 32-bit codec identifier, and the codec key table.  They are
// filled once at start-up (RegisterArchiveCodecs) and never emptied.

#include <cstddef>
#include <cstdint>

namespace Tw {

// Works in place on (block, length) with the key; false on failure.
using CipherFunction = bool (*)(void* block, uint32_t length, const void* key, uint32_t keyLength);
// The allocator of block outputs (CheckedAlloc at every call site); the
// caller owns the output and frees it with the matching free.
using BlockAllocator = void* (*)(size_t size);
using BlockEncodeFunction = bool (*)(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                                     BlockAllocator allocate, const void* key, uint32_t keyLength);
// Decoding may decipher the input in place.  The decoded length is never
// larger than maxOutputLength; a block claiming more is refused before any
// allocation.
using BlockDecodeFunction = bool (*)(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                                     BlockAllocator allocate, const void* key, uint32_t keyLength,
                                     uint32_t maxOutputLength);

constexpr uint32_t kMaxCiphers = 16;
constexpr uint32_t kMaxBlockCodecs = 16;
constexpr uint32_t kMaxCodecKeys = 8;

// Refused for identifier 0, without any operation, for an identifier that is
// present, or when 16 ciphers exist.
bool RegisterCipher(uint32_t identifier, CipherFunction encipher, CipherFunction decipher);
// Refused for identifier 0, when all four values are missing, or when 16
// codecs exist.  For a present identifier it only adds the parameter and the
// export operation, and only when the call brings no operation and the entry
// has neither yet.
bool RegisterBlockCodec(uint32_t identifier, BlockEncodeFunction encode, BlockDecodeFunction decode, uint32_t parameter,
                        BlockDecodeFunction exportOperation);

CipherFunction GetEncipher(uint32_t identifier);
CipherFunction GetDecipher(uint32_t identifier);
BlockEncodeFunction GetBlockEncoder(uint32_t identifier);
BlockDecodeFunction GetBlockDecoder(uint32_t identifier);
BlockDecodeFunction GetBlockExport(uint32_t identifier);
uint32_t GetBlockCodecParameter(uint32_t identifier);

// The key of a directory codec: null and 0 when the table has none.
void GetCodecKey(uint32_t identifier, const uint8_t** key, uint32_t* keyLength);
// Adds or replaces a key (at most 16 bytes, at most 8 identifiers).
bool SetCodecKey(uint32_t identifier, const uint8_t* key, uint32_t keyLength);

}  // namespace Tw
