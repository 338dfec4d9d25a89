/*
 * Builds, edits, hashes and compares byte strings held in a malloc'd buffer that the string object
 * owns. Text arrives through Assign and Append, which call Reserve for room, terminate the result
 * and set the cached hash to 0, meaning unknown, until it is computed again. Formatting works only
 * in room reserved beforehand. The hash counts capitals as small letters and both slashes as one,
 * so an edit that changes nothing else may keep the cached value.
 */
#include "TwLib/Strings/Str.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TwLib/Memory/Memory.h"
#include "TwLib/Strings/AsciiCase.h"
#include "TwLib/Strings/Utf.h"

namespace Tw {

namespace {

// A byte as the hash counts it: capitals small, "/" as "\\".
inline uint32_t HashedByte(unsigned char byte) {
    // Below 'A' the subtraction wraps to a huge unsigned number, so one comparison tests both ends
    // of the range. Its result, 0 or 1, shifted by 5 adds 0 or 32: 'Q' (0x51) becomes 0x71.
    const uint32_t c = byte + (static_cast<uint32_t>(static_cast<unsigned>(byte - 'A') < 26u) << 5);
    return c == '/' ? static_cast<uint32_t>('\\') : c;
}

// One byte into the hash, without branches (names mix cases freely).
inline uint32_t HashStep(uint32_t h, unsigned char byte) {
    const uint32_t c = HashedByte(byte);
    // The byte is added as a signed value: 0x80..0xFF subtract.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift by four
    // loses nothing: 0x12345678 becomes 0x02345668.
    const uint32_t g = h & 0xF0000000u;
    return h ^ (g >> 24) ^ g;
}

inline uint32_t FinishHash(uint32_t h) {
    // 0 is reserved for an empty text and for a hash not yet known. For other values the product
    // cannot be 0, because the multiplier is odd.
    if (h == 0) return 1;
    const uint32_t rotated = (h << 16) | (h >> 16);
    return rotated * 0x6C078965u;
}

}  // namespace

uint32_t ComputeStringHash(const char* text, uint32_t maxCount) {
    if (text == nullptr || text[0] == '\0') return 0;
    // A non-empty text of which no byte is counted gets the same 1 as a sum of zero does in
    // FinishHash.
    if (maxCount == 0) return 1;
    uint32_t h = 0;
    for (uint32_t i = 0; i < maxCount && text[i] != '\0'; ++i) h = HashStep(h, static_cast<unsigned char>(text[i]));
    return FinishHash(h);
}

uint32_t ComputeStringHashAndLength(const char* text, uint32_t& length) {
    length = 0;
    if (text == nullptr || text[0] == '\0') return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    uint32_t h = 0;
    uint32_t i = 0;
    // Six ASCII bytes never reach the top four bits (at most 0x0877776F), so
    // their steps need no folding and are summed side by side rather than
    // one after another.
    if (bytes[1] != 0 && bytes[2] != 0 && bytes[3] != 0 && bytes[4] != 0 && bytes[5] != 0 &&
        ((bytes[0] | bytes[1] | bytes[2] | bytes[3] | bytes[4] | bytes[5]) & 0x80) == 0) {
        // Each byte is shifted by four bits for every byte after it, as six single steps would do.
        // The zero tests above run left to right and stop at the terminator, so nothing behind a
        // short text is read.
        h = ((HashedByte(bytes[0]) << 20) + (HashedByte(bytes[1]) << 16)) +
            ((HashedByte(bytes[2]) << 12) + (HashedByte(bytes[3]) << 8)) +
            ((HashedByte(bytes[4]) << 4) + HashedByte(bytes[5]));
        i = 6;
    }
    // The rest one after another, on the hash kept four bits up: a step
    // then takes one shift less.  (x << 4 drops the top four bits the fold
    // clears; the fold's nibble lands at bits 8 to 11.)
    uint32_t up = h << 4;
    for (; bytes[i] != 0; ++i) {
        const uint32_t x = up + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(HashedByte(bytes[i]))));
        up = (x << 4) ^ ((x >> 20) & 0xF00u);
    }
    length = i;
    // Every fold leaves the top four bits of the plain hash clear, so keeping it four bits up lost
    // nothing and this shift restores it exactly.
    return FinishHash(up >> 4);
}

