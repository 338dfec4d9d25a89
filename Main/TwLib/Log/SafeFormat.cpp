/*
 * Formats printf-style text in one pass: each '%' sequence is parsed into flags, width, precision
 * and length, then its argument is fetched and written through a bounded output. SafeFormatV does
 * this work; SafeFormat and SafeLogPrintf wrap it for variable arguments, and SafeLogPrintf passes
 * the result on to LogWrite. The working state lives on the stack. Characters that no longer fit
 * are dropped while parsing goes on, so the result is cut at the end and still terminated.
 */
#include "TwLib/Log/SafeFormat.h"

#include <cstdint>

#include "TwLib/Log/LogWriter.h"

namespace Tw {
namespace {

struct SOutput {
    char* buffer;
    size_t size;
    size_t length;

    void Put(char c) {
        // One byte stays reserved for the terminator: with size 6, five characters are stored and
        // the sixth is dropped.
        if (length + 1 < size) buffer[length++] = c;
    }
    void Pad(size_t n, char c) {
        for (size_t i = 0; i < n; ++i) Put(c);
    }
};

// Digits of v in the base, most significant first; answers their count.
size_t ToDigits(char* digits, uint64_t v, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The longest case is a 64-bit value in decimal, which has 20 digits.
    char reversed[24];
    size_t n = 0;
    // The body runs at least once, so 0 gives the digit "0" and not an empty text.
    do {
        reversed[n++] = set[v % base];
        v /= base;
    } while (v != 0);
    for (size_t i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}

}  // namespace

size_t SafeFormatV(char* buffer, size_t size, const char* format, va_list args) {
    // Without a single byte of room not even the terminator can be written, so the buffer is left
    // alone.
    if (buffer == nullptr || size == 0) return 0;
    SOutput out{buffer, size, 0};
    if (format == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        // Remembers the '%' so that an unfinished or unknown sequence can be copied from its
        // beginning.
        const char* start = p++;
        bool left = false;
        bool zero = false;
        // Flags may come in any order or repeat. A leading '0' is taken here, so the width that
        // follows starts with another digit.
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else break;
        }
        size_t width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + static_cast<size_t>(*p++ - '0');
        bool hasPrecision = false;
        size_t precision = 0;
        // A '.' without digits means precision 0, as in printf.
        if (*p == '.') {
            hasPrecision = true;
            ++p;
            while (*p >= '0' && *p <= '9') precision = precision * 10 + static_cast<size_t>(*p++ - '0');
        }
        int longs = 0;
        int shorts = 0;
        for (;; ++p) {
            if (*p == 'l') ++longs;
            else if (*p == 'h') ++shorts;
            else if (*p == 'z' || *p == 'j') longs = 2;
            else break;
        }
        const char conversion = *p;
        // The format ended inside a sequence. The loop must be left here, because its ++p would
        // step over the terminator.
        if (conversion == '\0') {
            // A lone '%' at the end is copied.
            for (const char* q = start; *q != '\0'; ++q) out.Put(*q);
            break;
        }
        char digits[24];
        size_t digitCount = 0;
        bool negative = false;
        switch (conversion) {
            case '%':
                out.Put('%');
                // Inside the switch, continue goes on with the format loop and so skips the number
                // padding after the switch; break leads to it.
                continue;
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                if (!left && width > 1) out.Pad(width - 1, ' ');
                out.Put(c);
                if (left && width > 1) out.Pad(width - 1, ' ');
                continue;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                if (s == nullptr) s = "(null)";
                size_t n = 0;
                while (s[n] != '\0' && (!hasPrecision || n < precision)) ++n;
                if (!left && width > n) out.Pad(width - n, ' ');
                for (size_t i = 0; i < n; ++i) out.Put(s[i]);
                if (left && width > n) out.Pad(width - n, ' ');
                continue;
            }
            case 'd':
            case 'i': {
                int64_t v;
                if (longs >= 2) v = va_arg(args, long long);
                else if (longs == 1) v = va_arg(args, long);
                else v = va_arg(args, int);
                // Arguments narrower than int arrive as int, so they are fetched as int and cut
                // down afterwards.
                if (shorts == 1) v = static_cast<short>(v);
                else if (shorts >= 2) v = static_cast<signed char>(v);
                negative = v < 0;
                // Negates in unsigned arithmetic, because the smallest int64_t has no positive
                // counterpart: it gives 9223372036854775808 here, where -v would overflow.
                const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                digitCount = ToDigits(digits, magnitude, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'p': {
                uint64_t v;
                if (conversion == 'p') v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                else if (longs >= 2) v = va_arg(args, unsigned long long);
                else if (longs == 1) v = va_arg(args, unsigned long);
                else v = va_arg(args, unsigned int);
                if (conversion != 'p') {
                    // Keeps the low 16 bits for one h and the low 8 for two: 70000 with %hu
                    // becomes 4464, and 0x1ff with %hhx becomes ff.
                    if (shorts == 1) v = static_cast<unsigned short>(v);
                    else if (shorts >= 2) v = static_cast<unsigned char>(v);
                }
                const unsigned base = conversion == 'u' ? 10 : 16;
                if (conversion == 'p') {
                    out.Put('0');
                    out.Put('x');
                }
                digitCount = ToDigits(digits, v, base, conversion == 'X');
                break;
            }
            default:
                // Unknown conversions are copied as they stand.
                for (const char* q = start; q <= p; ++q) out.Put(*q);
                continue;
        }
        // Precision sets the least number of digits: %.4d with 42 has two digits and gets two
        // zeros, "0042".
        size_t zeros = hasPrecision && precision > digitCount ? precision - digitCount : 0;
        const size_t body = digitCount + zeros + (negative ? 1 : 0);
        // Zero padding becomes part of the number, so it lands behind the sign: %05d with -17 has
        // a body of 3, gets two zeros and reads "-0017". The '-' flag or a precision turns it off,
        // as in printf.
        if (!left && zero && !hasPrecision && width > body) {
            zeros += width - body;
        } else if (!left && width > body) {
            out.Pad(width - body, ' ');
        }
        if (negative) out.Put('-');
        out.Pad(zeros, '0');
        for (size_t i = 0; i < digitCount; ++i) out.Put(digits[i]);
        const size_t total = digitCount + zeros + (negative ? 1 : 0);
        if (left && width > total) out.Pad(width - total, ' ');
    }
    // Put holds length at size - 1 or less, so the terminator fits.
    buffer[out.length] = '\0';
    return out.length;
}

size_t SafeFormat(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const size_t n = SafeFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}

void SafeLogPrintf(const char* format, ...) {
    // Longer text is cut to 1023 characters before it reaches LogWrite.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    SafeFormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    LogWrite(buffer);
}

const char* SafeBaseName(const char* path) {
    if (path == nullptr) return "";
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        // The last separator wins, so "a/b\\c" gives "c" and a path that ends in a separator gives
        // an empty name.
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

}  // namespace Tw
