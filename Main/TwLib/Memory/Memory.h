#pragma once
// The checked allocator and word-wise memory helpers.

#include <cstddef>
#include <cstdint>

namespace Tw {

// Allocates from the run-time heap; on failure writes the size and the
// memory status to the log and throws CException("Out of memory!").
void* CheckedAlloc(size_t size);
void CheckedFree(void* block);

// Logs the failed request and throws the out-of-memory exception.
[[noreturn]] void ThrowOutOfMemory(size_t size);

// dst |= src in 64-bit words; a tail of less than 8 bytes is left alone.
void OrWords(void* destination, const void* source, uint32_t byteCount);
// Clears whole 64-bit words; a tail of less than 8 bytes is left alone.
void ZeroWords(void* destination, uint32_t byteCount);

}  // namespace Tw
