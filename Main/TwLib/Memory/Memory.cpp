/*
 * Wraps the heap so that a refused request is logged and ends in an exception, and combines or
 * clears buffers in 8-byte steps.
 */
#include "TwLib/Memory/Memory.h"

#include <cstdlib>
#include <cstring>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Log/MemoryStatus.h"

namespace Tw {

void ThrowOutOfMemory(size_t size) {
    // %u takes an unsigned int, so larger sizes are logged as 0xFFFFFFFF.
    LogPrintf("\n\nFailed to allocate %u bytes!\n\n", static_cast<unsigned>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
    WriteMemoryStatus();
    throw CException("Out of memory!", "Main/TwLib/src/Tw_Memory", 52);
}

void* CheckedAlloc(size_t size) {
    // malloc(0) may return null, which would look like a failure, so at least one byte is
    // requested.
    void* block = malloc(size != 0 ? size : 1);
    if (block == nullptr) ThrowOutOfMemory(size);
    return block;
}

void CheckedFree(void* block) {
    if (block != nullptr) free(block);
}

void OrWords(void* destination, const void* source, uint32_t byteCount) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    const uint32_t words = byteCount / 8;
    for (uint32_t i = 0; i < words; ++i) {
        uint64_t a;
        uint64_t b;
        // Copying through locals lets both buffers have any alignment.
        memcpy(&a, d + i * 8, 8);
        memcpy(&b, s + i * 8, 8);
        a |= b;
        memcpy(d + i * 8, &a, 8);
    }
}

void ZeroWords(void* destination, uint32_t byteCount) {
    memset(destination, 0, (byteCount / 8) * 8);
}

}  // namespace Tw