namespace {

inline bool EightBytesEqualNoCase(const char* a, const char* b) {
    uint64_t x;
    uint64_t y;
    // Copied rather than read through a cast, since the tail comparison can start at any
    // alignment.
    memcpy(&x, a, 8);
    memcpy(&y, b, 8);
    return x == y || LowerEightBytes(x) == LowerEightBytes(y);
}

}  // namespace

bool EqualsNoCase(const char* a, const char* b, uint32_t length) {
    // Shorter texts go byte by byte, because the last eight bytes would begin before the text.
    // Both pointers need length readable bytes; terminators are not looked for.
    if (length < 8) {
        for (uint32_t i = 0; i < length; ++i) {
            if (AsciiToLower(a[i]) != AsciiToLower(b[i])) return false;
        }
        return true;
    }
    uint32_t i = 0;
    // With a length of 13 this compares bytes 0 to 7 and stops at i = 8; the tail comparison then
    // covers bytes 5 to 12.
    for (; i + 8 <= length; i += 8) {
        if (!EightBytesEqualNoCase(a + i, b + i)) return false;
    }
    // The last bytes as the last eight, which may overlap the ones compared.
    return i == length || EightBytesEqualNoCase(a + length - 8, b + length - 8);
}

CStr::CStr(uint32_t capacity) { Reserve(capacity); }

CStr::CStr(const char* text) { Assign(text); }

CStr::CStr(const char* text, uint32_t maxLength) {
    if (text == nullptr) return;
    const uint32_t len = static_cast<uint32_t>(strnlen(text, maxLength));
    Assign(text, len);
}

// Copies only the text: the new capacity is fitted to the length, and the hash starts as unknown.
CStr::CStr(const CStr& other) { Assign(other); }

CStr::CStr(CStr&& other) noexcept
    : m_Buffer(other.m_Buffer), m_Capacity(other.m_Capacity), m_Length(other.m_Length), m_Hash(other.m_Hash) {
    // The source must let go of the buffer, or both destructors would free it. It stays usable as
    // an empty string without a buffer.
    other.m_Buffer = nullptr;
    other.m_Capacity = other.m_Length = other.m_Hash = 0;
}

CStr::CStr(const char16_t* utf16) { AssignUtf16(utf16); }

CStr::CStr(const std::u16string& utf16) { AssignUtf16(utf16.data(), utf16.size()); }

CStr::~CStr() {
    free(m_Buffer);
    m_Buffer = nullptr;
}

CStr& CStr::operator=(const CStr& other) {
    if (this != &other) Assign(other);
    return *this;
}

CStr& CStr::operator=(CStr&& other) noexcept {
    if (this != &other) {
        free(m_Buffer);
        m_Buffer = other.m_Buffer;
        m_Capacity = other.m_Capacity;
        m_Length = other.m_Length;
        m_Hash = other.m_Hash;
        other.m_Buffer = nullptr;
        other.m_Capacity = other.m_Length = other.m_Hash = 0;
    }
    return *this;
}

CStr& CStr::operator=(const char* text) {
    Assign(text);
    return *this;
}

void CStr::Reserve(uint32_t n) {
    // The request counts the terminator, and the buffer never shrinks here.
    if (m_Capacity >= n) return;
    // (n + 7) rounded down to a multiple of 8; computed in 64 bits so a
    // request near 4 GiB cannot wrap to a tiny block.
    const uint64_t rounded = (static_cast<uint64_t>(n) + 7u) & ~uint64_t{7};
    // Requests from 0xFFFFFFF9 on round to 0x100000000, which m_Capacity cannot hold.
    if (rounded > 0xFFFFFFF8u) ThrowOutOfMemory(static_cast<size_t>(rounded));
    char* fresh = static_cast<char*>(malloc(static_cast<size_t>(rounded)));
    if (fresh == nullptr) ThrowOutOfMemory(static_cast<size_t>(rounded));
    if (m_Buffer != nullptr) {
        // The extra byte carries the terminator along. Pointers taken from the old buffer are
        // invalid once it is freed below.
        memcpy(fresh, m_Buffer, m_Length + 1);
    } else {
        fresh[0] = '\0';
    }
    free(m_Buffer);
    m_Buffer = fresh;
    m_Capacity = static_cast<uint32_t>(rounded);
}

