/*
 * Packs and unpacks archive blocks and supplies their ciphers. A block is two little-endian words,
 * the compressed and the raw length, then a zlib stream and zero filler, with a cipher laid over
 * the frame. EncodeArchiveBlock and DecodeArchiveBlock do the framing and take the cipher as a
 * function; small wrappers bind the two together, and RegisterArchiveCodecs enters them in the
 * registry. Keys and constants are fetched from GetArchiveCodecSettings at each use, so encoding
 * and decoding must run under the same settings.
 */
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/Memory/Memory.h"

namespace Tw {
namespace {

// The round counts are part of the stored format: with another count, blocks already written could
// no longer be read.
constexpr uint32_t kHeaderCipherRounds = 3;
constexpr uint32_t kBlockCodec1Rounds = 7;
constexpr uint32_t kBlockCodec2Rounds = 7;
constexpr uint32_t kBlockCodec3Rounds = 18;
// MixBlockHead refuses fewer than 16 bytes, and the XXTEA functions refuse fewer than 8 or a
// length that is no multiple of 4. EncodeArchiveBlock pads its frame to these sizes before it
// enciphers.
constexpr uint32_t kMixingMinimumSize = 16;
constexpr uint32_t kXxteaMinimumSize = 8;
constexpr uint32_t kXxteaAlignment = 4;

// The XXTEA term for word p, where y is the next word and z the previous one. The key word depends
// on the position and the round: p = 5 and e = 2 take key[(5 & 3) ^ 2] = key[3]. Both directions
// must pass the same values for a word, or the subtraction would not undo the addition.
inline uint32_t Mx(uint32_t sum, uint32_t y, uint32_t z, uint32_t p, uint32_t e, const CodecKey& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

std::vector<uint32_t> LoadWords(const uint8_t* bytes, uint32_t count) {
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; ++i) words[i] = LoadLE32(bytes + 4 * i);
    return words;
}

void StoreWords(uint8_t* bytes, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) StoreLE32(bytes + 4 * i, words[i]);
}

// --- cipher steps -------------------------------------------------------

bool HeaderKey(const void* key, uint32_t keyLength, CodecKey& combined) {
    // The whole 16-byte key is read, so a shorter one is refused.
    if (key == nullptr || keyLength < 16) return false;
    const CodecKey& fixed = GetArchiveCodecSettings().HeaderKey;
    const auto* k = static_cast<const uint8_t*>(key);
    // The working key is the caller's key XORed with the fixed one, word by word; bytes after the
    // sixteenth are ignored.
    for (int i = 0; i < 4; ++i) combined[i] = LoadLE32(k + 4 * i) ^ fixed[i];
    return true;
}

bool HeaderEncipher(void* block, uint32_t length, const void* key, uint32_t keyLength) {
    CodecKey combined;
    if (!HeaderKey(key, keyLength, combined)) return false;
    return XxteaEncipher(block, length, combined, kHeaderCipherRounds, kStandardXxteaDelta);
}

bool HeaderDecipher(void* block, uint32_t length, const void* key, uint32_t keyLength) {
    CodecKey combined;
    if (!HeaderKey(key, keyLength, combined)) return false;
    return XxteaDecipher(block, length, combined, kHeaderCipherRounds, kStandardXxteaDelta);
}

}  // namespace

