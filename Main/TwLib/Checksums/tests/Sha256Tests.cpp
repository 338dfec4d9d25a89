/*
 * Checks SHA-256 and HMAC-SHA-256 against published vectors, and checks their incremental forms
 * against the one-shot calls. The helpers turn digests into lower-case hex so that a failure
 * prints readable text. The lengths and piece sizes are chosen to reach the different paths of
 * buffering and padding, and the HMAC keys lie on both sides of the block size. The last test
 * covers the digest comparison by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "TwLib/Checksums/HmacSha256.h"
#include "TwLib/Checksums/Sha256.h"

namespace {

// The size is passed along because the array reaches this function as a bare pointer, which no
// longer knows its length.
std::string Sha256DigestHex(const uint8_t* digest, size_t size) {
    std::string hex;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// The digest of the text, fed in pieces of the given size (0: at once).
std::string Sha256Hex(const std::string& text, size_t piece = 0) {
    Tw::SSha256Context context;
    Tw::Sha256Init(context);
    if (piece == 0) {
        Tw::Sha256Update(context, text.data(), text.size());
    } else {
        // For an empty text this loop makes no Update call, so the digest of nothing is also
        // checked with Final straight after Init.
        for (size_t i = 0; i < text.size(); i += piece) {
            // The last piece is cut to what remains: 56 bytes in pieces of 3 end with one of 2.
            Tw::Sha256Update(context, text.data() + i, std::min(piece, text.size() - i));
        }
    }
    uint8_t digest[Tw::kSha256DigestSize];
    Tw::Sha256Final(context, digest);
    return Sha256DigestHex(digest, sizeof digest);
}

TEST(Sha256, Fips180Vectors) {
    struct SCase {
        std::string text;
        const char* digest;
    };
    // The lengths matter as well as the contents. The 56-byte text pushes the length field into a
    // second padding block, and a million bytes are exactly 15625 blocks, so the final block there
    // holds nothing but padding.
    const SCase cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Sha256Hex(c.text), c.digest) << c.text.substr(0, 20);
        // Fed in odd pieces, across block and padding boundaries, the digest is the same.
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) EXPECT_EQ(Sha256Hex(c.text, piece), c.digest) << piece;
    }
    // Lengths around the padding boundary (55, 56 and 64 bytes) against the one-shot form.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 119u, 120u}) {
        // 55 is the longest tail that shares its block with the length field and 56 the first that
        // does not; 119 and 120 repeat that edge one block later.
        const std::string text(length, 'x');
        uint8_t digest[Tw::kSha256DigestSize];
        Tw::Sha256(text.data(), text.size(), digest);
        // No published digest is used here: the test shows that the one-shot call and pieces of
        // seven agree.
        EXPECT_EQ(Sha256DigestHex(digest, sizeof digest), Sha256Hex(text, 7)) << length;
    }
}

TEST(HmacSha256, Rfc4231Vectors) {
    // Key and data are std::string because they carry their own length and may hold bytes that are
    // not text.
    struct SCase {
        std::string key;
        std::string data;
        const char* mac;  // truncated where the case says so
    };
    std::string key4;
    // Builds the 25-byte key 0x01, 0x02 and so on up to 0x19.
    for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<char>(i));
    // Keys of 4, 20 and 25 bytes are padded with zeros, while those of 131 bytes exceed the
    // 64-byte block and take the path that hashes the key first.
    const SCase cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {key4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const SCase& c : cases) {
        uint8_t mac[Tw::kSha256DigestSize];
        Tw::HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac);
        const std::string expected = c.mac;
        // Only as many hex digits are compared as the case lists: the truncated one gives 32
        // digits, so just the first 16 bytes of the result count.
        EXPECT_EQ(Sha256DigestHex(mac, sizeof mac).substr(0, expected.size()), expected) << c.data.substr(0, 20);

        // The running form, fed byte by byte, gives the same digest.
        Tw::SHmacSha256Context context;
        Tw::HmacSha256Init(context, c.key.data(), c.key.size());
        // Single bytes make the inner hash buffer its input on each call instead of taking whole
        // blocks from the caller.
        for (char byte : c.data) Tw::HmacSha256Update(context, &byte, 1);
        uint8_t running[Tw::kSha256DigestSize];
        Tw::HmacSha256Final(context, running);
        EXPECT_TRUE(Tw::EqualInConstantTime(mac, running, sizeof mac));
    }
}

TEST(HmacSha256, ConstantTimeComparison) {
    // b differs from a only in its last byte and c only in its first, so a comparison that skipped
    // either end would fail the test.
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[4] = {1, 2, 3, 5};
    const uint8_t c[4] = {0, 2, 3, 4};
    EXPECT_TRUE(Tw::EqualInConstantTime(a, a, 4));
    EXPECT_FALSE(Tw::EqualInConstantTime(a, b, 4));
    EXPECT_FALSE(Tw::EqualInConstantTime(a, c, 4));
    // The differing fourth byte lies outside the length, so it must not influence the answer.
    EXPECT_TRUE(Tw::EqualInConstantTime(a, b, 3));
    EXPECT_TRUE(Tw::EqualInConstantTime(a, b, 0));
}

}  // namespace