// For writing into the buffer directly: n includes the terminator, and the length stays as it was
// until SetLength is called. The hash is dropped because such writes go unnoticed.
char* CStr::GetBuffer(uint32_t n) {
    Reserve(n);
    m_Hash = 0;
    return m_Buffer;
}

void CStr::SetLength(uint32_t n) {
    if (m_Buffer == nullptr) return;
    // A buffer has at least 8 bytes, so the subtraction cannot wrap; the last byte stays free for
    // the terminator.
    if (n >= m_Capacity) n = m_Capacity - 1;
    m_Length = n;
    m_Buffer[n] = '\0';
}

void CStr::Clear() {
    m_Length = 0;
    // The buffer and its capacity are kept, which Format relies on for its room.
    if (m_Buffer != nullptr) m_Buffer[0] = '\0';
    m_Hash = 0;
}

void CStr::Assign(const char* source, uint32_t n) {
    if (n == 0 || source == nullptr) {
        Clear();
        return;
    }
    // Checked against the whole capacity before anything is reserved, since growing would free the
    // buffer the source points into.
    const bool inside = m_Buffer != nullptr && source >= m_Buffer && source < m_Buffer + m_Capacity;
    if (!inside) {
        Reserve(n + 1);
        memcpy(m_Buffer, source, n);
    } else if (source == m_Buffer) {
        // A prefix of the own text.
        if (n > m_Length) return;
    } else {
        // Some other piece of the own text: it lies within the buffer, so
        // no growth is needed; clamp to what is there and move.
        const uint32_t available = static_cast<uint32_t>(m_Buffer + m_Length - source);
        // A start behind the end of the text makes available wrap to a huge number, so the first
        // test has to reject it. The move may overlap: the five bytes at offset 6 of "hello world"
        // leave "world".
        if (source > m_Buffer + m_Length || n > available) return;
        memmove(m_Buffer, source, n);
    }
    m_Length = n;
    m_Buffer[n] = '\0';
    m_Hash = 0;
}

void CStr::Assign(const char* text) {
    Assign(text, text != nullptr ? static_cast<uint32_t>(strlen(text)) : 0);
}

void CStr::Assign(const CStr& other) {
    // Leaving early also keeps the cached hash, which the other Assign would reset.
    if (&other == this) return;
    Assign(other.m_Buffer, other.m_Length);
}

void CStr::AssignLeft(const CStr& other, uint32_t n) {
    if (n > other.m_Length) n = other.m_Length;
    if (&other == this) {
        Assign(m_Buffer, n);
        return;
    }
    Assign(other.m_Buffer, n);
}

void CStr::Append(const char* source, uint32_t n) {
    if (n == 0 || source == nullptr) return;
    const bool inside = m_Buffer != nullptr && source >= m_Buffer && source < m_Buffer + m_Capacity;
    if (inside && m_Length + n + 1 > m_Capacity) {
        // Appending a piece of the own text while the buffer must grow:
        // copy the piece first, as the old buffer goes away.
        const std::string copy(source, n);
        // The copy lies outside the buffer, so this call takes the growing path below and does not
        // come back here.
        Append(copy.data(), n);
        return;
    }
    Reserve(m_Length + n + 1);
    memmove(m_Buffer + m_Length, source, n);
    m_Length += n;
    m_Buffer[m_Length] = '\0';
    m_Hash = 0;
}

void CStr::Append(const char* text) {
    if (text == nullptr) return;
    Append(text, static_cast<uint32_t>(strlen(text)));
}

void CStr::Append(const CStr& other) {
    if (other.m_Buffer == nullptr) return;
    Append(other.m_Buffer, other.m_Length);
}

void CStr::AppendFormatV(const char* format, va_list args) {
    if (format == nullptr || m_Buffer == nullptr) return;
    // The buffer is never enlarged, so without a buffer, or with room for the terminator alone,
    // nothing is added.
    const uint32_t room = m_Capacity - m_Length;  // includes the terminator
    if (room <= 1) return;
    const int written = vsnprintf(m_Buffer + m_Length, room, format, args);
    if (written < 0) {
        m_Buffer[m_Length] = '\0';
        return;
    }
    // vsnprintf returns the length the whole output would have had, so it is cut to what was
    // stored. With capacity 16 and length 9 the room is 7, and a ten-character output keeps 6.
    const uint32_t kept = static_cast<uint32_t>(written) < room - 1 ? static_cast<uint32_t>(written) : room - 1;
    m_Length += kept;
    m_Buffer[m_Length] = '\0';
    m_Hash = 0;
}

