/*
 * Checks the chunked memory stream through its public calls, with sizes chosen around the chunk
 * border. Each test builds its own streams, fills them with a repeatable byte pattern or sets
 * their size, then compares sizes, positions, chunk counts and bytes read back. The later tests
 * depend on an effect of shrinking: chunks stay allocated, so old bytes could show up again when
 * the stream grows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "TwLib/Streams/ChunkedMemStream.h"
#include "TwLib/Streams/FileException.h"

namespace {

constexpr uint32_t kMiB = Tw::CChunkedMemStream::kChunkSize;

// The seed shifts the sequence, so two blocks written one after the other can be told apart: at
// index 1, seed 1 gives 132 >> 3 = 16 and seed 7 gives 138 >> 3 = 17.
std::vector<uint8_t> Pattern(uint32_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 131u + seed) >> 3);
    return v;
}

TEST(ChunkedMemStream, CrossesTheChunkBorder) {
    Tw::CChunkedMemStream s("save");
    EXPECT_EQ(s.GetSize(), 0u);
    EXPECT_EQ(s.GetChunkCount(), 1u);
    const auto data = Pattern(kMiB, 1);
    s.Write(data.data(), kMiB);
    EXPECT_EQ(s.GetSize(), kMiB);
    // Filling the first chunk exactly already brings in the second, before any byte is written to
    // it.
    EXPECT_EQ(s.GetChunkCount(), 2u);
    const auto more = Pattern(100, 7);
    s.Write(more.data(), 100);
    EXPECT_EQ(s.GetSize(), kMiB + 100);

    // Ten bytes before the border and ten after it make a single read join the end of one chunk to
    // the start of the next.
    s.SetPosition(kMiB - 10);
    std::vector<uint8_t> across(20);
    EXPECT_EQ(s.Read(across.data(), 20, 0), 20u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(across[i], data[kMiB - 10 + i]);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(across[10 + i], more[i]);

    s.SetPosition(0);
    std::vector<uint8_t> all(kMiB + 100);
    EXPECT_EQ(s.Read(all.data(), kMiB + 100, 0), kMiB + 100);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), all.begin()));
}

TEST(ChunkedMemStream, ShortReadsAndReadsBeyondTheEnd) {
    Tw::CChunkedMemStream s("grid.bin");
    const auto data = Pattern(50, 3);
    s.Write(data.data(), 50);
    s.SetPosition(46);
    uint8_t buffer[10];
    // From 46 in a stream of 50 bytes only 4 are left, and the position ends at the size. Without
    // the flag the same read must throw.
    EXPECT_EQ(s.Read(buffer, 10, Tw::ReadAllowShort), 4u);
    EXPECT_EQ(s.GetPosition(), 50u);
    s.SetPosition(46);
    try {
        s.Read(buffer, 10, 0);
        FAIL() << "no throw";
    } catch (const Tw::CFileException& e) {
        EXPECT_EQ(e.GetKind(), Tw::FileErrorEndOfFile);
        EXPECT_STREQ(e.what(), "End of file \"grid.bin\"!");
    }
    // A position set beyond the size leaves nothing to read.
    s.SetPosition(5000);
    EXPECT_EQ(s.Read(buffer, 10, Tw::ReadAllowShort), 0u);
    EXPECT_THROW(s.Read(buffer, 1, 0), Tw::CFileException);
    // The position is still past the end and short reads are not allowed, yet a null buffer
    // answers 0: that check comes before the end-of-file one.
    EXPECT_EQ(s.Read(nullptr, 10, 0), 0u);
}

// Each row starts from position 3 in a stream of 10 bytes. For example, -4 from the end gives 10 -
// 4 = 6, 40 from the current position stops at 10, and the unknown origin 9 leaves the position at
// 3.
TEST(ChunkedMemStream, SeekTable) {
    Tw::CChunkedMemStream s;
    const auto data = Pattern(10, 0);
    s.Write(data.data(), 10);
    struct SCase {
        uint32_t from;
        int32_t offset;
        int32_t origin;
        uint32_t expected;
    } cases[] = {
        {3, -5, 1, 0}, {3, 4, 1, 7}, {3, 40, 1, 10}, {3, 5, 2, 10}, {3, -4, 2, 6},
        {3, -40, 2, 0}, {3, -1, 0, 0}, {3, 6, 0, 6},  {3, 11, 0, 10}, {3, 2, 9, 3},
    };
    for (const SCase& c : cases) {
        s.SetPosition(c.from);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expected);
    }
}

TEST(ChunkedMemStream, SetSizeKeepsChunksAndBoundsThePosition) {
    Tw::CChunkedMemStream s;
    s.SetSize(3 * kMiB + 5);
    EXPECT_EQ(s.GetChunkCount(), 4u);
    EXPECT_EQ(s.GetSize(), 3 * kMiB + 5);
    s.SetPosition(3 * kMiB);
    // Shrinking pulls the position back from the fourth chunk to the new end, 10, but all four
    // chunks stay allocated.
    s.SetSize(10);
    EXPECT_EQ(s.GetSize(), 10u);
    EXPECT_EQ(s.GetPosition(), 10u);
    EXPECT_EQ(s.GetChunkCount(), 4u);
    // Writing in the middle does not lengthen the stream.
    uint8_t byte = 9;
    s.SetPosition(2);
    s.Write(&byte, 1);
    EXPECT_EQ(s.GetSize(), 10u);
}

TEST(ChunkedMemStream, GrowingAgainGivesZerosNotStaleBytes) {
    // Long enough to reach into a third chunk, so the chunks kept after shrinking hold old pattern
    // bytes that a missing clear would reveal.
    const std::vector<uint8_t> full = Pattern(2 * kMiB + 100, 5);
    struct SCase {
        const char* Name;
        uint32_t ShrinkTo;
        uint32_t GrowTo;
        bool ByWrite;  // grow by writing one byte at the end instead of SetSize
    };
    const SCase cases[] = {
        {"inside the first chunk", 10, 200, false},
        {"across chunk borders", 5, 2 * kMiB + 100, false},
        {"to empty and back", 0, kMiB + 1, false},
        {"a write beyond the end", 7, kMiB + 30, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tw::CChunkedMemStream s;
        s.Write(full.data(), static_cast<uint32_t>(full.size()));
        s.SetSize(c.ShrinkTo);
        if (c.ByWrite) {
            const uint8_t last = 0xEE;
            // The position is set past the size, and the write of one byte then has to lengthen
            // the stream over the gap. With ShrinkTo 7, the bytes from 7 up to the written one
            // must read as zero.
            s.SetPosition(c.GrowTo - 1);
            s.Write(&last, 1);
        } else {
            s.SetSize(c.GrowTo);
        }
        ASSERT_EQ(s.GetSize(), c.GrowTo);
        std::vector<uint8_t> read(c.GrowTo);
        s.SetPosition(0);
        ASSERT_EQ(s.Read(read.data(), c.GrowTo, 0), c.GrowTo);
        EXPECT_TRUE(std::equal(read.begin(), read.begin() + c.ShrinkTo, full.begin()));
        // The last byte of a write case is 0xEE, not part of the gap, so it is left out of the
        // count.
        const uint32_t zerosEnd = c.ByWrite ? c.GrowTo - 1 : c.GrowTo;
        EXPECT_EQ(std::count(read.begin() + c.ShrinkTo, read.begin() + zerosEnd, 0), zerosEnd - c.ShrinkTo);
    }
    // A fresh stream set to a size reads zeros too.
    Tw::CChunkedMemStream fresh;
    fresh.SetSize(kMiB + 3);
    // Filled with ones beforehand, so the zeros counted below must have come from the stream.
    std::vector<uint8_t> read(kMiB + 3, 1);
    fresh.Read(read.data(), kMiB + 3, 0);
    EXPECT_EQ(std::count(read.begin(), read.end(), 0), kMiB + 3);
}

}  // namespace
