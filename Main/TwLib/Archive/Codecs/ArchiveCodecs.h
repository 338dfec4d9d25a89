#pragma once
// The archive codecs: block framing over zlib (compress2 level 9; whole
// blocks are inflated by libdeflate, and by zlib's uncompress wherever
// libdeflate refuses one, so zlib has the last word on what is refused), the XXTEA ciphers with fixed round counts, the 16-byte mixing
// codec, and their registration.
//
// A framed block: word 0 = compressed length, word 1 = raw length, then the
// zlib stream, zero bytes up to the codec's minimum size and alignment; the
// whole block is then enciphered by the codec's cipher step.

#include <cstdint>

#include "TwLib/Archive/Codecs/CodecRegistry.h"
#include "TwLib/Archive/Codecs/CodecSettings.h"

namespace Tw {

constexpr uint32_t kHeaderCipherId = 0x29D58DC5u;            // header cipher (XXTEA, 3 rounds)
constexpr uint32_t kMixingCodecId = 0x9BB3F065u;             // method 1 and its chunks
constexpr uint32_t kDefaultDirectoryCodecId = 0x161680E5u;   // directories written here
constexpr uint32_t kGameDirectoryCodecId = 0x605E90C5u;      // directories of the game's archives (decode only)
constexpr uint32_t kDirectoryCodec446DF9A5Id = 0x446DF9A5u;  // decode only

constexpr uint32_t kStandardXxteaDelta = 0x9E3779B9u;

// Registers the header cipher and the four block codecs (a second call
// changes nothing).
void RegisterArchiveCodecs();

// The shared framing.  Encoding allocates alignment + max(compressBound(n) +
// 8, minimumSize) bytes; the caller frees the output with CheckedFree.
bool EncodeArchiveBlock(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                        BlockAllocator allocate, CipherFunction encipher, const void* key, uint32_t keyLength,
                        uint32_t minimumSize, uint32_t alignment);
// Deciphers the input in place, checks word 0 against the input length and
// word 1 against maxOutputLength (and against what a zlib stream of word 0
// bytes can hold) before allocating, and uncompresses exactly word 1 bytes.
bool DecodeArchiveBlock(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                        BlockAllocator allocate, CipherFunction decipher, const void* key, uint32_t keyLength,
                        uint32_t maxOutputLength);

// Decodes a block straight into a buffer: the same checks and the same
// answer as the codec's decode operation with maxOutputLength = capacity; the
// decoded length goes to *outputLength.  Output may be null when capacity is 0.
using BlockDecodeIntoFunction = bool (*)(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity,
                                         uint32_t* outputLength, const void* key, uint32_t keyLength);
// The decode-into form of a decode operation registered by
// RegisterArchiveCodecs; null for any other.
BlockDecodeIntoFunction GetBlockDecodeInto(BlockDecodeFunction decode);
bool DecodeArchiveBlockInto(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity,
                            uint32_t* outputLength, CipherFunction decipher, const void* key, uint32_t keyLength);

// Inflates a zlib stream into exactly outputLength bytes (false for anything
// else, as zlib's uncompress would answer).
bool InflateZlibExactly(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputLength);

// Corrected block TEA over length / 4 little-endian words with a fixed round
// count.  The length must be a multiple of 4 and at least 8 (false otherwise).
bool XxteaEncipher(void* block, uint32_t length, const CodecKey& key, uint32_t rounds, uint32_t delta);
bool XxteaDecipher(void* block, uint32_t length, const CodecKey& key, uint32_t rounds, uint32_t delta);

// The cipher step of the mixing codec 0x9BB3F065: mixes the first four words
// of the block with the first 16 key bytes and the mixing constants (encode),
// or undoes that.  Needs a block and a key of at least 16 bytes.
bool MixBlockHead(void* block, uint32_t length, const void* key, uint32_t keyLength, bool encode);

// The most a raw length in a block may claim for a zlib stream of the given
// compressed length (deflate cannot expand beyond about 1032:1).
uint64_t MaxInflatedLength(uint32_t compressedLength);

}  // namespace Tw
