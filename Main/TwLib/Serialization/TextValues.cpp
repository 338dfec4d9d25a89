/*
 * Turns numbers, text and raw bytes into the text a document holds and back. The number parsers
 * give 0 for null, allow blanks around a number and throw on text that doesn't fit; floating-point
 * text is tried in simpler ways first and reaches the C runtime only when they decline. The Append
 * functions add to the end of a caller's string, the escaping ones replacing markup characters by
 * hexadecimal references. The only state kept is the "C" locale, made on first use.
 */
#include "TwLib/Serialization/TextValues.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Memory/Hex.h"

namespace Tw {
namespace {

bool IsBlank(char c) { return c >= 1 && c <= 32; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// What the C runtime's conversions skip before a number.
const char* SkipBlanksAndSpaces(const char* p) {
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Parses digits up to the next byte at or below 32; answers false for any
// other byte or when the value exceeds limit.
bool ParseDigits(const char*& p, uint64_t limit, uint64_t& value) {
    value = 0;
    // The unsigned comparison lets bytes from 0x80 up into the loop, where they are refused.
    // Without any digit the value stays 0 and the answer is true, so blank text reads as 0.
    while (static_cast<unsigned char>(*p) > 32) {
        const char c = *p;
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so with the 32-bit limits used here the value can't wrap in 64
        // bits.
        if (value > limit) return false;
        ++p;
    }
    return true;
}

bool OnlyBlanksFollow(const char* p) {
    while (*p != '\0') {
        if (!IsBlank(*p)) return false;
        ++p;
    }
    return true;
}

[[noreturn]] void ThrowInvalidInteger() { ThrowFormattedError("Invalid integer number!"); }

locale_t ClassicLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

void AppendReference(std::string& out, uint8_t byte) {
    char high;
    char low;
    ByteToHex(byte, high, low);
    const char reference[6] = {'&', '#', 'x', high, low, ';'};
    out.append(reference, 6);
}

// Stretches without escapes are appended in one piece: for "a&b" first "a", then "&#x26;", then
// "b" after the loop. Tab, line feed and carriage return stay as they are, and so do bytes from
// 0x80 up, which keeps UTF-8 whole.
template <bool kAttribute>
void AppendEscaped(std::string& out, const char* text, size_t length) {
    size_t runStart = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        const bool escape = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '&' || c == '<' || c == '>' ||
                            (kAttribute && c == '"');
        if (!escape) continue;
        out.append(text + runStart, i - runStart);
        AppendReference(out, c);
        runStart = i + 1;
    }
    out.append(text + runStart, length - runStart);
}

}  // namespace

uint32_t ParseUnsignedDecimal(const char* text) {
    if (text == nullptr) return 0;
    const char* p = SkipBlanks(text);
    uint64_t value = 0;
    // " 42 " gives 42; "12 3", "+5" and "4294967296" throw.
    if (!ParseDigits(p, 0xFFFFFFFFu, value) || !OnlyBlanksFollow(p)) ThrowInvalidInteger();
    return static_cast<uint32_t>(value);
}

int32_t ParseSignedDecimal(const char* text) {
    if (text == nullptr) return 0;
    const char* p = SkipBlanks(text);
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t value = 0;
    // The negative range reaches one further: "-2147483648" is read, "2147483648" throws. The sign
    // is applied in 64 bits, where 2147483648 can be negated without overflow.
    if (!ParseDigits(p, negative ? 2147483648u : 2147483647u, value) || !OnlyBlanksFollow(p)) ThrowInvalidInteger();
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

int64_t ParseInt64Decimal(const char* text) {
    if (text == nullptr) return 0;
    char* end = nullptr;
    // strtoll doesn't clear errno on success, so an old ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    const long long value = strtoll(text, &end, 10);
    if (errno == ERANGE) ThrowInvalidInteger();
    // With no digits end is the text itself, so "abc" throws here while blank text gives 0.
    for (const char* p = end; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) > 32) ThrowInvalidInteger();
    }
    return static_cast<int64_t>(value);
}

uint64_t ParseUInt64Decimal(const char* text) {
    if (text == nullptr) return 0;
    // The C runtime's conversion takes "-1" as the largest value.
    if (*SkipBlanksAndSpaces(text) == '-') ThrowInvalidInteger();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(text, &end, 10);
    if (errno == ERANGE) ThrowInvalidInteger();
    for (const char* p = end; *p != '\0'; ++p) {
        if (static_cast<unsigned char>(*p) > 32) ThrowInvalidInteger();
    }
    return static_cast<uint64_t>(value);
}

namespace {

// What strtod skips before a number.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Plain decimal numbers ("-12", "0.25", "100.", ".5") followed by nothing
// but blanks and "f": their value, correctly rounded as strtod rounds it,
// without the C runtime.  False for any other text, which then goes the C
// runtime's way.
bool ParsePlainDecimal(const char* text, double& value) {
    // 1e22 is the last power of ten that a double holds exactly.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = text;
    while (IsCSpace(*p)) ++p;
    const char* number = p;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    int digits = 0;           // significant digits taken into the mantissa
    int fractionDigits = 0;
    bool anyDigit = false;
    bool exact = true;        // the mantissa holds every digit
    for (; *p >= '0' && *p <= '9'; ++p) {
        anyDigit = true;
        if (mantissa == 0 && *p == '0') continue;
        // Nineteen digits always fit in 64 bits. Leading zeros aren't counted, and digits after
        // the nineteenth only clear exact.
        if (digits < 19) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
            ++digits;
        } else {
            exact = false;
        }
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            anyDigit = true;
            // In "0.05" the 0 after the point only raises fractionDigits, the 5 makes the mantissa
            // 5 and fractionDigits 2, and the result is 5 / 100.
            if (digits < 19 && (mantissa != 0 || *p != '0')) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
                ++digits;
                ++fractionDigits;
            } else if (mantissa == 0) {
                ++fractionDigits;  // a leading zero of the fraction
            } else {
                exact = false;
            }
        }
    }
    if (!anyDigit) return false;
    const char* end = p;
    for (; *p != '\0'; ++p) {
        if (!IsBlank(*p) && *p != 'f' && *p != 'F') return false;
    }
    if (exact && mantissa < (uint64_t{1} << 53) && fractionDigits <= 22) {
        // Both operands are exact, so the one division is correctly rounded
        // (and a whole number needs none).
        const double whole = static_cast<double>(mantissa);
        const double magnitude = fractionDigits == 0 ? whole : whole / kPowersOfTen[fractionDigits];
        value = negative ? -magnitude : magnitude;
        return true;
    }
    // Locale-free and correctly rounded; anything it cannot represent goes
    // the C runtime's way, which reports it as the reader always did.
    double parsed = 0;
    // number points at the sign, which from_chars accepts when it is a minus, and end stops before
    // any "f".
    const std::from_chars_result result = std::from_chars(number, end, parsed, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = parsed;
    return true;
}

}  // namespace

