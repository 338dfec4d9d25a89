/*
 * Computes HMAC-SHA-256 with two hash contexts kept side by side. Init primes both with the padded
 * key, Update feeds the message to the inner one, and Final hashes the inner digest into the outer
 * one. The calls must come in that order, and a context needs a new Init after Final, because
 * Sha256Final zeroes both halves.
 */
#include "TwLib/Checksums/HmacSha256.h"

#include <cstring>

namespace Tw {

void HmacSha256Init(SHmacSha256Context& context, const void* key, size_t keyLength) {
    uint8_t block[kSha256BlockSize] = {};
    // A key of exactly 64 bytes is used as it stands; one of 65 is replaced by its 32-byte digest,
    // and the rest of the block stays zero.
    if (keyLength > kSha256BlockSize) {
        Sha256(key, keyLength, block);
    } else if (keyLength != 0) {
        memcpy(block, key, keyLength);
    }
    uint8_t pad[kSha256BlockSize];
    for (size_t i = 0; i < kSha256BlockSize; ++i) pad[i] = static_cast<uint8_t>(block[i] ^ 0x36);
    Sha256Init(context.inner);
    Sha256Update(context.inner, pad, sizeof pad);
    for (size_t i = 0; i < kSha256BlockSize; ++i) pad[i] = static_cast<uint8_t>(block[i] ^ 0x5c);
    Sha256Init(context.outer);
    Sha256Update(context.outer, pad, sizeof pad);
    memset(block, 0, sizeof block);
    memset(pad, 0, sizeof pad);
}

void HmacSha256Update(SHmacSha256Context& context, const void* data, size_t length) {
    Sha256Update(context.inner, data, length);
}

void HmacSha256Final(SHmacSha256Context& context, uint8_t digest[kSha256DigestSize]) {
    uint8_t innerDigest[kSha256DigestSize];
    Sha256Final(context.inner, innerDigest);
    Sha256Update(context.outer, innerDigest, sizeof innerDigest);
    Sha256Final(context.outer, digest);
    memset(innerDigest, 0, sizeof innerDigest);
}

void HmacSha256(const void* key, size_t keyLength, const void* data, size_t length,
                uint8_t digest[kSha256DigestSize]) {
    SHmacSha256Context context;
    HmacSha256Init(context, key, keyLength);
    HmacSha256Update(context, data, length);
    HmacSha256Final(context, digest);
}

bool EqualInConstantTime(const void* a, const void* b, size_t length) {
    const auto* x = static_cast<const volatile uint8_t*>(a);
    const auto* y = static_cast<const volatile uint8_t*>(b);
    uint8_t difference = 0;
    // Differences are gathered with OR and there is no early exit, so the loop runs length times
    // whatever the bytes hold. Length 0 compares equal.
    for (size_t i = 0; i < length; ++i) difference = static_cast<uint8_t>(difference | (x[i] ^ y[i]));
    return difference == 0;
}

}  // namespace Tw
