#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Platform/Common/ProcessHeap.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TW_TEST_SANITIZED 1
#endif
#endif

namespace {

// The mapping holding `address`, from /proc/self/smaps: its first line
// (range, rights, name) and its VmFlags line.
struct SMapping {
    std::string Header;
    std::string Flags;
};

SMapping MappingOf(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    SMapping mapping;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
            inside = address >= from && address < to;
            if (inside) mapping.Header = line;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            mapping.Flags = line;
            return mapping;
        }
    }
    return mapping;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ProcessHeap, KeepsLargeBlocksInTheHeapAndAsksLargePagesForItsReserve) {
    const Platform::SProcessHeap heap = Platform::SetUpProcessHeap();
#if defined(TW_TEST_SANITIZED)
    // The sanitizer's allocator is left as it is.
    EXPECT_FALSE(heap.Applied);
    EXPECT_EQ(heap.LargePageBytes, 0u);
#else
    ASSERT_TRUE(heap.Applied);
    // A 4 MB block, by default a mapping of its own, now lies in the heap.
    void* block = std::malloc(size_t{4} << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(EndsWith(MappingOf(reinterpret_cast<uintptr_t>(block)).Header, "[heap]"))
        << MappingOf(reinterpret_cast<uintptr_t>(block)).Header;
    std::free(block);
    // The reserve: whole large pages, in a mapping that asks for them.
    ASSERT_GE(heap.LargePageBytes, size_t{256} << 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.LargePages) % (uintptr_t{2} << 20), 0u);
    EXPECT_EQ(heap.LargePageBytes % (size_t{2} << 20), 0u);
    const uintptr_t middle = reinterpret_cast<uintptr_t>(heap.LargePages) + heap.LargePageBytes / 2;
    const SMapping reserve = MappingOf(middle);
    EXPECT_TRUE(EndsWith(reserve.Header, "[heap]")) << reserve.Header;
    EXPECT_NE(reserve.Flags.find(" hg"), std::string::npos) << reserve.Flags;
#endif
    // Set up once: a second call answers the first's result.
    const Platform::SProcessHeap again = Platform::SetUpProcessHeap();
    EXPECT_EQ(again.Applied, heap.Applied);
    EXPECT_EQ(again.LargePages, heap.LargePages);
    EXPECT_EQ(again.LargePageBytes, heap.LargePageBytes);
}

}  // namespace
