/*
 * Folds bytes into a running CRC-32 through a 256-entry table, indexed by the top byte of the
 * running value combined with the next input byte.
 */
#include "TwLib/Checksums/Crc32Msb.h"

#include <array>

namespace Tw {
namespace {

std::array<uint32_t, 256> BuildTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Byte 1 starts as 0x01000000; seven shifts bring it to the top bit, and the eighth drops
        // that bit and leaves 0x04C11DB7.
        uint32_t entry = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = (entry & 0x80000000u) != 0;
            entry <<= 1;
            if (top) entry ^= 0x04C11DB7u;
        }
        table[i] = entry;
    }
    return table;
}

const std::array<uint32_t, 256>& Table() {
    static const std::array<uint32_t, 256> table = BuildTable();  // built on first use
    return table;
}

}  // namespace

uint32_t UpdateCrc32Msb(uint32_t value, const void* data, size_t length) {
    const auto& table = Table();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // With length 0 the loop never touches data, so a null pointer is accepted there and value
    // comes back unchanged.
    for (size_t i = 0; i < length; ++i) value = (value << 8) ^ table[((value >> 24) ^ bytes[i]) & 0xFF];
    return value;
}

}  // namespace Tw