// Changes only the first 16 bytes, which in a framed block are the two length words and the first
// 8 bytes of the zlib stream. A block or key that is too short answers false and leaves the block
// as it was.
bool MixBlockHead(void* block, uint32_t length, const void* key, uint32_t keyLength, bool encode) {
    if (block == nullptr || key == nullptr || length < 16 || keyLength < 16) return false;
    auto* b = static_cast<uint8_t*>(block);
    const auto* k = static_cast<const uint8_t*>(key);
    const auto& c = GetArchiveCodecSettings().MixConstants;
    uint32_t w[4];
    uint32_t kw[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = LoadLE32(b + 4 * i);
        kw[i] = LoadLE32(k + 4 * i);
    }
    if (encode) {
        // The first word takes in the old w[3], each later one the word just changed. With keys
        // and constants of 0, the words 1, 2, 3, 4 become 5, 7, 4, 0.
        w[0] = w[0] ^ kw[0] ^ w[3] ^ c[0];
        w[1] = w[1] ^ kw[1] ^ w[0] ^ c[1];
        w[2] = w[2] ^ kw[2] ^ w[1] ^ c[2];
        w[3] = w[3] ^ kw[3] ^ w[2] ^ c[3];
    } else {
        // The steps are undone last to first, since w[0] needs the restored w[3]. From 5, 7, 4, 0
        // come w[3] = 0 ^ 4 = 4, w[2] = 4 ^ 7 = 3, w[1] = 7 ^ 5 = 2 and w[0] = 5 ^ 4 = 1.
        w[3] = w[3] ^ kw[3] ^ w[2] ^ c[3];
        w[2] = w[2] ^ kw[2] ^ w[1] ^ c[2];
        w[1] = w[1] ^ kw[1] ^ w[0] ^ c[1];
        w[0] = w[0] ^ kw[0] ^ w[3] ^ c[0];
    }
    for (int i = 0; i < 4; ++i) StoreLE32(b + 4 * i, w[i]);
    return true;
}

