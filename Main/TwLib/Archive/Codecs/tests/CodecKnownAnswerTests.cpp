// Known answers for the archive codecs.  The expected bytes were worked out
// apart from this code, with a separate implementation of the corrected block
// TEA of Wheeler and Needham (checked against its published vector: a zero key
// and two zero words give 053704ab 575d8c80 after 32 rounds), of the mixing
// step and of the block framing over zlib, using the keys and constants of
// SArchiveCodecSettings.  A change to a round, a key, a constant or the
// framing changes these bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Memory/Memory.h"

namespace {

using namespace Tw;
using Bytes = std::vector<uint8_t>;

// 0x40 .. 0x5F
Bytes KnownAnswerPlain() {
    Bytes plain(32);
    for (uint8_t i = 0; i < 32; ++i) plain[i] = static_cast<uint8_t>(0x40 + i);
    return plain;
}

// (i * 0x1D + 7) mod 256
const Bytes kKnownAnswerKey = {0x07, 0x24, 0x41, 0x5E, 0x7B, 0x98, 0xB5, 0xD2,
                               0xEF, 0x0C, 0x29, 0x46, 0x63, 0x80, 0x9D, 0xBA};

// The framed block of "hello": compressed length 13, raw length 5, the zlib
// stream at level 9, zero bytes up to 24 (alignment 4).
const Bytes kHelloFrame = {0x0D, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x78, 0xDA, 0xCB, 0x48,
                           0xCD, 0xC9, 0xC9, 0x07, 0x00, 0x06, 0x2C, 0x02, 0x15, 0x00, 0x00, 0x00};

class CodecKnownAnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterArchiveCodecs();
        // The answers hold for the program's own keys and constants.
        SetArchiveCodecSettings(SArchiveCodecSettings());
    }
};

TEST_F(CodecKnownAnswerTest, BlockTeaGivesItsPublishedAnswer) {
    // Two zero words under a zero key, 6 + 52 / 2 = 32 rounds of the
    // standard delta: 053704ab 575d8c80.
    const Bytes expected = {0xAB, 0x04, 0x37, 0x05, 0x80, 0x8C, 0x5D, 0x57};
    Bytes block(8, 0);
    ASSERT_TRUE(XxteaEncipher(block.data(), 8, CodecKey{0, 0, 0, 0}, 32, kStandardXxteaDelta));
    EXPECT_EQ(block, expected);
    ASSERT_TRUE(XxteaDecipher(block.data(), 8, CodecKey{0, 0, 0, 0}, 32, kStandardXxteaDelta));
    EXPECT_EQ(block, Bytes(8, 0));
}

