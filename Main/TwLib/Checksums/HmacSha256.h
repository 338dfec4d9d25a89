#pragma once
// HMAC-SHA-256 (RFC 2104 over FIPS 180-4), for keyed digests of data this
// program wrote itself, and the comparison of two digests in constant time.

#include <cstddef>
#include <cstdint>

#include "TwLib/Checksums/Sha256.h"

namespace Tw {

struct SHmacSha256Context {
    SSha256Context inner;
    SSha256Context outer;
};

// Keys longer than a block are hashed first, as the standard says.
void HmacSha256Init(SHmacSha256Context& context, const void* key, size_t keyLength);
void HmacSha256Update(SHmacSha256Context& context, const void* data, size_t length);
void HmacSha256Final(SHmacSha256Context& context, uint8_t digest[kSha256DigestSize]);

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                uint8_t digest[kSha256DigestSize]);

// True when both spans hold the same bytes; the time taken does not depend
// on where they differ.
bool EqualInConstantTime(const void* a, const void* b, size_t length);

}  // namespace Tw