namespace {

bool MixingEncipher(void* block, uint32_t length, const void* key, uint32_t keyLength) {
    return MixBlockHead(block, length, key, keyLength, true);
}

bool MixingDecipher(void* block, uint32_t length, const void* key, uint32_t keyLength) {
    return MixBlockHead(block, length, key, keyLength, false);
}

// The block codecs below use their fixed keys; the caller's key is ignored.
bool Block1Encipher(void* block, uint32_t length, const void*, uint32_t) {
    return XxteaEncipher(block, length, GetArchiveCodecSettings().BlockKey1, kBlockCodec1Rounds, kStandardXxteaDelta);
}

bool Block1Decipher(void* block, uint32_t length, const void*, uint32_t) {
    return XxteaDecipher(block, length, GetArchiveCodecSettings().BlockKey1, kBlockCodec1Rounds, kStandardXxteaDelta);
}

bool Block2Decipher(void* block, uint32_t length, const void*, uint32_t) {
    const SArchiveCodecSettings& s = GetArchiveCodecSettings();
    return XxteaDecipher(block, length, s.BlockKey2, kBlockCodec2Rounds, s.Delta2);
}

bool Block3Decipher(void* block, uint32_t length, const void*, uint32_t) {
    const SArchiveCodecSettings& s = GetArchiveCodecSettings();
    return XxteaDecipher(block, length, s.BlockKey3, kBlockCodec3Rounds, s.Delta3);
}

// --- block codecs -------------------------------------------------------

bool EncodeMixing(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                  BlockAllocator allocate, const void* key, uint32_t keyLength) {
    // Alignment 1 keeps the frame at its own length, as the mixing step accepts any length from 16
    // up.
    return EncodeArchiveBlock(input, inputLength, output, outputLength, allocate, MixingEncipher, key, keyLength,
                              kMixingMinimumSize, 1);
}

bool DecodeMixing(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength, BlockAllocator allocate,
                  const void* key, uint32_t keyLength, uint32_t maxOutputLength) {
    return DecodeArchiveBlock(input, inputLength, output, outputLength, allocate, MixingDecipher, key, keyLength,
                              maxOutputLength);
}

bool DecodeMixingInto(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity, uint32_t* outputLength,
                      const void* key, uint32_t keyLength) {
    return DecodeArchiveBlockInto(input, inputLength, output, capacity, outputLength, MixingDecipher, key, keyLength);
}

bool EncodeBlock1(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                  BlockAllocator allocate, const void* key, uint32_t keyLength) {
    // XXTEA runs over the whole frame, filler included, so the decoder must be given the full
    // framed length and not just the compressed part.
    return EncodeArchiveBlock(input, inputLength, output, outputLength, allocate, Block1Encipher, key, keyLength,
                              kXxteaMinimumSize, kXxteaAlignment);
}

bool DecodeBlock1(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength, BlockAllocator allocate,
                  const void* key, uint32_t keyLength, uint32_t maxOutputLength) {
    return DecodeArchiveBlock(input, inputLength, output, outputLength, allocate, Block1Decipher, key, keyLength,
                              maxOutputLength);
}

bool DecodeBlock1Into(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity, uint32_t* outputLength,
                      const void* key, uint32_t keyLength) {
    return DecodeArchiveBlockInto(input, inputLength, output, capacity, outputLength, Block1Decipher, key, keyLength);
}

bool DecodeBlock2(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength, BlockAllocator allocate,
                  const void* key, uint32_t keyLength, uint32_t maxOutputLength) {
    return DecodeArchiveBlock(input, inputLength, output, outputLength, allocate, Block2Decipher, key, keyLength,
                              maxOutputLength);
}

bool DecodeBlock2Into(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity, uint32_t* outputLength,
                      const void* key, uint32_t keyLength) {
    return DecodeArchiveBlockInto(input, inputLength, output, capacity, outputLength, Block2Decipher, key, keyLength);
}

bool DecodeBlock3(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength, BlockAllocator allocate,
                  const void* key, uint32_t keyLength, uint32_t maxOutputLength) {
    return DecodeArchiveBlock(input, inputLength, output, outputLength, allocate, Block3Decipher, key, keyLength,
                              maxOutputLength);
}

bool DecodeBlock3Into(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity, uint32_t* outputLength,
                      const void* key, uint32_t keyLength) {
    return DecodeArchiveBlockInto(input, inputLength, output, capacity, outputLength, Block3Decipher, key, keyLength);
}

struct SDecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One per thread, made on first use (null when it cannot be allocated: zlib then inflates).
libdeflate_decompressor* Decompressor() {
    // A decompressor holds working state and cannot serve two threads at once. A failed allocation
    // stays null for the life of the thread and is not tried again.
    thread_local std::unique_ptr<libdeflate_decompressor, SDecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

}  // namespace

// Finds the form that decodes into a caller's buffer by comparing function pointers, so a new
// decoder needs its own line here. Null means that the function has no such form.
BlockDecodeIntoFunction GetBlockDecodeInto(BlockDecodeFunction decode) {
    if (decode == DecodeMixing) return DecodeMixingInto;
    if (decode == DecodeBlock1) return DecodeBlock1Into;
    if (decode == DecodeBlock2) return DecodeBlock2Into;
    if (decode == DecodeBlock3) return DecodeBlock3Into;
    return nullptr;
}

bool InflateZlibExactly(const uint8_t* input, uint32_t inputLength, uint8_t* output, uint32_t outputLength) {
    static uint8_t nothing = 0;
    if (output == nullptr) output = &nothing;  // only for a length of 0
    // libdeflate checks the stream as zlib does (header, Huffman codes,
    // distances, the Adler-32) and needs the exact length, which every
    // block states.  Whatever it refuses goes to zlib, so that no stream zlib
    // reads is refused here.
    libdeflate_decompressor* decompressor = Decompressor();
    if (decompressor != nullptr && libdeflate_zlib_decompress(decompressor, input, inputLength, output, outputLength,
                                                              nullptr) == LIBDEFLATE_SUCCESS) {
        return true;
    }
    uLongf produced = outputLength;
    // uncompress also succeeds when the stream ends before the buffer is full, so the length is
    // compared too: a block that states 100 bytes but yields 90 is refused.
    return uncompress(output, &produced, input, inputLength) == Z_OK && produced == outputLength;
}

// Each round adds to every word a mix of its two neighbours, first word to last, with the block
// taken as a ring: the last word is the neighbour before word 0. The round count comes from the
// caller, whereas standard XXTEA derives it from the block length.
bool XxteaEncipher(void* block, uint32_t length, const CodecKey& key, uint32_t rounds, uint32_t delta) {
    if (block == nullptr || length < 8 || length % 4 != 0 || rounds == 0) return false;
    auto* bytes = static_cast<uint8_t*>(block);
    const uint32_t n = length / 4;
    std::vector<uint32_t> v = LoadWords(bytes, n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (uint32_t round = 0; round < rounds; ++round) {
        sum += delta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += Mx(sum, y, z, p, e, key);
        }
        // The loop leaves p at n - 1, which selects the key word for the last word; y is the first
        // word as already changed in this round.
        const uint32_t y = v[0];
        z = v[n - 1] += Mx(sum, y, z, p, e, key);
    }
    StoreWords(bytes, v);
    return true;
}

// Runs the rounds of XxteaEncipher backwards, and the words of each round from last to first. True
// does not mean that the key was right: a wrong one gives meaningless words, left for the length
// checks and zlib to refuse.
bool XxteaDecipher(void* block, uint32_t length, const CodecKey& key, uint32_t rounds, uint32_t delta) {
    if (block == nullptr || length < 8 || length % 4 != 0 || rounds == 0) return false;
    auto* bytes = static_cast<uint8_t*>(block);
    const uint32_t n = length / 4;
    std::vector<uint32_t> v = LoadWords(bytes, n);
    // The sum on which enciphering ended, wrapping at 32 bits in the same way. Three rounds use 3,
    // 2 and 1 times delta, where enciphering used 1, 2 and 3.
    uint32_t sum = rounds * delta;
    uint32_t y = v[0];
    for (uint32_t round = 0; round < rounds; ++round) {
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = n - 1; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, key);
        }
        // The last word is already back at its value from before this round, which is what
        // enciphering used as z for word 0.
        const uint32_t z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, key);
        sum -= delta;
    }
    StoreWords(bytes, v);
    return true;
}

