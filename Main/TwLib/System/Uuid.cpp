/*
 * Builds a random identifier as text: sixteen bytes come from FillSystemRandom, or from
 * FillFallback when that fails, then the version and variant bits are forced and the bytes are
 * written as hexadecimal digits with dashes.
 */
#include "TwLib/System/Uuid.h"

#include "TwLib/System/RandomBytes.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <unistd.h>

namespace Tw {
namespace {

// Without a random source: the clock, the process and a counter, mixed.
void FillFallback(uint8_t* bytes, size_t count) {
    // Sets apart two calls that read the same clock value in one process; atomic, so that threads
    // get different counts.
    static std::atomic<uint64_t> s_Counter{0};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t state = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    state ^= static_cast<uint64_t>(getpid()) << 32;
    state += s_Counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < count; ++i) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        bytes[i] = static_cast<uint8_t>(z ^ (z >> 31));
    }
}

}  // namespace

void CreateUuidString(CStr& result) {
    uint8_t bytes[16];
    if (!FillSystemRandom(bytes, sizeof bytes)) FillFallback(bytes, sizeof bytes);
    // The low half stays random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
    static const char kDigits[] = "0123456789abcdef";
    // 32 digits, 4 dashes and the closing zero make 37.
    char text[37];
    size_t n = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
        text[n++] = kDigits[bytes[i] >> 4];
        text[n++] = kDigits[bytes[i] & 0x0F];
    }
    text[n] = '\0';
    result = text;
}

}  // namespace Tw
