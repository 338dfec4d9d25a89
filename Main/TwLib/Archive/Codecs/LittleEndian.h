/*
 * Builds words from single bytes with shifts, so the host's byte order and the pointer's alignment
 * do not matter; the 64-bit forms join two 32-bit halves, low half first.
 */
#pragma once
// Little-endian loads and stores at any alignment.

#include <cstdint>

namespace Tw {

inline uint32_t LoadLE32(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    // Each byte is widened before its shift, because p[3] << 24 on a signed int would reach the
    // sign bit from 0x80 up. Bytes 78 56 34 12 load as 0x12345678.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t LoadLE64(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    return static_cast<uint64_t>(LoadLE32(p)) | (static_cast<uint64_t>(LoadLE32(p + 4)) << 32);
}

inline void StoreLE32(void* at, uint32_t value) {
    auto* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

inline void StoreLE64(void* at, uint64_t value) {
    auto* p = static_cast<uint8_t*>(at);
    StoreLE32(p, static_cast<uint32_t>(value));
    StoreLE32(p + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace Tw