double ParseFloatText(const char* text) {
    if (text == nullptr) return 0.0;
    double whole = 0;
    if (ParseWholeNumberText(text, whole)) return whole;
    double plain = 0;
    if (ParsePlainDecimal(text, plain)) return plain;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text, &end, ClassicLocale());
    // ERANGE can also be set for values too small to hold; those are kept as strtod rounds them,
    // and only overflow throws. The word "inf" sets no ERANGE and is accepted.
    if (errno == ERANGE && std::isinf(value)) ThrowFormattedError("Invalid float number!");
    for (const char* p = end; *p != '\0'; ++p) {
        if (!IsBlank(*p) && *p != 'f' && *p != 'F') ThrowFormattedError("Invalid float number!");
    }
    return value;
}

// Finite values get up to 20 significant digits without trailing zeros, but keep the point: 100
// gives "100." and 0.1 gives "0.10000000000000000555". Magnitudes from 1e20 up, and those below
// 0.1 other than 0, get an exponent: 1e20 gives "1.e+020" and 0.5e-1 begins "5." and ends in
// "e-002".
void FormatFloatText(double value, char (&buffer)[kFloatTextSize]) {
    if (std::isnan(value)) {
        snprintf(buffer, sizeof buffer, "%s", std::signbit(value) ? "-nan" : "nan");
        return;
    }
    if (std::isinf(value)) {
        snprintf(buffer, sizeof buffer, "%s", value < 0 ? "-inf" : "inf");
        return;
    }
    // 20 significant digits, correctly rounded, and the decimal exponent.
    char scientific[64];
    snprintf(scientific, sizeof scientific, "%.19e", value);
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[20];
    int n = 0;
    for (; *p != 'e' && *p != '\0'; ++p) {
        // Only digits are taken, so it doesn't matter which decimal point the current locale has.
        if (*p >= '0' && *p <= '9' && n < 20) digits[n++] = *p;
    }
    while (n < 20) digits[n++] = '0';
    const int exponent = *p == 'e' ? atoi(p + 1) : 0;
    // This is the number of digits before the point: 0.25 is 2.5e-01, so point is 0 and a "0" is
    // put first; 100 has exponent 2 and point 3.
    const int point = exponent + 1;  // position of the decimal point after the first digit

    char* out = buffer;
    if (negative) *out++ = '-';
    if (point < 0 || point > 20) {
        *out++ = digits[0];
        *out++ = '.';
        memcpy(out, digits + 1, 19);
        out += 19;
        while (out[-1] == '0') --out;
        // The trimming above stops at the point at the latest. The exponent has its sign and at
        // least three digits.
        snprintf(out, static_cast<size_t>(buffer + kFloatTextSize - out), "e%c%03d", exponent < 0 ? '-' : '+',
                 exponent < 0 ? -exponent : exponent);
        return;
    }
    if (point == 0) {
        *out++ = '0';
    } else {
        memcpy(out, digits, static_cast<size_t>(point));
        out += point;
    }
    *out++ = '.';
    memcpy(out, digits + point, static_cast<size_t>(20 - point));
    out += 20 - point;
    while (out[-1] == '0') --out;
    *out = '\0';
}

