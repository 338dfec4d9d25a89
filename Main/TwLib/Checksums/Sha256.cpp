/*
 * Computes SHA-256 over input that may arrive in pieces of any length. Update completes a partly
 * filled buffer first, then hashes whole blocks straight from the caller's memory and keeps the
 * tail in the buffer. Final pads that tail, appends the message length in bits and writes the
 * state out as the digest. The fill level of the buffer is not stored: it is byteCount modulo 64,
 * so the count and the buffer must change together.
 */
#include "TwLib/Checksums/Sha256.h"

#include <cstring>

namespace Tw {
namespace {

constexpr uint32_t kSha256RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value; the constants
// passed here run from 2 to 25.
uint32_t Sha256RotateRight(uint32_t x, uint32_t n) { return (x >> n) | (x << (32 - n)); }

void Sha256Transform(uint32_t state[8], const uint8_t block[kSha256BlockSize]) {
    uint32_t w[64];
    // Words are put together byte by byte, highest first, so the result does not depend on the
    // byte order of the machine: 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i) {
        w[i] = (uint32_t{block[i * 4]} << 24) | (uint32_t{block[i * 4 + 1]} << 16) |
               (uint32_t{block[i * 4 + 2]} << 8) | uint32_t{block[i * 4 + 3]};
    }
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Sha256RotateRight(w[i - 15], 7) ^ Sha256RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Sha256RotateRight(w[i - 2], 17) ^ Sha256RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t sum1 = Sha256RotateRight(e, 6) ^ Sha256RotateRight(e, 11) ^ Sha256RotateRight(e, 25);
        // Each bit of e picks the bit of f where it is 1 and the bit of g where it is 0.
        const uint32_t choose = (e & f) ^ (~e & g);
        const uint32_t t1 = h + sum1 + choose + kSha256RoundConstants[i] + w[i];
        const uint32_t sum0 = Sha256RotateRight(a, 2) ^ Sha256RotateRight(a, 13) ^ Sha256RotateRight(a, 22);
        const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const uint32_t t2 = sum0 + majority;
        // The order matters: each variable must take its neighbour's old value before that
        // neighbour is overwritten, so the moves run from h down to a.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The working variables are added to the state rather than replacing it, which chains this
    // block to the ones before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

void Sha256Init(SSha256Context& context) {
    static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(context.state, kInitial, sizeof kInitial);
    context.byteCount = 0;
}

void Sha256Update(SSha256Context& context, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Must be read before byteCount grows, as it tells where the earlier pieces ended in the
    // buffer.
    size_t used = static_cast<size_t>(context.byteCount % kSha256BlockSize);
    context.byteCount += length;
    if (used != 0) {
        // With 60 bytes buffered and 10 arriving, 4 complete the block and the other 6 end up at
        // the start of the buffer.
        const size_t take = length < kSha256BlockSize - used ? length : kSha256BlockSize - used;
        memcpy(context.buffer + used, bytes, take);
        bytes += take;
        length -= take;
        used += take;
        if (used < kSha256BlockSize) return;
        Sha256Transform(context.state, context.buffer);
    }
    for (; length >= kSha256BlockSize; bytes += kSha256BlockSize, length -= kSha256BlockSize) {
        Sha256Transform(context.state, bytes);
    }
    if (length != 0) memcpy(context.buffer, bytes, length);
}

void Sha256Final(SSha256Context& context, uint8_t digest[kSha256DigestSize]) {
    // Taken from the message bytes alone; the padding added below does not count towards the
    // length.
    const uint64_t bitCount = context.byteCount * 8;
    size_t used = static_cast<size_t>(context.byteCount % kSha256BlockSize);
    context.buffer[used++] = 0x80;
    // The length needs the last 8 bytes of a block. A 55-byte tail becomes 56 with the marker and
    // still fits; a 56-byte tail becomes 57, so this block is filled with zeros and hashed, and
    // the length goes into another one.
    if (used > kSha256BlockSize - 8) {
        memset(context.buffer + used, 0, kSha256BlockSize - used);
        Sha256Transform(context.state, context.buffer);
        used = 0;
    }
    memset(context.buffer + used, 0, kSha256BlockSize - 8 - used);
    // Stores the bit count with its highest byte first: i = 0 writes the lowest byte to the last
    // place, 63.
    for (int i = 0; i < 8; ++i) context.buffer[kSha256BlockSize - 1 - i] = static_cast<uint8_t>(bitCount >> (8 * i));
    Sha256Transform(context.state, context.buffer);
    for (int i = 0; i < 8; ++i) {
        digest[i * 4] = static_cast<uint8_t>(context.state[i] >> 24);
        digest[i * 4 + 1] = static_cast<uint8_t>(context.state[i] >> 16);
        digest[i * 4 + 2] = static_cast<uint8_t>(context.state[i] >> 8);
        digest[i * 4 + 3] = static_cast<uint8_t>(context.state[i]);
    }
    memset(&context, 0, sizeof context);
}

void Sha256(const void* data, size_t length, uint8_t digest[kSha256DigestSize]) {
    SSha256Context context;
    Sha256Init(context);
    Sha256Update(context, data, length);
    Sha256Final(context, digest);
}

}  // namespace Tw