// Deflate expands by at most about 1032 to 1, so a raw length above this cannot be true. 100
// compressed bytes allow 100 * 1032 + 1024 = 104224. The sum is 64-bit because about 4 MiB of
// input already takes it past 32 bits.
uint64_t MaxInflatedLength(uint32_t compressedLength) { return uint64_t{compressedLength} * 1032u + 1024u; }

// On success the caller owns the buffer; on failure it is freed here and the outputs are not set.
// The allocator must therefore hand out memory that CheckedFree can release.
bool EncodeArchiveBlock(const void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                        BlockAllocator allocate, CipherFunction encipher, const void* key, uint32_t keyLength,
                        uint32_t minimumSize, uint32_t alignment) {
    if (output == nullptr || outputLength == nullptr || allocate == nullptr || encipher == nullptr) return false;
    if (input == nullptr && inputLength != 0) return false;
    const uint64_t bound = uint64_t{compressBound(inputLength)} + 8;
    // The extra alignment bytes leave room for rounding the frame up, which adds at most alignment
    // - 1.
    const uint64_t capacity = uint64_t{alignment} + std::max<uint64_t>(bound, minimumSize);
    if (capacity > 0xFFFFFFFFu) return false;
    auto* buffer = static_cast<uint8_t*>(allocate(static_cast<size_t>(capacity)));
    if (buffer == nullptr) return false;
    static const Bytef kNothing = 0;
    uLongf compressedLength = static_cast<uLongf>(capacity - 8);
    const Bytef* source = input != nullptr ? static_cast<const Bytef*>(input) : &kNothing;
    if (compress2(buffer + 8, &compressedLength, source, inputLength, 9) != Z_OK) {
        CheckedFree(buffer);
        return false;
    }
    StoreLE32(buffer, static_cast<uint32_t>(compressedLength));
    StoreLE32(buffer + 4, inputLength);
    uint64_t framed = uint64_t{compressedLength} + 8;
    if (framed < minimumSize) framed = minimumSize;
    // 13 compressed bytes make a frame of 21, and alignment 4 raises it to 24 with 3 zero bytes.
    // The first word still says 13, so the decoder can tell the stream from the filler.
    if (alignment > 1) framed = (framed + alignment - 1) / alignment * alignment;
    memset(buffer + 8 + compressedLength, 0, static_cast<size_t>(framed - 8 - compressedLength));
    if (!encipher(buffer, static_cast<uint32_t>(framed), key, keyLength)) {
        CheckedFree(buffer);
        return false;
    }
    *output = buffer;
    *outputLength = static_cast<uint32_t>(framed);
    return true;
}

