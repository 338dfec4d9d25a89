#pragma once
// Text forms of values shared by the text serializers: the number parsers,
// the 20-digit float text and the character-reference escaping.

#include <cstdint>
#include <limits>
#include <string>

namespace Tw {

// Leading bytes 1 to 32 are skipped, then decimal digits; only bytes 1 to 32
// may follow.  An empty text gives 0.  Failures throw "Invalid integer
// number!".
uint32_t ParseUnsignedDecimal(const char* text);
int32_t ParseSignedDecimal(const char* text);
int64_t ParseInt64Decimal(const char* text);
uint64_t ParseUInt64Decimal(const char* text);
// Anything after the number other than bytes 1 to 32 and "f"/"F", or an
// overflow, throws "Invalid float number!".
double ParseFloatText(const char* text);
// The most common float text, a whole number of at most 15 digits (exact in
// a double) with an optional "-" and nothing around it: its value, as
// ParseFloatText gives it.  False for any other text.
inline bool ParseWholeNumberText(const char* text, double& value) {
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    const char* digits = p;
    uint64_t whole = 0;
    for (; static_cast<unsigned>(*p - '0') < 10u && p - digits < 16; ++p) {
        whole = whole * 10 + static_cast<unsigned>(*p - '0');
    }
    if (*p != '\0' || p == digits || p - digits >= 16) return false;
    value = negative ? -static_cast<double>(whole) : static_cast<double>(whole);
    return true;
}
// A parsed number as float: values beyond the float range become infinite
// (as the hardware conversion gives) instead of an undefined conversion.
inline float NarrowToFloat(double value) {
    if (value > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);  // NaN stays NaN
}
// A value from a file held in [low, high]; NaN, which no comparison
// catches, gives low.
float ClampFloat(float value, float low, float high);

// The float text with 20 significant digits: fixed form while the decimal
// point lies within the 20 digits (and the value is at least 0.1), else
// one digit, 19 decimals and a three-digit exponent; trailing zeros are
// removed but the decimal point stays ("1.", "100.", "0.5").
constexpr uint32_t kFloatTextSize = 64;
void FormatFloatText(double value, char (&buffer)[kFloatTextSize]);
void AppendFloatText(std::string& out, double value);

// Escaping: bytes below 0x20 other than tab, LF and CR, and "&", "<", ">"
// become "&#x" two lower-case hex digits ";".  The attribute form also
// escapes the double quote.
void AppendEscapedText(std::string& out, const char* text, size_t length);
void AppendEscapedAttribute(std::string& out, const char* text, size_t length);
// A character value: every byte below 0x20 and "&", "<", ">" as a reference.
void AppendEscapedChar(std::string& out, char c);
// Lower-case hex pairs separated by one blank (3n - 1 characters).
void AppendHexBytes(std::string& out, const uint8_t* bytes, uint32_t count);
// Reads count bytes from such a text.  Nothing is read from a text too short
// to hold them or with a character other than a hex digit (either case)
// where a digit belongs.
enum class EHexBytesResult { Read, TooShort, NotHex };
EHexBytesResult ParseHexBytes(const char* text, uint8_t* bytes, uint32_t count);

}  // namespace Tw
