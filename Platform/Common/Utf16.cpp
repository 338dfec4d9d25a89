/*
 * Each conversion loops over its input, taking one code point and appending it in the target
 * encoding; the decoders advance the index themselves, by at least one unit. Ill-formed input
 * becomes U+FFFD before it reaches an append helper, so those need no checks. FindIllFormedUtf8
 * runs the same decoder as Utf8ToUtf16, which keeps the two in agreement.
 */
#include "Platform/Common/Utf16.h"

#include <cstdint>

namespace Platform {
namespace {

constexpr char32_t kUtf16Replacement = 0xFFFD;

// Decodes one code point from UTF-8 at [i, end); advances i past it.
// Ill-formed input gives U+FFFD and clears *wellFormed when given.
char32_t Utf16DecodeUtf8(std::string_view s, size_t& i, bool* wellFormed = nullptr) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const auto broken = [wellFormed]() {
        if (wellFormed != nullptr) *wellFormed = false;
        return kUtf16Replacement;
    };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t need = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes; a result below it is an overlong form.
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they end
    // in the last branch along with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1; cp = b0 & 0x1F; minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2; cp = b0 & 0x0F; minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3; cp = b0 & 0x07; minimum = 0x10000;
    } else {
        ++i;
        return broken();
    }
    size_t k = i + 1;
    for (size_t n = 0; n < need; ++n, ++k) {
        // The offending byte stays unread and starts the next code point: E2 41 gives U+FFFD, then
        // "A".
        if (k >= s.size() || (byte(k) & 0xC0) != 0x80) {
            i = k;  // skip the broken sequence up to the offending byte
            return broken();
        }
        // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    // The index is already past the whole sequence, so ED A0 80 gives one U+FFFD, not three.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return broken();
    return cp;
}

void Utf16AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void Utf16AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
        // give DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one code point from UTF-16; lone surrogates become U+FFFD.
char32_t Utf16DecodeUtf16(std::u16string_view s, size_t& i) {
    const char16_t u = s[i++];
    if (u >= 0xD800 && u <= 0xDBFF) {
        // A high surrogate without its partner uses up one unit only; the next unit is decoded for
        // itself.
        if (i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
            const char16_t lo = s[i++];
            return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
        }
        return kUtf16Replacement;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return kUtf16Replacement;
    return u;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input, as no UTF-8 sequence gives more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) Utf16AppendUtf16(out, Utf16DecodeUtf8(utf8, i));
    return out;
}

size_t FindIllFormedUtf8(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        bool wellFormed = true;
        Utf16DecodeUtf8(utf8, i, &wellFormed);
        if (!wellFormed) return start;
    }
    return std::string_view::npos;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Only a first guess: one unit can become three bytes.
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) Utf16AppendUtf8(out, Utf16DecodeUtf16(utf16, i));
    return out;
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
    std::wstring out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size();) out.push_back(static_cast<wchar_t>(Utf16DecodeUtf16(utf16, i)));
    return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
    std::u16string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        // A negative wchar_t turns into a large unsigned value here and is replaced by the range
        // test.
        char32_t cp = static_cast<char32_t>(w);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kUtf16Replacement;
        Utf16AppendUtf16(out, cp);
    }
    return out;
}

}  // namespace Platform
