/*
 * Declares an incremental MD5: Init once, Update for each piece in order, then Final for the
 * 16-byte digest.
 */
#pragma once
// MD5 message digest (RFC 1321).

#include <cstddef>
#include <cstdint>

namespace Tw {

struct SMd5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t buffer[64];
};

void Md5Init(SMd5Context& context);
void Md5Update(SMd5Context& context, const void* data, size_t length);
void Md5Final(SMd5Context& context, uint8_t digest[16]);

}  // namespace Tw
