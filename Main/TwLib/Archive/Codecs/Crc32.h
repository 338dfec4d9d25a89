#pragma once
// The IEEE 802.3 CRC-32 as zlib computes it (reflected polynomial 0xEDB88320,
// the running value inverted before and after), computed by libdeflate
// (carry-less multiplication where the processor has it).

#include <cstdint>

namespace Tw {

// Running value 0 starts a new CRC; updating in pieces gives the same result
// as one call over the whole.  A null data pointer answers the running value.
uint32_t UpdateCrc32(const void* data, uint32_t length, uint32_t running);

}  // namespace Tw
