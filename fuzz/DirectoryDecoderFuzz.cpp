// Decodes arbitrary bytes with the block codecs of archives, above all the
// directory codec 0x605E90C5 of the game's archives.  Bad blocks must be
// refused, never read or allocate out of bounds; good blocks round-trip.
//
// The first byte selects the codec (bits 0-1) and the form (bit 2):
//   0: the rest is an enciphered block, decoded as it is;
//   1: the rest is a plain frame (length words and zlib stream), enciphered
//      here first so that the frame checks themselves are fuzzed.
// Every input is also encoded and decoded again, which must give it back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ArchiveSeeds.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/Memory/Memory.h"

namespace {

using namespace Tw;

constexpr uint32_t kMaxOutput = 64u << 20;
constexpr uint8_t kEntryKey[64] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 9, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};

struct SCodec {
    uint32_t Id;
    BlockEncodeFunction Encode;
    CipherFunction Encipher;
};

const SCodec kCodecs[4] = {
    {kGameDirectoryCodecId, Testing::EncodeGameDirectoryBlock, Testing::EncipherGameDirectory},
    {kDirectoryCodec446DF9A5Id, Testing::EncodeDirectoryBlock446DF9A5, Testing::Encipher446DF9A5},
    {kDefaultDirectoryCodecId, nullptr, Testing::EncipherDefaultDirectory},
    {kMixingCodecId, nullptr, Testing::EncipherMixing},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterArchiveCodecs();
    if (const char* folder = TwFuzz::SeedFolder()) {
        const std::string text = TwFuzz::SampleText(500, 5);
        const std::vector<uint8_t> plain(text.begin(), text.end());
        for (uint8_t selector = 0; selector < 8; ++selector) {
            const SCodec& codec = kCodecs[selector & 3];
            const BlockEncodeFunction encode = codec.Encode != nullptr ? codec.Encode : GetBlockEncoder(codec.Id);
            std::vector<uint8_t> block = Testing::EncodeWith(encode, plain, kEntryKey, 64);
            if ((selector & 4) != 0) {
                // The plain frame: decipher what the encoder made.
                uint8_t* out = nullptr;
                uint32_t length = 0;
                std::vector<uint8_t> copy = block;
                if (GetBlockDecoder(codec.Id)(copy.data(), static_cast<uint32_t>(copy.size()), &out, &length,
                                              CheckedAlloc, kEntryKey, 64, kMaxOutput)) {
                    CheckedFree(out);
                }
                block = copy;
            }
            block.insert(block.begin(), selector);
            TwFuzz::WriteSeed(folder, "block-" + std::to_string(selector), block);
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const SCodec& codec = kCodecs[data[0] & 3];
    std::vector<uint8_t> block(data + 1, data + size);
    if ((data[0] & 4) != 0) {
        while (block.size() % 4 != 0 || block.size() < 16) block.push_back(0);
        codec.Encipher(block.data(), static_cast<uint32_t>(block.size()), kEntryKey, 64);
    }
    uint8_t* out = nullptr;
    uint32_t length = 0;
    if (GetBlockDecoder(codec.Id)(block.data(), static_cast<uint32_t>(block.size()), &out, &length, CheckedAlloc,
                                  kEntryKey, 64, kMaxOutput)) {
        if (length > kMaxOutput) abort();
        CheckedFree(out);
    }

    // Round trip of the input itself.
    const BlockEncodeFunction encode = codec.Encode != nullptr ? codec.Encode : GetBlockEncoder(codec.Id);
    const std::vector<uint8_t> input(data + 1, data + size);
    std::vector<uint8_t> encoded = Testing::EncodeWith(encode, input, kEntryKey, 64);
    if (encoded.empty()) abort();
    if (!GetBlockDecoder(codec.Id)(encoded.data(), static_cast<uint32_t>(encoded.size()), &out, &length, CheckedAlloc,
                                   kEntryKey, 64, kMaxOutput)) {
        abort();
    }
    const bool same = length == input.size() && (length == 0 || memcmp(out, input.data(), length) == 0);
    CheckedFree(out);
    if (!same) abort();
    return 0;
}
