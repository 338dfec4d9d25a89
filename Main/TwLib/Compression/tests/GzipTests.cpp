/*
 * Checks gzip packing and unpacking by round trips over text, single bytes and noise, then by
 * damaged streams that must be refused. The damaged cases start from a valid packed stream and
 * alter a copy, mostly in the last four bytes that hold the length. Some also check the capacity
 * of the output, to show that a refusal comes before much memory is used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TwLib/Compression/Gzip.h"

namespace {

// A xorshift generator with a fixed seed, so each run sees the same bytes. The seed must not be
// zero, since shifts and XOR would then give zero for ever.
std::vector<uint8_t> Incompressible(uint32_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 0x12345678;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return v;
}

void ExpectRoundTrip(const std::vector<uint8_t>& data) {
    Tw::CMemoryStream packed;
    // The ASSERT forms stop the helper at once, because the lines after them index into the packed
    // data and compare memory by the checked size.
    ASSERT_TRUE(Tw::GzipDeflate(packed, data.data(), static_cast<uint32_t>(data.size())));
    // Gzip wrapping alone takes 18 bytes: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(packed.GetSize(), 18u);
    EXPECT_EQ(packed.GetData()[0], 0x1F);
    EXPECT_EQ(packed.GetData()[1], 0x8B);
    Tw::CMemoryStream unpacked;
    ASSERT_TRUE(Tw::GzipInflate(unpacked, packed.GetData(), packed.GetSize()));
    ASSERT_EQ(unpacked.GetSize(), data.size());
    EXPECT_EQ(memcmp(unpacked.GetData(), data.data(), data.size()), 0);
    EXPECT_EQ(unpacked.GetPosition(), 0u);
}

TEST(Gzip, RoundTripsTextTinyAndIncompressibleData) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n</root>\r\n";
    ExpectRoundTrip(std::vector<uint8_t>(xml.begin(), xml.end()));
    ExpectRoundTrip({0x42});
    // Incompressible data is larger after compression than the naive bound.
    for (uint32_t n : {1u, 57u, 4096u, 300000u}) ExpectRoundTrip(Incompressible(n));
    std::string big;
    // Each line has at least 32 characters, so the text exceeds 600,000 bytes and the inflater has
    // to grow its output beyond the first 64 KiB step.
    for (int i = 0; i < 20000; ++i) big += "<Entity type=\"PB_Tree\" x=\"" + std::to_string(i) + "\"/>\r\n";
    ExpectRoundTrip(std::vector<uint8_t>(big.begin(), big.end()));
}

TEST(Gzip, DeflateOfNothingAnswersFalse) {
    Tw::CMemoryStream packed;
    // Null data is refused even with a non-zero size, and the call below refuses a valid pointer
    // with size 0.
    EXPECT_FALSE(Tw::GzipDeflate(packed, nullptr, 10));
    uint8_t byte = 0;
    EXPECT_FALSE(Tw::GzipDeflate(packed, &byte, 0));
}

TEST(Gzip, InflateRefusesInconsistentData) {
    const auto data = Incompressible(1000);
    Tw::CMemoryStream packed;
    ASSERT_TRUE(Tw::GzipDeflate(packed, data.data(), 1000));
    // Kept intact as the source for the cases below, each of which damages its own copy.
    std::vector<uint8_t> good(packed.GetData(), packed.GetData() + packed.GetSize());
    Tw::CMemoryStream out;

    auto noMagic = good;
    // Breaks the first of the two signature bytes, so the stream is turned away before zlib is
    // started.
    noMagic[0] = 0x78;
    EXPECT_FALSE(Tw::GzipInflate(out, noMagic.data(), static_cast<uint32_t>(noMagic.size())));

    // A trailer length smaller or larger than the inflated data.
    for (uint32_t claimed : {999u, 1001u, 0u}) {
        auto wrong = good;
        // Overwrites the length in the trailer. The bytes are copied in the machine's own order,
        // which matches the gzip layout on a little-endian machine.
        memcpy(wrong.data() + wrong.size() - 4, &claimed, 4);
        EXPECT_FALSE(Tw::GzipInflate(out, wrong.data(), static_cast<uint32_t>(wrong.size()))) << claimed;
        EXPECT_EQ(out.GetSize(), 0u);
    }

    // A trailer claiming 4 GiB is refused without allocating it, and so is
    // anything above the caller's limit.
    auto huge = good;
    const uint32_t claimed = 0xFFFFFFF0u;
    memcpy(huge.data() + huge.size() - 4, &claimed, 4);
    // The claim of 4294967280 bytes is above the default limit of 512 MiB, so the call returns
    // before it sizes a buffer.
    EXPECT_FALSE(Tw::GzipInflate(out, huge.data(), static_cast<uint32_t>(huge.size())));
    EXPECT_LT(out.GetCapacity(), 1u << 20);
    // The stream itself is intact here; the limit of 999 is one below its true length of 1000, and
    // that alone makes the call fail.
    EXPECT_FALSE(Tw::GzipInflate(out, good.data(), static_cast<uint32_t>(good.size()), 999));

    // Truncated streams and the tiniest inputs.
    EXPECT_FALSE(Tw::GzipInflate(out, good.data(), static_cast<uint32_t>(good.size() / 2)));
    // Three bytes cannot hold the four-byte length, so the size has to be refused before the
    // trailer is read.
    EXPECT_FALSE(Tw::GzipInflate(out, good.data(), 3));
    EXPECT_FALSE(Tw::GzipInflate(out, nullptr, 100));
}

TEST(Gzip, InflateOfABombStopsAtItsLimit) {
    // 64 MiB of zeros compresses to ~64 KiB; the trailer is patched to a
    // small length, so the inflater must stop as soon as it passes it.
    std::vector<uint8_t> zeros(64u << 20, 0);
    Tw::CMemoryStream packed;
    ASSERT_TRUE(Tw::GzipDeflate(packed, zeros.data(), static_cast<uint32_t>(zeros.size())));
    std::vector<uint8_t> bomb(packed.GetData(), packed.GetData() + packed.GetSize());
    const uint32_t claimed = 1000;
    memcpy(bomb.data() + bomb.size() - 4, &claimed, 4);
    Tw::CMemoryStream out;
    EXPECT_FALSE(Tw::GzipInflate(out, bomb.data(), static_cast<uint32_t>(bomb.size())));
    // A claimed length of 1000 gives a first buffer of 1001 bytes. Once that is full the output
    // has passed the claim, so it must not grow again.
    EXPECT_LT(out.GetCapacity(), 4096u);
}

}  // namespace