// Deciphers the input in place, so the input is spent even when a later check fails and must not
// be decoded a second time. The outputs are set only on success, and the buffer then belongs to
// the caller.
bool DecodeArchiveBlock(void* input, uint32_t inputLength, uint8_t** output, uint32_t* outputLength,
                        BlockAllocator allocate, CipherFunction decipher, const void* key, uint32_t keyLength,
                        uint32_t maxOutputLength) {
    if (input == nullptr || inputLength < 8 || output == nullptr || outputLength == nullptr || allocate == nullptr ||
        decipher == nullptr) {
        return false;
    }
    if (!decipher(input, inputLength, key, keyLength)) return false;
    const auto* bytes = static_cast<const uint8_t*>(input);
    const uint32_t compressedLength = LoadLE32(bytes);
    const uint32_t rawLength = LoadLE32(bytes + 4);
    // A smaller value is normal because of the filler. The subtraction cannot wrap, as inputs
    // under 8 bytes were refused above.
    if (compressedLength > inputLength - 8) return false;
    // Checked before the allocation, so a false raw length costs no memory.
    if (rawLength > maxOutputLength || rawLength > MaxInflatedLength(compressedLength)) return false;
    auto* buffer = static_cast<uint8_t*>(allocate(rawLength));
    if (buffer == nullptr) return false;
    if (!InflateZlibExactly(bytes + 8, compressedLength, buffer, rawLength)) {
        CheckedFree(buffer);
        return false;
    }
    *output = buffer;
    *outputLength = rawLength;
    return true;
}

// Works like DecodeArchiveBlock but allocates nothing: the raw length must fit the caller's
// capacity. When inflating fails, the output may already be partly written, while the length stays
// unset.
bool DecodeArchiveBlockInto(void* input, uint32_t inputLength, uint8_t* output, uint32_t capacity,
                            uint32_t* outputLength, CipherFunction decipher, const void* key, uint32_t keyLength) {
    if (input == nullptr || inputLength < 8 || outputLength == nullptr || decipher == nullptr) return false;
    if (!decipher(input, inputLength, key, keyLength)) return false;
    const auto* bytes = static_cast<const uint8_t*>(input);
    const uint32_t compressedLength = LoadLE32(bytes);
    const uint32_t rawLength = LoadLE32(bytes + 4);
    if (compressedLength > inputLength - 8) return false;
    if (rawLength > capacity || rawLength > MaxInflatedLength(compressedLength)) return false;
    if (!InflateZlibExactly(bytes + 8, compressedLength, output, rawLength)) return false;
    *outputLength = rawLength;
    return true;
}

// The two codecs entered with a null encoder can only be read; the mixing and default directory
// codecs work both ways.
void RegisterArchiveCodecs() {
    RegisterCipher(kHeaderCipherId, HeaderEncipher, HeaderDecipher);
    RegisterBlockCodec(kMixingCodecId, EncodeMixing, DecodeMixing, 0, nullptr);
    RegisterBlockCodec(kDefaultDirectoryCodecId, EncodeBlock1, DecodeBlock1, 0, nullptr);
    RegisterBlockCodec(kGameDirectoryCodecId, nullptr, DecodeBlock2, 0, nullptr);
    RegisterBlockCodec(kDirectoryCodec446DF9A5Id, nullptr, DecodeBlock3, 0, nullptr);
}

}  // namespace Tw