void CStr::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CStr::Format(const char* format, ...) {
    // Empties the text before the arguments are read, so they must not point into this string.
    Clear();
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

uint32_t CStr::ComputeHash() {
    // An empty text hashes to 0, which also means unknown; GetHash simply computes it again each
    // time.
    m_Hash = ComputeStringHash(m_Buffer);
    return m_Hash;
}

void CStr::MakeLower() {
    if (m_Buffer == nullptr) return;
    // The cached hash stays valid, as hashing folds capitals anyway.
    for (uint32_t i = 0; i < m_Length; ++i) m_Buffer[i] = AsciiToLower(m_Buffer[i]);
}

void CStr::RemoveChar(char c) {
    if (m_Length == 0) return;
    uint32_t out = 0;
    for (uint32_t i = 0; i < m_Length; ++i) {
        // out never runs ahead of i, so kept bytes move down without covering ones still to be
        // read.
        if (m_Buffer[i] != c) m_Buffer[out++] = m_Buffer[i];
    }
    m_Length = out;
    m_Buffer[out] = '\0';
}

void CStr::ReplaceChar(char a, char b) {
    if (m_Length == 0) return;
    for (uint32_t i = 0; i < m_Length; ++i) {
        if (m_Buffer[i] == a) m_Buffer[i] = b;
    }
}

CStr CStr::Mid(uint32_t start, uint32_t n) const {
    CStr result;
    // Also keeps the subtraction below from wrapping. From "hello", start 3 and n 100 give
    // available = 2 and the result "lo".
    if (start >= m_Length) return result;
    const uint32_t available = m_Length - start;
    result.Assign(m_Buffer + start, n < available ? n : available);
    return result;
}

bool CStr::StartsWithNoCase(const char* text, uint32_t n) const {
    if (m_Length < n) return false;
    if (n == 0) return true;
    if (text == nullptr) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // A text that ends before n bytes is no match, even if everything up to there agreed.
        if (text[i] == '\0') return false;
        if (AsciiToLower(m_Buffer[i]) != AsciiToLower(text[i])) return false;
    }
    return true;
}

bool CStr::StartsWithNoCase(const CStr& other) const { return StartsWithNoCase(other.c_str(), other.m_Length); }

bool CStr::Contains(const CStr& other) const {
    // A string without a buffer contains nothing, not even the empty text; one with a buffer does
    // contain it. The search is case-sensitive.
    if (m_Buffer == nullptr) return false;
    return View().find(other.View()) != std::string_view::npos;
}

void CStr::AssignUtf16(const char16_t* source) {
    if (source == nullptr) {
        Clear();
        return;
    }
    AssignUtf16(source, std::char_traits<char16_t>::length(source));
}

void CStr::AssignUtf16(const char16_t* source, size_t count) {
    Clear();
    if (source == nullptr) return;
    const std::string utf8 = Utf16ToUtf8(std::u16string_view(source, count));
    // The extra byte makes this allocate even for an empty result, so the writes below have a
    // buffer.
    Reserve(static_cast<uint32_t>(utf8.size() + 1));
    memcpy(m_Buffer, utf8.data(), utf8.size());
    m_Length = static_cast<uint32_t>(utf8.size());
    m_Buffer[m_Length] = '\0';
    m_Hash = 0;
}

std::u16string CStr::ToUtf16() const { return Utf8ToUtf16(View()); }

// Stops at the first zero byte, whatever the stored lengths say; c_str() stands in "" for a
// missing buffer.
int CompareStrings(const CStr& a, const CStr& b) { return strcmp(a.c_str(), b.c_str()); }

int CompareStringsNoCase(const char* a, const char* b) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes from 0x80 on sort after ASCII whether or not char is
        // signed.
        const unsigned char ca = static_cast<unsigned char>(AsciiToLower(*a));
        const unsigned char cb = static_cast<unsigned char>(AsciiToLower(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int CompareStringsNoCase(const CStr& a, const CStr& b) { return CompareStringsNoCase(a.c_str(), b.c_str()); }

bool StringEquals(const CStr& a, const CStr& b) { return CompareStrings(a, b) == 0; }

}  // namespace Tw
