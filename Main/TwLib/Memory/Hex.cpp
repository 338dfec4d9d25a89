/*
 * Converts a byte to two hexadecimal digits and back, one 4-bit half per character.
 */
#include "TwLib/Memory/Hex.h"

namespace Tw {

namespace {
constexpr char kDigits[] = "0123456789abcdef";
uint8_t DigitValue(char c) {
    // 'a' is code 97, so 97 - 87 gives 10.
    return (c >= '0' && c <= '9') ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>(c - 87);
}
}  // namespace

void ByteToHex(uint8_t value, char& high, char& low) {
    high = kDigits[value >> 4];
    low = kDigits[value & 0x0F];
}

uint8_t HexToByte(char high, char low) { return static_cast<uint8_t>((DigitValue(high) << 4) + DigitValue(low)); }

}  // namespace Tw
