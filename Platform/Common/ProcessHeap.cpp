#include "Platform/Common/ProcessHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TW_HEAP_SANITIZED 1
#endif
#endif

namespace Platform {
namespace {

// Blocks up to the C library's largest threshold come from the heap.
constexpr int kMmapThreshold = 32 << 20;
// The heap's top is never handed back (above any heap this program grows).
constexpr int kTrimThreshold = 1 << 30;
// The first stretch asked for large pages: address space only until used.
constexpr size_t kLargePageReserve = size_t{512} << 20;
// Later growth of the heap, in steps of this much beyond the request.
constexpr int kTopPad = 16 << 20;
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

SProcessHeap SetUp() {
    SProcessHeap heap;
#if !defined(TW_HEAP_SANITIZED)
    if (mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 0 || mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 0) {
        return heap;
    }
    heap.Applied = true;
    // One request larger than the heap's free top makes the heap grow by the
    // request and the pad: the pad is the reserve.
    const struct mallinfo2 before = mallinfo2();
    if (before.keepcost + (size_t{1} << 20) >= static_cast<size_t>(kMmapThreshold) ||
        mallopt(M_TOP_PAD, static_cast<int>(kLargePageReserve)) == 0) {
        mallopt(M_TOP_PAD, kTopPad);
        return heap;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(sbrk(0));
    void* grow = malloc(before.keepcost + (size_t{1} << 20));
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    free(grow);
    mallopt(M_TOP_PAD, kTopPad);
    // The heap grew in place (not in a mapping of its own, as when the
    // address space above it is taken): ask for large pages over the whole
    // 2 MB pages of the new stretch.
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t last = end & ~(kLargePage - 1);
    if (grow != nullptr && start != static_cast<uintptr_t>(-1) && last > first &&
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE) == 0) {
        heap.LargePages = reinterpret_cast<void*>(first);
        heap.LargePageBytes = last - first;
    }
#endif
    return heap;
}

}  // namespace

SProcessHeap SetUpProcessHeap() {
    static std::once_flag once;
    static SProcessHeap heap;
    std::call_once(once, [] { heap = SetUp(); });
    return heap;
}

}  // namespace Platform
