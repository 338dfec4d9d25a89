/*
 * Checks the CRC-32 and MD5 functions against known results, and checks that cutting the input
 * into pieces does not change them. The MD5 cases go through one helper that runs Init, Update and
 * Final on a fresh context and returns the digest as lower-case hex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Checksums/Md5.h"

namespace {

TEST(Crc32Msb, CheckValueAndRunningUse) {
    const std::string text = "123456789";
    EXPECT_EQ(Tw::UpdateCrc32Msb(0xFFFFFFFFu, text.data(), text.size()), 0x0376E6E7u);
    // Fed piecewise, the running value gives the same result.
    uint32_t running = Tw::UpdateCrc32Msb(0xFFFFFFFFu, text.data(), 4);
    running = Tw::UpdateCrc32Msb(running, text.data() + 4, 5);
    EXPECT_EQ(running, 0x0376E6E7u);
    // Not the reflected table: a single 0x80 byte from 0 gives table[0x80].
    const uint8_t byte = 0x80;
    EXPECT_EQ(Tw::UpdateCrc32Msb(0, &byte, 1), 0x690CE0EEu);
    // A zero length must hand the running value back even when the data pointer is null.
    EXPECT_EQ(Tw::UpdateCrc32Msb(0x12345678u, nullptr, 0), 0x12345678u);
}

std::string Md5Hex(const std::string& text, size_t piece = 0) {
    Tw::SMd5Context context;
    Tw::Md5Init(context);
    if (piece == 0) {
        Tw::Md5Update(context, text.data(), text.size());
    } else {
        // An empty text with a non-zero piece size makes no Update call at all, so Final then
        // works directly on a freshly initialised context.
        for (size_t i = 0; i < text.size(); i += piece) {
            Tw::Md5Update(context, text.data() + i, std::min(piece, text.size() - i));
        }
    }
    uint8_t digest[16];
    Tw::Md5Final(context, digest);
    std::string hex;
    // Room for two hex digits and the terminator that snprintf writes.
    char two[3];
    for (uint8_t b : digest) {
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

TEST(Md5, Rfc1321Suite) {
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(Md5Hex(text), digest) << text;
        // Seven does not divide the 64-byte block, so in the 80-byte case the piece covering bytes
        // 63 to 69 straddles the boundary; the last piece is only 3 bytes long.
        EXPECT_EQ(Md5Hex(text, 7), digest) << text << " in pieces";
    }
}

}  // namespace
