#pragma once
// SHA-256 message digest (FIPS 180-4).

#include <cstddef>
#include <cstdint>

namespace Tw {

constexpr size_t kSha256DigestSize = 32;
constexpr size_t kSha256BlockSize = 64;

struct SSha256Context {
    uint32_t state[8];
    uint64_t byteCount;
    uint8_t buffer[kSha256BlockSize];
};

void Sha256Init(SSha256Context& context);
void Sha256Update(SSha256Context& context, const void* data, size_t length);
// Completes the digest; the context must be initialised again before reuse.
void Sha256Final(SSha256Context& context, uint8_t digest[kSha256DigestSize]);

// The digest of one buffer.
void Sha256(const void* data, size_t length, uint8_t digest[kSha256DigestSize]);

}  // namespace Tw
