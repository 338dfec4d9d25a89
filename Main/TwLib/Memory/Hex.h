#pragma once
#include <cstdint>

namespace Tw {

// Lower-case hexadecimal digits of a byte.
void ByteToHex(uint8_t value, char& high, char& low);
// Each character "0".."9" counts its digit value; any other counts as a
// lower-case letter (code - 87), so only digits as ByteToHex writes them
// give the right value.
uint8_t HexToByte(char high, char low);

}  // namespace Tw
