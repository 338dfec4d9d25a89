/*
 * Checks the CRC, the block codecs, the framing, the block TEA and the registry through their
 * public functions. Round trips run encoded sample data back through the registered decoders,
 * while the framing tests use a cipher that does nothing, so that the length words can be set by
 * hand. The codec tables are process-wide: the fixture registers the codecs before each of its
 * tests, and whatever a test adds stays for the tests that run after it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/CodecRegistry.h"
#include "TwLib/Archive/Codecs/Crc32.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/Memory/Memory.h"

namespace {

using namespace Tw;

// Counts calls so that a test can tell a refusal before allocation from one after it; reset it
// before each case.
int g_Allocations = 0;
void* CountingAlloc(size_t size) {
    ++g_Allocations;
    return CheckedAlloc(size);
}

// Leaves the block as it is, so a frame written in the clear is what the decoder reads.
bool IdentityCipher(void*, uint32_t, const void*, uint32_t) { return true; }

// Repeatable data from a fixed seed: every seventh byte comes from the generator's top bits and
// the rest follow a 13-letter cycle, so it compresses, but not down to a single run.
std::vector<uint8_t> SampleData(uint32_t size) {
    std::vector<uint8_t> data(size);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        data[i] = (i % 7 == 0) ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>('a' + i % 13);
    }
    return data;
}

// Takes the block by value because decoding deciphers in place; the caller's copy can then be
// decoded again. The output is read and freed only on success, and ok is overwritten by each call.
std::vector<uint8_t> Decode(BlockDecodeFunction decode, std::vector<uint8_t> block, bool& ok, const void* key = nullptr,
                            uint32_t keyLength = 0, uint32_t maxOutput = 1u << 24) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    ok = decode(block.data(), static_cast<uint32_t>(block.size()), &out, &length, CheckedAlloc, key, keyLength,
                maxOutput);
    std::vector<uint8_t> result;
    if (ok) {
        result.assign(out, out + length);
        CheckedFree(out);
    }
    return result;
}

class CodecTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterArchiveCodecs(); }
};

TEST(Crc32Test, MatchesTheStandardCheckValueAndZlibInPieces) {
    const char* check = "123456789";
    EXPECT_EQ(UpdateCrc32(check, 9, 0), 0xCBF43926u);
    // The CRC of the first four bytes is the running value for the other five.
    EXPECT_EQ(UpdateCrc32(check + 4, 5, UpdateCrc32(check, 4, 0)), 0xCBF43926u);
    EXPECT_EQ(UpdateCrc32(nullptr, 5, 0x1234u), 0x1234u);
    EXPECT_EQ(UpdateCrc32(check, 0, 0), 0u);

    // Lengths around the eight-byte steps, split at every place.
    const std::vector<uint8_t> data = SampleData(41);
    for (uint32_t length = 0; length <= data.size(); ++length) {
        const uint32_t expected = static_cast<uint32_t>(crc32(0, data.data(), length));
        // Steps of 3 make the second piece start at every remainder modulo 8 once the length
        // reaches 21: 0, 3, 6, 9, 12, 15, 18, 21 leave 0, 3, 6, 1, 4, 7, 2, 5.
        for (uint32_t split = 0; split <= length; split += 3) {
            const uint32_t first = UpdateCrc32(data.data(), split, 0);
            ASSERT_EQ(UpdateCrc32(data.data() + split, length - split, first), expected) << length << " " << split;
        }
    }
}

TEST_F(CodecTest, EmptyInputGivesSixteenByteFrameThatDecodesToNothing) {
    const std::vector<uint8_t> block = Testing::EncodeWith(GetBlockEncoder(kDefaultDirectoryCodecId), {});
    // Two length words take 8 bytes and the zlib stream of nothing takes another 8, so the frame
    // meets the minimum of 16 exactly and needs no padding.
    ASSERT_EQ(block.size(), 16u);
    bool ok = false;
    const std::vector<uint8_t> decoded = Decode(GetBlockDecoder(kDefaultDirectoryCodecId), block, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(decoded.empty());
}

TEST_F(CodecTest, EveryCodecRoundTripsWithItsFraming) {
    uint8_t entryKey[64];
    for (int i = 0; i < 64; ++i) entryKey[i] = static_cast<uint8_t>(i * 7 + 3);
    struct SCase {
        uint32_t Id;
        BlockEncodeFunction Encode;
        uint32_t Alignment;
        uint32_t MinimumSize;
    };
    // The two decode-only codecs borrow encoders from the test support; the registry has none for
    // them.
    const SCase cases[] = {
        {kMixingCodecId, GetBlockEncoder(kMixingCodecId), 1, 16},
        {kDefaultDirectoryCodecId, GetBlockEncoder(kDefaultDirectoryCodecId), 4, 16},
        {kGameDirectoryCodecId, Testing::EncodeGameDirectoryBlock, 4, 16},
        {kDirectoryCodec446DF9A5Id, Testing::EncodeDirectoryBlock446DF9A5, 4, 16},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Id);
        // Size 0 lands on the minimum size. Size 1 gives a 9-byte stream, so 17 bytes with the
        // length words: kept by the codec with alignment 1 and padded to 20 by those with
        // alignment 4.
        for (uint32_t size : {0u, 1u, 5u, 1000u, 70000u}) {
            const std::vector<uint8_t> data = SampleData(size);
            const std::vector<uint8_t> block = Testing::EncodeWith(c.Encode, data, entryKey, 64);
            ASSERT_FALSE(block.empty());
            EXPECT_EQ(block.size() % c.Alignment, 0u);
            EXPECT_GE(block.size(), c.MinimumSize);
            bool ok = false;
            EXPECT_EQ(Decode(GetBlockDecoder(c.Id), block, ok, entryKey, 64), data);
            EXPECT_TRUE(ok);
        }
    }
    // Only the encoding codecs have encoders: the game's directory codecs decode only.
    EXPECT_EQ(GetBlockEncoder(kGameDirectoryCodecId), nullptr);
    EXPECT_EQ(GetBlockEncoder(kDirectoryCodec446DF9A5Id), nullptr);
}

TEST_F(CodecTest, MixingCodecDependsOnTheKeyAndRefusesShortBlocksAndKeys) {
    uint8_t key[64] = {1, 2, 3};
    // Differs from the first key in one byte, within the 16 bytes that the mixing step uses.
    uint8_t otherKey[64] = {9, 2, 3};
    const std::vector<uint8_t> data = SampleData(300);
    const std::vector<uint8_t> block = Testing::EncodeWith(GetBlockEncoder(kMixingCodecId), data, key, 64);
    bool ok = true;
    // Nothing in the block names its key; a wrong one shows up because the deciphered head no
    // longer frames a valid stream.
    Decode(GetBlockDecoder(kMixingCodecId), block, ok, otherKey, 64);
    EXPECT_FALSE(ok);
    // One byte short of the key length that the mixing step needs.
    Decode(GetBlockDecoder(kMixingCodecId), block, ok, key, 15);
    EXPECT_FALSE(ok);
    // Only the first 16 bytes are mixed: the zlib stream behind them is stored as written.
    EXPECT_EQ(block[16], Testing::EncodeWith(GetBlockEncoder(kMixingCodecId), data, otherKey, 64)[16]);
    // A 12-byte frame cannot be deciphered by the mixing step.
    std::vector<uint8_t> shortBlock(block.begin(), block.begin() + 12);
    Decode(GetBlockDecoder(kMixingCodecId), shortBlock, ok, key, 64);
    EXPECT_FALSE(ok);
}

// Encipher and decipher must undo each other over a whole block, and both must refuse a short key
// or a block that is not made of whole words.
TEST_F(CodecTest, HeaderCipherNeedsTheWholeSixteenByteKey) {
    const CipherFunction encipher = GetEncipher(kHeaderCipherId);
    const CipherFunction decipher = GetDecipher(kHeaderCipherId);
    ASSERT_NE(encipher, nullptr);
    uint8_t key[16] = {'T', 'A', 'F', 4, 5};
    std::vector<uint8_t> block = SampleData(64);
    const std::vector<uint8_t> original = block;
    ASSERT_TRUE(encipher(block.data(), 64, key, 16));
    EXPECT_NE(block, original);
    ASSERT_TRUE(decipher(block.data(), 64, key, 16));
    EXPECT_EQ(block, original);
    // Keys shorter than 16 bytes are refused (not read beyond their end).
    EXPECT_FALSE(encipher(block.data(), 64, key, 4));
    EXPECT_FALSE(decipher(block.data(), 64, key, 15));
    // 62 is not a multiple of 4, so the last word would be incomplete.
    EXPECT_FALSE(encipher(block.data(), 62, key, 16));
}

TEST(BlockFramingTest, BadLengthWordsAreRefusedBeforeAnyAllocation) {
    // A frame with an identity cipher: word 0, word 1, then a zlib stream.
    const std::vector<uint8_t> data = SampleData(100);
    // compressBound gives the worst-case size; compress2 then puts the real length into
    // compressed, and the buffer is cut down to that, leaving no padding behind the stream.
    std::vector<uint8_t> good(8 + compressBound(100));
    uLongf compressed = good.size() - 8;
    ASSERT_EQ(compress2(good.data() + 8, &compressed, data.data(), 100, 9), Z_OK);
    good.resize(8 + compressed);
    StoreLE32(good.data(), static_cast<uint32_t>(compressed));
    StoreLE32(good.data() + 4, 100);

    struct SCase {
        const char* Name;
        uint32_t Word0;
        uint32_t Word1;
        uint32_t MaxOutput;
        bool Accepted;
    };
    const uint32_t frameLength = static_cast<uint32_t>(good.size());
    // Each bad case should trip one check. With no padding, frameLength - 7 is one byte more than
    // the stream behind the two words. The 4 GiB case raises the caller's limit as well, so the
    // ratio bound has to refuse it; likewise 8 compressed bytes can hold roughly 8 * 1032 = 8256
    // raw bytes, far below 200000.
    const SCase cases[] = {
        {"good", static_cast<uint32_t>(compressed), 100, 100, true},
        {"word 0 beyond the frame", frameLength - 7, 100, 100, false},
        {"raw length above the caller's limit", static_cast<uint32_t>(compressed), 101, 100, false},
        {"raw length of 4 GiB", static_cast<uint32_t>(compressed), 0xFFFFFFFFu, 0xFFFFFFFFu, false},
        {"raw length beyond what the stream can hold", 8, 200000, 0xFFFFFFFFu, false},
        {"raw length not matching the stream", static_cast<uint32_t>(compressed), 99, 100, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy for each case, since the length words are overwritten and decoding may
        // write to its input.
        std::vector<uint8_t> frame = good;
        StoreLE32(frame.data(), c.Word0);
        StoreLE32(frame.data() + 4, c.Word1);
        g_Allocations = 0;
        uint8_t* out = nullptr;
        uint32_t length = 0;
        const bool ok = DecodeArchiveBlock(frame.data(), frameLength, &out, &length, CountingAlloc, IdentityCipher,
                                           nullptr, 0, c.MaxOutput);
        EXPECT_EQ(ok, c.Accepted);
        if (ok) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + length), data);
            CheckedFree(out);
        } else if (c.Word1 != 99) {
            // A raw length of 99 passes the checks on the length words and fails only when the
            // stream yields 100 bytes, after the output was allocated; so that case is left out
            // here.
            EXPECT_EQ(g_Allocations, 0);
        }
    }
    uint8_t* out = nullptr;
    uint32_t length = 0;
    // Seven bytes cannot hold the two length words.
    EXPECT_FALSE(DecodeArchiveBlock(good.data(), 7, &out, &length, CountingAlloc, IdentityCipher, nullptr, 0, 100));
    // A null input is refused when its length is not 0.
    EXPECT_FALSE(EncodeArchiveBlock(nullptr, 3, &out, &length, CountingAlloc, IdentityCipher, nullptr, 0, 16, 1));
}

TEST(XxteaTest, RefusesBlocksItCannotCover) {
    const CodecKey key = {1, 2, 3, 4};
    uint8_t block[12] = {};
    // One word is too few, since the cipher mixes each word with its neighbours; 10 bytes are not
    // whole words; 8 is the smallest block accepted.
    EXPECT_FALSE(XxteaEncipher(block, 4, key, 7, kStandardXxteaDelta));
    EXPECT_FALSE(XxteaEncipher(block, 10, key, 7, kStandardXxteaDelta));
    EXPECT_TRUE(XxteaEncipher(block, 8, key, 7, kStandardXxteaDelta));
    EXPECT_TRUE(XxteaDecipher(block, 8, key, 7, kStandardXxteaDelta));
    // Compares all 12 bytes, so it also covers the 4 behind the enciphered block, and a change
    // made by one of the refused calls would show as well.
    EXPECT_EQ(std::vector<uint8_t>(block, block + 12), std::vector<uint8_t>(12, 0));
}

// The dummies serve as recognisable addresses to register and compare.
bool DummyEncode(const void*, uint32_t, uint8_t**, uint32_t*, BlockAllocator, const void*, uint32_t) { return false; }
bool DummyDecode(void*, uint32_t, uint8_t**, uint32_t*, BlockAllocator, const void*, uint32_t, uint32_t) {
    return false;
}
bool DummyCipher(void*, uint32_t, const void*, uint32_t) { return true; }

// Walks through the refusals first and fills the table last, because a full table refuses every
// further codec call and would hide the other reasons.
TEST_F(CodecTest, RegistryRules) {
    // A second codec with a present identifier and an operation is refused.
    EXPECT_FALSE(RegisterBlockCodec(kMixingCodecId, DummyEncode, nullptr, 0, nullptr));
    EXPECT_NE(GetBlockEncoder(kMixingCodecId), DummyEncode);
    // Adding only an export operation to a present codec works once.
    EXPECT_TRUE(RegisterBlockCodec(kMixingCodecId, nullptr, nullptr, 0, DummyDecode));
    EXPECT_EQ(GetBlockExport(kMixingCodecId), DummyDecode);
    // The export is set by now, so even the same value is refused.
    EXPECT_FALSE(RegisterBlockCodec(kMixingCodecId, nullptr, nullptr, 0, DummyDecode));
    // Brings nothing to add, which is refused whether or not the identifier is present.
    EXPECT_FALSE(RegisterBlockCodec(kDefaultDirectoryCodecId, nullptr, nullptr, 0, nullptr));
    EXPECT_FALSE(RegisterBlockCodec(0, DummyEncode, DummyDecode, 0, nullptr));
    EXPECT_FALSE(RegisterCipher(kHeaderCipherId, DummyCipher, DummyCipher));
    EXPECT_FALSE(RegisterCipher(0x1234u, nullptr, nullptr));
    EXPECT_FALSE(RegisterCipher(0, DummyCipher, DummyCipher));
    // The refused registration must not have left an entry behind.
    EXPECT_EQ(GetDecipher(0x1234u), nullptr);

    // The block table holds 16 codecs; when full even a present one takes no export.
    uint32_t id = 0x1000;
    while (RegisterBlockCodec(id, nullptr, DummyDecode, 0, nullptr)) ++id;
    EXPECT_EQ(id - 0x1000, kMaxBlockCodecs - 4);  // four are registered
    EXPECT_FALSE(RegisterBlockCodec(kDefaultDirectoryCodecId, nullptr, nullptr, 7, nullptr));
    // The last codec accepted sits in the final slot and must still be found.
    EXPECT_EQ(GetBlockDecoder(id - 1), DummyDecode);

    // Nothing fills the key table by default.
    const uint8_t* key = reinterpret_cast<const uint8_t*>("x");
    // Starts with a non-null key and a length of 5 to prove that a miss overwrites both outputs.
    uint32_t keyLength = 5;
    GetCodecKey(kGameDirectoryCodecId, &key, &keyLength);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(keyLength, 0u);
}

}  // namespace
