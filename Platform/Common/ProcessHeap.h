#pragma once
// The heap of a program that builds large models, meshes and textures as it
// starts.  By default the C library hands every block over 128 KB back to
// the kernel when it is freed and maps fresh pages for the next, and the
// kernel zeroes each fresh 4 KB page in a fault of its own: a start that
// makes and drops textures, vertex buffers and tables of a map spends much
// of its time in those faults.  SetUpProcessHeap keeps large blocks in the
// heap (a freed block serves the next one), never hands the heap's top back,
// and reserves the heap's first stretch with a request for large pages,
// which the kernel backs 2 MB per fault where it offers them (transparent
// huge pages "always" or "madvise"; with "never" the reserve is plain
// memory, touched only as it is used).
// Call it first thing in main, before the program's own allocations.  A
// build with a sanitizer keeps the sanitizer's allocator as it is.

#include <cstddef>

namespace Platform {

struct SProcessHeap {
    bool Applied = false;         // the heap's settings were changed
    void* LargePages = nullptr;   // the stretch of the heap asked to be backed by large pages
    size_t LargePageBytes = 0;    // and its size (0: none)
};

// Once per process; later calls answer the first call's result.
SProcessHeap SetUpProcessHeap();

}  // namespace Platform
