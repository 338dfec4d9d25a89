#pragma once
// Case folding of eight ASCII bytes at once, as the name comparisons and
// the ID manager's text hash use it.

#include <cstdint>

namespace Tw {

// Each ASCII capital of the eight bytes made small; other bytes unchanged.
inline uint64_t LowerEightBytes(uint64_t x) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t seven = x & ~kHigh;
    const uint64_t aboveZ = seven + kOnes * (0x7F - 'Z');   // high bit: byte > 'Z'
    const uint64_t fromA = seven + kOnes * (0x80 - 'A');    // high bit: byte >= 'A'
    const uint64_t upper = (fromA ^ aboveZ) & ~x & kHigh;   // 'A'..'Z', ASCII only
    return x | (upper >> 2);
}

}  // namespace Tw
