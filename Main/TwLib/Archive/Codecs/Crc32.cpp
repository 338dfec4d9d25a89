/*
 * Continues a CRC-32 through libdeflate, letting a null pointer leave it unchanged.
 */
#include "TwLib/Archive/Codecs/Crc32.h"

#include <libdeflate.h>

namespace Tw {

uint32_t UpdateCrc32(const void* data, uint32_t length, uint32_t running) {
    // libdeflate answers a null buffer with 0, which would lose the running value.
    if (data == nullptr) return running;
    return libdeflate_crc32(running, data, length);
}

}  // namespace Tw
