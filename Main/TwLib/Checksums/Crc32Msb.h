#pragma once
// The non-reflected CRC-32 (polynomial 0x04C11DB7, most significant bit
// first, no final inversion) of the running state checksums.  The caller
// keeps the running value and chooses its start.

#include <cstddef>
#include <cstdint>

namespace Tw {

uint32_t UpdateCrc32Msb(uint32_t value, const void* data, size_t length);

}  // namespace Tw