void AppendFloatText(std::string& out, double value) {
    char buffer[kFloatTextSize];
    FormatFloatText(value, buffer);
    out.append(buffer);
}

void AppendEscapedText(std::string& out, const char* text, size_t length) { AppendEscaped<false>(out, text, length); }

void AppendEscapedAttribute(std::string& out, const char* text, size_t length) {
    AppendEscaped<true>(out, text, length);
}

// Unlike AppendEscapedText this also replaces tab, line feed and carriage return: a tab becomes
// "&#x09;".
void AppendEscapedChar(std::string& out, char c) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || c == '&' || c == '<' || c == '>') {
        AppendReference(out, byte);
    } else {
        out.push_back(c);
    }
}

// A count above 0 takes 3 * count - 1 characters, with no blank at the end, the layout
// ParseHexBytes reads.
void AppendHexBytes(std::string& out, const uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) out.push_back(' ');
        char high;
        char low;
        ByteToHex(bytes[i], high, low);
        out.push_back(high);
        out.push_back(low);
    }
}

float ClampFloat(float value, float low, float high) {
    // The negated comparison turns NaN into low, since every ordered comparison with NaN is false;
    // value < low would let it through.
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

EHexBytesResult ParseHexBytes(const char* text, uint8_t* bytes, uint32_t count) {
    // Each byte takes two digits and one separating blank.
    if (count != 0 && (text == nullptr || strlen(text) < uint64_t{count} * 3 - 1)) return EHexBytesResult::TooShort;
    // For i = 0, 1, 2, 3 the positions are 0, 1, 3, 4; the character between is not looked at. All
    // digits are checked before the first byte is stored, so bytes is untouched when NotHex is
    // returned.
    for (uint32_t i = 0; i < 2 * count; ++i) {
        if (!isxdigit(static_cast<unsigned char>(text[3 * (i / 2) + i % 2]))) return EHexBytesResult::NotHex;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bytes[i] = HexToByte(static_cast<char>(tolower(static_cast<unsigned char>(text[3 * i]))),
                             static_cast<char>(tolower(static_cast<unsigned char>(text[3 * i + 1]))));
    }
    return EHexBytesResult::Read;
}

}  // namespace Tw