TEST_F(CodecKnownAnswerTest, CipherStepsOfThirtyTwoBytes) {
    const SArchiveCodecSettings& s = GetArchiveCodecSettings();
    struct SCase {
        const char* Name;
        std::function<bool(Bytes&, bool encipher)> Run;
        Bytes Expected;
    };
    const SCase cases[] = {
        {"header cipher 0x29D58DC5 (3 rounds, key XOR the header key)",
         [](Bytes& b, bool encipher) {
             const CipherFunction f = encipher ? GetEncipher(kHeaderCipherId) : GetDecipher(kHeaderCipherId);
             return f(b.data(), static_cast<uint32_t>(b.size()), kKnownAnswerKey.data(), 16);
         },
         {0xED, 0x04, 0x58, 0x4C, 0xCC, 0x8E, 0x4D, 0x97, 0x23, 0x48, 0x5D, 0x5D, 0x37, 0xBB, 0x6D, 0x4A,
          0xA7, 0xCC, 0xD2, 0xDF, 0x58, 0xBA, 0xFE, 0xCD, 0xA9, 0x0C, 0x09, 0xD8, 0x38, 0xB7, 0x13, 0x25}},
        {"block key 1, 7 rounds, standard delta (0x161680E5)",
         [&s](Bytes& b, bool encipher) {
             return encipher ? XxteaEncipher(b.data(), 32, s.BlockKey1, 7, kStandardXxteaDelta)
                             : XxteaDecipher(b.data(), 32, s.BlockKey1, 7, kStandardXxteaDelta);
         },
         {0xB2, 0xE4, 0xE2, 0x31, 0x66, 0xD7, 0xA2, 0xAB, 0x5B, 0x0F, 0x03, 0x9B, 0x0C, 0x9C, 0x23, 0x46,
          0x85, 0xAE, 0x8F, 0x98, 0x1F, 0x43, 0x39, 0x0A, 0x24, 0x90, 0x79, 0x83, 0xA0, 0xCA, 0x7F, 0xC3}},
        {"block key 2, 7 rounds, delta 2 (0x605E90C5)",
         [&s](Bytes& b, bool encipher) {
             return encipher ? XxteaEncipher(b.data(), 32, s.BlockKey2, 7, s.Delta2)
                             : XxteaDecipher(b.data(), 32, s.BlockKey2, 7, s.Delta2);
         },
         {0x0C, 0x61, 0x14, 0xAA, 0x7E, 0x64, 0x2D, 0xC1, 0x40, 0x1D, 0x52, 0xF9, 0x5B, 0xFF, 0xDD, 0xEF,
          0x68, 0x30, 0x35, 0x8F, 0x6D, 0xFC, 0x5D, 0x16, 0x03, 0x79, 0x25, 0x21, 0x59, 0x05, 0x8E, 0xDC}},
        {"block key 3, 18 rounds, delta 3 (0x446DF9A5)",
         [&s](Bytes& b, bool encipher) {
             return encipher ? XxteaEncipher(b.data(), 32, s.BlockKey3, 18, s.Delta3)
                             : XxteaDecipher(b.data(), 32, s.BlockKey3, 18, s.Delta3);
         },
         {0x37, 0xF6, 0x12, 0xF9, 0xC1, 0x58, 0x54, 0xCE, 0x24, 0xE6, 0xBE, 0xE1, 0x1C, 0x86, 0x43, 0xE4,
          0xC8, 0xBE, 0x6A, 0xBF, 0x1F, 0x0B, 0x56, 0xC1, 0x53, 0xE8, 0x86, 0x9A, 0x47, 0x80, 0x9C, 0xBD}},
        {"mixing step (0x9BB3F065): only the first 16 bytes change",
         [](Bytes& b, bool encipher) { return MixBlockHead(b.data(), 32, kKnownAnswerKey.data(), 16, encipher); },
         {0x37, 0x78, 0xD9, 0xC8, 0x75, 0x6C, 0x70, 0x9C, 0xCB, 0x7F, 0xB4, 0xB6, 0x09, 0x31, 0x7A, 0x5D,
          0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes block = KnownAnswerPlain();
        ASSERT_TRUE(c.Run(block, true));
        EXPECT_EQ(block, c.Expected);
        ASSERT_TRUE(c.Run(block, false));
        EXPECT_EQ(block, KnownAnswerPlain());
    }
}

TEST_F(CodecKnownAnswerTest, BlockCodecsFrameAndEncipherHello) {
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    struct SCase {
        uint32_t Id;
        Bytes Stored;  // what the codec stores for "hello" with the known-answer key
        Bytes Frame;   // the same block deciphered
    };
    Bytes mixingFrame(kHelloFrame.begin(), kHelloFrame.begin() + 21);  // no alignment
    const SCase cases[] = {
        {kMixingCodecId,
         {0xFB, 0xBD, 0x1C, 0xC3, 0xF8, 0xEC, 0xF3, 0xD0, 0x76, 0x6C, 0xB6,
          0xF9, 0x35, 0xA6, 0xFF, 0x5A, 0x00, 0x06, 0x2C, 0x02, 0x15},
         mixingFrame},
        {kDefaultDirectoryCodecId,
         {0x4A, 0x53, 0x45, 0xB3, 0x9D, 0x54, 0x5F, 0xD3, 0xC9, 0xA9, 0x7C, 0xA5,
          0xD5, 0xFD, 0xB3, 0x89, 0x55, 0x0F, 0xA8, 0xBA, 0x4E, 0xC1, 0x3C, 0x3F},
         kHelloFrame},
        {kGameDirectoryCodecId,
         {0xB8, 0x51, 0x4C, 0x27, 0x23, 0x73, 0x88, 0x7A, 0xE9, 0xD9, 0x5D, 0x0E,
          0x62, 0xC3, 0x10, 0x0A, 0x11, 0xA6, 0x0B, 0x9F, 0x56, 0x3D, 0x13, 0xC6},
         kHelloFrame},
        {kDirectoryCodec446DF9A5Id,
         {0xFC, 0xD2, 0x94, 0xB6, 0x24, 0x3D, 0xF8, 0xF7, 0xD7, 0x70, 0x2F, 0x3F,
          0x04, 0x8A, 0x56, 0x28, 0x3B, 0x2B, 0xFF, 0xD8, 0x07, 0x69, 0x19, 0x0F},
         kHelloFrame},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Id);
        if (const BlockEncodeFunction encode = GetBlockEncoder(c.Id)) {
            uint8_t* out = nullptr;
            uint32_t length = 0;
            ASSERT_TRUE(encode(hello.data(), 5, &out, &length, CheckedAlloc, kKnownAnswerKey.data(), 16));
            EXPECT_EQ(Bytes(out, out + length), c.Stored);
            CheckedFree(out);
        }
        Bytes stored = c.Stored;
        uint8_t* out = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(GetBlockDecoder(c.Id)(stored.data(), static_cast<uint32_t>(stored.size()), &out, &length,
                                          CheckedAlloc, kKnownAnswerKey.data(), 16, 100));
        EXPECT_EQ(Bytes(out, out + length), hello);
        CheckedFree(out);
        // Decoding deciphers in place.
        EXPECT_EQ(stored, c.Frame);
    }
}

}  // namespace
