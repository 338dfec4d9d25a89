#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Memory/Arena.h"
#include "TwLib/Memory/Hex.h"
#include "TwLib/Memory/Memory.h"
#include "TwLib/Memory/PagedStrArray.h"

// Under AddressSanitizer a refused allocation must come back as null, as it
// does from the plain heap, so the out-of-memory path can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(BlockArena, PiecesAreFourAlignedAndLargeRequestsGetTheirOwnBlock) {
    Tw::CBlockArena arena(1024);
    EXPECT_EQ(arena.GetBlockSize(), 1008u);
    auto* a = static_cast<char*>(arena.ArenaAlloc(5));
    auto* b = static_cast<char*>(arena.ArenaAlloc(3));
    EXPECT_EQ(b - a, 8);
    memset(a, 'a', 5);
    memset(b, 'b', 3);
    // 2000 bytes do not fit a 1008-byte block: a block of its own...
    auto* big = static_cast<char*>(arena.ArenaAlloc(2000));
    memset(big, 'x', 2000);
    // ...which becomes the current one, full, so the next small piece gets
    // a fresh block instead of the room left behind b.
    auto* c = static_cast<char*>(arena.ArenaAlloc(4));
    EXPECT_NE(c, b + 4);
    EXPECT_NE(c, big + 2000);
    memset(c, 'c', 4);
    EXPECT_EQ(a[4], 'a');
    EXPECT_EQ(b[0], 'b');
    arena.ArenaFreeAll();
    EXPECT_EQ(arena.GetBlockSize(), 1008u);
    EXPECT_NE(arena.ArenaAlloc(1), nullptr);

    Tw::CBlockArena tiny(16);
    EXPECT_EQ(tiny.GetBlockSize(), 0u);
    auto* p = static_cast<char*>(tiny.ArenaAlloc(6));
    auto* q = static_cast<char*>(tiny.ArenaAlloc(6));
    memset(p, 1, 6);
    memset(q, 2, 6);
    EXPECT_EQ(p[5], 1);
}

TEST(PagedStrArray, ElementsKeepTheirAddress) {
    Tw::CPagedStrArray array;
    array.Resize(100);
    ASSERT_EQ(array.GetCount(), 100u);
    array[10] = "ten";
    array[99] = "last";
    Tw::CStr* tenth = &array[10];
    array.Resize(40);
    EXPECT_EQ(&array[10], tenth);
    EXPECT_STREQ(array[10].c_str(), "ten");
    array.Resize(1000);
    EXPECT_EQ(&array[10], tenth);
    EXPECT_TRUE(array[99].IsEmpty());  // shrunk away, then made afresh
    array[999] = "end";
    EXPECT_STREQ(array[999].c_str(), "end");
    array.Destroy();
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST(Hex, DigitsRoundTrip) {
    char high = 0;
    char low = 0;
    Tw::ByteToHex(0xA7, high, low);
    EXPECT_EQ(high, 'a');
    EXPECT_EQ(low, '7');
    EXPECT_EQ(Tw::HexToByte(high, low), 0xA7);
    for (int v = 0; v < 256; ++v) {
        Tw::ByteToHex(static_cast<uint8_t>(v), high, low);
        ASSERT_EQ(Tw::HexToByte(high, low), v);
    }
    // Upper-case letters are not what the writer produces and read wrong.
    EXPECT_NE(Tw::HexToByte('7', 'A'), 0x7A);
}

TEST(Memory, WordHelpersLeaveTheTailAlone) {
    uint8_t destination[43];
    uint8_t source[43];
    memset(destination, 0x0F, sizeof destination);
    memset(source, 0xF0, sizeof source);
    Tw::OrWords(destination, source, 40);
    EXPECT_EQ(destination[0], 0xFF);
    EXPECT_EQ(destination[39], 0xFF);
    EXPECT_EQ(destination[40], 0x0F);
    Tw::ZeroWords(destination, 43);  // 40 bytes in whole words
    EXPECT_EQ(destination[39], 0);
    EXPECT_EQ(destination[40], 0x0F);
    EXPECT_EQ(destination[42], 0x0F);
}

TEST(Memory, CheckedAllocFailureThrowsOutOfMemory) {
    try {
        // Far beyond any address space: the heap must refuse it.
        void* p = Tw::CheckedAlloc(SIZE_MAX / 2);
        Tw::CheckedFree(p);
        FAIL() << "allocation succeeded";
    } catch (const Tw::CException& e) {
        EXPECT_STREQ(e.what(), "Out of memory!");
        EXPECT_STREQ(e.GetFile(), "Main/TwLib/src/Tw_Memory");
        EXPECT_EQ(e.GetLine(), 52);
    }
}

}  // namespace
